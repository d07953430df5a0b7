#pragma once

#include "model/MailRecords.h"
#include "model/SendGuard.h"
#include "services/mail/OutgoingMessage.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace nomira {

class AppState;

// Every e-mail a module sends (invoices, outreach, replies, campaigns) goes out through the user's own
// account here, and through the one guard that keeps each send from going out twice.
class Outbox : public QObject {
    Q_OBJECT
public:
    explicit Outbox(AppState& state);

    // A send asked for by a confirmation passes the mark the confirmation was opened with; without one,
    // the mark is taken now.
    SendGuard& sendGuard() { return m_sendGuard; }
    const SendGuard& sendGuard() const { return m_sendGuard; }
    // Throws the guard's refusal when a send of the target must not start now.
    void refuseRepeatedSend(const QString& target, std::optional<SendGuard::Mark> seen);

    // Holds a send target in flight while it lives; the views are told when the send starts and ends.
    class Sending {
    public:
        Sending(Outbox* outbox, QString target);
        ~Sending();
        Sending(const Sending&) = delete;
        Sending& operator=(const Sending&) = delete;

    private:
        QPointer<Outbox> m_outbox;
        QString m_target;
    };

    // The mail account that sends: with no display name of its own, the profile's user name.
    MailAccount sendingAccount() const;
    // Sends one e-mail from the user's own account: throws the mail error "No mail account connected. Add
    // one in Settings." without a mail password or outgoing server, a clear error when `to` is not one
    // address (checked trimmed, before any connection), else the mail client's own errors. One SMTP
    // exchange per call; `handingOver` runs, and is awaited, just before the message itself goes to the
    // server.
    QCoro::Task<void> sendMail(QString to, QString subject, QString body,
                               std::optional<MailAttachment> attachment,
                               std::function<QCoro::Task<void>()> handingOver = {});

private:
    AppState& m_state;
    SendGuard m_sendGuard;
};

} // namespace nomira
