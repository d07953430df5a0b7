// Sending one e-mail from a module (invoices, outreach, campaigns) through the user's own account.
#include "model/AppState.h"

#include "services/Error.h"
#include "services/mail/SMTPClient.h"

namespace nomira {

MailAccount AppState::sendingAccount() const
{
    MailAccount account = m_profile.mail;
    if (account.displayName.trimmed().isEmpty())
        account.displayName = m_profile.userName;
    return account;
}

QCoro::Task<void> AppState::sendMail(QString to, QString subject, QString body,
                                     std::optional<MailAttachment> attachment)
{
    const auto password = SecureStore::secretText(SecureStore::mailPasswordAccount);
    if (!password || m_profile.mail.smtpHost.isEmpty())
        throw Error::mailServer(QStringLiteral("No mail account connected. Add one in Settings."));
    const auto recipient = singleAddress(to);
    if (!recipient) {
        throw Error::mailServer(
            to.trimmed().isEmpty()
                ? QStringLiteral("There is no recipient address, so nothing was sent.")
                : QStringLiteral("\u201C%1\u201D is not one e-mail address, so nothing was sent.")
                      .arg(to.trimmed()));
    }
    SMTPClient client(sendingAccount(), timings().mail);
    QCoro::Task<> sending = client.send(*recipient, subject, body, std::nullopt, attachment, *password);
    co_await std::move(sending);
}

} // namespace nomira
