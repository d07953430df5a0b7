#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QWidget>

#include <functional>

namespace nomira {

class AppState;
class RecordOperations;
class GhostButton;
class DateRow;
class TextRow;
class ClientPicker;

// Edits one calendar event in place: every keystroke or choice is written through the binding and so
// saved at once. The client picker offers "None" (the all-zero id, stored as no link) and every client.
class EventInspector : public QWidget {
    Q_OBJECT
public:
    EventInspector(AppState* state, RecordOperations* records, RecordRef<CalEvent> event,
                   std::function<void(const QUuid&)> onDelete, QWidget* parent = nullptr);

    QUuid eventId() const { return m_event.id(); }
    // Shows the stored event and the current clients; a field being edited keeps its text.
    void refresh();
    // Shows another event, as a panel made for it would: no edit history of the last one.
    void showRecord(RecordRef<CalEvent> event);

private:
    void showFields(const CalEvent& event);

    AppState* m_state;
    RecordOperations* m_records;
    RecordRef<CalEvent> m_event;
    TextRow* m_title;
    DateRow* m_start;
    DateRow* m_end;
    TextRow* m_location;
    ClientPicker* m_client;
    TextRow* m_notes;
    GhostButton* m_delete;
};

} // namespace nomira
