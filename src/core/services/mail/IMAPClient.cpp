#include "services/mail/IMAPClient.h"

#include "services/mail/MIME.h"
#include "services/mail/MailError.h"
#include "services/mail/MailProviders.h"

#include <algorithm>
#include <map>
#include <set>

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

// One header field of the fetched header block, folded lines joined; the last occurrence wins and a
// missing field is empty.
QString rawHeaderField(const QString& header, const QString& name)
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
    return stripBoth(value, isHorizontalSpace);
}

// The same with its encoded words decoded.
QString headerField(const QString& header, const QString& name)
{
    return MIME::decodeWords(rawHeaderField(header, name));
}

// A literal beyond this is never read, not even to skip it: the connection is dropped at once.
constexpr qint64 maxSkippedLiteral = 64 * TlsLine::maxChunk;

// The most of a message's text one fetch reads.
constexpr qsizetype fetchedTextBytes = 6000;

const QByteArray fetchItems =
    QByteArrayLiteral(" (BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE CONTENT-TRANSFER-ENCODING)] "
                      "BODY.PEEK[TEXT]<0.") +
    QByteArray::number(fetchedTextBytes) + ">)";

// What the inbox holds as the text of a message whose bytes read show none.
const QString textNotRead = QStringLiteral(
    "(Its text, if any, lies past the first 6,000 bytes, which is all Nomira reads of a message.)");

Error tooLong(const QString& what)
{
    return MailError::make(MailError::TooLong, QStringLiteral("The mail server sent %1.").arg(what));
}

Error tooLargeMessage()
{
    return tooLong(QStringLiteral("a message larger than 1 MiB"));
}

Error tooManyLines()
{
    return tooLong(QStringLiteral("more than 10,000 lines in one response"));
}

// Where the piece of a response line that starts at `at` ends: a quoted string, a parenthesised list (with
// the lists and strings inside it) or an atom, whose sections in brackets may hold spaces and parentheses.
qsizetype itemEnd(QByteArrayView line, qsizetype at)
{
    if (line[at] == '"') {
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\')
                ++at;
        }
        return qMin(at + 1, line.size());
    }
    if (line[at] == '(') {
        int depth = 0;
        while (at < line.size()) {
            if (line[at] == '"') {
                at = itemEnd(line, at);
                continue;
            }
            depth += line[at] == '(' ? 1 : line[at] == ')' ? -1 : 0;
            ++at;
            if (depth == 0)
                break;
        }
        return at;
    }
    for (; at < line.size() && line[at] != ' ' && line[at] != '(' && line[at] != ')'; ++at) {
        if (line[at] == '[') {
            const qsizetype close = line.indexOf(']', at);
            at = close < 0 ? line.size() - 1 : close;
        }
    }
    return at;
}

// What a FETCH response brings of the items the reader asks for, each found by its name: data items come
// in any order (RFC 3501 §7.4.2), and a value may be a literal, a quoted string or NIL. A header or text
// of NIL is content the server no longer has: the message was expunged meanwhile.
struct FetchAnswer {
    std::optional<qint64> uid;
    std::optional<QByteArray> header;
    std::optional<QByteArray> text;
    bool expunged = false;
};

// The bytes of a quoted string, its escapes removed.
QByteArray unquoted(QByteArrayView quoted)
{
    QByteArray bytes;
    for (qsizetype at = 1; at < quoted.size() && quoted[at] != '"'; ++at) {
        if (quoted[at] == '\\' && at + 1 < quoted.size())
            ++at;
        bytes += quoted[at];
    }
    return bytes;
}

