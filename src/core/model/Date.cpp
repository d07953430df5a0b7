/*
 * Converts between Date's seconds since the 2001 reference and Qt's Unix milliseconds, rounding to
 * the nearest whole millisecond on the way back.
 */
#include "model/Date.h"

#include "util/Clock.h"

#include <cmath>

namespace nomira {

Date Date::now()
{
    return fromDateTime(Clock::now());
}

Date Date::fromDateTime(const QDateTime& dateTime)
{
    return Date{double(dateTime.toMSecsSinceEpoch() - referenceUnixSeconds * 1000) / 1000.0};
}

QDateTime Date::toDateTime() const
{
    const double ms = std::llround(seconds * 1000.0) + double(referenceUnixSeconds) * 1000.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

} // namespace nomira
