#include "services/mail/MailAddress.h"

#include "services/mail/MailRecords.h"

#include <QRegularExpression>
#include <QUrl>

#include <type_traits>

namespace nomira {

bool isPlainAddress(const QString& address)
{
    static const QRegularExpression oneAddress(QStringLiteral(R"(^[^@\s<>,;"]+@([^@\s<>,;"]+)$)"));
    const QRegularExpressionMatch match = oneAddress.match(address);
    if (!match.hasMatch())
        return false;
    const QByteArray host = QUrl::toAce(match.captured(1));
    static const QRegularExpression hostName(QStringLiteral(
        R"(^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)*[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$)"));
    return hostName.match(QString::fromLatin1(host)).hasMatch();
}

void changeAddress(MailAccount& account, const QString& address)
{
    MailAccount before;
    before.email = account.email;
    before.guessServers();
    MailAccount after;
    after.email = address;
    after.guessServers();
    const auto follow = [](auto& value, const auto& guessed, const auto& fresh) {
        if (value == guessed || value == std::decay_t<decltype(value)>())
            value = fresh;
    };
    follow(account.imapHost, before.imapHost, after.imapHost);
    follow(account.imapPort, before.imapPort, after.imapPort);
    follow(account.smtpHost, before.smtpHost, after.smtpHost);
    follow(account.smtpPort, before.smtpPort, after.smtpPort);
    follow(account.username, before.username, after.username);
    account.email = address;
}

} // namespace nomira
