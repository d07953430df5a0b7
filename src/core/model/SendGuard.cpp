/*
 * Each target text maps to how many sends started, whether one is in flight and when the last one
 * ended. A caller checks refusal() with the mark it saw, calls start() before sending and calls
 * finish() once the send is over.
 */
#include "model/SendGuard.h"

#include "util/Clock.h"

namespace nomira {

QString SendGuard::invoice(const QUuid& id)
{
    // The kind prefix keeps an invoice and a campaign with the same UUID on separate entries.
    return QStringLiteral("invoice ") + id.toString(QUuid::WithoutBraces);
}

QString SendGuard::outreach(const QUuid& id)
{
    return QStringLiteral("outreach ") + id.toString(QUuid::WithoutBraces);
}

QString SendGuard::reply(qint64 uid)
{
    return QStringLiteral("reply ") + QString::number(uid);
}

QString SendGuard::campaign(const QUuid& id)
{
    return QStringLiteral("campaign ") + id.toString(QUuid::WithoutBraces);
}

SendGuard::Mark SendGuard::mark(const QString& target) const
{
    // QHash::value() on an unknown target yields a default Sends without adding it: mark 0, not in
    // flight.
    return m_sends.value(target).started;
}

bool SendGuard::inFlight(const QString& target) const
{
    return m_sends.value(target).inFlight;
}

std::optional<QString> SendGuard::refusal(const QString& target, Mark seen) const
{
    const Sends sends = m_sends.value(target);
    if (sends.inFlight)
        return QStringLiteral("This is being sent already, so it was not sent again.");
    if (sends.started != seen)
        return QStringLiteral("This was sent after you were asked to confirm, so it was not sent again.");
    // A clock set back since the last send ended never holds the next one back.
    const qint64 sinceEnded = sends.lastEnded.isValid() ? sends.lastEnded.msecsTo(Clock::now()) : -1;
    // With the default 400 ms, a send that ended 250 ms ago is refused, and one that ended 400 ms
    // ago may start.
    if (sinceEnded >= 0 && sinceEnded < m_repeatInterval.count())
        return QStringLiteral("This was sent a moment ago, so it was not sent again.");
    return std::nullopt;
}

void SendGuard::start(const QString& target)
{
    Sends& sends = m_sends[target];
    ++sends.started;
    sends.inFlight = true;
}

void SendGuard::finish(const QString& target)
{
    Sends& sends = m_sends[target];
    sends.inFlight = false;
    sends.lastEnded = Clock::now();
}

} // namespace nomira
