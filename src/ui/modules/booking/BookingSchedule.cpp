/*
 * Supplies the booking editor's fixed lists of call lengths and weekdays, and computes the
 * preview's five day columns from the settings and a given time.
 */
#include "modules/booking/BookingSchedule.h"

#include "model/BookingSlots.h"

namespace nomira::BookingSchedule {

std::vector<Day> previewDays(const BookingSettings& settings, const QDateTime& now, const QLocale& locale)
{
    std::vector<Day> days;
    // The date is taken in local time, and addDays crosses month ends; in a 31-day month, a start
    // on the 30th gives days 30, 31, 1, 2 and 3.
    const QDate today = now.toLocalTime().date();
    for (int offset = 0; offset < 5; ++offset) {
        const QDate date = today.addDays(offset);
        days.push_back({locale.dayName(date.dayOfWeek(), QLocale::ShortFormat), date.day(),
                        BookingSlots::onWeekday(settings, BookingSlots::weekdayNumber(date)).mid(0, 3)});
    }
    return days;
}

const std::vector<qint64>& lengthChoices()
{
    static const std::vector<qint64> choices = {15, 30, 45, 60, 90};
    return choices;
}

const std::vector<DayChoice>& dayChoices()
{
    // Day numbers run from Sunday as 1 to Saturday as 7 while the list starts on Monday, so a
    // day's place in the list differs from its number.
    static const std::vector<DayChoice> choices = {{2, QStringLiteral("Mon")}, {3, QStringLiteral("Tue")},
                                                   {4, QStringLiteral("Wed")}, {5, QStringLiteral("Thu")},
                                                   {6, QStringLiteral("Fri")}, {7, QStringLiteral("Sat")},
                                                   {1, QStringLiteral("Sun")}};
    return choices;
}

} // namespace nomira::BookingSchedule
