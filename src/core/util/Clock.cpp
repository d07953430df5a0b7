/*
 * Each reading asks the installed clock, if any, otherwise the system's UTC clock; today() takes
 * the local date.
 */
#include "util/Clock.h"

namespace nomira {

const Clock* Clock::s_installed = nullptr;

QDateTime Clock::now()
{
    return s_installed ? s_installed->read() : QDateTime::currentDateTimeUtc();
}

QDate Clock::today()
{
    return now().toLocalTime().date();
}

void Clock::install(const Clock* clock)
{
    s_installed = clock;
}

} // namespace nomira
