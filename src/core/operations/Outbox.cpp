/*
 * Sends e-mail from the user's account and tracks send targets through one guard. A Sending object
 * marks its target started when constructed and finished when destroyed, and refreshes the views
 * each time. refuseRepeatedSend asks the guard whether a target may start. sendMail checks the
 * password, server and recipient before making one SMTP client call.
 */
#include "operations/Outbox.h"

#include "model/AppState.h"
#include "services/Error.h"
#include "services/mail/MailAddress.h"
#include "services/mail/SMTPClient.h"

namespace nomira {

Outbox::Outbox(AppState& state) : m_state(state)
{}

Outbox::Sending::Sending(Outbox* outbox, QString target) : m_outbox(outbox), m_target(std::move(target))
{
    m_outbox->m_sendGuard.start(m_target);
    m_outbox->m_state.refreshViews();
}

Outbox::Sending::~Sending()
{
    // The QPointer is null once the Outbox is gone, so finishing and refreshing are skipped then.
    if (m_outbox) {
        m_outbox->m_sendGuard.finish(m_target);
        m_outbox->m_state.refreshViews();
    }
}

void Outbox::refuseRepeatedSend(const QString& target, std::optional<SendGuard::Mark> seen)
{
    // Without a mark from a confirmation, the guard's current mark for the target is taken, so the
    // check runs against the guard's state at this moment.
    if (const auto refused = m_sendGuard.refusal(target, seen.value_or(m_sendGuard.mark(target))))
        throw Error::refusal(*refused);
}

MailAccount Outbox::sendingAccount() const
{
    MailAccount account = m_state.profile().mail;
    if (account.displayName.trimmed().isEmpty())
        account.displayName = m_state.profile().userName;
    return account;
}

QCoro::Task<void> Outbox::sendMail(QString to, QString subject, QString body,
                                   std::optional<MailAttachment> attachment,
                                   std::function<QCoro::Task<void>()> handingOver)
{
    const auto password = SecureStore::secretText(SecureStore::mailPasswordAccount);
    if (!password || m_state.profile().mail.smtpHost.isEmpty())
        throw Error::refusal(QStringLiteral("No mail account connected. Add one in Settings."));
    // The trimmed address is checked for printable ASCII before parsing, so a hidden character
    // gets its own message rather than the not-one-address one.
    if (!isPrintableAscii(to.trimmed()))
        throw Error::refusal(hiddenCharactersText(to.trimmed()));
    const auto recipient = singleAddress(to);
    if (!recipient) {
        throw Error::refusal(
            to.trimmed().isEmpty()
                ? QStringLiteral("There is no recipient address, so nothing was sent.")
                : QStringLiteral("\u201C%1\u201D is not one e-mail address, so nothing was sent.")
                      .arg(to.trimmed()));
    }
    SMTPClient client(sendingAccount(), m_state.settings().timings.mail);
    QCoro::Task<> sending =
        client.send(*recipient, subject, body, std::nullopt, attachment, *password, handingOver);
    co_await std::move(sending);
}

} // namespace nomira
