#include "Parts.h"
#include "StandIn.h"
#include "ViewFixture.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"
#include "Waits.h"
#include "WidgetInput.h"

#include "TestClock.h"
#include "model/AppState.h"
#include "modules/QuickEntry.h"
#include "modules/TextButton.h"
#include "modules/calendar/CalendarView.h"
#include "modules/calendar/DayCell.h"
#include "modules/calendar/EventInspector.h"
#include "modules/calendar/EventRow.h"
#include "modules/calendar/MonthGrid.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "services/localai/Engine.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

using namespace nomira;
using nomira::test::waitTimeout;
using namespace Qt::StringLiterals;
using nomira::test::chooseItem;
using nomira::test::settle;
using nomira::test::StandIn;
using nomira::test::stepSection;

namespace {

// Thursday 12 March 2026, 10:00 in Berlin.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    // Qt::LocalTime uses the Berlin zone set in main, so these times shift with Berlin's clock
    // change at the end of March.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

const QDateTime pinned = at(2026, 3, 12, 10);

// Only the title, start and end are set; the id, location, notes and client link keep their
// defaults.
CalEvent calEvent(const QString& title, const QDateTime& start, const QDateTime& end)
{
    CalEvent e;
    e.title = title;
    e.start = Date::fromDateTime(start);
    e.end = Date::fromDateTime(end);
    return e;
}

CalEvent calEvent(const QString& title, const QDateTime& start)
{
    // The one-argument form gives each event a length of one hour.
    return calEvent(title, start, start.addSecs(3600));
}

// Upcoming rows carry two texts, title then date and time. Day rows carry a time, the title and
// the location, so the title is the second text there, as daysListEventsByStart checks.
QStringList titles(const QList<EventRow*>& rows)
{
    QStringList list;
    for (EventRow* row : rows)
        list.append(row->texts().value(row->texts().size() == 2 ? 0 : 1));
    return list;
}

// Everything the screen shows of its events: each day's chips, "+n" and marks, and the texts of the day's
// and the upcoming rows, one line each.
QStringList shownEvents(const CalendarView& view)
{
    QStringList lines;
    const MonthGrid* grid = test::part<MonthGrid>(view, "grid");
    // Hidden cells past the month's end and blank lead cells are skipped. Each shown day becomes
    // one line: its ISO date, its titles joined by commas, its "+n" text, and its today and
    // selected flags.
    for (int i = 0; i < MonthGrid::maxCells; ++i) {
        const DayCell* cell = grid->cell(i);
        if (!cell->isHidden() && !cell->isBlank())
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(cell->date().toString(Qt::ISODate), cell->titles().join(u','), cell->moreText())
                         .arg(cell->isToday())
                         .arg(cell->isSelected());
    }
    // Each row is prefixed with the name of its list and has its texts joined by '|'. A picked row
    // gets " selected" added, so a selection difference between two views changes the lines.
    for (const QString& name : {u"dayRow"_s, u"upcomingRow"_s}) {
        for (const EventRow* row : test::shownParts<EventRow>(view, name))
            lines << name + u' ' + row->texts().join(u'|') + (row->isSelected() ? u" selected"_s : QString());
    }
    return lines;
}

// Edits made to the events while the screen shows them.
enum class EventEdit { retitle, relocate, startMoves, anEndPasses, added, removed };

QString chatReply(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// Registering the enum lets it serve as a QTest data column.
Q_DECLARE_METATYPE(EventEdit)

// The calendar screen, offscreen: grid shapes, the derived lists, entry of new events and the inspector.
class tst_CalendarView : public test::ViewTestCase {
    Q_OBJECT
public:
    // The pinned Thursday morning is handed to ViewTestCase for every test.
    tst_CalendarView() : ViewTestCase(pinned) {}

private:
    // Restarts the state with the stand-in model server running and answering.
    void startWithModel(const StandIn& standIn)
    {
        m_state.reset();
        StandIn::writeModel(Engine::defaultModelPath());
        ServiceSettings settings = m_settings;
        settings.localAI = standIn.engineConfig(settings.localAI);
        m_state = std::make_unique<AppState>(settings);
        m_state->startBackgroundWork();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->aiOnline(), waitTimeout);
    }

    void setEvents(std::vector<CalEvent> events)
    {
        // One update replaces the whole event list, so the view sees a single change.
        m_state->updateProfile([&](Profile& p) { p.events = std::move(events); });
    }

    // The calendar in an active window, so a field really loses the keyboard when it goes elsewhere, with
    // `selected` picked.
    std::unique_ptr<CalendarView> activeCalendar(const QUuid& selected, QSize size = QSize(1100, 700))
    {
        // Returns null when the window never becomes active, and each caller checks for that. The
        // event is picked only after activation, so focus moves really happen in an active window.
        auto view = std::make_unique<CalendarView>(m_state.get(), &m_state->operations().records());
        view->resize(size);
        view->show();
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get()))
            return nullptr;
        view->select(selected);
        settle();
        return view;
    }

