#include "services/mail/MIME.h"

#include "util/Text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace nomira::MIME {

namespace {

// Nested multiparts deeper than this are not searched for text.
constexpr int maxMultipartDepth = 6;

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

// Nothing, or spaces, tabs and line breaks only: what may stand between two adjacent encoded words.
bool isFoldingWhiteSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

// Whether a charset switches modes with escape or shift sequences (ISO-2022, HZ, UTF-7), so that bytes
// of separate encoded words cannot simply be joined.
bool isStateful(const QString& charset)
{
    if (charset.isEmpty() || charset == u"utf-8" || charset == u"us-ascii" || charset.contains(u"8859"))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterCloser> converter(
        ucnv_open(charset.toLatin1().constData(), &status));
    if (U_FAILURE(status) || !converter)
        return false;
    const UConverterType type = ucnv_getType(converter.get());
    return type == UCNV_ISO_2022 || type == UCNV_HZ || type == UCNV_UTF7;
}

// The value of a parameter (charset, boundary, name) in a header value: white space allowed around "=",
// quotes and their escapes removed; the first of the name wins. The value before the first ";" is no
// parameter.
QString parameter(const QString& headerValue, const QString& name)
{
    qsizetype at = headerValue.indexOf(u';');
    while (at >= 0 && at < headerValue.size()) {
        ++at; // past the ";"
        const qsizetype equals = headerValue.indexOf(u'=', at);
        const qsizetype semicolon = headerValue.indexOf(u';', at);
        if (equals < 0)
            return QString();
        if (semicolon >= 0 && semicolon < equals) {
            at = semicolon;
            continue;
        }
        const bool wanted =
            headerValue.mid(at, equals - at).trimmed().compare(name, Qt::CaseInsensitive) == 0;
        qsizetype i = equals + 1;
        while (i < headerValue.size() && isHorizontalSpace(headerValue[i]))
            ++i;
        QString value;
        if (i < headerValue.size() && headerValue[i] == u'"') {
            for (++i; i < headerValue.size() && headerValue[i] != u'"'; ++i) {
                if (headerValue[i] == u'\\' && i + 1 < headerValue.size())
                    ++i;
                value += headerValue[i];
            }
            at = headerValue.indexOf(u';', i);
        } else {
            const qsizetype end = headerValue.indexOf(u';', i);
            value = headerValue.mid(i, end < 0 ? -1 : end - i).trimmed();
            at = end;
        }
        if (wanted)
            return value;
    }
    return QString();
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
    QString disposition;
    QString type() const { return contentType.toLower(); }
    // A file sent along, which is never the message's text while a text part exists.
    bool isAttachment() const
    {
        return disposition.trimmed().startsWith(u"attachment", Qt::CaseInsensitive) ||
               !parameter(disposition, QStringLiteral("filename")).isEmpty() ||
               !parameter(disposition, QStringLiteral("filename*")).isEmpty() ||
               !parameter(disposition, QStringLiteral("filename*0*")).isEmpty() ||
               !parameter(contentType, QStringLiteral("name")).isEmpty() ||
               !parameter(contentType, QStringLiteral("name*")).isEmpty() ||
               !parameter(contentType, QStringLiteral("name*0*")).isEmpty();
    }
};

// The parts between the delimiters of a multipart body; the preamble and what follows the close are skipped.
// A part without a Content-Type has the default of its multipart (RFC 2045 §5.2, RFC 2046 §5.1.5).
std::vector<Part> splitParts(const QByteArray& raw, const QByteArray& boundary, const QString& multipartType)
{
    const QString defaultType = multipartType.trimmed().startsWith(u"multipart/digest", Qt::CaseInsensitive)
                                    ? QStringLiteral("message/rfc822")
                                    : QStringLiteral("text/plain; charset=us-ascii");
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
        const QString contentType = headerValue(headers, QStringLiteral("content-type"));
        parts.push_back(Part{piece.mid(separator + separatorLength),
                             contentType.isEmpty() ? defaultType : contentType,
                             headerValue(headers, QStringLiteral("content-transfer-encoding")).toLower(),
                             headerValue(headers, QStringLiteral("content-disposition"))});
    }
    return parts;
}

