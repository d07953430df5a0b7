#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QWidget>

#include <functional>

namespace nomira {

class AppState;
class GhostButton;
class IDate;
class IField;
class IPicker;

// Edits one calendar event in place: every keystroke or choice is written through the binding and so
// saved at once. The client picker offers "None" (the all-zero id, stored as no link) and every client.
class EventInspector : public QWidget {
    Q_OBJECT
public:
    EventInspector(AppState* state, RecordRef<CalEvent> event, std::function<void()> onDelete,
                   QWidget* parent = nullptr);

    QUuid eventId() const { return m_event.id(); }
    // Shows the stored event and the current clients; a field being edited keeps its text.
    void refresh();

    IField* titleField() const { return m_title; }
    IDate* startField() const { return m_start; }
    IDate* endField() const { return m_end; }
    IField* locationField() const { return m_location; }
    IPicker* clientPicker() const { return m_client; }
    IField* notesField() const { return m_notes; }
    GhostButton* deleteButton() const { return m_delete; }

private:
    AppState* m_state;
    RecordRef<CalEvent> m_event;
    IField* m_title;
    IDate* m_start;
    IDate* m_end;
    IField* m_location;
    IPicker* m_client;
    IField* m_notes;
    GhostButton* m_delete;
};

} // namespace nomira
