#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace nomira {

// Keeps one e-mail from going out twice. Each thing that is sent (an invoice, a prospect's outreach, a
// reply to a message, a campaign) is a target; at most one send of a target is in flight, a confirmation
// sends only when no send of its target started since it was shown, and one gesture is one send: a send
// asked for within the platform's double-click interval after the last one of the target ended is refused,
// so the second click of a double-click, a bounce or a held key's repeat never sends again. Main thread
// only.
class SendGuard {
public:
    // How many sends of a target have started. A confirmation keeps the mark it was opened with.
    using Mark = quint64;

    static QString invoice(const QUuid& id);
    static QString outreach(const QUuid& id);
    static QString reply(qint64 uid);
    static QString campaign(const QUuid& id);

    Mark mark(const QString& target) const;
    bool inFlight(const QString& target) const;

    // How long after a send ended another of the same target counts as part of the same gesture. The
    // window hands in the platform's double-click interval; 400 ms until it does.
    void setRepeatInterval(std::chrono::milliseconds interval) { m_repeatInterval = interval; }

    // Why a send of the target, asked for now when its mark was `seen`, must not start: one is in flight,
    // one started since, or one ended within the repeat interval. Nothing when it may start.
    std::optional<QString> refusal(const QString& target, Mark seen) const;
    // Counts a send of the target and holds it in flight until finish().
    void start(const QString& target);
    void finish(const QString& target);

private:
    struct Sends {
        Mark started = 0;
        bool inFlight = false;
        QDateTime lastEnded;
    };
    QHash<QString, Sends> m_sends;
    std::chrono::milliseconds m_repeatInterval{400};
};

} // namespace nomira
