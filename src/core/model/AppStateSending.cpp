// Sending one e-mail from a module (invoices, outreach, campaigns) through the user's own account, and the
// guard that keeps every send from going out twice.
#include "model/AppState.h"

#include "model/InvoiceMail.h"

#include "services/Error.h"
#include "services/mail/MailAddress.h"
#include "services/mail/SMTPClient.h"

namespace nomira {

namespace {

// A sent invoice is marked sent, unless it was paid meanwhile.
void markSent(AppState& state, const QUuid& id)
{
    // A removed invoice is left alone.
    if (auto record = state.binding(&Profile::invoices, id)) {
        record->update([](Invoice& stored) {
            if (stored.status != InvoiceStatus::paid)
                stored.status = InvoiceStatus::sent;
        });
    }
}

} // namespace

// Marks the target as sending in the guard for as long as this object lives; both the constructor
// and the destructor refresh the views so the state shows at once.
AppState::Sending::Sending(AppState* state, QString target) : m_state(state), m_target(std::move(target))
{
    m_state->m_sendGuard.start(m_target);
    m_state->refreshViews();
}

AppState::Sending::~Sending()
{
    // Runs on normal exit and when the send throws, so the guard never stays marked after a failed
    // send.
    if (m_state) {
        m_state->m_sendGuard.finish(m_target);
        m_state->refreshViews();
    }
}

void AppState::refuseRepeatedSend(const QString& target, std::optional<SendGuard::Mark> seen)
{
    // The mark the caller saw wins; without one, the guard's current mark for the target is used,
    // and any refusal text becomes a thrown refusal.
    if (const auto refused = m_sendGuard.refusal(target, seen.value_or(m_sendGuard.mark(target))))
        throw Error::refusal(*refused);
}

MailAccount AppState::sendingAccount() const
{
    // A blank display name falls back to the user's name in this copy only; the stored account
    // stays unchanged.
    MailAccount account = m_profile.mail;
    if (account.displayName.trimmed().isEmpty())
        account.displayName = m_profile.userName;
    return account;
}

QCoro::Task<void> AppState::sendMail(QString to, QString subject, QString body,
                                     std::optional<MailAttachment> attachment,
                                     std::function<QCoro::Task<void>()> handingOver)
{
    const auto password = SecureStore::secretText(SecureStore::mailPasswordAccount);
    if (!password || m_profile.mail.smtpHost.isEmpty())
        throw Error::refusal(QStringLiteral("No mail account connected. Add one in Settings."));
    // The printable check comes first, so hidden characters get their own message before the
    // address check.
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
    SMTPClient client(sendingAccount(), timings().mail);
    QCoro::Task<> sending =
        client.send(*recipient, subject, body, std::nullopt, attachment, *password, handingOver);
    co_await std::move(sending);
}

// Checks in order that the invoice exists and was not sent already, builds the mail, sends it with
// the target marked as sending, then marks the invoice sent.
QCoro::Task<void> AppState::sendInvoice(QUuid invoiceId, QByteArray pdf, std::optional<SendGuard::Mark> seen)
{
    const auto record = binding(&Profile::invoices, invoiceId);
    if (!record)
        throw Error::refusal(QStringLiteral("This invoice no longer exists, so it was not sent."));
    const QString target = SendGuard::invoice(invoiceId);
    refuseRepeatedSend(target, seen);
    const Invoice invoice = record->get();
    const MailAttachment attachment{std::move(pdf), InvoiceMail::fileName(invoice)};
    const QString subject = InvoiceMail::subject(invoice, m_profile);
    const QString body = InvoiceMail::body(invoice, m_profile);
    QPointer<AppState> self(this);
    {
        // The inner scope ends the guard mark right after the send; if sendMail throws, markSent
        // is skipped and the error reaches the caller.
        const Sending sending(this, target);
        auto mail = sendMail(invoice.clientEmail, subject, body, attachment);
        co_await std::move(mail);
    }
    // Skipped when the model object was destroyed during the send.
    if (self)
        markSent(*this, invoiceId);
}

} // namespace nomira
