/*
 * Lays out the weekday label row and a fixed set of DayCells once, then fills them for whichever
 * month is shown. showMonth takes the blank count and cell count from CalendarDays and the events
 * grouped per day. It keeps each day's event ids in title order, which retitle uses to patch a
 * single cell without a full rebuild. Keyboard use rests on every cell being NoFocus except one
 * Tab stop. An event filter on each cell turns arrow keys into moves of that stop.
 */
#include "modules/calendar/MonthGrid.h"

#include "modules/ModuleWidgets.h"
#include "modules/calendar/DayCell.h"
#include "util/Text.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace nomira {

MonthGrid::MonthGrid(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(6);
    // The labels are fixed and Sunday-first whatever the locale's first day of the week.
    const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int column = 0; column < 7; ++column) {
        QLabel* label = Theme::label(QString::fromLatin1(weekdays[column]), 11, QFont::DemiBold,
                                     Theme::Tone::faint, this);
        label->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(label, 0, column);
        m_grid->setColumnStretch(column, 1);
        // Every column stretches equally and can shrink to 10 px, so the grid fits narrow panes.
        m_grid->setColumnMinimumWidth(column, 10);
    }
    // Cells start at row 1, below the labels. E.g. index 9 sits at row 2, column 2. Each cell gets
    // the filter so its arrow keys reach eventFilter.
    for (int index = 0; index < maxCells; ++index) {
        auto* cell = new DayCell(this);
        m_cells[index] = cell;
        m_grid->addWidget(cell, 1 + index / 7, index % 7);
        cell->setFocusPolicy(Qt::NoFocus);
        cell->installEventFilter(this);
        connect(cell, &DayCell::clicked, this, [this, cell] {
            // Clicks on the blanks before day 1 are dropped, so dayPicked always carries a real
            // date.
            if (!cell->isBlank())
                Q_EMIT dayPicked(cell->date());
        });
    }
}

void MonthGrid::showMonth(QDate month, QDate selectedDay, QDate today, const RecordList<CalEvent>& events)
{
    // Any day of the month may be passed; the grid always counts from the 1st.
    const QDate first(month.year(), month.month(), 1);
    m_shape = CalendarDays::shapeOf(first);
    const auto byDay = CalendarDays::eventsByDay(events, first);
    // assign clears the previous month's ids and leaves one empty list per day of this month.
    m_eventIds.assign(byDay.size(), {});
    for (int index = 0; index < maxCells; ++index) {
        DayCell* cell = m_cells[index];
        if (index < m_shape.lead) {
            cell->setBlank();
        } else if (index < m_shape.cells()) {
            // offset is days after the 1st. E.g. with lead 3, cell index 3 is offset 0, the 1st.
            const int offset = index - m_shape.lead;
            const QDate date = first.addDays(offset);
            QStringList titles;
            titles.reserve(qsizetype(byDay[offset].size()));
            for (const CalEvent* event : byDay[offset]) {
                titles.append(withControlsShown(event->title));
                m_eventIds[size_t(offset)].push_back(event->id);
            }
            cell->setDay(date, titles, date == today, date == selectedDay);
        }
        // Cells past the last day are hidden without being refilled, and cellFor skips hidden
        // cells, so their stale dates are never matched.
        cell->setVisible(index < m_shape.cells());
    }
    // The focus stays on the day it is on while the month is shown again around it.
    const auto inMonth = [&](QDate day) { return day.isValid() && cellFor(day); };
    // When the focus is inside the grid and its day is still shown, the stop stays put. Otherwise
    // the stop goes to the selected day, then today, then the 1st, whichever is first in this
    // month.
    if (isAncestorOf(QApplication::focusWidget()) && inMonth(m_tabStop))
        setTabStop(m_tabStop);
    else
        setTabStop(inMonth(selectedDay) ? selectedDay : (inMonth(today) ? today : first));
}

void MonthGrid::retitle(const CalEvent& event)
{
    // The position of the id in its day's list equals the position of the title in the cell. The
    // cell index is the blank count plus the day offset. Only the first day listing the event is
    // patched.
    for (size_t offset = 0; offset < m_eventIds.size(); ++offset) {
        const auto& ids = m_eventIds[offset];
        const auto at = std::find(ids.begin(), ids.end(), event.id);
        if (at == ids.end())
            continue;
        DayCell* cell = m_cells[size_t(m_shape.lead) + offset];
        QStringList titles = cell->titles();
        titles[at - ids.begin()] = withControlsShown(event.title);
        cell->setDay(cell->date(), titles, cell->isToday(), cell->isSelected());
        return;
    }
}

void MonthGrid::setTabStop(QDate day)
{
    m_tabStop = day;
    // At most one cell, the shown day matching `day`, gets TabFocus. A day not shown leaves the
    // grid with no Tab stop.
    for (DayCell* cell : m_cells)
        cell->setFocusPolicy(!cell->isBlank() && cell->date() == day ? Qt::TabFocus : Qt::NoFocus);
}

bool MonthGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The filter is installed only on DayCells in the constructor.
    auto* cell = static_cast<DayCell*>(watched);
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
        // In a right-to-left layout the day after sits to the left, so Left moves forward a day.
        step = layoutDirection() == Qt::RightToLeft ? 1 : -1;
        break;
    case Qt::Key_Right:
        step = layoutDirection() == Qt::RightToLeft ? -1 : 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    default:
        return false;
    }
    // At the month's edge the key does nothing: the month buttons turn the page.
    if (DayCell* target = cell->isBlank() ? nullptr : cellFor(cell->date().addDays(step))) {
        setTabStop(target->date());
        target->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

DayCell* MonthGrid::cellFor(QDate date) const
{
    for (DayCell* cell : m_cells) {
        if (!cell->isHidden() && !cell->isBlank() && cell->date() == date)
            return cell;
    }
    return nullptr;
}

} // namespace nomira
