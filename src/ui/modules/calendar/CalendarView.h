#pragma once

#include "model/Records.h"
#include "modules/RecordPane.h"
#include "modules/RowPool.h"

#include <QCoroTask>
#include <QDate>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;

namespace nomira {

class ThreePane;

class AppState;
class RecordOperations;
class EmptyState;
class EventInspector;
class EventRow;
class GhostButton;
class MonthGrid;
class QuickEntry;
class RowsTabStop;
class ToolButton;

// The Calendar module: the events still to come on the left; the month grid, the plain-words entry and
// the selected day's events in the middle; the selected event's inspector on the right. Everything shown
// is worked out from the profile at every redraw; the month, day, selection and typed text live only as
// long as the screen.
class CalendarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int upcomingLimit = 40;

    CalendarView(AppState* state, RecordOperations* records, QWidget* parent = nullptr);

    QDate month() const { return m_month; }
    QDate day() const { return m_day; }
    std::optional<QUuid> selectedId() const { return m_selectedId; }

    // Opens the event in the inspector; the grid and the day stay where they are.
    void select(const QUuid& id);
    // Appends the event to the profile, selects it and moves the grid and the day list to its start.
    void add(const CalEvent& event);
    // Reads the entry field's text as an event with the local model and adds it.
    QCoro::Task<void> addQuick();

private:
    QWidget* buildSide();
    QWidget* buildMain();
    // Selects a stored event and moves the grid and the day list to its start.
    void openEvent(const CalEvent& event);
    void refresh();
    // Shows the new texts of the events edited since the lists were made, when no edit added, removed or
    // moved an event in time and neither the day nor an event's end has passed since; false, changing
    // nothing, when the lists must be made again.
    bool changeInPlace();
    void refreshUpcoming();
    void refreshMonth();
    void refreshDayList();
    void refreshInspector();
    // Each list is one Tab stop, on the selected event's row when it lists it.
    static void placeTabStop(const RowPool<EventRow>& rows, RowsTabStop* stop);
    void setParsing(bool parsing);

    AppState* m_state;
    RecordOperations* m_records;
    QDate m_month;
    QDate m_day;
    std::optional<QUuid> m_selectedId;
    bool m_parsing = false;
    // What the lists were last made from, and until when none of the upcoming events ends.
    std::optional<RecordList<CalEvent>> m_shownFrom;
    QDate m_shownToday;
    Date m_shownUntil;

    QLabel* m_nothingScheduled = nullptr;
    std::optional<RowPool<EventRow>> m_upcoming;
    RowsTabStop* m_upcomingStop = nullptr;
    ToolButton* m_previous = nullptr;
    QLabel* m_monthTitle = nullptr;
    ToolButton* m_next = nullptr;
    GhostButton* m_today = nullptr;
    QuickEntry* m_quick = nullptr;
    GhostButton* m_newEvent = nullptr;
    MonthGrid* m_grid = nullptr;
    QLabel* m_dayHeading = nullptr;
    QLabel* m_free = nullptr;
    std::optional<RowPool<EventRow>> m_dayRows;
    RowsTabStop* m_dayStop = nullptr;
    ThreePane* m_panes = nullptr;
    RecordPane<EventInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrolling,
                                               QStringLiteral("calendar"), QStringLiteral("Pick an event"),
                                               QStringLiteral("Or type one in plain words at the top.")};
};

} // namespace nomira
