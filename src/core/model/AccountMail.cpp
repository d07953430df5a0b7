/*
 * Sends one message through the profile's SMTP account, but only after checking that a mail
 * password is stored, that an SMTP host is set and that the recipient is a single plain address.
 */
#include "model/AccountMail.h"

#include "model/AppState.h"
#include "services/Error.h"
#include "services/mail/SMTPClient.h"

#include <QRegularExpression>

namespace nomira {

QCoro::Task<void> sendFromAccount(AppState* state, QString to, QString subject, QString body)
{
    const auto password = SecureStore::secretText(SecureStore::mailPasswordAccount);
    if (!password || state->profile().mail.smtpHost.isEmpty())
        throw Error::mailServer(QStringLiteral("No mail account connected. Add one in Settings."));
    static const QRegularExpression oneAddress(QStringLiteral(R"(^[^@\s<>,;"]+@[^@\s<>,;"]+$)"));
    const QString address = to.trimmed();
    if (!oneAddress.match(address).hasMatch())
        throw Error::mailServer(
            QStringLiteral("\"%1\" is not one e-mail address, so nothing was sent.").arg(to));
    SMTPClient client(state->profile().mail, AppState::timings().mail);
    co_await client.send(address, subject, body, std::nullopt, std::nullopt, *password);
}

} // namespace nomira
