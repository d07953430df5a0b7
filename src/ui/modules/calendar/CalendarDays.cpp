/*
 * Derives the calendar's lists from the stored events by comparing each event's start instant with
 * day boundaries, each taken as the local start of a day, so days follow the local time zone.
 * Every list is sorted with stable_sort on start, which keeps events with equal starts in stored
 * order.
 */
#include "modules/calendar/CalendarDays.h"

#include <algorithm>

namespace nomira::CalendarDays {

namespace {

bool earlierStart(const CalEvent* a, const CalEvent* b)
{
    return a->start < b->start;
}

} // namespace

Date startOf(QDate day)
{
    // startOfDay() also copes with zones whose clocks skip midnight.
    return Date::fromDateTime(day.startOfDay());
}

QDate dayOf(Date moment)
{
    return moment.toDateTime().toLocalTime().date();
}

std::vector<const CalEvent*> eventsOn(const RecordList<CalEvent>& events, QDate day)
{
    const Date from = startOf(day);
    // The day ends where the next one starts and the range is half-open, so a 23- or 25-hour day
    // across a clock change is still covered whole, and an event exactly at the next midnight
    // belongs to the next day.
    const Date to = startOf(day.addDays(1));
    std::vector<const CalEvent*> list;
    for (const CalEvent& event : events) {
        if (event.start >= from && event.start < to)
            list.push_back(&event);
    }
    std::stable_sort(list.begin(), list.end(), earlierStart);
    return list;
}

std::vector<const CalEvent*> upcoming(const RecordList<CalEvent>& events, Date now)
{
    std::vector<const CalEvent*> list;
    for (const CalEvent& event : events) {
        if (event.end >= now)
            list.push_back(&event);
    }
    std::stable_sort(list.begin(), list.end(), earlierStart);
    return list;
}

MonthShape shapeOf(QDate month)
{
    // Example: a month whose 1st is a Wednesday gives dayOfWeek 3, so 3 blank cells; a 1st on
    // Sunday gives 7 % 7 = 0.
    const QDate first(month.year(), month.month(), 1);
    // dayOfWeek() counts Monday as 1 and Sunday as 7; the grid starts on Sunday.
    return {first.dayOfWeek() % 7, first.daysInMonth()};
}

std::vector<std::vector<const CalEvent*>> eventsByDay(const RecordList<CalEvent>& events, QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    const int days = first.daysInMonth();
    // Day boundaries as stored instants: an event's day is found by its start among them.
    std::vector<Date> bounds;
    bounds.reserve(days + 1);
    // The loop makes days + 1 boundaries: the last one is the start of the next month, and it
    // closes the final day.
    for (int i = 0; i <= days; ++i)
        bounds.push_back(startOf(first.addDays(i)));

    std::vector<std::vector<const CalEvent*>> byDay(days);
    for (const CalEvent& event : events) {
        if (event.start < bounds.front() || event.start >= bounds.back())
            continue;
        // upper_bound finds the first boundary after the start, and the day index is the one
        // before it. Example: a start equal to day 3's boundary (index 2) gives next at index 3,
        // so index 2, which is day 3.
        const auto next = std::upper_bound(bounds.begin(), bounds.end(), event.start);
        byDay[std::distance(bounds.begin(), next) - 1].push_back(&event);
    }
    for (auto& list : byDay)
        std::stable_sort(list.begin(), list.end(), earlierStart);
    return byDay;
}

} // namespace nomira::CalendarDays
