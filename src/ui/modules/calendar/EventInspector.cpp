/*
 * Builds the event panel and keeps it two-way: each field's edit signal writes straight into the
 * stored event, and refresh and showRecord copy the stored event back into the fields. Title,
 * location, notes and the client link are written through the RecordRef binding, while start and
 * end go through RecordOperations. After an end edit, the field is set again from the stored
 * event. showRecord rebinds to another event and resets the text rows with showAnew before the
 * shared showFields pass, whereas refresh only runs that pass.
 */
#include "modules/calendar/EventInspector.h"

#include "model/AppState.h"
#include "modules/ClientPicker.h"
#include "modules/ModuleWidgets.h"
#include "operations/RecordOperations.h"
#include "theme/FieldText.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/Theme.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nomira {

namespace {

// A picker that has the focus is left alone, so a refresh arriving while the user types a date
// does not overwrite the half-entered value.
void showDate(DateRow* field, Date date)
{
    if (!field->picker()->hasFocus())
        field->setDateTime(date.toDateTime());
}

} // namespace

// Each row is created in the initializer list so the signal connections below can use the members
// directly. onDelete is moved into the delete button's lambda, which owns it from then on.
EventInspector::EventInspector(AppState* state, RecordOperations* records, RecordRef<CalEvent> event,
                               std::function<void(const QUuid&)> onDelete, QWidget* parent)
    : QWidget(parent), m_state(state), m_records(records), m_event(std::move(event)),
      m_title(new TextRow(QStringLiteral("Title"), false)),
      m_start(new DateRow(QStringLiteral("Starts"), true)), m_end(new DateRow(QStringLiteral("Ends"), true)),
      m_location(new TextRow(QStringLiteral("Location"), false)),
      m_client(new ClientPicker(QStringLiteral("Linked to"), QStringLiteral("None"))),
      m_notes(new TextRow(QStringLiteral("Notes"), true)),
      m_delete(new GhostButton(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Event")));

    auto* details = new InspectorSection(QStringLiteral("Details"));
    details->addRow(m_title);
    details->addRow(m_start);
    details->addRow(m_end);
    details->addRow(m_location);
    layout->addWidget(details);

    auto* client = new InspectorSection(QStringLiteral("Client"));
    client->addRow(m_client);
    layout->addWidget(client);

    auto* notes = new InspectorSection(QStringLiteral("Notes"));
    notes->addRow(m_notes);
    layout->addWidget(notes);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(14, 14, 14, 14);
    actions->addStretch();
    actions->addWidget(m_delete);
    layout->addLayout(actions);
    layout->addStretch();

    connect(m_title, &TextRow::edited, this,
            [this](const QString& text) { m_event.update([&](CalEvent& e) { e.title = text; }); });
    // Start and end changes go through RecordOperations rather than the binding, so any rule it
    // applies to event times is kept in one place.
    connect(m_start, &DateRow::edited, this, [this](const QDateTime& value) {
        m_records->moveEventStart(m_event.id(), Date::fromDateTime(value));
    });
    connect(m_end, &DateRow::edited, this, [this](const QDateTime& value) {
        m_records->setEventEnd(m_event.id(), Date::fromDateTime(value));
        // The field shows the end that was kept, not the one refused.
        m_end->setDateTime(m_event.get().end.toDateTime());
    });
    connect(m_location, &TextRow::edited, this,
            [this](const QString& text) { m_event.update([&](CalEvent& e) { e.location = text; }); });
    // The picker's value for "None" converts to a null QUuid, which is stored as std::nullopt
    // rather than as an id, so "no client" and "a client" are the only two stored states.
    connect(m_client, &ClientPicker::picked, this, [this](const QVariant& value) {
        const QUuid id = value.toUuid();
        m_event.update([&](CalEvent& e) { e.contactID = id.isNull() ? std::nullopt : std::optional(id); });
    });
    connect(m_notes, &TextRow::edited, this,
            [this](const QString& text) { m_event.update([&](CalEvent& e) { e.notes = text; }); });
    // The id is read when the button is clicked, not captured, so after showRecord the callback
    // receives the event now shown.
    connect(m_delete, &GhostButton::clicked, this,
            [this, onDelete = std::move(onDelete)] { onDelete(eventId()); });

    nameParts({{m_title, "titleField"},
               {m_start, "startField"},
               {m_end, "endField"},
               {m_location, "locationField"},
               {m_client, "clientPicker"},
               {m_notes, "notesField"},
               {m_delete, "deleteButton"}});
    // Runs last, after every row exists and is connected, so the first display comes from the
    // stored event.
    refresh();
}

void EventInspector::showRecord(RecordRef<CalEvent> event)
{
    // The binding is replaced first, so every read below and every later edit signal refers to the
    // new event.
    m_event = std::move(event);
    const CalEvent& shown = m_event.get();
    m_title->showAnew(shown.title);
    m_location->showAnew(shown.location);
    m_notes->showAnew(shown.notes);
    showFields(shown);
}

void EventInspector::refresh()
{
    showFields(m_event.get());
}

// Called by both refresh and showRecord. The client picker is given the whole current contact list
// each time, so a client added or renamed elsewhere appears on the next refresh.
void EventInspector::showFields(const CalEvent& event)
{
    showStoredText(m_title, event.title);
    showDate(m_start, event.start);
    showDate(m_end, event.end);
    showStoredText(m_location, event.location);
    showStoredText(m_notes, event.notes);
    m_client->showClients(m_state->profile().contacts, event.contactID);
}

} // namespace nomira
