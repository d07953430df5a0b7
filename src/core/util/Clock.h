#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

namespace nomira {

// The one source of "now". Tests pin it; the app reads the system clock.
class Clock {
public:
    static QDateTime now();
    static QDate today();

    static void pin(const QDateTime& instant);
    static void advance(qint64 milliseconds);
    static void unpin();

private:
    static std::optional<QDateTime> s_pinned;
};

} // namespace nomira
