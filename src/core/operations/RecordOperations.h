#pragma once

#include "model/Records.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace nomira {

class AppState;

// Records the modules make with their defaults (clients, call rooms, documents, envelopes, events), the
// edits that keep a record consistent with itself, and the records the model writes or reads for the
// calendar, clients and writing modules.
class RecordOperations : public QObject {
    Q_OBJECT
public:
    explicit RecordOperations(AppState& state);

    // New records with their defaults, each giving its id, and events stored as given. Clients, call rooms
    // and documents go first in their lists, envelopes and events last. A call room is made only while
    // "call.start" is not off.
    QUuid addContact();
    std::optional<QUuid> addCallRoom();
    QUuid addDocument();
    QUuid addEnvelope();
    void addEvent(const CalEvent& event);
    // A document's text as typed, stamped with the time of the edit, in one save.
    void editDocumentText(const QUuid& docId, const QString& text);
    // Text the model wrote for a document replaces its content (an SEO brief also sets its kind); an empty
    // answer or a document deleted meanwhile changes nothing.
    void storeWrittenCopy(const QUuid& docId, const QString& text);
    void storeSeoBrief(const QUuid& docId, const QString& text);
    // Has the model write a document's copy of its kind, or an SEO brief on it, from its brief, and stores
    // the text as above. False, changing nothing, while "copy.write" is off, or when the document is gone
    // or the model gave nothing.
    enum class Writing { copy, seoBrief };
    QCoro::Task<bool> writeDocument(QUuid docId, Writing writing);
    // Reads one event from plain words with the model (relative dates from now), stores it as addEvent
    // does and says so in a notice; gives the event. When nothing was read, a notice says why.
    QCoro::Task<std::optional<CalEvent>> addEventFromWords(QString text);
    // Three points on one client relationship from the model, from the client's record, invoices and
    // messages; "" while "crm.read" is off, or when the client is gone or the model failed.
    QCoro::Task<QString> summarizeContact(QUuid contactId);
    // A new start moves the event's end along, so it keeps its length; an end before the start is kept at
    // the start.
    void moveEventStart(const QUuid& eventId, const Date& start);
    void setEventEnd(const QUuid& eventId, const Date& end);

private:
    AppState& m_state;
};

} // namespace nomira
