#include "services/mail/OutgoingMessage.h"

#include "services/mail/MIMEEncoding.h"
#include "services/mail/MailAddress.h"

#include <QLocale>
#include <QUuid>

namespace nomira {

namespace {

constexpr int foldWidth = 78;

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

bool hasLineBreakOrNul(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

QString quoted(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'"', QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

// A header line folded at white space so that its lines stay within 78 characters where possible
// (RFC 5322); unfolding gives the line back unchanged. A fold has text on both sides: a line of white
// space only is not allowed.
QString folded(const QString& line)
{
    QStringList lines;
    QString rest = line;
    while (rest.size() > foldWidth) {
        qsizetype lastText = rest.size() - 1;
        while (lastText > 0 && (rest[lastText] == u' ' || rest[lastText] == u'\t'))
            --lastText;
        qsizetype at = -1;
        for (qsizetype i = qMin<qsizetype>(foldWidth, lastText - 1); i > 0; --i) {
            if ((rest[i] == u' ' || rest[i] == u'\t') && !rest.left(i).trimmed().isEmpty()) {
                at = i;
                break;
            }
        }
        if (at < 0)
            break;
        lines.append(rest.left(at));
        rest = rest.mid(at);
    }
    lines.append(rest);
    return lines.join(QStringLiteral("\r\n"));
}

// The longest line SMTP carries, CRLF not counted (RFC 5321).
constexpr qsizetype maxLineOctets = 998;

// ASCII text that reads as itself in a header: nothing a reader would take for an encoded word.
bool isPlainAscii(const QString& text)
{
    return isAscii(text) && !text.contains(QStringLiteral("=?"));
}

bool linesFit(const QString& lines)
{
    const QStringList pieces = lines.split(QStringLiteral("\r\n"));
    return std::all_of(pieces.begin(), pieces.end(),
                       [](const QString& line) { return line.size() <= maxLineOctets; });
}

// An unstructured header: folded as it is when that keeps it readable as typed, otherwise encoded words.
QString unstructuredHeader(const QString& name, const QString& value)
{
    const QString prefix = name + QStringLiteral(": ");
    if (isPlainAscii(value)) {
        const QString plain = folded(prefix + value);
        if (linesFit(plain))
            return plain;
    }
    return prefix + MIME::encodeWords(value, int(prefix.size()));
}

// The display name as a phrase: encoded words when it is not plain ASCII or too long for one line, quoted
// when it holds characters that would otherwise split or end the address list (a comma, angle brackets).
QString displayPhrase(const QString& name, const QString& address)
{
    const int lineUsed = int(QStringLiteral("From: ").size());
    if (!isPlainAscii(name) || lineUsed + quoted(name).size() + address.size() + 3 > maxLineOctets)
        return MIME::encodeWords(name, lineUsed);
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return specials.contains(c); }))
        return quoted(name);
    return name;
}

// A MIME parameter as the pieces of a header: one quoted string for short printable ASCII, otherwise the
// RFC 2231 UTF-8 form, in numbered sections when it would not fit on one line.
QStringList parameter(const QString& attribute, const QString& value)
{
    if (isPrintableAscii(value) && attribute.size() + quoted(value).size() + 1 <= foldWidth - 1)
        return {attribute + u'=' + quoted(value)};
    const QByteArray encoded = value.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
    const QString whole = attribute + QStringLiteral("*=utf-8''") + QString::fromLatin1(encoded);
    // Fits on a folded line of its own.
    if (whole.size() <= foldWidth - 2)
        return {whole};
    QStringList sections;
    qsizetype at = 0;
    while (at < encoded.size()) {
        qsizetype length = qMin<qsizetype>(48, encoded.size() - at);
        // Never split a %XX escape.
        if (at + length < encoded.size()) {
            if (encoded[at + length - 1] == '%')
                length -= 1;
            else if (length >= 2 && encoded[at + length - 2] == '%')
                length -= 2;
        }
        const QString prefix = sections.isEmpty() ? QStringLiteral("utf-8''") : QString();
        sections.append(QStringLiteral("%1*%2*=%3%4")
                            .arg(attribute)
                            .arg(sections.size())
                            .arg(prefix, QString::fromLatin1(encoded.mid(at, length))));
        at += length;
    }
    return sections;
}

// A header of a value and its parameters, separated by "; ", each piece moved to a line of its own when it
// would pass the fold width. Pieces hold no white space, so this is the only folding they get.
QByteArray withParameters(const QString& start, const QStringList& pieces)
{
    QString header = start;
    qsizetype lineLength = header.size();
    for (const QString& piece : pieces) {
        header += u';';
        if (lineLength + 2 + piece.size() > foldWidth) {
            header += QStringLiteral("\r\n ") + piece;
            lineLength = 1 + piece.size();
        } else {
            header += u' ' + piece;
            lineLength += 2 + piece.size();
        }
    }
    return header.toUtf8() + "\r\n";
}

QString dateHeader(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    return QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) +
           QString(offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1%2")
               .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
}

// Every line end (CRLF, CR or LF) becomes CRLF.
QByteArray withCrlf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toUtf8();
}

