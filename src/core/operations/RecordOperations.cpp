/*
 * Creates, edits and fills in records in the profile held by AppState, with every change made
 * through updateProfile or a binding's update. The synchronous methods add records and return
 * their ids, or change one record found by id. The coroutines ask the local AI for text, an event
 * or a summary. writeDocument and addEventFromWords then check again that this object still
 * exists, and writeDocument also checks that the document still exists. Only then do they store
 * the result through the same synchronous methods.
 */
#include "operations/RecordOperations.h"

#include "model/AppState.h"

#include "model/ClientRecords.h"
#include "services/localai/Tasks.h"
#include "util/Clock.h"
#include "util/Format.h"
#include "util/Text.h"

#include <algorithm>

namespace nomira {

RecordOperations::RecordOperations(AppState& state) : m_state(state)
{}

QUuid RecordOperations::addContact()
{
    // The record is built before the update so that its id can still be returned after a copy is
    // inserted.
    const Contact contact;
    m_state.updateProfile(
        [&](Profile& profile) { profile.contacts.insert(profile.contacts.begin(), contact); });
    return contact.id;
}

std::optional<QUuid> RecordOperations::addCallRoom()
{
    // While call.start is off, no room is made and no update happens.
    if (m_state.permission(CapabilityId::callStart) == Permission::off)
        return std::nullopt;
    const CallRoom room;
    m_state.updateProfile([&](Profile& profile) { profile.rooms.insert(profile.rooms.begin(), room); });
    return room.id;
}

QUuid RecordOperations::addDocument()
{
    const CopyDoc doc;
    m_state.updateProfile([&](Profile& profile) { profile.docs.insert(profile.docs.begin(), doc); });
    return doc.id;
}

QUuid RecordOperations::addEnvelope()
{
    const BudgetEnvelope envelope;
    m_state.updateProfile([&](Profile& profile) { profile.budgets.push_back(envelope); });
    return envelope.id;
}

void RecordOperations::addEvent(const CalEvent& event)
{
    m_state.updateProfile([&](Profile& profile) { profile.events.push_back(event); });
}

void RecordOperations::editDocumentText(const QUuid& docId, const QString& text)
{
    // binding looks the document up by id; an unknown id leaves the profile unchanged.
    if (auto doc = m_state.binding(&Profile::docs, docId)) {
        doc->update([&](CopyDoc& edited) {
            edited.content = text;
            edited.updatedAt = Date::now();
        });
    }
}

void RecordOperations::storeWrittenCopy(const QUuid& docId, const QString& text)
{
    auto doc = m_state.binding(&Profile::docs, docId);
    // An empty answer leaves the existing content in place.
    if (doc && !text.isEmpty())
        doc->update([&](CopyDoc& written) { written.content = text; });
}

void RecordOperations::storeSeoBrief(const QUuid& docId, const QString& text)
{
    auto doc = m_state.binding(&Profile::docs, docId);
    if (doc && !text.isEmpty()) {
        doc->update([&](CopyDoc& written) {
            written.content = text;
            written.kind = QStringLiteral("SEO brief");
        });
    }
}

void RecordOperations::moveEventStart(const QUuid& eventId, const Date& start)
{
    if (auto event = m_state.binding(&Profile::events, eventId)) {
        event->update([&](CalEvent& moved) {
            // The length is read from the old start, so the end is set before start changes.
            // Example: an event runs 10:00–11:00 and the new start is 14:00. The length is 3600 s,
            // so the end becomes 15:00. A negative length is clamped to 0, which puts the end at
            // the new start.
            moved.end = start.addingSeconds(std::max(0.0, moved.end.seconds - moved.start.seconds));
            moved.start = start;
        });
    }
}

void RecordOperations::setEventEnd(const QUuid& eventId, const Date& end)
{
    // Example: with a start of 9:00, an end of 8:30 is stored as 9:00.
    if (auto event = m_state.binding(&Profile::events, eventId))
        event->update([&](CalEvent& changed) { changed.end = std::max(end, changed.start); });
}

QCoro::Task<bool> RecordOperations::writeDocument(QUuid docId, Writing writing)
{
    const auto doc = m_state.binding(&Profile::docs, docId);
    if (m_state.permission(CapabilityId::copyWrite) == Permission::off || !doc)
        co_return false;
    // Tracks whether this object is destroyed while the request is awaited.
    QPointer<RecordOperations> self(this);
    // The document is copied before awaiting, so the request uses the brief and kind as they were
    // when asked.
    const CopyDoc asked = doc->get();
    QCoro::Task<QString> request =
        writing == Writing::seoBrief
            ? LocalAI::seoBrief(m_state.settings().localAI, asked.brief, m_state.profile().business)
            : LocalAI::write(m_state.settings().localAI, asked.kind, asked.brief, m_state.profile().business);
    const QString text = co_await std::move(request);
    // The text goes to the document it was asked for, found again by id.
    if (!self || text.isEmpty() || !m_state.binding(&Profile::docs, docId))
        co_return false;
    if (writing == Writing::seoBrief)
        storeSeoBrief(docId, text);
    else
        storeWrittenCopy(docId, text);
    co_return true;
}

QCoro::Task<std::optional<CalEvent>> RecordOperations::addEventFromWords(QString text)
{
    QPointer<RecordOperations> self(this);
    QCoro::Task<std::optional<CalEvent>> reading =
        LocalAI::parseEvent(m_state.settings().localAI, text, Clock::now());
    const std::optional<CalEvent> event = co_await std::move(reading);
    // If this object was destroyed during parsing, nothing is stored or notified.
    if (!self)
        co_return std::nullopt;
    if (!event) {
        // aiOnline tells a model that answered without finding a date apart from one that could
        // not be reached.
        m_state.notify(m_state.aiOnline() ? QStringLiteral("Couldn't find a date in that.")
                                          : QStringLiteral("The AI is offline. Open Ollama and try again."));
        co_return std::nullopt;
    }
    addEvent(*event);
    m_state.notify(
        QStringLiteral("Added %1, %2 %3.")
            .arg(withControlsShown(event->title), shortDate(event->start), shortTime(event->start)));
    co_return event;
}

QCoro::Task<QString> RecordOperations::summarizeContact(QUuid contactId)
{
    const auto contact = m_state.binding(&Profile::contacts, contactId);
    if (m_state.permission(CapabilityId::clientsRead) == Permission::off || !contact)
        co_return QString();
    const Contact client = contact->get();
    std::vector<MailMessage> mails;
    // Mails are matched by the client's e-mail and invoices by its id. The pointed-to records are
    // copied, so the request owns its data across the await.
    for (const MailMessage* mail : ClientRecords::mailsOf(m_state.profile().messages, client.email))
        mails.push_back(*mail);
    std::vector<Invoice> invoices;
    for (const Invoice* invoice : ClientRecords::invoicesOf(m_state.profile().invoices, client.id))
        invoices.push_back(*invoice);
    QString currency = m_state.profile().currency;
    QCoro::Task<QString> request = LocalAI::contactBrief(m_state.settings().localAI, client, std::move(mails),
                                                         std::move(invoices), currency);
    // No recheck is made after the await; the model's answer is returned as it is.
    co_return co_await std::move(request);
}

} // namespace nomira
