#pragma once

#include "util/Clock.h"

#include <optional>

namespace nomira {

// A clock that stands still at a pinned moment until it is advanced or unpinned; unpinned, the system clock
// is read again.
class TestClock final : public Clock {
public:
    static void pin(const QDateTime& instant)
    {
        one().m_pinned = instant.toUTC();
        install(&one());
    }
    static void advance(qint64 milliseconds)
    {
        if (one().m_pinned)
            one().m_pinned = one().m_pinned->addMSecs(milliseconds);
    }
    static void unpin()
    {
        install(nullptr);
        one().m_pinned.reset();
    }

private:
    static TestClock& one()
    {
        static TestClock clock;
        return clock;
    }

    QDateTime read() const override { return *m_pinned; }

    std::optional<QDateTime> m_pinned;
};

} // namespace nomira