private Q_SLOTS:
    // lead counts the blanks before day 1 with Sunday first, and rows is ceil((lead + days) / 7).
    // August 2026 starts on a Saturday: 6 + 31 = 37 cells make 6 rows, with 37 − 35 = 2 in the
    // last one. November 2025 gives 6 + 30 = 36, leaving 1 in the last row. February 2026 gives 0
    // + 28, exactly 4 full rows.
    void monthGridShapes_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lastRowCells");
        QTest::newRow("February 2026 starts on Sunday") << QDate(2026, 2, 10) << 0 << 4 << 7;
        QTest::newRow("August 2026 starts on Saturday") << QDate(2026, 8, 31) << 6 << 6 << 2;
        QTest::newRow("November 2025, thirty days") << QDate(2025, 11, 1) << 6 << 6 << 1;
        QTest::newRow("March 2026 across the clock change") << QDate(2026, 3, 29) << 0 << 5 << 3;
    }
    void monthGridShapes()
    {
        QFETCH(QDate, today);
        QFETCH(int, lead);
        QFETCH(int, rows);
        QFETCH(int, lastRowCells);
        // startOfDay is local midnight, and eight elapsed hours later is still the same day, even
        // on 29 March when the clock jumps forward at 02:00.
        TestClock::pin(today.startOfDay().addSecs(8 * 3600));
        CalendarView view(m_state.get(), &m_state->operations().records());
        MonthGrid* grid = test::part<MonthGrid>(view, "grid");

        QCOMPARE(grid->shape().lead, lead);
        QCOMPARE(grid->shape().rows(), rows);
        // Subtracting the cells of the full rows leaves the last row's count, for example 37 − 5 ×
        // 7 = 2 for August.
        QCOMPARE(grid->shape().cells() - (rows - 1) * 7, lastRowCells);
        for (int i = 0; i < MonthGrid::maxCells; ++i) {
            DayCell* cell = grid->cell(i);
            // Cells past the month's last day are hidden, and shown cells before lead are blank.
            QCOMPARE(cell->isHidden(), i >= grid->shape().cells());
            if (!cell->isHidden())
                QCOMPARE(cell->isBlank(), i < lead);
        }
        DayCell* first = grid->cell(lead);
        QCOMPARE(first->date(), QDate(today.year(), today.month(), 1));
        DayCell* todayCell = grid->cellFor(today);
        // When a month opens on today, today's cell starts out both marked as today and selected,
        // and the loop below checks that no other cell is marked as today.
        QVERIFY(todayCell->isToday() && todayCell->isSelected());
        for (int i = lead; i < grid->shape().cells(); ++i)
            QCOMPARE(grid->cell(i)->isToday(), grid->cell(i) == todayCell);
    }

    void weekStartsOnSundayInEveryLocale()
    {
        // The German default is active only while the view is built and is restored right after,
        // so no later test runs under it. The English labels read afterwards show that the weekday
        // row ignores the default locale it was built under.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        CalendarView view(m_state.get(), &m_state->operations().records());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QStringList labels;
        for (QLabel* label : test::part<MonthGrid>(view, "grid")->findChildren<QLabel*>())
            labels.append(label->text());
        QCOMPARE(labels, (QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
        // 1 March 2026 is a Sunday: no blank before it although the German week starts on Monday.
        QCOMPARE(test::part<MonthGrid>(view, "grid")->shape().lead, 0);
    }

    // Paging to April changes the title only. The picked day stays 12 March, and since that day is
    // not in April's grid, no April cell is selected or marked as today.
    void navigationMovesOnlyTheMonth()
    {
        CalendarView view(m_state.get(), &m_state->operations().records());
        QCOMPARE(test::part<QLabel>(view, "monthTitle")->text(), QStringLiteral("March 2026"));
        QCOMPARE(test::part<QLabel>(view, "dayHeading")->text(), QStringLiteral("Thursday, March 12"));

        test::part<ToolButton>(view, "nextButton")->click();
        QCOMPARE(test::part<QLabel>(view, "monthTitle")->text(), QStringLiteral("April 2026"));
        QCOMPARE(view.day(), QDate(2026, 3, 12));
        QCOMPARE(test::part<QLabel>(view, "dayHeading")->text(), QStringLiteral("Thursday, March 12"));
        for (int i = 0; i < test::part<MonthGrid>(view, "grid")->shape().cells(); ++i)
            QVERIFY(!test::part<MonthGrid>(view, "grid")->cell(i)->isSelected() &&
                    !test::part<MonthGrid>(view, "grid")->cell(i)->isToday());

        test::part<ToolButton>(view, "previousButton")->click();
        test::part<ToolButton>(view, "previousButton")->click();
        QCOMPARE(test::part<QLabel>(view, "monthTitle")->text(), QStringLiteral("February 2026"));
        test::part<MonthGrid>(view, "grid")->cellFor(QDate(2026, 2, 20))->click();
        QCOMPARE(view.day(), QDate(2026, 2, 20));
        QCOMPARE(test::part<QLabel>(view, "dayHeading")->text(), QStringLiteral("Friday, February 20"));

        // The Today button brings back both the shown month and the picked day.
        test::part<GhostButton>(view, "todayButton")->click();
        QCOMPARE(view.month(), QDate(2026, 3, 1));
        QCOMPARE(view.day(), QDate(2026, 3, 12));
        // Blanks before day 1 ignore clicks.
        test::part<ToolButton>(view, "nextButton")->click();
        // In April 2026 the first cell is blank because 1 April is a Wednesday. Clicking it must
        // leave the picked day on 12 March.
        QVERIFY(test::part<MonthGrid>(view, "grid")->cell(0)->isBlank());
        test::part<MonthGrid>(view, "grid")->cell(0)->click();
        QCOMPARE(view.day(), QDate(2026, 3, 12));
    }

    void emptyCalendar()
    {
        CalendarView view(m_state.get(), &m_state->operations().records());
        QVERIFY(!test::part<QLabel>(view, "nothingScheduled")->isHidden());
        QVERIFY(test::shownParts<EventRow>(view, "upcomingRow").isEmpty());
        QVERIFY(!test::part<QLabel>(view, "freeDay")->isHidden());
        QVERIFY(test::shownParts<EventRow>(view, "dayRow").isEmpty());
        QVERIFY(!test::shownPart<EventInspector>(view));
        // The message is assumed to be the placeholder's second label, after its title.
        QCOMPARE(
            test::shownPart<EmptyState>(view, "inspectorPlaceholder")->findChildren<QLabel*>().at(1)->text(),
            QStringLiteral("Pick an event"));
        for (int i = 0; i < test::part<MonthGrid>(view, "grid")->shape().cells(); ++i)
            QVERIFY(test::part<MonthGrid>(view, "grid")->cell(i)->chips().isEmpty());
    }

    // The two 9:00 events share a start time, and they are expected in the order they were added,
    // A before B. The cell shows two chips and "+1" for Late. The day list shows all three by
    // start time.
    void daysListEventsByStart()
    {
        CalEvent late = calEvent("Late", at(2026, 3, 12, 17));
        CalEvent firstAdded = calEvent("Standup A", at(2026, 3, 12, 9));
        CalEvent secondAdded = calEvent("Standup B", at(2026, 3, 12, 9));
        // The overnight event runs from 23:30 on the 13th to 00:30 on the 14th. It must appear
        // only on the day it starts, so the 14th still reads as a free day.
        CalEvent overnight = calEvent("Overnight", at(2026, 3, 13, 23, 30), at(2026, 3, 14, 0, 30));
        late.location = QStringLiteral("Studio");
        setEvents({late, firstAdded, secondAdded, overnight});
        CalendarView view(m_state.get(), &m_state->operations().records());

        DayCell* today = test::part<MonthGrid>(view, "grid")->cellFor(QDate(2026, 3, 12));
        QCOMPARE(today->chips(), (QStringList{"Standup A", "Standup B"}));
        QCOMPARE(today->moreText(), QStringLiteral("+1"));
        QCOMPARE(titles(test::shownParts<EventRow>(view, "dayRow")),
                 (QStringList{"Standup A", "Standup B", "Late"}));
        // The times use a narrow no-break space before AM/PM, as the US English formats do.
        QCOMPARE(test::shownParts<EventRow>(view, "dayRow").at(2)->texts(),
                 (QStringList{u"5:00\u202FPM – 6:00\u202FPM"_s, "Late", "Studio"}));

        QCOMPARE(test::part<MonthGrid>(view, "grid")->cellFor(QDate(2026, 3, 13))->chips(),
                 QStringList{"Overnight"});
        QVERIFY(test::part<MonthGrid>(view, "grid")->cellFor(QDate(2026, 3, 14))->chips().isEmpty());
        test::part<MonthGrid>(view, "grid")->cellFor(QDate(2026, 3, 14))->click();
        QVERIFY(!test::part<QLabel>(view, "freeDay")->isHidden());
    }

    void upcomingList()
    {
        std::vector<CalEvent> events;
        // "Ends now" ends exactly at the pinned moment and still counts as upcoming, while
        // "Already over" ends one second earlier and must not appear.
        events.push_back(calEvent("Ends now", pinned.addSecs(-3600), pinned));
        events.push_back(calEvent("Already over", pinned.addSecs(-7200), pinned.addSecs(-1)));
        for (int i = 0; i < 40; ++i)
            events.push_back(
                calEvent(QStringLiteral("Later %1").arg(i, 2, 10, QChar(u'0')), pinned.addDays(40 - i)));
        // "Spans today" began a day before the pinned moment and is still running, so it is listed
        // first, ahead of "Ends now".
        events.push_back(calEvent("Spans today", pinned.addDays(-1), pinned.addDays(1)));
        setEvents(events);
        CalendarView view(m_state.get(), &m_state->operations().records());

        const QStringList shown = titles(test::shownParts<EventRow>(view, "upcomingRow"));
        QCOMPARE(shown.size(), CalendarView::upcomingLimit);
        QCOMPARE(shown.first(), QStringLiteral("Spans today"));
        QCOMPARE(shown.at(1), QStringLiteral("Ends now"));
        QVERIFY(!shown.contains(QStringLiteral("Already over")));
        // 41 events still to come: the one starting latest is left out.
        QVERIFY(!shown.contains(QStringLiteral("Later 00")));
        QVERIFY(test::part<QLabel>(view, "nothingScheduled")->isHidden());
        QCOMPARE(test::shownParts<EventRow>(view, "upcomingRow").at(1)->texts().at(1),
                 u"Mar 12, 2026 · 9:00\u202FAM"_s);

        // Choosing an event of another month opens it without moving the grid.
        test::shownParts<EventRow>(view, "upcomingRow").at(5)->click();
        // Clicking a row opens that row's event and marks the row as selected, while the grid's
        // month and the picked day stay where they were.
        QCOMPARE(view.selectedId(), test::shownParts<EventRow>(view, "upcomingRow").at(5)->eventId());
        QVERIFY(test::shownParts<EventRow>(view, "upcomingRow").at(5)->isSelected());
        QVERIFY(test::shownPart<EventInspector>(view));
        QCOMPARE(view.month(), QDate(2026, 3, 1));
        QCOMPARE(view.day(), QDate(2026, 3, 12));
    }

    void newEventOnTheSelectedDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        // On an ordinary day the new event runs 09:00 to 10:00 local time on the picked day.
        QTest::newRow("ordinary day") << QDate(2026, 3, 20) << QTime(9, 0) << QTime(10, 0);
        // The clocks go forward at 02:00: nine elapsed hours after midnight read 10:00.
        QTest::newRow("clocks go forward") << QDate(2026, 3, 29) << QTime(10, 0) << QTime(11, 0);
    }
    void newEventOnTheSelectedDay()
    {
        QFETCH(QDate, day);
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        CalendarView view(m_state.get(), &m_state->operations().records());
        // The grid pages on to April after the day is picked, yet the new event still goes on the
        // picked day, and the grid is expected to return to March.
        test::part<MonthGrid>(view, "grid")->cellFor(day)->click();
        test::part<ToolButton>(view, "nextButton")->click();
        test::part<GhostButton>(view, "newEventButton")->click();

        // The new event is appended, so it is the last one in the profile.
        const CalEvent& added = m_state->profile().events.back();
        QCOMPARE(added.title, QStringLiteral("New event"));
        QCOMPARE(added.start.toDateTime().toLocalTime(), QDateTime(day, start, Qt::LocalTime));
        QCOMPARE(added.end.toDateTime().toLocalTime(), QDateTime(day, end, Qt::LocalTime));
        QCOMPARE(view.selectedId(), added.id);
        QCOMPARE(view.month(), QDate(2026, 3, 1));
        QCOMPARE(test::shownPart<EventInspector>(view)->eventId(), added.id);
        QCOMPARE(test::part<TextRow>(*test::shownPart<EventInspector>(view), "titleField")->text(),
                 QStringLiteral("New event"));
    }

    void inspectorEditsInPlace()
    {
        // Two clients share one name, so the menu shows None followed by two identical texts. Only
        // the index tells them apart, and picking index 2 must store otherAnn's id.
        Contact ann;
        ann.name = QStringLiteral("Ann");
        Contact otherAnn;
        otherAnn.name = QStringLiteral("Ann");
        m_state->updateProfile([&](Profile& p) { p.contacts = {ann, otherAnn}; });
        setEvents({calEvent("Review", at(2026, 3, 12, 14))});
        CalendarView view(m_state.get(), &m_state->operations().records());
        test::shownParts<EventRow>(view, "dayRow").at(0)->click();
        EventInspector* inspector = test::shownPart<EventInspector>(view);
        QVERIFY(inspector);

        QComboBox* menu = test::part<ChoiceRow>(*inspector, "clientPicker")->menu();
        QCOMPARE(menu->count(), 3);
        QCOMPARE(menu->currentText(), QStringLiteral("None"));
        QCOMPARE(menu->itemText(1), menu->itemText(2));
        chooseItem(menu, 2);
        QCOMPARE(m_state->profile().events[0].contactID, std::optional(otherAnn.id));
        chooseItem(menu, 0);
        QCOMPARE(m_state->profile().events[0].contactID, std::nullopt);

        // Every keystroke is one saved change and shows in the grid and the lists at once.
        QSignalSpy saves(m_state.get(), &AppState::profileChanged);
        // Each typed character is one saved profile change, so "!!" gives exactly two
        // profileChanged signals.
        QLineEdit* title = static_cast<QLineEdit*>(test::part<TextRow>(*inspector, "titleField")->editor());
        title->setFocus();
        title->end(false);
        QTest::keyClicks(title, QStringLiteral("!!"));
        QCOMPARE(saves.size(), 2);
        QCOMPARE(m_state->profile().events[0].title, QStringLiteral("Review!!"));
        QTRY_COMPARE(test::part<MonthGrid>(view, "grid")->cellFor(QDate(2026, 3, 12))->chips(),
                     QStringList{"Review!!"});
        QCOMPARE(titles(test::shownParts<EventRow>(view, "dayRow")), QStringList{"Review!!"});
        QCOMPARE(titles(test::shownParts<EventRow>(view, "upcomingRow")), QStringList{"Review!!"});

        // An event never ends before it starts; the end moves with the start, keeping the length.
        stepSection(test::part<DateRow>(*inspector, "endField")->picker(), QDateTimeEdit::HourSection, -2);
        QTRY_COMPARE(test::shownParts<EventRow>(view, "dayRow").at(0)->texts().at(0),
                     u"2:00\u202FPM – 2:00\u202FPM"_s);
        QCOMPARE(m_state->profile().events[0].end.toDateTime(), at(2026, 3, 12, 14));
        // Moving the start by two hours, to 16:00, carries the zero-length end along with it to
        // 16:00.
        stepSection(test::part<DateRow>(*inspector, "startField")->picker(), QDateTimeEdit::HourSection, 2);
        QTRY_COMPARE(test::shownParts<EventRow>(view, "dayRow").at(0)->texts().at(0),
                     u"4:00\u202FPM – 4:00\u202FPM"_s);
        stepSection(test::part<DateRow>(*inspector, "endField")->picker(), QDateTimeEdit::HourSection, 2);
        QTRY_COMPARE(test::shownParts<EventRow>(view, "dayRow").at(0)->texts().at(0),
                     u"4:00\u202FPM – 6:00\u202FPM"_s);
        // At this point the event runs 16:00 to 18:00. Moving the start three hours, to 19:00,
        // moves the end to 21:00 and keeps the two-hour length.
        stepSection(test::part<DateRow>(*inspector, "startField")->picker(), QDateTimeEdit::HourSection, 3);
        QTRY_COMPARE(test::shownParts<EventRow>(view, "dayRow").at(0)->texts().at(0),
                     u"7:00\u202FPM – 9:00\u202FPM"_s);

        // A new client shows in the picker at once; the stale link of a removed one chooses nothing.
        chooseItem(menu, 1);
        // Ann (index 1) is linked and then removed. The menu drops to None and otherAnn, shows no
        // choice, and the stored link still holds Ann's id.
        m_state->remove(&Profile::contacts, ann.id);
        QTRY_COMPARE(menu->count(), 2);
        QCOMPARE(menu->currentIndex(), -1);
        QCOMPARE(m_state->profile().events[0].contactID, std::optional(ann.id));

        // Deleting the only event clears the selection, closes the inspector and leaves the day
        // free again.
        test::part<GhostButton>(*inspector, "deleteButton")->click();
        QVERIFY(m_state->profile().events.empty());
        QVERIFY(!view.selectedId());
        QVERIFY(!test::shownPart<EventInspector>(view));
        QTRY_VERIFY(!test::part<QLabel>(view, "freeDay")->isHidden());
        QVERIFY(test::shownPart<EmptyState>(view, "inspectorPlaceholder"));
    }

    // Another event picked while the list holds the keyboard shows as a panel made for it: its texts from
    // their start, at the top, nothing of the last event to undo; its edits and Delete go to it.
    void anotherEventShowsAsItsOwnPanel()
    {
        // The long title and location and 24 lines of notes make the panel taller than the
        // 420-pixel window, so its scroll area gets a range to scroll.
        CalEvent first = calEvent("Quarterly review of the figures with the whole team and the auditors",
                                  at(2026, 3, 12, 14));
        first.location = QStringLiteral("Meeting room on the third floor, at the end of the corridor");
        first.notes = QStringLiteral("Agenda\n").repeated(24);
        CalEvent second = calEvent(first.title, at(2026, 3, 12, 16));
        second.location = first.location;
        second.notes = first.notes;
        setEvents({first, second});
        const QSize size(1200, 420);
        const std::unique_ptr<CalendarView> shown = activeCalendar(first.id, size);
        QVERIFY(shown);
        CalendarView& view = *shown;
        auto* inspector = test::shownPart<EventInspector>(view);
        // In each field, typing X and then Backspace leaves its text as it was but fills its undo
        // history. End and Ctrl+End then put the cursor at the very end, so the second event's
        // panel can be checked for none of this carrying over.
        for (const char* name : {"titleField", "locationField", "notesField"}) {
            QWidget* editor = test::part<TextRow>(*inspector, name)->editor();
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_X);
            QTest::keyClick(editor, Qt::Key_Backspace);
            QTest::keyClick(editor, Qt::Key_End);
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        }
        test::shownParts<EventRow>(view, "dayRow").at(0)->setFocus();
        // The inspector sits in the scroll area's viewport, so the scroll area is its grandparent.
        // It is scrolled to the bottom so the next panel can be checked for starting at the top.
        auto* scroll = qobject_cast<QScrollArea*>(inspector->parentWidget()->parentWidget());
        QVERIFY(scroll && scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());

        view.select(second.id);
        settle();
        inspector = test::shownPart<EventInspector>(view);
        QCOMPARE(inspector->eventId(), second.id);
        auto* title = qobject_cast<QLineEdit*>(test::part<TextRow>(*inspector, "titleField")->editor());
        QVERIFY(!title->isUndoAvailable());
        QVERIFY(!qobject_cast<QLineEdit*>(test::part<TextRow>(*inspector, "locationField")->editor())
                     ->isUndoAvailable());
        QVERIFY(!qobject_cast<QPlainTextEdit*>(test::part<TextRow>(*inspector, "notesField")->editor())
                     ->document()
                     ->isUndoAvailable());
        // This view is built straight onto the second event and never had the first one open. It
        // serves as the reference image for the reused panel.
        CalendarView fresh(m_state.get(), &m_state->operations().records());
        fresh.resize(size);
        fresh.show();
        fresh.select(second.id);
        // Laid out in full, a panel made for the event shows no different.
        QTRY_COMPARE(test::part<QWidget>(view, "threePaneInspector")->grab().toImage(),
                     test::part<QWidget>(fresh, "threePaneInspector")->grab().toImage());

        // A plain Z key types 'z' at the start of the second event's title, which shows its cursor
        // began at position 0. The first event's title stays untouched.
        QTest::keyClick(title, Qt::Key_Z);
        QCOMPARE(m_state->profile().events[1].title, u'z' + first.title);
        QCOMPARE(m_state->profile().events[0].title, first.title);
        // Delete now removes the second event and keeps the first.
        test::part<GhostButton>(*inspector, "deleteButton")->click();
        settle();
        QCOMPARE(m_state->profile().events.size(), size_t(1));
        QCOMPARE(m_state->profile().events[0].id, first.id);
    }

    // Delete held down while another event is picked removes nothing when let go: not the event now shown,
    // which the press never saw, even when the mouse was dragged off the button meanwhile and back onto the
    // same button refilled. A screen reader's press removes the event shown at once, even when the keyboard
    // leaves the button and another event is picked right after.
    void heldDeleteLetGoOnAnotherEvent_data()
    {
        // Each entry in test::presses names one way of pressing the button and whether the mouse
        // is dragged off it meanwhile.
        QTest::addColumn<bool>("byScreenReader");
        QTest::addColumn<bool>("draggedOff");
        for (const test::Press& press : test::presses)
            QTest::newRow(press.how) << press.byScreenReader << press.draggedOff;
    }
    void heldDeleteLetGoOnAnotherEvent()
    {
        // The QPointer shows whether the held button outlives the change of event. The spy counts
        // the clicks it really sends.
        QFETCH(bool, byScreenReader);
        QFETCH(bool, draggedOff);
        const CalEvent first = calEvent("Review", at(2026, 3, 12, 14));
        const CalEvent second = calEvent("Lunch", at(2026, 3, 12, 12));
        setEvents({first, second});
        CalendarView view(m_state.get(), &m_state->operations().records());
        view.show();
        view.select(first.id);
        settle();
        const QPointer<GhostButton> held =
            test::part<GhostButton>(*test::shownPart<EventInspector>(view), "deleteButton");
        const QSignalSpy clicks(held, &QAbstractButton::clicked);
        // A screen-reader press needs the button to have focus. Focus then moves to a day row
        // before the second event is picked, so the held button leaves the keyboard.
        if (byScreenReader)
            held->setFocus();
        test::press(held, byScreenReader);
        if (draggedOff)
            test::moveHeldMouse(held, QPoint(-10, -10));
        test::shownParts<EventRow>(view, "dayRow").at(0)->setFocus();
        view.select(second.id);
        settle();
        QCOMPARE(test::shownPart<EventInspector>(view)->eventId(), second.id);
        // With a drag off, the panel is expected to be refilled and to keep its button. Moving
        // back onto it must not make it look pressed again.
        if (draggedOff) {
            QVERIFY2(held, "a panel with no button down is refilled, its buttons kept");
            test::moveHeldMouse(held, held->rect().center());
            QVERIFY(!held->isDown());
        }
        // Only a mouse press is let go by hand, and only while the button still exists and is
        // shown.
        if (held && held->isVisible() && !byScreenReader)
            QTest::mouseRelease(held, Qt::LeftButton, {}, held->rect().center());
        // Waits until the screen reader's click has arrived or the mouse button is no longer down,
        // whichever the press used.
        QTRY_VERIFY(!held || (byScreenReader ? !clicks.isEmpty() : !held->isDown()));
        settle();
        // Only a screen-reader press sends a click, and it removes the first event. The second
        // event survives in every case.
        QCOMPARE(clicks.isEmpty(), !byScreenReader);
        const auto kept = [&](const QUuid& id) {
            return std::any_of(m_state->profile().events.begin(), m_state->profile().events.end(),
                               [&](const CalEvent& event) { return event.id == id; });
        };
        QVERIFY(kept(second.id));
        QCOMPARE(kept(first.id), !byScreenReader);
    }

    // A pop-up opened for one event goes with it: the client menu a screen reader opened, a day's calendar
    // left open when the list took the keyboard back. Neither event changes on the way.
    void popupGoesWithItsEvent_data()
    {
        // The field is either a ChoiceRow or a DateRow, and each opens its own kind of pop-up.
        QTest::addColumn<QString>("field");
        QTest::newRow("client menu") << QStringLiteral("clientPicker");
        QTest::newRow("start's calendar") << QStringLiteral("startField");
    }
    void popupGoesWithItsEvent()
    {
        QFETCH(QString, field);
        Contact ann;
        ann.name = QStringLiteral("Ann");
        m_state->updateProfile([&](Profile& p) { p.contacts = {ann}; });
        const CalEvent first = calEvent("Review", at(2026, 3, 12, 14));
        const CalEvent second = calEvent("Lunch", at(2026, 3, 13, 12));
        setEvents({first, second});
        const std::unique_ptr<CalendarView> shown = activeCalendar(first.id);
        QVERIFY(shown);
        CalendarView& view = *shown;
        auto* inspector = test::shownPart<EventInspector>(view);
        // When the name is not a ChoiceRow, the field is taken as a DateRow. The menu is opened
        // through its accessible show-menu action, and the calendar by clicking the picker's
        // calendar arrow.
        if (auto* picker = test::part<ChoiceRow>(*inspector, field)) {
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(picker->menu());
            menu->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        } else {
            QDateTimeEdit* date = test::part<DateRow>(*inspector, field)->picker();
            QTest::mouseClick(date, Qt::LeftButton, {}, test::calendarArrow(date).center());
        }
        // The QPointer lets the check pass whether the pop-up is closed or deleted once the other
        // event is picked.
        const QPointer<QWidget> popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        test::shownParts<EventRow>(view, "dayRow").at(0)->setFocus();

        view.select(second.id);
        settle();
        QCOMPARE(test::shownPart<EventInspector>(view)->eventId(), second.id);
        QTRY_VERIFY(!popup || !popup->isVisible());
        settle();
        // Comparing whole events shows that opening and leaving the pop-up changed nothing in
        // either event.
        QVERIFY(m_state->profile().events[0] == first);
        QVERIFY(m_state->profile().events[1] == second);
    }

    // An edit changes the rows and the day it touches in place, or makes the lists again where an event
    // moves, comes or goes or the moment passes an end: either way the screen shows what a screen made
    // afresh shows.
    void editsShowAsAFreshScreen_data()
    {
        // seen is text that must appear in the flattened screen after the edit. "2026-03-13 Lunch"
        // matches the grid line for the 13th once Lunch has moved there.
        QTest::addColumn<EventEdit>("edit");
        QTest::addColumn<QString>("seen");
        QTest::newRow("title") << EventEdit::retitle << "Review!!";
        QTest::newRow("location") << EventEdit::relocate << "Cafe";
        QTest::newRow("start moves a day") << EventEdit::startMoves << "2026-03-13 Lunch";
        QTest::newRow("an upcoming event ends") << EventEdit::anEndPasses << "Review!!";
        QTest::newRow("event added") << EventEdit::added << "Tea";
        QTest::newRow("event removed") << EventEdit::removed << "Call";
    }
    void editsShowAsAFreshScreen()
    {
        QFETCH(EventEdit, edit);
        QFETCH(QString, seen);
        const CalEvent review = calEvent("Review", at(2026, 3, 12, 14));
        const CalEvent lunch = calEvent("Lunch", at(2026, 3, 12, 12));
        const CalEvent call = calEvent("Call", at(2026, 3, 12, 10, 30), at(2026, 3, 12, 10, 45));
        setEvents({review, lunch, call, calEvent("Later", at(2026, 3, 20, 9))});
        CalendarView view(m_state.get(), &m_state->operations().records());
        view.select(review.id);
        settle();
        // Applies the edit to the event with the given id inside one profile update, so the view
        // sees a single change.
        const auto change = [&](const QUuid& id, const std::function<void(CalEvent&)>& apply) {
            m_state->updateProfile([&](Profile& p) {
                for (size_t i = 0; i < p.events.size(); ++i) {
                    if (std::as_const(p.events)[i].id == id)
                        apply(p.events[i]);
                }
            });
        };
        switch (edit) {
        case EventEdit::retitle:
            change(review.id, [](CalEvent& e) { e.title = QStringLiteral("Review!!"); });
            break;
        case EventEdit::relocate:
            change(lunch.id, [](CalEvent& e) { e.location = QStringLiteral("Cafe"); });
            break;
        case EventEdit::startMoves:
            change(lunch.id, [](CalEvent& e) {
                e.start = Date::fromDateTime(at(2026, 3, 13, 12));
                e.end = Date::fromDateTime(at(2026, 3, 13, 13));
            });
            break;
        case EventEdit::anEndPasses:
            // 50 minutes (3,000,000 ms) takes the clock from 10:00 to 10:50, past Call's 10:45
            // end, so Call leaves the upcoming list. The retitle is the change that makes the view
            // update.
            TestClock::advance(50 * 60 * 1000);
            change(review.id, [](CalEvent& e) { e.title = QStringLiteral("Review!!"); });
            break;
        case EventEdit::added:
            // This event is added through the record operations, not through a direct profile
            // update.
            m_state->operations().records().addEvent(calEvent("Tea", at(2026, 3, 12, 16)));
            break;
        case EventEdit::removed:
            m_state->remove(&Profile::events, lunch.id);
            break;
        }
        settle();
        const QStringList shown = shownEvents(view);
        // On a failure the message prints every shown line.
        QVERIFY2(shown.join(u'\n').contains(seen), qPrintable(shown.join(u'\n')));

        // A view built after the edit, with the same event picked, must show exactly the same
        // lines as the view that followed the edit.
        CalendarView fresh(m_state.get(), &m_state->operations().records());
        fresh.select(review.id);
        settle();
        QCOMPARE(shown, shownEvents(fresh));
    }

    // The client menu follows the clients and the stored link however they change: a rename, a link set
    // elsewhere, a link to a client since removed, a pick, and that link again.
    void clientMenuFollowsTheProfile()
    {
        Contact ann;
        ann.name = QStringLiteral("Ann");
        Contact ben;
        ben.name = QStringLiteral("Ben");
        m_state->updateProfile([&](Profile& p) { p.contacts = {ann, ben}; });
        CalEvent review = calEvent("Review", at(2026, 3, 12, 14));
        review.contactID = ann.id;
        setEvents({review});
        CalendarView view(m_state.get(), &m_state->operations().records());
        view.select(review.id);
        EventInspector* inspector = test::shownPart<EventInspector>(view);
        // The menu lists None first and then the clients in profile order.
        QComboBox* menu = test::part<ChoiceRow>(*inspector, "clientPicker")->menu();
        QCOMPARE(menu->currentText(), QStringLiteral("Ann"));
        const auto link = [&](std::optional<QUuid> id) {
            m_state->updateProfile([&](Profile& p) { p.events[0].contactID = id; });
            settle();
        };
        // A rename shows in the menu without the link changing.
        m_state->updateProfile([&](Profile& p) { p.contacts[0].name = QStringLiteral("Anna"); });
        settle();
        QCOMPARE(menu->currentText(), QStringLiteral("Anna"));
        link(ben.id);
        QCOMPARE(menu->currentText(), QStringLiteral("Ben"));
        // Removing the linked client leaves None and Anna, with nothing chosen. Choosing None then
        // clears the stored link.
        m_state->remove(&Profile::contacts, ben.id);
        settle();
        QCOMPARE(menu->count(), 2);
        QCOMPARE(menu->currentIndex(), -1);
        chooseItem(menu, 0);
        settle();
        QCOMPARE(m_state->profile().events[0].contactID, std::nullopt);
        // Linking the removed client's id again chooses nothing, while a link back to Ann shows
        // her current name.
        link(ben.id);
        QCOMPARE(menu->currentIndex(), -1);
        link(ann.id);
        QCOMPARE(menu->currentText(), QStringLiteral("Anna"));
    }

    // An end typed before the start is kept at the start, and the field shows the end that was kept.
    void refusedEndShowsTheStoredEnd()
    {
        // The event runs 14:00 to 15:00, so an end typed as 1:00 PM falls before the start.
        setEvents({calEvent("Review", at(2026, 3, 12, 14))});
        CalendarView view(m_state.get(), &m_state->operations().records());
        view.show();
        test::shownParts<EventRow>(view, "dayRow").at(0)->click();
        QDateTimeEdit* end =
            test::part<DateRow>(*test::shownPart<EventInspector>(view), "endField")->picker();
        end->setFocus();
        end->selectAll();
        // The typed text follows the field's US English date format. After Return the stored end
        // stays at the start, 14:00, and the field is rewritten to show that kept end.
        QTest::keyClicks(end, QStringLiteral("3/12/2026 1:00 PM"));
        QTest::keyClick(end, Qt::Key_Return);
        QCOMPARE(m_state->profile().events[0].end.toDateTime(), at(2026, 3, 12, 14));
        QCOMPARE(end->dateTime(), at(2026, 3, 12, 14));
        QCOMPARE(end->text(), QStringLiteral("3/12/2026 2:00 PM"));
    }

    // The title field is focused with its cursor at 2 when the title is changed elsewhere. The
    // focused field keeps its own text and cursor, even though the profile now holds "Changed
    // elsewhere".
    void focusedFieldIsNotRewritten()
    {
        setEvents({calEvent("Review", at(2026, 3, 12, 14))});
        CalendarView view(m_state.get(), &m_state->operations().records());
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        test::shownParts<EventRow>(view, "dayRow").at(0)->click();
        QLineEdit* title = static_cast<QLineEdit*>(
            test::part<TextRow>(*test::shownPart<EventInspector>(view), "titleField")->editor());
        title->setFocus();
        QVERIFY(title->hasFocus());
        title->setCursorPosition(2);
        m_state->updateProfile([](Profile& p) { p.events[0].title = QStringLiteral("Changed elsewhere"); });
        settle();
        QCOMPARE(title->text(), QStringLiteral("Review"));
        QCOMPARE(title->cursorPosition(), 2);
        // The location field is not focused, and it stays empty because the event never had a
        // location.
        QCOMPARE(static_cast<QLineEdit*>(
                     test::part<TextRow>(*test::shownPart<EventInspector>(view), "locationField")->editor())
                     ->text(),
                 QString());
    }

    void quickEntryAddsTheEvent()
    {
        StandIn standIn;
        startWithModel(standIn);
        standIn.setBehaviour(
            {{"content", chatReply({{"title", "Lunch with Sam"}, {"start", "2026-04-02T12:30:00"}})}});
        CalendarView view(m_state.get(), &m_state->operations().records());
        QSignalSpy notices(m_state.get(), &AppState::toastChanged);

        QTest::keyClicks(test::part<QuickEntry>(view, "quickEntry")->field(),
                         QStringLiteral("lunch with Sam next thu 12:30"));
        QTest::keyClick(test::part<QuickEntry>(view, "quickEntry")->field(), Qt::Key_Return);
        QVERIFY(test::part<QuickEntry>(view, "quickEntry")->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!test::part<QuickEntry>(view, "quickEntry")->isBusy(), waitTimeout);
        settle();

        // The event read from the words is added, picked, and the grid moves to April. The field
        // is cleared and a notice names the event and its start.
        const CalEvent& added = m_state->profile().events.back();
        QCOMPARE(added.title, QStringLiteral("Lunch with Sam"));
        QCOMPARE(added.start.toDateTime().toLocalTime(), at(2026, 4, 2, 12, 30));
        QCOMPARE(view.selectedId(), added.id);
        QCOMPARE(view.month(), QDate(2026, 4, 1));
        QCOMPARE(view.day(), QDate(2026, 4, 2));
        QCOMPARE(test::part<QuickEntry>(view, "quickEntry")->text(), QString());
        QCOMPARE(m_state->toast(), std::optional(u"Added Lunch with Sam, Apr 2, 2026 12:30\u202FPM."_s));
        const QJsonObject sent = standIn.requestsTo("/v1/chat/completions").constLast();
        QVERIFY(QJsonDocument::fromJson(sent["body"].toString().toUtf8())
                    .toJson()
                    .contains("lunch with Sam next thu 12:30"));
    }

    void quickEntryKeepsTextTypedMeanwhile()
    {
        StandIn standIn;
        startWithModel(standIn);
        // The 300 ms reply delay leaves time to press Return again and type more while the request
        // runs. The reply has no title, so the event is named "Event".
        standIn.setBehaviour(
            {{"chatDelayMs", 300}, {"content", chatReply({{"start", "2026-03-13T08:00:00"}})}});
        CalendarView view(m_state.get(), &m_state->operations().records());
        QTest::keyClicks(test::part<QuickEntry>(view, "quickEntry")->field(),
                         QStringLiteral("gym tomorrow 8"));
        QTest::keyClick(test::part<QuickEntry>(view, "quickEntry")->field(), Qt::Key_Return);
        // Return while the request runs sends nothing more.
        QTest::keyClick(test::part<QuickEntry>(view, "quickEntry")->field(), Qt::Key_Return);
        QTest::keyClicks(test::part<QuickEntry>(view, "quickEntry")->field(), QStringLiteral(" and sauna"));
        QTRY_VERIFY_WITH_TIMEOUT(!test::part<QuickEntry>(view, "quickEntry")->isBusy(), waitTimeout);
        settle();
        QCOMPARE(m_state->profile().events.size(), size_t(1));
        QCOMPARE(m_state->profile().events[0].title, QStringLiteral("Event"));
        QCOMPARE(standIn.requestsTo("/v1/chat/completions").size(), 1);
        // Text typed during the request stays in the field after the answer has been used.
        QCOMPARE(test::part<QuickEntry>(view, "quickEntry")->text(),
                 QStringLiteral("gym tomorrow 8 and sauna"));
    }

    // An event opened while the words are read stays open under the keyboard when the answer comes; the
    // event read from them is added all the same.
    void quickEntryAnsweredAfterAnotherEventWasOpened()
    {
        // The reply is delayed 300 ms so that a new event can be opened and typed into before it
        // arrives.
        StandIn standIn;
        startWithModel(standIn);
        standIn.setBehaviour(
            {{"chatDelayMs", 300},
             {"content", chatReply({{"title", "Lunch with Sam"}, {"start", "2026-04-02T12:30:00"}})}});
        CalendarView view(m_state.get(), &m_state->operations().records());
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* quick = test::part<QuickEntry>(view, "quickEntry");
        QTest::keyClicks(quick->field(), QStringLiteral("lunch with Sam next thu 12:30"));
        QTest::keyClick(quick->field(), Qt::Key_Return);
        test::part<GhostButton>(view, "newEventButton")->click();
        const std::optional<QUuid> opened = view.selectedId();
        QVERIFY(opened);
        const QPointer<QWidget> title =
            test::part<TextRow>(*test::shownPart<EventInspector>(view), "titleField")->editor();
        // Typing goes on in the new event's title field while the request is still running.
        QTRY_VERIFY_WITH_TIMEOUT(title->hasFocus(), waitTimeout);
        QTest::keyClicks(title, QStringLiteral("Rev"));
        QTRY_VERIFY_WITH_TIMEOUT(!quick->isBusy(), waitTimeout);
        settle();
        // Once the answer is in, the event that was opened is still picked, the grid stays in
        // March, and the title field keeps the keyboard.
        QCOMPARE(view.selectedId(), opened);
        QCOMPARE(view.month(), QDate(2026, 3, 1));
        QVERIFY(title && title->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("iew"));
        QStringList titles;
        for (const CalEvent& event : m_state->profile().events)
            titles.append(event.title);
        titles.sort();
        // The sorted titles show that "Rev" followed by "iew" became the opened event's whole
        // title, "Review", and that the answered event was added as well.
        QCOMPARE(titles, QStringList({QStringLiteral("Lunch with Sam"), QStringLiteral("Review")}));
    }

    // With a model running, a reply whose start is not a date gives the "no date" notice. Without
    // a model the offline notice shows.
    void quickEntryNotices_data()
    {
        QTest::addColumn<bool>("modelRunning");
        QTest::addColumn<QString>("notice");
        QTest::newRow("model read no date") << true << "Couldn't find a date in that.";
        QTest::newRow("no model") << false << "The AI is offline. Open Ollama and try again.";
    }
    void quickEntryNotices()
    {
        QFETCH(bool, modelRunning);
        QFETCH(QString, notice);
        std::optional<StandIn> standIn;
        if (modelRunning) {
            standIn.emplace();
            startWithModel(*standIn);
            standIn->setBehaviour({{"content", chatReply({{"title", "Gym"}, {"start", "whenever"}})}});
        }
        // Not gated: even with event creation switched off the entry goes on.
        m_state->updateProfile(
            [](Profile& p) { p.permissions.insert(QStringLiteral("cal.create"), Permission::off); });
        CalendarView view(m_state.get(), &m_state->operations().records());
        // With the field empty, Add is disabled and Return starts nothing.
        QVERIFY(!test::part<QuickEntry>(view, "quickEntry")->addButton()->isEnabled());
        QTest::keyClick(test::part<QuickEntry>(view, "quickEntry")->field(), Qt::Key_Return);
        QVERIFY(!test::part<QuickEntry>(view, "quickEntry")->isBusy());

        QTest::keyClicks(test::part<QuickEntry>(view, "quickEntry")->field(), QStringLiteral("gym sometime"));
        QVERIFY(test::part<QuickEntry>(view, "quickEntry")->addButton()->isEnabled());
        test::part<QuickEntry>(view, "quickEntry")->addButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!test::part<QuickEntry>(view, "quickEntry")->isBusy(), waitTimeout);
        // After the failure, the notice shows, the typed words stay in the field, and no event is
        // added.
        QCOMPARE(m_state->toast(), std::optional(notice));
        QCOMPARE(test::part<QuickEntry>(view, "quickEntry")->text(), QStringLiteral("gym sometime"));
        QVERIFY(m_state->profile().events.empty());
    }
};

int main(int argc, char* argv[])
{
    // The Berlin zone sets the clock change on 29 March that the grid-shape and new-event rows
    // depend on.
    return test::runViewTest<tst_CalendarView>(argc, argv, "Europe/Berlin");
}

#include "tst_calendarview.moc"