// The items of a FETCH response line ("* 3 FETCH (UID 7 BODY[TEXT]<0> {5} …)") whose literals were cut out
// and stood at `literalAt`; none when the line is no FETCH response. Text inside strings, sections and nested
// lists is never taken for an item.
std::optional<FetchAnswer> fetchAnswer(QByteArrayView line, const QList<QByteArray>& literals,
                                       const QList<qsizetype>& literalAt)
{
    if (!line.startsWith("* "))
        return std::nullopt;
    qsizetype at = 2;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
        ++at;
    const QByteArrayView fetch(" FETCH (");
    if (at == 2 || line.size() - at < fetch.size() ||
        line.sliced(at, fetch.size()).compare(fetch, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    FetchAnswer items;
    const auto skipSpaces = [&] {
        while (at < line.size() && line[at] == ' ')
            ++at;
    };
    for (at += fetch.size(); at < line.size();) {
        skipSpaces();
        if (at >= line.size() || line[at] == ')')
            break;
        const qsizetype nameStart = at;
        at = itemEnd(line, at);
        const QByteArrayView name = line.sliced(nameStart, at - nameStart);
        const qsizetype nameEnd = at;
        skipSpaces();
        const auto literal = std::find_if(literalAt.begin(), literalAt.end(),
                                          [&](qsizetype place) { return place >= nameEnd && place <= at; });
        // The value: a literal where one stood (it takes no room in the line), else a string, list or atom.
        std::optional<QByteArray> value;
        bool nil = false;
        if (literal != literalAt.end()) {
            value = literals.value(literal - literalAt.begin());
        } else if (at < line.size() && line[at] != ')') {
            const qsizetype valueStart = at;
            at = itemEnd(line, at);
            const QByteArrayView written = line.sliced(valueStart, at - valueStart);
            nil = written.compare("NIL", Qt::CaseInsensitive) == 0;
            if (written.startsWith('"'))
                value = unquoted(written);
            else if (!nil && !written.startsWith('('))
                value = written.toByteArray();
        }
        const bool header =
            name.size() >= 11 && name.first(11).compare("BODY[HEADER", Qt::CaseInsensitive) == 0;
        const bool text = name.size() >= 10 && name.first(10).compare("BODY[TEXT]", Qt::CaseInsensitive) == 0;
        items.expunged = items.expunged || (nil && (header || text));
        if (!value)
            continue;
        if (name.compare("UID", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 uid = value->toLongLong(&ok);
            if (ok && uid > 0 && !items.uid)
                items.uid = uid;
        } else if (header) {
            if (!items.header)
                items.header = std::move(value);
        } else if (text) {
            if (!items.text)
                items.text = std::move(value);
        }
    }
    return items;
}

// A message from the items its answers brought. Only an answer that brought the header asked for is a
// message: one of flags alone, or of an expunged message's NIL, is none.
std::optional<MailMessage> messageFrom(qint64 uid, const FetchAnswer& items)
{
    if (!items.header || items.expunged)
        return std::nullopt;
    const QString header = QString::fromUtf8(*items.header);
    const QByteArray text = items.text.value_or(QByteArray());
    MailMessage message;
    message.uid = uid;
    message.from = MIME::decodeMailbox(rawHeaderField(header, QStringLiteral("From")));
    message.subject = headerField(header, QStringLiteral("Subject"));
    message.date = headerField(header, QStringLiteral("Date"));
    message.body = MIME::readableText(text, headerField(header, QStringLiteral("Content-Type")),
                                      headerField(header, QStringLiteral("Content-Transfer-Encoding")));
    // Text that was cut short may hold the message's text further on (after a photo, or deep in parts).
    if (message.body.isEmpty() && text.size() >= fetchedTextBytes)
        message.body = textNotRead;
    return message;
}

bool isTagged(const QByteArray& line, const QByteArray& tag)
{
    return line.startsWith(tag) && line.size() > tag.size() && line[tag.size()] == ' ';
}

// The tagged completion: OK (exactly, upper case) or the server's refusal.
void checkCompletion(const QByteArray& line, const QByteArray& tag)
{
    const QByteArray rest = line.mid(tag.size() + 1);
    if (!rest.startsWith("OK"))
        throw MailError::server(QString::fromUtf8(rest));
}

// Whether a fetch was refused because messages it names were expunged meanwhile (RFC 2180 §4.1.2): the
// EXPUNGEISSUED code of RFC 5530, or words saying so from a server older than it.
bool refusedAsExpunged(const QByteArray& line, const QByteArray& tag)
{
    const QByteArray rest = line.mid(tag.size() + 1).toLower();
    return rest.startsWith("no ") && (rest.contains("[expungeissued]") || rest.contains("expunged") ||
                                      rest.contains("no longer exist"));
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

QCoro::Task<> IMAPClient::connect(QString username, QString password)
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
    const QByteArray login = QByteArrayLiteral("LOGIN");
    const QList<Argument> credentials{astring(username), astring(password)};
    try {
        co_await command(login, credentials);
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
    const QByteArray select = QByteArrayLiteral("SELECT INBOX");
    const QByteArray search = QByteArrayLiteral("UID SEARCH ALL");
    const QList<Argument> noArguments;
    co_await command(select, noArguments);
    const Response response = co_await command(search, noArguments);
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

QCoro::Task<IMAPClient::Fetched> IMAPClient::fetchAll(QList<qint64> uids)
{
    if (uids.isEmpty())
        co_return Fetched{};
    QList<QByteArray> tags;
    QByteArray commands;
    for (const qint64 uid : uids) {
        tags.append(nextTag());
        commands += tags.last() + " UID FETCH " + QByteArray::number(uid) + fetchItems + "\r\n";
    }
    co_await m_line.send(commands);

    // Answers are matched by the UID they name, wherever in the response it stands, so each is read whole
    // first. One that names no UID, or a UID not asked for, is dropped: filing it under a command would be a
    // guess. An answer may come in several responses; each item is taken from the first that brings it.
    std::map<qint64, FetchAnswer> answers;
    std::map<qint64, qint64> bytesFor; // each message's response bytes so far
    std::set<qint64> tooLarge;
    std::vector<bool> completed(size_t(tags.size()), false);
    qsizetype open = 0; // the first command not yet completed
    int untagged = 0;   // lines since the last completion
    while (open < tags.size()) {
        QByteArray first = co_await m_line.readRawLine();
        const auto tag = std::find_if(tags.begin() + open, tags.end(),
                                      [&](QByteArray candidate) { return isTagged(first, candidate); });
        if (tag != tags.end()) {
            // A message expunged meanwhile is left out; those answered are kept.
            if (!refusedAsExpunged(first, *tag))
                checkCompletion(first, *tag);
            completed[size_t(tag - tags.begin())] = true;
            while (open < tags.size() && completed[size_t(open)])
                ++open;
            // The next command's response starts now, with a time limit of its own.
            untagged = 0;
            m_line.startDeadline();
            continue;
        }
        if (++untagged > maxUntaggedLines)
            throw tooManyLines();
        const ResponseLine line = co_await readLiterals(std::move(first), maxResponseBytes);
        const std::optional<FetchAnswer> items = fetchAnswer(line.line, line.literals, line.literalAt);
        if (!items || !items->uid || !uids.contains(*items->uid))
            continue;
        const qint64 uid = *items->uid;
        bytesFor[uid] += line.bytes;
        if (line.overBudget || bytesFor[uid] > maxResponseBytes) {
            tooLarge.insert(uid);
            answers.erase(uid);
        } else if (!tooLarge.contains(uid)) {
            FetchAnswer& answer = answers[uid];
            answer.uid = uid;
            if (!answer.header)
                answer.header = items->header;
            if (!answer.text)
                answer.text = items->text;
            answer.expunged = answer.expunged || items->expunged;
        }
    }

    Fetched fetched;
    for (const qint64 uid : uids) {
        if (tooLarge.contains(uid)) {
            fetched.tooLarge.append(uid);
        } else if (const auto answer = answers.find(uid); answer != answers.end()) {
            if (std::optional<MailMessage> message = messageFrom(uid, answer->second))
                fetched.messages.append(std::move(*message));
        }
    }
    co_return fetched;
}

QCoro::Task<MailMessage> IMAPClient::fetch(qint64 uid)
{
    QList<qint64> one;
    one.append(uid);
    const Fetched fetched = co_await fetchAll(std::move(one));
    if (!fetched.tooLarge.isEmpty())
        throw tooLargeMessage();
    if (fetched.messages.isEmpty())
        throw MailError::make(MailError::NoSuchMessage,
                              QStringLiteral("The mail server sent no message with UID %1.").arg(uid));
    co_return fetched.messages.first();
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

QByteArray IMAPClient::nextTag()
{
    return 'A' + QByteArray::number(++m_tagNo);
}

QCoro::Task<IMAPClient::ResponseLine> IMAPClient::readLiterals(QByteArray first, qint64 budget)
{
    // The line grows by appending, so a response of many small literals costs linear time. Its text is
    // kept past the budget too: a FETCH response may name its UID after its data.
    ResponseLine read;
    read.line = std::move(first);
    read.bytes = read.line.size() + 2;
    read.overBudget = read.bytes > budget;
    for (qint64 count = literalCount(read.line); count >= 0;) {
        if (count > maxSkippedLiteral) {
            m_line.close();
            throw tooLong(QStringLiteral("a block of data larger than 64 MiB"));
        }
        read.line.truncate(read.line.lastIndexOf('{'));
        read.bytes += count;
        read.overBudget = read.overBudget || read.bytes > budget;
        // A literal skipped past the budget still holds its place, as empty.
        read.literalAt.append(read.line.size());
        if (read.overBudget) {
            co_await m_line.skipBytes(count);
            read.literals.append(QByteArray());
        } else {
            read.literals.append(co_await m_line.readBytes(count));
        }
        const QByteArray rest = co_await m_line.readRawLine();
        read.bytes += rest.size() + 2;
        read.overBudget = read.overBudget || read.bytes > budget;
        read.line.append(rest);
        if (read.line.size() > maxResponseBytes)
            throw tooLong(QStringLiteral("a response larger than 1 MiB"));
        count = literalCount(rest);
    }
    co_return read;
}

QCoro::Task<IMAPClient::ResponseLine> IMAPClient::readResponseLine(qint64 budget)
{
    // Awaited calls take named values only (see docs/ARCHITECTURE.md).
    QByteArray first = co_await m_line.readRawLine();
    co_return co_await readLiterals(std::move(first), budget);
}

void IMAPClient::take(Response& response, ResponseLine line)
{
    if (line.overBudget)
        throw tooLong(QStringLiteral("a response larger than 1 MiB"));
    if (response.lines.size() >= maxUntaggedLines)
        throw tooManyLines();
    response.bytes += line.bytes;
    response.lines.append(std::move(line.line));
    response.literals.append(std::move(line.literals));
}

QCoro::Task<IMAPClient::Response> IMAPClient::command(QByteArray text, QList<Argument> arguments)
{
    const QByteArray tag = nextTag();
    Response response;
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
            ResponseLine line = co_await readResponseLine(maxResponseBytes - response.bytes);
            if (line.line.startsWith('+'))
                break;
            if (isTagged(line.line, tag)) {
                checkCompletion(line.line, tag);
                throw MailError::server(QString::fromUtf8(line.line.mid(tag.size() + 1)));
            }
            take(response, std::move(line));
        }
        pending = argument.bytes;
    }
    pending += "\r\n";
    co_await m_line.send(pending);

    for (;;) {
        ResponseLine line = co_await readResponseLine(maxResponseBytes - response.bytes);
        if (isTagged(line.line, tag)) {
            checkCompletion(line.line, tag);
            co_return response;
        }
        take(response, std::move(line));
    }
}

} // namespace nomira
