#pragma once

#include "model/MailRecords.h"
#include "services/mail/OutgoingMessage.h"
#include "services/mail/TlsLine.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace nomira {

// Sends one e-mail to one recipient through the account's SMTP server: implicit TLS on port 465 and
// AUTH PLAIN. Each send opens its own connection and closes it; any other port is refused before the
// password could be sent.
class SMTPClient {
public:
    explicit SMTPClient(const MailAccount& account, MailConnectionSettings settings = {});

    // `to` is a bare address. Values holding CR, LF or NUL are refused before anything is sent.
    // `handingOver` runs, and is awaited, once the server took the recipient and DATA, just before the
    // message goes to it.
    QCoro::Task<> send(QString to, QString subject, QString body, std::optional<QString> inReplyTo,
                       std::optional<MailAttachment> attachment, QString password,
                       std::function<QCoro::Task<void>()> handingOver = {});

private:
    MailAccount m_account;
    MailConnectionSettings m_settings;
};

} // namespace nomira
