#include "model/BookingSlots.h"

#include <algorithm>

namespace nomira::BookingSlots {

int weekdayNumber(const QDate& date)
{
    // Qt counts Monday 1 … Sunday 7.
    return date.dayOfWeek() % 7 + 1;
}

QStringList onWeekday(const BookingSettings& settings, int weekday)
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

} // namespace nomira::BookingSlots
