#pragma once

#include "model/MailRecords.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace nomira {

// Well-known mail providers: the built-in table of server discovery and the families that the address
// guess recognises.
struct MailProvider {
    QString name;
    QStringList domains;
    // The subset of domains the offline address guess recognises; the rest only the lookup finds.
    QStringList guessDomains;
    QString imapHost;
    qint64 imapPort;
    QString smtpHost;
    qint64 smtpPort;
    QUrl appPasswordURL;
    QString appPasswordHint;
};

const std::vector<MailProvider>& mailProviders();

// The lower-cased text after the last "@" of an address (empty pieces dropped); the whole address
// when it has no "@".
QString mailDomain(const QString& address);

// Fills the account's server hosts from its address alone, without any network request.
void guessServers(MailAccount& account);

// The port on which the client speaks implicit TLS; a submission port from any source maps to it.
constexpr qint64 smtpImplicitTlsPort = 465;
constexpr qint64 smtpSubmissionPort = 587;
inline qint64 implicitTlsSmtpPort(qint64 port)
{
    return port == smtpSubmissionPort ? smtpImplicitTlsPort : port;
}

} // namespace nomira
