#include "services/mail/SMTPClient.h"

#include "services/mail/MailError.h"
#include "services/mail/MailProviders.h"
#include "util/Clock.h"

namespace nomira {

namespace {

constexpr QByteArrayView ehloName = "nomira.local";

// Reads one reply, single- or multi-line, to its final line and checks its code; another code fails
// with that line as the server sent it.
QCoro::Task<> expect(TlsLine& line, QString code)
{
    for (;;) {
        const QString reply = co_await line.readLine();
        // A final line has a space after the code, or is the bare three-digit code (RFC 5321).
        const bool bareCode =
            reply.size() == 3 && std::all_of(reply.begin(), reply.end(), [](QChar c) { return c.isDigit(); });
        if (!bareCode && (reply.size() < 4 || reply[3] != u' '))
            continue;
        if (!reply.startsWith(code))
            throw MailError::server(reply);
        co_return;
    }
}

QCoro::Task<> command(TlsLine& line, QByteArray text, QString code)
{
    co_await line.send(text + "\r\n");
    co_await expect(line, code);
}

} // namespace

SMTPClient::SMTPClient(const MailAccount& account, MailConnectionSettings settings)
    : m_account(account), m_settings(std::move(settings))
{}

QCoro::Task<> SMTPClient::send(const QString& to, const QString& subject, const QString& body,
                               const std::optional<QString>& inReplyTo,
                               const std::optional<MailAttachment>& attachment, const QString& password)
{
    const OutgoingMessage message{
        m_account.displayName, m_account.email, to, subject, inReplyTo, body, attachment};
    if (const std::optional<QString> unsafe = message.unsafeValue())
        throw MailError::make(MailError::UnsafeValue, *unsafe);

    const qint64 port = m_account.smtpPort;
    const bool implicitTls = port == smtpImplicitTlsPort;
    TlsLine line(m_account.smtpHost, port, implicitTls ? MailTransport::ImplicitTls : MailTransport::PlainTcp,
                 m_settings);
    co_await line.connect();
    co_await expect(line, QStringLiteral("220"));
    if (!implicitTls)
        throw MailError::server(
            QStringLiteral("Port %1 requires STARTTLS. Use port 465 in the account settings.").arg(port));

    const QByteArray credentials = '\0' + m_account.username.toUtf8() + '\0' + password.toUtf8();
    co_await command(line, "EHLO " + ehloName.toByteArray(), QStringLiteral("250"));
    co_await command(line, "AUTH PLAIN " + credentials.toBase64(), QStringLiteral("235"));
    co_await command(line, "MAIL FROM:<" + m_account.email.toUtf8() + '>', QStringLiteral("250"));
    co_await command(line, "RCPT TO:<" + to.toUtf8() + '>', QStringLiteral("250"));
    co_await command(line, QByteArrayLiteral("DATA"), QStringLiteral("354"));
    const QByteArray data =
        OutgoingMessage::dotStuffed(message.render(Clock::now(), OutgoingMessage::newBoundary()));
    co_await line.send(data);
    co_await expect(line, QStringLiteral("250"));
    co_await line.send(QByteArrayLiteral("QUIT\r\n"));
    line.close();
}

} // namespace nomira