// The first plain-text part, searched depth-first; the first HTML part met on the way is kept as fallback.
// Attachments are passed over unless `attachments` allows them.
std::optional<Part> findPlainText(const QByteArray& raw, const QString& contentType, int depth,
                                  bool attachments, std::optional<Part>& firstHtml)
{
    const QString boundary = parameter(contentType, QStringLiteral("boundary"));
    if (boundary.isEmpty())
        return std::nullopt;
    for (Part& part : splitParts(raw, boundary.toUtf8(), contentType)) {
        const QString type = part.type();
        if (!attachments && part.isAttachment())
            continue;
        if (type.contains(u"text/plain"))
            return std::move(part);
        if (type.contains(u"text/html")) {
            if (!firstHtml)
                firstHtml = std::move(part);
        } else if (type.contains(u"multipart") && depth < maxMultipartDepth) {
            if (auto found = findPlainText(part.body, part.contentType, depth + 1, attachments, firstHtml))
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

// Character references, named and numeric, each decoded once: "&amp;lt;" gives "&lt;", never "<".
QString decodeEntities(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    static const QHash<QString, char16_t> named = {
        {QStringLiteral("nbsp"), u' '},      {QStringLiteral("amp"), u'&'},
        {QStringLiteral("lt"), u'<'},        {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},      {QStringLiteral("apos"), u'\''},
        {QStringLiteral("copy"), u'©'},      {QStringLiteral("reg"), u'®'},
        {QStringLiteral("trade"), u'™'},     {QStringLiteral("euro"), u'€'},
        {QStringLiteral("pound"), u'£'},     {QStringLiteral("yen"), u'¥'},
        {QStringLiteral("cent"), u'¢'},      {QStringLiteral("sect"), u'§'},
        {QStringLiteral("deg"), u'°'},       {QStringLiteral("middot"), u'·'},
        {QStringLiteral("bull"), u'•'},      {QStringLiteral("hellip"), u'…'},
        {QStringLiteral("ndash"), u'–'},     {QStringLiteral("mdash"), u'—'},
        {QStringLiteral("lsquo"), u'‘'},     {QStringLiteral("rsquo"), u'’'},
        {QStringLiteral("sbquo"), u'‚'},     {QStringLiteral("ldquo"), u'“'},
        {QStringLiteral("rdquo"), u'”'},     {QStringLiteral("bdquo"), u'„'},
        {QStringLiteral("laquo"), u'«'},     {QStringLiteral("raquo"), u'»'},
        {QStringLiteral("times"), u'×'},     {QStringLiteral("shy"), u'\u00ad'},
        {QStringLiteral("auml"), u'ä'},      {QStringLiteral("ouml"), u'ö'},
        {QStringLiteral("uuml"), u'ü'},      {QStringLiteral("Auml"), u'Ä'},
        {QStringLiteral("Ouml"), u'Ö'},      {QStringLiteral("Uuml"), u'Ü'},
        {QStringLiteral("szlig"), u'ß'},     {QStringLiteral("eacute"), u'é'},
        {QStringLiteral("egrave"), u'è'},    {QStringLiteral("ecirc"), u'ê'},
        {QStringLiteral("agrave"), u'à'},    {QStringLiteral("aacute"), u'á'},
        {QStringLiteral("acirc"), u'â'},     {QStringLiteral("ccedil"), u'ç'},
        {QStringLiteral("iacute"), u'í'},    {QStringLiteral("oacute"), u'ó'},
        {QStringLiteral("ocirc"), u'ô'},     {QStringLiteral("uacute"), u'ú'},
        {QStringLiteral("ntilde"), u'ñ'},    {QStringLiteral("Eacute"), u'É'},
        {QStringLiteral("zwnj"), u'\u200c'},
    };
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z]{2,8});"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        QString replacement;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t character = code;
                replacement = QString::fromUcs4(&character, 1);
            }
        } else if (const auto found = named.constFind(name); found != named.cend()) {
            replacement = QChar(*found);
        }
        if (replacement.isEmpty())
            continue;
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replacement;
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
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
    return decodeEntities(text);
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

// The "<" and ">" of the last angle address outside quoted strings, comments and (when asked) encoded words.
std::optional<std::pair<qsizetype, qsizetype>> angleAddress(const QString& value, bool skipEncodedWords)
{
    static const QRegularExpression encodedWord(QStringLiteral("=\\?[^?]+\\?[BbQq]\\?[^?]*\\?="));
    std::optional<std::pair<qsizetype, qsizetype>> found;
    qsizetype open = -1;
    int comment = 0;
    bool inQuotes = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if ((inQuotes || comment > 0) && c == u'\\') {
            ++i;
        } else if (inQuotes) {
            inQuotes = c != u'"';
        } else if (comment > 0) {
            comment += c == u'(' ? 1 : c == u')' ? -1 : 0;
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u'(') {
            comment = 1;
        } else if (skipEncodedWords && c == u'=' && value.mid(i, 2) == u"=?") {
            const QRegularExpressionMatch word = encodedWord.match(
                value, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (word.hasMatch())
                i = word.capturedEnd() - 1;
        } else if (c == u'<') {
            open = i;
        } else if (c == u'>' && open >= 0) {
            found = std::pair{open, i};
            open = -1;
        }
    }
    return found;
}

