#pragma once

#include "model/Records.h"
#include "modules/calendar/CalendarDays.h"

#include <QDate>
#include <QWidget>

#include <array>
#include <vector>

class QGridLayout;

namespace nomira {

class DayCell;

// The month as a Sunday-first grid under the fixed weekday labels "Sun" to "Sat": blank cells before
// day 1, one cell per day, no blanks after the last day, so four to six rows. The grid is one Tab stop,
// on the selected day (today, or the 1st, in a month without it); the arrow keys move the focus a day
// left and right and a week up and down within the month, and Space or Return picks the focused day.
class MonthGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxCells = 42;

    explicit MonthGrid(QWidget* parent = nullptr);

    void showMonth(QDate month, QDate selectedDay, QDate today, const RecordList<CalEvent>& events);
    // Shows the event's title as it now is in its day's cell, when the month shown lists the event.
    void retitle(const CalEvent& event);

    CalendarDays::MonthShape shape() const { return m_shape; }
    // Cell `index` counts from the top left, blanks included.
    DayCell* cell(int index) const { return m_cells[index]; }
    DayCell* cellFor(QDate date) const;

Q_SIGNALS:
    void dayPicked(QDate day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the day's cell the grid's one Tab stop.
    void setTabStop(QDate day);

    QGridLayout* m_grid;
    std::array<DayCell*, maxCells> m_cells{};
    CalendarDays::MonthShape m_shape;
    // The ids of each day's events (index 0 is day 1), in the order their titles are shown.
    std::vector<std::vector<QUuid>> m_eventIds;
    QDate m_tabStop;
};

} // namespace nomira
