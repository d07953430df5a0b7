#include "services/mail/MIME.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <memory>
#include <vector>

namespace nomira::MIME {

namespace {

// Nested multiparts deeper than this are not searched for text.
constexpr int maxMultipartDepth = 6;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString stripHorizontalSpace(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

std::optional<QByteArray> strictBase64(const QByteArray& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

QString normalizedCharset(QString charset)
{
    charset = charset.trimmed().toLower();
    // RFC 2231 allows a language after the charset: "utf-8*en".
    if (const qsizetype star = charset.indexOf(u'*'); star >= 0)
        charset.truncate(star);
    return charset;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes, bool strict)
{
    if (!strict)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The value of a parameter (charset, boundary) in a Content-Type value, quotes and white space removed.
QString parameter(const QString& contentType, const QString& name)
{
    const qsizetype at = contentType.indexOf(name + u'=', 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString value = contentType.mid(at + name.size() + 1);
    if (const qsizetype semicolon = value.indexOf(u';'); semicolon >= 0)
        value.truncate(semicolon);
    value = value.trimmed();
    while (value.startsWith(u'"'))
        value.remove(0, 1);
    while (value.endsWith(u'"'))
        value.chop(1);
    return value;
}

// One field of a part's header block, its name in any letter case, folded lines joined.
QString headerValue(QString headers, const QString& name)
{
    static const QRegularExpression fold(QStringLiteral("\\r?\\n(?=[ \\t])"));
    headers.replace(fold, QString());
    const QStringList lines =
        headers.split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(name + u':', Qt::CaseInsensitive))
            return stripHorizontalSpace(line.mid(name.size() + 1));
    }
    return QString();
}

struct Part {
    QByteArray body;
    QString contentType; // as written: a nested boundary keeps its letter case
    QString encoding;    // lower-cased
    QString type() const { return contentType.toLower(); }
};

// The parts between the delimiters of a multipart body; the preamble and what follows the close are skipped.
std::vector<Part> splitParts(const QByteArray& raw, const QByteArray& boundary)
{
    std::vector<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = raw.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        if (raw.mid(start, 2) == "--")
            break;
        const qsizetype next = raw.indexOf(delimiter, start);
        const QByteArray piece = raw.mid(start, next < 0 ? -1 : next - start);
        at = next;
        qsizetype separator = piece.indexOf("\r\n\r\n");
        qsizetype separatorLength = 4;
        if (separator < 0) {
            separator = piece.indexOf("\n\n");
            separatorLength = 2;
        }
        if (separator < 0)
            continue;
        const QString headers = QString::fromUtf8(piece.left(separator));
        parts.push_back(Part{piece.mid(separator + separatorLength),
                             headerValue(headers, QStringLiteral("content-type")),
                             headerValue(headers, QStringLiteral("content-transfer-encoding")).toLower()});
    }
    return parts;
}

// The first plain-text part, searched depth-first; the first HTML part met on the way is kept as fallback.
std::optional<Part> findPlainText(const QByteArray& raw, const QString& contentType, int depth,
                                  std::optional<Part>& firstHtml)
{
    const QString boundary = parameter(contentType, QStringLiteral("boundary"));
    if (boundary.isEmpty())
        return std::nullopt;
    for (Part& part : splitParts(raw, boundary.toUtf8())) {
        const QString type = part.type();
        if (type.contains(u"text/plain"))
            return std::move(part);
        if (type.contains(u"text/html")) {
            if (!firstHtml)
                firstHtml = std::move(part);
        } else if (type.contains(u"multipart") && depth < maxMultipartDepth) {
            if (auto found = findPlainText(part.body, part.contentType, depth + 1, firstHtml))
                return found;
        }
    }
    return std::nullopt;
}

QByteArray undoTransferEncoding(const QByteArray& body, const QString& encoding)
{
    if (encoding.contains(u"quoted-printable"))
        return decodeQP(body);
    if (!encoding.contains(u"base64"))
        return body;
    QByteArray compact;
    compact.reserve(body.size());
    for (const char c : body) {
        if (!QChar::isSpace(uchar(c)))
            compact.append(c);
    }
    if (auto decoded = strictBase64(compact))
        return *decoded;
    // A body cut short by the fetch limit: drop a lone trailing character, then fill the last group.
    if (compact.size() % 4 == 1)
        compact.chop(1);
    while (compact.size() % 4 != 0)
        compact.append('=');
    if (auto decoded = strictBase64(compact))
        return *decoded;
    return body;
}

QString reduceHtml(QString text)
{
    static const QRegularExpression style(QStringLiteral("<style[\\s\\S]*?</style>"));
    static const QRegularExpression script(QStringLiteral("<script[\\s\\S]*?</script>"));
    static const QRegularExpression breaks(QStringLiteral("<br\\s*/?>|</p>|</div>|</tr>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    text.replace(style, QStringLiteral(" "));
    text.replace(script, QStringLiteral(" "));
    text.replace(breaks, QStringLiteral("\n"));
    text.replace(tag, QStringLiteral(" "));
    if (!text.contains(u'&'))
        return text;
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return text;
}

// Runs of spaces and tabs become one space and more than two line feeds in a row become two, then white
// space is trimmed from both ends. One pass: most runs are a single space and need no replacing.
QString tidyWhitespace(const QString& text)
{
    QString tidy;
    tidy.reserve(text.size());
    bool inSpaces = false;
    int lineFeeds = 0;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t') {
            if (!inSpaces)
                tidy.append(u' ');
            inSpaces = true;
            lineFeeds = 0;
            continue;
        }
        inSpaces = false;
        lineFeeds = c == u'\n' ? lineFeeds + 1 : 0;
        if (lineFeeds <= 2)
            tidy.append(c);
    }
    return tidy.trimmed();
}

} // namespace

QByteArray decodeQP(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '=') {
            out.append(c);
            continue;
        }
        if (i + 2 >= size) {
            out.append(text.mid(i));
            break;
        }
        const char next = text[i + 1];
        if (next == '\n') {
            i += 1;
        } else if (next == '\r') {
            i += text[i + 2] == '\n' ? 2 : 1;
        } else if (hexValue(next) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.append(char(hexValue(next) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.append('=');
        }
    }
    return out;
}

std::optional<QString> decodeCharset(const QByteArray& bytes, const QString& charset, bool strict)
{
    QString name = normalizedCharset(charset);
    if (name.isEmpty() || name == u"utf-8" || name == u"utf8" || name == u"us-ascii" || name == u"ascii")
        return decodeUtf8(bytes, strict);
    // As browsers do: mail labelled Latin-1 is very often windows-1252, a superset of it.
    if (name == u"iso-8859-1" || name == u"iso8859-1" || name == u"latin1" || name == u"l1")
        name = QStringLiteral("windows-1252");

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.toLatin1().constData(), &status));
    if (U_FAILURE(status) || !converter)
        return decodeUtf8(bytes, strict);
    // Without `strict` ICU's default substitutes U+FFFD for invalid sequences.
    if (strict)
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return decodeUtf8(bytes, strict);

