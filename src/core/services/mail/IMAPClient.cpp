#include "services/mail/IMAPClient.h"

#include "services/mail/MIME.h"
#include "services/mail/MailError.h"
#include "services/mail/MailProviders.h"

#include <algorithm>

namespace nomira {

namespace {

bool hasLineBreakOrNul(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

template <typename Predicate> QString stripBoth(const QString& text, Predicate strip)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && strip(text[start]))
        ++start;
    while (end > start && strip(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The count of a literal announced at the end of the line ("... {123}"), or -1 when there is none.
qint64 literalCount(const QByteArray& line)
{
    if (!line.endsWith('}'))
        return -1;
    const qsizetype open = line.lastIndexOf('{');
    if (open < 0 || open + 2 > line.size() - 1)
        return -1;
    const QByteArray digits = line.mid(open + 1, line.size() - open - 2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    return ok ? count : -1;
}

// One header field of the fetched header block, folded lines joined, encoded words decoded; the last
// occurrence wins and a missing field is empty.
QString headerField(const QString& header, const QString& name)
{
    const QString prefix = name.toLower() + u':';
    QString value;
    bool capturing = false;
    for (const QString& piece : header.split(u'\n')) {
        const QString line = stripBoth(piece, isLineBreak);
        if (line.toLower().startsWith(prefix)) {
            value = line.mid(prefix.size());
            capturing = true;
        } else if (capturing && !line.isEmpty() && (line[0] == u' ' || line[0] == u'\t')) {
            value += u' ' + stripBoth(line, isHorizontalSpace);
        } else {
            capturing = false;
        }
    }
    return MIME::decodeWords(stripBoth(value, isHorizontalSpace));
}

// Whether the login is an address of a provider the app-password hint names.
bool needsAppPassword(const QString& username)
{
    const QString domain = mailDomain(username);
    return std::any_of(mailProviders().begin(), mailProviders().end(), [&](const MailProvider& provider) {
        return (provider.name == u"iCloud Mail" || provider.name == u"Gmail") &&
               provider.domains.contains(domain);
    });
}

} // namespace

IMAPClient::IMAPClient(const MailAccount& account, MailConnectionSettings settings)
    : m_line(account.imapHost, account.imapPort, MailTransport::ImplicitTls, std::move(settings))
{}

QCoro::Task<> IMAPClient::connect(const QString& username, const QString& password)
{
    // A line break would end the command early and let the rest run as commands of its own.
    if (hasLineBreakOrNul(username))
        throw MailError::make(
            MailError::UnsafeValue,
            QStringLiteral("The user name contains a line break or a NUL character, which cannot "
                           "be sent to the mail server."));
    if (hasLineBreakOrNul(password))
        throw MailError::make(
            MailError::UnsafeValue,
            QStringLiteral("The password contains a line break or a NUL character, which cannot "
                           "be sent to the mail server."));
    co_await m_line.connect();
    co_await m_line.readRawLine(); // the greeting; its content does not matter
    const QList<Argument> credentials{astring(username), astring(password)};
    try {
        co_await command(QByteArrayLiteral("LOGIN"), credentials);
    } catch (const Error& error) {
        if (!error.isMailServer())
            throw;
        // The server's own text often ends in a full stop already.
        QString reason = error.message();
        while (reason.endsWith(u'.'))
            reason.chop(1);
        QString text = QStringLiteral("Login refused: ") + reason + u'.';
        if (needsAppPassword(username))
            text += QStringLiteral(" iCloud and Gmail need an app-specific password, not your usual one.");
        throw MailError::server(text);
    }
}

QCoro::Task<QList<qint64>> IMAPClient::latestUIDs(int count)
{
    co_await command(QByteArrayLiteral("SELECT INBOX"));
    const Response response = co_await command(QByteArrayLiteral("UID SEARCH ALL"));
    QList<qint64> uids;
    for (const QByteArray& line : response.lines) {
        if (!line.startsWith("* SEARCH"))
            continue;
        const QList<QByteArray> pieces = line.split(' ');
        int skipped = 0;
        for (const QByteArray& piece : pieces) {
            if (piece.isEmpty() || skipped++ < 2)
                continue;
            bool ok = false;
            const qint64 uid = piece.toLongLong(&ok);
            if (ok)
                uids.append(uid);
        }
        break;
    }
    // Servers may list UIDs in any order; the newest are the highest.
    std::sort(uids.begin(), uids.end());
    QList<qint64> newest;
    for (qsizetype i = uids.size() - 1; i >= 0 && newest.size() < count; --i)
        newest.append(uids[i]);
    co_return newest;
}

QCoro::Task<MailMessage> IMAPClient::fetch(qint64 uid)
{
    const QByteArray request = QByteArrayLiteral("UID FETCH ") + QByteArray::number(uid) +
                               QByteArrayLiteral(" (BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE "
                                                 "CONTENT-TRANSFER-ENCODING)] BODY.PEEK[TEXT]<0.6000>)");
    const Response response = co_await command(request);
    // The header fields come first and the text second, as asked; later literals are not ours.
    const QString header = QString::fromUtf8(response.literals.value(0));
    const QByteArray text = response.literals.value(1);

    MailMessage message;
    message.uid = uid;
    message.from = headerField(header, QStringLiteral("From"));
    message.subject = headerField(header, QStringLiteral("Subject"));
    message.date = headerField(header, QStringLiteral("Date"));
    message.body = MIME::readableText(text, headerField(header, QStringLiteral("Content-Type")),
                                      headerField(header, QStringLiteral("Content-Transfer-Encoding")));
    co_return message;
}

void IMAPClient::close()
{
    m_line.close();
}

IMAPClient::Argument IMAPClient::astring(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; }))
        return Argument{bytes, true};
    QByteArray quoted = bytes;
    quoted.replace("\\", "\\\\");
    quoted.replace("\"", "\\\"");
    return Argument{'"' + quoted + '"', false};
}

bool IMAPClient::isTagged(const QByteArray& line, const QByteArray& tag) const
{
    return line.startsWith(tag) && line.size() > tag.size() && line[tag.size()] == ' ';
}

QCoro::Task<QByteArray> IMAPClient::readResponseLine(Response& response)
{
    QByteArray line = co_await m_line.readRawLine();
    for (qint64 count = literalCount(line); count >= 0; count = literalCount(line)) {
        response.literals.append(co_await m_line.readBytes(count));
        line = line.left(line.lastIndexOf('{')) + co_await m_line.readRawLine();
    }
    co_return line;
}

QCoro::Task<IMAPClient::Response> IMAPClient::command(const QByteArray& text,
                                                      const QList<Argument>& arguments)
{
    const QByteArray tag = 'A' + QByteArray::number(++m_tagNo);
    Response response;
    // The tagged completion: OK (exactly, upper case) or the server's refusal.
    const auto complete = [&](const QByteArray& line) {
        const QByteArray rest = line.mid(tag.size() + 1);
        if (!rest.startsWith("OK"))
            throw MailError::server(QString::fromUtf8(rest));
    };

    QByteArray pending = tag + ' ' + text;
    for (const Argument& argument : arguments) {
        pending += ' ';
        if (!argument.literal) {
            pending += argument.bytes;
            continue;
        }
        pending += '{' + QByteArray::number(argument.bytes.size()) + "}\r\n";
        co_await m_line.send(pending);
        for (;;) {
            const QByteArray line = co_await readResponseLine(response);
            if (line.startsWith('+'))
                break;
            if (isTagged(line, tag)) {
                complete(line);
                throw MailError::server(QString::fromUtf8(line.mid(tag.size() + 1)));
            }
            response.lines.append(line);
        }
        pending = argument.bytes;
    }
    co_await m_line.send(pending + "\r\n");

    for (;;) {
        const QByteArray line = co_await readResponseLine(response);
        if (isTagged(line, tag)) {
            complete(line);
            co_return response;
        }
        response.lines.append(line);
    }
}

} // namespace nomira
