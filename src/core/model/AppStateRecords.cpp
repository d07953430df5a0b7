// Records the modules make with their defaults, and the edits that keep a record consistent with itself;
// the records the model writes or reads for the calendar, clients and writing modules.
#include "model/AppState.h"

#include "model/ClientRecords.h"
#include "services/localai/Tasks.h"
#include "util/Clock.h"
#include "util/Format.h"
#include "util/Text.h"

#include <algorithm>

namespace nomira {

// Adds a default contact at the front of the list and returns its id so the caller can open it.
QUuid AppState::addContact()
{
    const Contact contact;
    updateProfile([&](Profile& profile) { profile.contacts.insert(profile.contacts.begin(), contact); });
    return contact.id;
}

std::optional<QUuid> AppState::addCallRoom()
{
    // With call starting off, nothing is added and no id is returned.
    if (permission(CapabilityId::callStart) == Permission::off)
        return std::nullopt;
    const CallRoom room;
    updateProfile([&](Profile& profile) { profile.rooms.insert(profile.rooms.begin(), room); });
    return room.id;
}

QUuid AppState::addDocument()
{
    const CopyDoc doc;
    updateProfile([&](Profile& profile) { profile.docs.insert(profile.docs.begin(), doc); });
    return doc.id;
}

QUuid AppState::addEnvelope()
{
    const BudgetEnvelope envelope;
    // Envelopes are appended at the end, unlike the other new records, which go to the front.
    updateProfile([&](Profile& profile) { profile.budgets.push_back(envelope); });
    return envelope.id;
}

void AppState::addEvent(const CalEvent& event)
{
    updateProfile([&](Profile& profile) { profile.events.push_back(event); });
}

// Typing stamps updatedAt; the stored model writes below replace the content without touching it.
void AppState::editDocumentText(const QUuid& docId, const QString& text)
{
    if (auto doc = binding(&Profile::docs, docId)) {
        doc->update([&](CopyDoc& edited) {
            edited.content = text;
            edited.updatedAt = Date::now();
        });
    }
}

void AppState::storeWrittenCopy(const QUuid& docId, const QString& text)
{
    auto doc = binding(&Profile::docs, docId);
    // An empty reply leaves the document as it was.
    if (doc && !text.isEmpty())
        doc->update([&](CopyDoc& written) { written.content = text; });
}

void AppState::storeSeoBrief(const QUuid& docId, const QString& text)
{
    auto doc = binding(&Profile::docs, docId);
    if (doc && !text.isEmpty()) {
        doc->update([&](CopyDoc& written) {
            written.content = text;
            // The kind is set along with the content.
            written.kind = QStringLiteral("SEO brief");
        });
    }
}

void AppState::moveEventStart(const QUuid& eventId, const Date& start)
{
    if (auto event = binding(&Profile::events, eventId)) {
        event->update([&](CalEvent& moved) {
            // Keeps the duration: 10:00 to 11:00 moved to 14:00 ends at 15:00; an end before the
            // old start gives a duration of zero, so the end lands on the new start.
            moved.end = start.addingSeconds(std::max(0.0, moved.end.seconds - moved.start.seconds));
            moved.start = start;
        });
    }
}

void AppState::setEventEnd(const QUuid& eventId, const Date& end)
{
    if (auto event = binding(&Profile::events, eventId))
        event->update([&](CalEvent& changed) { changed.end = std::max(end, changed.start); });
}

QCoro::Task<bool> AppState::writeDocument(QUuid docId, Writing writing)
{
    const auto doc = binding(&Profile::docs, docId);
    if (permission(CapabilityId::copyWrite) == Permission::off || !doc)
        co_return false;
    QPointer<AppState> self(this);
    // The document is copied before the await, and found again by id afterwards, since it can
    // change or vanish meanwhile.
    const CopyDoc asked = doc->get();
    // The SEO brief request gets only the brief and business; any other writing also passes the
    // document's kind.
    QCoro::Task<QString> request = writing == Writing::seoBrief
                                       ? LocalAI::seoBrief(asked.brief, m_profile.business)
                                       : LocalAI::write(asked.kind, asked.brief, m_profile.business);
    const QString text = co_await std::move(request);
    // The text goes to the document it was asked for, found again by id.
    if (!self || text.isEmpty() || !binding(&Profile::docs, docId))
        co_return false;
    if (writing == Writing::seoBrief)
        storeSeoBrief(docId, text);
    else
        storeWrittenCopy(docId, text);
    co_return true;
}

QCoro::Task<std::optional<CalEvent>> AppState::addEventFromWords(QString text)
{
    QPointer<AppState> self(this);
    QCoro::Task<std::optional<CalEvent>> reading = LocalAI::parseEvent(text, Clock::now());
    const std::optional<CalEvent> event = co_await std::move(reading);
    if (!self)
        co_return std::nullopt;
    // The notice depends on m_aiOnline: online means the text held no date, offline means the
    // model could not be asked.
    if (!event) {
        notify(m_aiOnline ? QStringLiteral("Couldn't find a date in that.")
                          : QStringLiteral("The AI is offline. Open Ollama and try again."));
        co_return std::nullopt;
    }
    addEvent(*event);
    notify(QStringLiteral("Added %1, %2 %3.")
               .arg(withControlsShown(event->title), shortDate(event->start), shortTime(event->start)));
    co_return event;
}

// Returns an empty string when reading clients is off or the contact is missing; the matching
// mails and invoices are copied out of the profile before the request is awaited.
QCoro::Task<QString> AppState::summarizeContact(QUuid contactId)
{
    const auto contact = binding(&Profile::contacts, contactId);
    if (permission(CapabilityId::clientsRead) == Permission::off || !contact)
        co_return QString();
    const Contact client = contact->get();
    std::vector<MailMessage> mails;
    for (const MailMessage* mail : ClientRecords::mailsOf(m_profile.messages, client.email))
        mails.push_back(*mail);
    std::vector<Invoice> invoices;
    for (const Invoice* invoice : ClientRecords::invoicesOf(m_profile.invoices, client.id))
        invoices.push_back(*invoice);
    QString currency = m_profile.currency;
    QCoro::Task<QString> request =
        LocalAI::contactBrief(client, std::move(mails), std::move(invoices), currency);
    co_return co_await std::move(request);
}

} // namespace nomira