    std::vector<UChar> buffer(size_t(bytes.size()) * 2 + 16);
    status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), buffer.data(), int32_t(buffer.size()),
                                         bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return strict ? std::nullopt : decodeUtf8(bytes, false);
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

QString decodeWords(const QString& value)
{
    if (!value.contains(QStringLiteral("=?")))
        return value;
    QString text = value;
    text.replace(QStringLiteral("?= =?"), QStringLiteral("?==?"));
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    std::vector<QRegularExpressionMatch> matches;
    for (auto it = word.globalMatch(text); it.hasNext();)
        matches.push_back(it.next());
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const QString charset = match->captured(1);
        const QString payload = match->captured(3);
        std::optional<QByteArray> bytes;
        if (match->captured(2).toLower() == u"b") {
            bytes = strictBase64(payload.toLatin1());
        } else {
            QString spaced = payload;
            spaced.replace(u'_', u' ');
            bytes = decodeQP(spaced.toUtf8());
        }
        std::optional<QString> decoded = bytes ? decodeCharset(*bytes, charset, true) : std::nullopt;
        text.replace(match->capturedStart(), match->capturedLength(), decoded.value_or(payload));
    }
    return text;
}

QString readableText(const QByteArray& raw, const QString& contentType, const QString& encoding)
{
    Part chosen{raw, contentType, encoding.toLower()};
    if (chosen.type().contains(u"multipart")) {
        std::optional<Part> firstHtml;
        if (std::optional<Part> plain = findPlainText(raw, contentType, 0, firstHtml))
            chosen = std::move(*plain);
        else if (firstHtml)
            chosen = std::move(*firstHtml);
    }
    const QByteArray bytes = undoTransferEncoding(chosen.body, chosen.encoding);
    QString text = *decodeCharset(bytes, parameter(chosen.contentType, QStringLiteral("charset")));
    if (chosen.type().contains(u"text/html") || text.contains(QStringLiteral("<html")) ||
        text.contains(QStringLiteral("<div")))
        text = reduceHtml(std::move(text));
    return tidyWhitespace(text);
}

QString encodeWord(const QString& value, int lineUsed)
{
    bool ascii = true;
    for (const QChar c : value)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        return value;

    // "=?utf-8?B?" and "?=" around Base64 of at most this many bytes, for a line of `budget` characters.
    const auto maxBytes = [](int budget) { return qMax(6, (qMin(budget, 75) - 12) / 4 * 3); };
    QStringList words;
    QByteArray chunk;
    int limit = maxBytes(76 - lineUsed);
    const auto flush = [&] {
        words.append(QStringLiteral("=?utf-8?B?") + QString::fromLatin1(chunk.toBase64()) +
                     QStringLiteral("?="));
        chunk.clear();
        limit = maxBytes(75);
    };
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype length = value[i].isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        const QByteArray character = value.mid(i, length).toUtf8();
        if (!chunk.isEmpty() && chunk.size() + character.size() > limit)
            flush();
        chunk.append(character);
        i += length;
    }
    flush();
    return words.join(QStringLiteral("\r\n "));
}

} // namespace nomira::MIME
