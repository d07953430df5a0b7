// Records the modules make with their defaults, and the edits that keep a record consistent with itself.
#include "model/AppState.h"

#include <algorithm>

namespace nomira {

QUuid AppState::addContact()
{
    const Contact contact;
    updateProfile([&](Profile& profile) { profile.contacts.insert(profile.contacts.begin(), contact); });
    return contact.id;
}

std::optional<QUuid> AppState::addCallRoom()
{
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
    updateProfile([&](Profile& profile) { profile.budgets.push_back(envelope); });
    return envelope.id;
}

void AppState::addEvent(const CalEvent& event)
{
    updateProfile([&](Profile& profile) { profile.events.push_back(event); });
}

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
    if (doc && !text.isEmpty())
        doc->update([&](CopyDoc& written) { written.content = text; });
}

void AppState::storeSeoBrief(const QUuid& docId, const QString& text)
{
    auto doc = binding(&Profile::docs, docId);
    if (doc && !text.isEmpty()) {
        doc->update([&](CopyDoc& written) {
            written.content = text;
            written.kind = QStringLiteral("SEO brief");
        });
    }
}

void AppState::moveEventStart(const QUuid& eventId, const Date& start)
{
    if (auto event = binding(&Profile::events, eventId)) {
        event->update([&](CalEvent& moved) {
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

} // namespace nomira
