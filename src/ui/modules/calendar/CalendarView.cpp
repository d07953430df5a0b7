/*
 * Drives the calendar screen. The constructor builds the upcoming pane and the main pane, wires
 * the buttons, grid and quick entry, and hooks refresh() to state changes. refresh() either
 * patches the shown rows through changeInPlace() or rebuilds the upcoming list, the grid and the
 * day list, recording the events and today's date as the baseline for the next comparison; it
 * always reshows the inspector afterwards. The month, day and selected id belong to the view;
 * select, add and openEvent change them and redraw the parts that depend on them. addQuick is a
 * coroutine that checks the view still exists after it waits.
 */
#include "modules/calendar/CalendarView.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "modules/NewRecordFocus.h"
#include "modules/QuickEntry.h"
#include "modules/RowsTabStop.h"
#include "modules/calendar/CalendarDays.h"
#include "modules/calendar/EventInspector.h"
#include "modules/calendar/EventRow.h"
#include "modules/calendar/MonthGrid.h"
#include "operations/RecordOperations.h"
#include "theme/Divider.h"
#include "theme/GhostButton.h"
#include "theme/PaneHeader.h"
#include "theme/ThreePane.h"
#include "theme/ToolButton.h"
#include "theme/ViewRefresh.h"
#include "util/Clock.h"
#include "util/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace nomira {

