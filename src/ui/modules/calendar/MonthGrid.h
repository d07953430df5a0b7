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
// day 1, one cell per day, no blanks after the last day, so four to six rows.
class MonthGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxCells = 42;

    explicit MonthGrid(QWidget* parent = nullptr);

    void showMonth(QDate month, QDate selectedDay, QDate today, const std::vector<CalEvent>& events);

    CalendarDays::MonthShape shape() const { return m_shape; }
    // Cell `index` counts from the top left, blanks included.
    DayCell* cell(int index) const { return m_cells[index]; }
    DayCell* cellFor(QDate date) const;

Q_SIGNALS:
    void dayPicked(QDate day);

private:
    QGridLayout* m_grid;
    std::array<DayCell*, maxCells> m_cells{};
    CalendarDays::MonthShape m_shape;
};

} // namespace nomira
