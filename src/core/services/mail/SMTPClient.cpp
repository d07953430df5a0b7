#include "services/mail/SMTPClient.h"

#include "services/mail/MailError.h"
#include "services/mail/MailProviders.h"
#include "util/Clock.h"

namespace nomira {

namespace {

constexpr QByteArrayView ehloName = "nomira.local";

// One SMTP conversation on its own connection, one command and its reply at a time.
class Conversation {
public:
    Conversation(const MailAccount& account, MailTransport transport, MailConnectionSettings settings)
        : m_line(account.smtpHost, account.smtpPort, transport, std::move(settings))
    {}

    QCoro::Task<> connect() { return m_line.connect(); }
    QCoro::Task<> send(QByteArray bytes) { return m_line.send(std::move(bytes)); }
    void close() { m_line.close(); }

    // Reads one reply, single- or multi-line, to its final line and checks its code; another code fails
    // with that line as the server sent it.
    QCoro::Task<> expect(QString code)
    {
        for (;;) {
            const QString reply = co_await m_line.readLine();
            // A final line has a space after the code, or is the bare three-digit code (RFC 5321).
            const bool bareCode = reply.size() == 3 && std::all_of(reply.begin(), reply.end(),
                                                                   [](QChar c) { return c.isDigit(); });
            if (!bareCode && (reply.size() < 4 || reply[3] != u' '))
                continue;
            if (!reply.startsWith(code))
                throw MailError::server(reply);
            co_return;
        }
    }

    QCoro::Task<> command(QByteArray text, QString code)
    {
        text += "\r\n";
        co_await m_line.send(text);
        co_await expect(code);
    }

private:
    TlsLine m_line;
};

} // namespace

SMTPClient::SMTPClient(const MailAccount& account, MailConnectionSettings settings)
    : m_account(account), m_settings(std::move(settings))
{}

QCoro::Task<> SMTPClient::send(QString to, QString subject, QString body, std::optional<QString> inReplyTo,
                               std::optional<MailAttachment> attachment, QString password,
                               std::function<QCoro::Task<void>()> handingOver)
{
    const OutgoingMessage message{
        m_account.displayName, m_account.email, to, subject, inReplyTo, body, attachment};
    if (const std::optional<QString> unsafe = message.unsafeValue())
        throw MailError::make(MailError::UnsafeValue, *unsafe);

    const qint64 port = m_account.smtpPort;
    const bool implicitTls = port == smtpImplicitTlsPort;
    Conversation smtp(m_account, implicitTls ? MailTransport::ImplicitTls : MailTransport::PlainTcp,
                      m_settings);
    const QString ready = QStringLiteral("220");
    const QString done = QStringLiteral("250");
    co_await smtp.connect();
    co_await smtp.expect(ready);
    if (!implicitTls)
        throw MailError::refusal(
            QStringLiteral("Port %1 requires STARTTLS. Use port 465 in the account settings.").arg(port));

    const QByteArray credentials = '\0' + m_account.username.toUtf8() + '\0' + password.toUtf8();
    // Each command and the reply code it needs, as named values for the awaited calls.
    const QList<std::pair<QByteArray, QString>> steps{
        {"EHLO " + ehloName.toByteArray(), done},
        {"AUTH PLAIN " + credentials.toBase64(), QStringLiteral("235")},
        {"MAIL FROM:<" + m_account.email.toUtf8() + '>', done},
        {"RCPT TO:<" + to.toUtf8() + '>', done},
        {QByteArrayLiteral("DATA"), QStringLiteral("354")}};
    for (const auto& step : steps)
        co_await smtp.command(step.first, step.second);
    const QByteArray data =
        OutgoingMessage::dotStuffed(message.render(Clock::now(), OutgoingMessage::newBoundary()));
    const QByteArray quit = QByteArrayLiteral("QUIT\r\n");
    if (handingOver) {
        QCoro::Task<void> ready = handingOver();
        co_await std::move(ready);
    }
    co_await smtp.send(data);
    co_await smtp.expect(done);
    co_await smtp.send(quit);
    smtp.close();
}

} // namespace nomira