namespace {

// m_month is always set through this or addMonths from day 1, so it stays on the 1st and paging
// never clamps a late day, as going from Jan 31 to Feb 28 and then Mar 28 would.
QDate firstOfMonth(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

CalendarView::CalendarView(AppState* state, RecordOperations* records, QWidget* parent)
    : QWidget(parent), m_state(state), m_records(records), m_month(firstOfMonth(Clock::today())),
      m_day(Clock::today())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The third pane is passed as nullptr; refreshInspector() puts content there through
    // m_inspectorPane.
    m_panes = new ThreePane(240, 320, buildSide(), buildMain(), nullptr);
    layout->addWidget(m_panes);
    // This must come after buildSide() and buildMain(), which create these widgets; before them
    // the pointers are still null.
    nameParts({{m_grid, "grid"},
               {m_quick, "quickEntry"},
               {m_monthTitle, "monthTitle"},
               {m_dayHeading, "dayHeading"},
               {m_nothingScheduled, "nothingScheduled"},
               {m_free, "freeDay"},
               {m_previous, "previousButton"},
               {m_next, "nextButton"},
               {m_today, "todayButton"},
               {m_newEvent, "newEventButton"}});

    // Every change the ViewRefresh reports calls refresh(); the direct call that follows fills the
    // screen the first time.
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

QWidget* CalendarView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Upcoming")));
    m_nothingScheduled =
        Theme::label(QStringLiteral("Nothing scheduled."), 12, QFont::Normal, Theme::Tone::muted);
    m_nothingScheduled->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(m_nothingScheduled);

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(8, 6, 8, 6);
    rowsLayout->setSpacing(2);
    rowsLayout->addStretch();
    m_upcomingStop = new RowsTabStop(this);
    // The pool makes rows on demand. Each new row joins the list's single Tab stop. The click
    // handler reads eventId() when the click happens, so a reused row selects whatever event it
    // shows at that moment.
    m_upcoming.emplace(rowsLayout, 0, [this] {
        auto* row = new EventRow(EventRow::Look::upcoming);
        row->setObjectName(QStringLiteral("upcomingRow"));
        m_upcomingStop->watch(row);
        connect(row, &EventRow::clicked, this, [this, row] { select(row->eventId()); });
        return row;
    });
    layout->addWidget(paneScrollArea(rows, false, side), 1);
    return side;
}

QWidget* CalendarView::buildMain()
{
    auto* main = new QWidget;
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->setSpacing(10);
    m_previous = new ToolButton(QStringLiteral("chevron.left"), QString(), false);
    m_monthTitle = Theme::label(QString(), 16, QFont::DemiBold, Theme::Tone::text);
    m_monthTitle->setFixedWidth(190);
    m_monthTitle->setAlignment(Qt::AlignCenter);
    m_next = new ToolButton(QStringLiteral("chevron.right"), QString(), false);
    m_today = new GhostButton(QStringLiteral("Today"), QString(), Theme::text());
    m_quick = new QuickEntry;
    m_newEvent = new GhostButton(QStringLiteral("New event"), QStringLiteral("plus"), Theme::text());
    header->addWidget(m_previous);
    header->addWidget(m_monthTitle);
    header->addWidget(m_next);
    header->addWidget(m_today);
    header->addStretch();
    header->addWidget(m_newEvent);
    layout->addLayout(header);
    // The plain-words field has a row of its own, so it keeps its width in the narrowest window.
    auto* quickRow = new QHBoxLayout;
    quickRow->setContentsMargins(14, 0, 14, 14);
    quickRow->addWidget(m_quick);
    layout->addLayout(quickRow);
    layout->addWidget(new Divider);

    m_grid = new MonthGrid;
    auto* gridBox = new QVBoxLayout;
    gridBox->setContentsMargins(14, 14, 14, 14);
    gridBox->addWidget(m_grid);
    layout->addLayout(gridBox);
    layout->addWidget(new Divider);

    // A busy day scrolls inside its list rather than making the window taller than the screen.
    auto* dayContent = new QWidget;
    auto* dayList = new QVBoxLayout(dayContent);
    dayList->setContentsMargins(14, 14, 14, 14);
    dayList->setSpacing(6);
    m_dayHeading = Theme::label(QString(), 13, QFont::DemiBold, Theme::Tone::text);
    m_dayHeading->setContentsMargins(0, 0, 0, 4);
    m_free = Theme::label(QStringLiteral("Free."), 12, QFont::Normal, Theme::Tone::muted);
    dayList->addWidget(m_dayHeading);
    dayList->addWidget(m_free);
    dayList->addStretch();
    m_dayStop = new RowsTabStop(this);
    // Day rows are made the same way as the upcoming rows: they join the day list's Tab stop and
    // select their event when clicked.
    m_dayRows.emplace(dayList, 2, [this] {
        auto* row = new EventRow(EventRow::Look::day);
        row->setObjectName(QStringLiteral("dayRow"));
        m_dayStop->watch(row);
        connect(row, &EventRow::clicked, this, [this, row] { select(row->eventId()); });
        return row;
    });
    layout->addWidget(paneScrollArea(dayContent, false), 1);

    // Paging changes only the month shown. m_day and the day list stay, so the selected day can
    // lie outside the grid.
    connect(m_previous, &ToolButton::clicked, this, [this] {
        m_month = m_month.addMonths(-1);
        refreshMonth();
    });
    connect(m_next, &ToolButton::clicked, this, [this] {
        m_month = m_month.addMonths(1);
        refreshMonth();
    });
    // Today moves both the day and the month, so the grid and the day list are both redrawn.
    connect(m_today, &GhostButton::clicked, this, [this] {
        m_day = Clock::today();
        m_month = firstOfMonth(m_day);
        refreshMonth();
        refreshDayList();
    });
    // The month is redrawn too, so the grid's selected cell follows m_day.
    connect(m_grid, &MonthGrid::dayPicked, this, [this](QDate day) {
        m_day = day;
        refreshMonth();
        refreshDayList();
    });
    connect(m_newEvent, &GhostButton::clicked, this, [this] {
        const Date dayStart = CalendarDays::startOf(m_day);
        // Elapsed seconds from the start of the day, not clock times: 9 and 10 hours later.
        CalEvent event;
        event.title = QStringLiteral("New event");
        event.start = dayStart.addingSeconds(32400);
        event.end = dayStart.addingSeconds(36000);
        // add() stores and selects the event, and its refresh builds the inspector, so
        // focusNewRecord() finds the new editor to focus.
        add(event);
        focusNewRecord(m_inspectorPane.content());
    });
    connect(m_quick, &QuickEntry::submitted, this, [this] { addQuick(); });
    return main;
}

// The baseline is recorded only after a full rebuild; changeInPlace() moves it itself when it
// patches. m_shownUntil is set inside refreshUpcoming().
void CalendarView::refresh()
{
    if (!changeInPlace()) {
        refreshUpcoming();
        refreshMonth();
        refreshDayList();
        m_shownFrom = m_state->profile().events;
        m_shownToday = Clock::today();
    }
    refreshInspector();
}

bool CalendarView::changeInPlace()
{
    const RecordList<CalEvent>& events = m_state->profile().events;
    // A full rebuild is needed when nothing has been shown yet, when the date has changed (today's
    // mark and the day boundaries move), or when an upcoming event has ended. Strictly later than
    // m_shownUntil matches upcoming(), which still lists an event whose end equals now.
    if (!m_shownFrom || Clock::today() != m_shownToday || Date::now() > m_shownUntil)
        return false;
    std::vector<const CalEvent*> edited;
    bool moved = false;
    // The patch path is abandoned when forEachChangedSince returns false, or when any edit changed
    // a start or end, since either can change which rows and cells hold which events. Pairs that
    // compare equal are skipped.
    if (!events.forEachChangedSince(*m_shownFrom,
                                    [&](const CalEvent& old, const CalEvent& event) {
                                        if (old == event)
                                            return;
                                        moved = moved || old.start != event.start || old.end != event.end;
                                        edited.push_back(&event);
                                    }) ||
        moved)
        return false;
    // Only the rows now shown are patched, and each keeps its selected state; an event listed in
    // both lists is updated in both.
    for (RowPool<EventRow>* rows : {&*m_upcoming, &*m_dayRows}) {
        const int shown = rows->shown();
        for (int i = 0; i < shown; ++i) {
            EventRow* row = rows->row(i);
            for (const CalEvent* event : edited) {
                if (event->id == row->eventId())
                    row->setEvent(*event, row->isSelected());
            }
        }
    }
    for (const CalEvent* event : edited)
        m_grid->retitle(*event);
    // The current list becomes the new baseline, so the next call compares only later edits.
    m_shownFrom = events;
    return true;
}

void CalendarView::refreshUpcoming()
{
    const Date now = Date::now();
    const auto list = CalendarDays::upcoming(m_state->profile().events, now);
    // The first moment one of them ends, and the list changes.
    m_shownUntil = Date::fromSeconds(std::numeric_limits<double>::infinity());
    for (const CalEvent* event : list)
        m_shownUntil = std::min(m_shownUntil, event->end);
    m_nothingScheduled->setVisible(list.empty());
    // At most upcomingLimit (40) rows are filled, while "Nothing scheduled." depends on the whole
    // list.
    const int shown = int(qMin<size_t>(list.size(), upcomingLimit));
    for (int i = 0; i < shown; ++i)
        m_upcoming->at(i)->setEvent(*list[i], list[i]->id == m_selectedId);
    m_upcoming->trim(shown);
    // The Tab stop is placed after the rows are filled, because it looks for the selected row
    // among them.
    placeTabStop(*m_upcoming, m_upcomingStop);
}

void CalendarView::refreshMonth()
{
    const QLocale locale;
    m_monthTitle->setText(locale.toString(m_month, localDatePattern(QStringLiteral("yMMMM"), locale)));
    m_grid->showMonth(m_month, m_day, Clock::today(), m_state->profile().events);
}

void CalendarView::refreshDayList()
{
    const QLocale locale;
    m_dayHeading->setText(locale.toString(m_day, localDatePattern(QStringLiteral("EEEEMMMMd"), locale)));
    const auto list = CalendarDays::eventsOn(m_state->profile().events, m_day);
    m_free->setVisible(list.empty());
    for (int i = 0; i < int(list.size()); ++i)
        m_dayRows->at(i)->setEvent(*list[i], list[i]->id == m_selectedId);
    m_dayRows->trim(int(list.size()));
    placeTabStop(*m_dayRows, m_dayStop);
}

void CalendarView::refreshInspector()
{
    // With no selection the binding is nullopt.
    auto binding = m_selectedId ? m_state->binding(&Profile::events, *m_selectedId) : std::nullopt;
    m_inspectorPane.show(m_panes, std::move(binding), [this](auto event) {
        // The panel shows one event after another: Delete removes the one it shows as it is clicked.
        return new EventInspector(m_state, m_records, std::move(event), [this](const QUuid& id) {
            // The keyboard goes back to the list the event is in: the day's, else the upcoming one.
            const auto isDeleted = [&](const EventRow* row) { return row->eventId() == id; };
            // The deleted row's index is found before removal, because refresh() rebuilds both
            // lists without it. The day list is checked first.
            const int dayRow = m_dayRows->indexWhere(isDeleted);
            RowPool<EventRow>& rows = dayRow >= 0 ? *m_dayRows : *m_upcoming;
            const int row = dayRow >= 0 ? dayRow : m_upcoming->indexWhere(isDeleted);
            // The selection is cleared before refresh(), so the rebuilt rows and inspector no
            // longer refer to the removed id.
            m_state->remove(&Profile::events, id);
            m_selectedId.reset();
            refresh();
            // When the list has no row left to take focus, the keyboard goes to New event.
            if (!rows.focusAfterRemoval(row))
                m_newEvent->setFocus(Qt::OtherFocusReason);
        });
    });
}

void CalendarView::placeTabStop(const RowPool<EventRow>& rows, RowsTabStop* stop)
{
    // -1 means no row in this list is selected, and the stop is then placed with nullptr.
    const int selected = rows.indexWhere([](const EventRow* row) { return row->isSelected(); });
    stop->place(selected >= 0 ? rows.row(selected) : nullptr);
}

void CalendarView::select(const QUuid& id)
{
    // Only the two lists (for the highlight) and the inspector are redrawn; the month and m_day
    // stay as they are.
    m_selectedId = id;
    refreshUpcoming();
    refreshDayList();
    refreshInspector();
}

void CalendarView::add(const CalEvent& event)
{
    m_records->addEvent(event);
    openEvent(event);
}

void CalendarView::openEvent(const CalEvent& event)
{
    m_selectedId = event.id;
    // The day comes from the event's start in local time, and the month follows it so the grid
    // shows that day.
    m_day = CalendarDays::dayOf(event.start);
    m_month = firstOfMonth(m_day);
    refresh();
}

void CalendarView::setParsing(bool parsing)
{
    m_parsing = parsing;
    m_quick->setBusy(parsing);
}

QCoro::Task<void> CalendarView::addQuick()
{
    const QString text = m_quick->text();
    // Empty text, or a request already running, returns at once, so only one parse runs at a time.
    if (text.isEmpty() || m_parsing)
        co_return;
    setParsing(true);
    // The QPointer becomes null if the view is destroyed during the await, and it is checked
    // before any member is touched.
    QPointer<CalendarView> self(this);
    // The selection is captured before the wait, so a change made by the user meanwhile can be
    // detected afterwards.
    const std::optional<QUuid> selectedBefore = m_selectedId;
    // The event is stored and announced even when the screen has gone meanwhile.
    QCoro::Task<std::optional<CalEvent>> adding = m_records->addEventFromWords(text);
    const std::optional<CalEvent> event = co_await std::move(adding);
    if (!self)
        co_return;
    if (event) {
        // A user who opened another event meanwhile may be typing in it: its editor stays.
        if (m_selectedId == selectedBefore)
            openEvent(*event);
        // Text typed since the request started is the user's next entry: only the sent text is cleared.
        if (m_quick->text() == text)
            m_quick->setText(QString());
    }
    setParsing(false);
}

} // namespace nomira