QString quotedIfSpecial(const QString& name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,\"");
    if (!std::any_of(name.begin(), name.end(), [](QChar c) { return specials.contains(c); }))
        return name;
    QString escaped = name;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QString unquoted(const QString& phrase)
{
    if (phrase.size() < 2 || !phrase.startsWith(u'"') || !phrase.endsWith(u'"'))
        return phrase;
    QString text;
    for (qsizetype i = 1; i + 1 < phrase.size(); ++i) {
        if (phrase[i] == u'\\' && i + 2 < phrase.size())
            ++i;
        text += phrase[i];
    }
    return text;
}

} // namespace

QString decodeMailbox(const QString& value)
{
    if (!value.contains(QStringLiteral("=?")))
        return value;
    const auto angle = angleAddress(value, true);
    if (!angle) {
        // No address outside the encoded words: whatever they hold stays a name, never an address.
        const QString decoded = decodeWords(value);
        return decoded.contains(u'<') || decoded.contains(u'>') ? quotedIfSpecial(decoded) : decoded;
    }
    const QString name = decodeWords(value.left(angle->first)).trimmed();
    const QString rest = decodeWords(value.mid(angle->first));
    return name.isEmpty() ? rest : quotedIfSpecial(name) + u' ' + rest;
}

Mailbox splitMailbox(const QString& from)
{
    const auto angle = angleAddress(from, false);
    if (!angle)
        return Mailbox{QString(), from.trimmed()};
    return Mailbox{unquoted(from.left(angle->first).trimmed()),
                   from.mid(angle->first + 1, angle->second - angle->first - 1).trimmed()};
}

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
        } else if (hexDigitValue(next) >= 0 && hexDigitValue(text[i + 2]) >= 0) {
            out.append(char(hexDigitValue(next) * 16 + hexDigitValue(text[i + 2])));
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
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    QString text;
    qsizetype last = 0;
    // White space between adjacent encoded words is dropped (RFC 2047 §6.2), and a run of them in one
    // charset is decoded as one: a character may be split between two words. Stateful charsets are the
    // exception: each of their words returns to the initial state, so they are decoded word by word.
    QString runCharset;
    QByteArray runBytes;
    QString runPayloads;
    bool runValid = true;
    bool afterWord = false;
    const auto flush = [&] {
        if (runCharset.isEmpty())
            return;
        const std::optional<QString> decoded =
            runValid ? decodeCharset(runBytes, runCharset, true) : std::optional<QString>();
        text += decoded.value_or(runPayloads);
        runCharset.clear();
        runBytes.clear();
        runPayloads.clear();
        runValid = true;
    };
    for (auto it = word.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QStringView between = QStringView(value).mid(last, match.capturedStart() - last);
        const QString charset = normalizedCharset(match.captured(1));
        if (!afterWord || !isFoldingWhiteSpace(between)) {
            flush();
            text += between;
        } else if (charset != runCharset || isStateful(charset)) {
            flush();
        }
        const QString payload = match.captured(3);
        std::optional<QByteArray> bytes;
        if (match.captured(2).toLower() == u"b") {
            bytes = strictBase64(payload.toLatin1());
        } else {
            QString spaced = payload;
            spaced.replace(u'_', u' ');
            bytes = decodeQP(spaced.toUtf8());
        }
        runCharset = charset;
        runPayloads += payload;
        runValid = runValid && bytes.has_value();
        if (bytes)
            runBytes += *bytes;
        afterWord = true;
        last = match.capturedEnd();
    }
    flush();
    text += QStringView(value).mid(last);
    return text;
}

QString readableText(const QByteArray& raw, const QString& contentType, const QString& encoding)
{
    Part chosen{raw, contentType, encoding.toLower()};
    // Text sent as a file is shown only when the message has no text part of its own.
    for (const bool attachments : {false, true}) {
        if (!chosen.type().contains(u"multipart"))
            break;
        std::optional<Part> firstHtml;
        if (std::optional<Part> plain = findPlainText(raw, contentType, 0, attachments, firstHtml))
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

} // namespace nomira::MIME
