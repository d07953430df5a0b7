#include "modules/booking/BookingSchedule.h"

#include <algorithm>

namespace nomira::BookingSchedule {

int weekdayNumber(const QDate& date)
{
    // Qt counts Monday 1 … Sunday 7.
    return date.dayOfWeek() % 7 + 1;
}

QStringList slots(const BookingSettings& settings, int weekday)
{
    QStringList labels;
    if (std::find(settings.weekdays.begin(), settings.weekdays.end(), weekday) == settings.weekdays.end())
        return labels;
    // Stored hours are read into the ranges the editor offers, so a damaged profile shows at most a day.
    const qint64 first = std::clamp<qint64>(settings.startHour, 0, 23);
    const qint64 end = std::clamp<qint64>(settings.endHour, 1, 24);
    for (qint64 hour = first; hour < end; ++hour)
        labels.append(QStringLiteral("%1:00").arg(hour, 2, 10, QChar(u'0')));
    return labels;
}

std::vector<Day> previewDays(const BookingSettings& settings, const QDateTime& now, const QLocale& locale)
{
    std::vector<Day> days;
    const QDate today = now.toLocalTime().date();
    for (int offset = 0; offset < 5; ++offset) {
        const QDate date = today.addDays(offset);
        days.push_back({locale.dayName(date.dayOfWeek(), QLocale::ShortFormat), date.day(),
                        slots(settings, weekdayNumber(date)).mid(0, 3)});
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
    static const std::vector<DayChoice> choices = {{2, QStringLiteral("Mon")}, {3, QStringLiteral("Tue")},
                                                   {4, QStringLiteral("Wed")}, {5, QStringLiteral("Thu")},
                                                   {6, QStringLiteral("Fri")}, {7, QStringLiteral("Sat")},
                                                   {1, QStringLiteral("Sun")}};
    return choices;
}

} // namespace nomira::BookingSchedule
