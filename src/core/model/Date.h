#pragma once

#include <QDateTime>
#include <QHashFunctions>

#include <compare>

namespace nomira {

// An instant held as the stored form of every date: seconds since 2001-01-01 00:00:00 UTC as a double,
// fractions kept, so a date read and written again keeps its exact count.
struct Date {
    double seconds = 0;

    static constexpr qint64 referenceUnixSeconds = 978307200;

    static Date now();
    static Date fromDateTime(const QDateTime& dateTime);
    static Date fromSeconds(double seconds) { return Date{seconds}; }

    QDateTime toDateTime() const;
    Date addingSeconds(double delta) const { return Date{seconds + delta}; }

    friend auto operator<=>(const Date&, const Date&) = default;
};

inline size_t qHash(const Date& date, size_t seed = 0) noexcept
{
    return ::qHash(date.seconds, seed);
}

} // namespace nomira
