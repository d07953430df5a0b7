#pragma once

#include "services/http/Http.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace nomira::Autoconfig {

// The IMAP and SMTP settings for a mail address, with guidance on the password to use.
struct Result {
    QString imapHost;
    qint64 imapPort = 0;
    QString smtpHost;
    qint64 smtpPort = 0;
    bool usernameIsFullAddress = true;
    QString provider;
    std::optional<QUrl> appPasswordURL; // none for results from the settings database
    QString appPasswordHint;
};

// The public mail-client settings database and the time one lookup may take.
http::Endpoint publicDatabase();

// Settings for the address: from the built-in provider table when its domain is there, otherwise from the
// settings database at `database`, which is sent the domain alone. Never fails: anything that goes wrong
// gives no result. An SMTP submission port (587) comes back as 465, the port the client speaks implicit TLS
// on.
QCoro::Task<std::optional<Result>> lookup(http::Endpoint database, QString email);

} // namespace nomira::Autoconfig
