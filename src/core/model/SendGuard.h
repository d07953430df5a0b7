#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace nomira {

// Keeps one e-mail from going out twice. Each thing that is sent (an invoice, a prospect's outreach, a
// reply to a message, a campaign) is a target; at most one send of a target is in flight, and a
// confirmation sends only when no send of its target started since it was shown. Main thread only.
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

    // Why a send of the target, asked for when its mark was `seen`, must not start: one is in flight, or
    // one started since. Nothing when it may start.
    std::optional<QString> refusal(const QString& target, Mark seen) const;
    // Counts a send of the target and holds it in flight until finish().
    void start(const QString& target);
    void finish(const QString& target);

private:
    struct Sends {
        Mark started = 0;
        bool inFlight = false;
    };
    QHash<QString, Sends> m_sends;
};

} // namespace nomira
