#pragma once

#include "model/Records.h"

#include <QDate>

#include <vector>

// The calendar's derived lists, worked out from the stored events at every redraw (nothing is cached).
// Days are those of the local time zone; every list keeps events with equal starts in stored order.
namespace nomira::CalendarDays {

Date startOf(QDate day);
QDate dayOf(Date moment);

// Events that start on the day (however long they last), earliest first.
std::vector<const CalEvent*> eventsOn(const RecordList<CalEvent>& events, QDate day);

// Events not yet over at `now` (an end equal to now counts), earliest start first.
std::vector<const CalEvent*> upcoming(const RecordList<CalEvent>& events, Date now);

// A Sunday-first month grid: blank cells before day 1, then one cell per day, no blanks after.
struct MonthShape {
    int lead = 0;
    int days = 0;
    int cells() const { return lead + days; }
    int rows() const { return (cells() + 6) / 7; }
};
MonthShape shapeOf(QDate month);

// For each day of the month (index 0 is day 1) the events that start on it, as eventsOn() gives them;
// one pass over the events however many there are.
std::vector<std::vector<const CalEvent*>> eventsByDay(const RecordList<CalEvent>& events, QDate month);

} // namespace nomira::CalendarDays