// 8bit keeps the text as typed; quoted-printable carries lines SMTP would refuse (and NUL bytes) intact.
QByteArray textPart(const QString& body)
{
    const QByteArray text = withCrlf(body);
    bool needsQP = text.contains('\0');
    for (qsizetype start = 0; !needsQP && start <= text.size();) {
        qsizetype end = text.indexOf("\r\n", start);
        if (end < 0)
            end = text.size();
        needsQP = end - start > maxLineOctets;
        start = end + 2;
    }
    if (needsQP)
        return "Content-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n"
               "\r\n" +
               MIME::encodeQP(text) + "\r\n";
    return "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "\r\n" +
           text + "\r\n";
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    lines.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        if (at > 0)
            lines += "\r\n";
        lines += encoded.mid(at, 76);
    }
    return lines;
}

} // namespace

std::optional<QString> OutgoingMessage::unsafeValue() const
{
    const QList<std::pair<QString, QString>> values = {
        {to, QStringLiteral("recipient address")},
        {fromAddress, QStringLiteral("sender address")},
        {fromName, QStringLiteral("sender name")},
        {subject, QStringLiteral("subject")},
        {inReplyTo.value_or(QString()), QStringLiteral("In-Reply-To reference")},
        {attachment ? attachment->fileName : QString(), QStringLiteral("attachment name")},
    };
    for (const auto& [value, what] : values) {
        if (hasLineBreakOrNul(value))
            return QStringLiteral(
                       "The %1 contains a line break or a NUL character, which cannot be sent in an "
                       "e-mail.")
                .arg(what);
    }
    // Checked here as well as by every caller: the server must get the address the user saw.
    if (!isPrintableAscii(to))
        return hiddenCharactersText(to);
    return std::nullopt;
}

QByteArray OutgoingMessage::render(const QDateTime& date, const QString& boundary) const
{
    QStringList headers;
    headers.append(QStringLiteral("From: ") + displayPhrase(fromName, fromAddress) + QStringLiteral(" <") +
                   fromAddress + u'>');
    headers.append(folded(QStringLiteral("To: ") + to));
    headers.append(unstructuredHeader(QStringLiteral("Subject"), subject));
    headers.append(QStringLiteral("Date: ") + dateHeader(date));
    headers.append(QStringLiteral("MIME-Version: 1.0"));
    if (inReplyTo)
        headers.append(folded(QStringLiteral("In-Reply-To: ") + *inReplyTo));

    const QByteArray text = textPart(body);
    QByteArray message = headers.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    if (!attachment)
        return message + text;

    const QByteArray delimiter = "--" + boundary.toUtf8();
    message += "Content-Type: multipart/mixed; boundary=\"" + boundary.toUtf8() + "\"\r\n\r\n";
    message += delimiter + "\r\n" + text;
    message += delimiter + "\r\n";
    message += withParameters(QStringLiteral("Content-Type: application/pdf"),
                              parameter(QStringLiteral("name"), attachment->fileName));
    message += withParameters(QStringLiteral("Content-Disposition: attachment"),
                              parameter(QStringLiteral("filename"), attachment->fileName));
    message += "Content-Transfer-Encoding: base64\r\n\r\n";
    message += base64Lines(attachment->data) + "\r\n";
    message += delimiter + "--\r\n";
    return message;
}

QByteArray OutgoingMessage::dotStuffed(const QByteArray& message)
{
    QByteArray stuffed = message;
    if (stuffed.startsWith('.'))
        stuffed.prepend('.');
    stuffed.replace("\r\n.", "\r\n..");
    return stuffed + ".\r\n";
}

QString OutgoingMessage::newBoundary()
{
    return QStringLiteral("nomira-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(12);
}

} // namespace nomira
