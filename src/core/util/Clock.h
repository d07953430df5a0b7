#pragma once

#include <QDate>
#include <QDateTime>

namespace nomira {

// The one source of "now": the system clock, or a clock of another kind once one is installed (tests and
// tools that draw a fixed moment install theirs).
class Clock {
public:
    static QDateTime now();
    static QDate today();

    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

protected:
    Clock() = default;
    virtual ~Clock() = default;

    // This clock's moment, in UTC.
    virtual QDateTime read() const = 0;
    // Makes `clock` the one every reading asks from now on; nullptr goes back to the system clock.
    static void install(const Clock* clock);

private:
    static const Clock* s_installed;
};

} // namespace nomira
