#include "util/Clock.h"

namespace nomira {

std::optional<QDateTime> Clock::s_pinned;

QDateTime Clock::now()
{
    return s_pinned ? *s_pinned : QDateTime::currentDateTimeUtc();
}

QDate Clock::today()
{
    return now().toLocalTime().date();
}

void Clock::pin(const QDateTime& instant)
{
    s_pinned = instant.toUTC();
}

void Clock::advance(qint64 milliseconds)
{
    if (s_pinned)
        s_pinned = s_pinned->addMSecs(milliseconds);
}

void Clock::unpin()
{
    s_pinned.reset();
}

} // namespace nomira
