#include "services/mail/MIME.h"

#include "util/Text.h"

#include <QByteArrayView>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <unicode/ucnv.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace nomira::MIME {

namespace {

// How far the search for a message's text goes. Each level of nesting (a multipart, or a message enclosed
// in a part) costs one scan of the bytes inside it, so the work stays within maxNesting scans of the input.
// The 6000 bytes a sync fetches hold fewer levels (each takes a header line of some 30 bytes) and fewer
// parts (each takes at least 5 bytes) than these bounds.
constexpr int maxNesting = 256;
constexpr qsizetype maxParts = 2000;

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

// One encoded word of a header value: the white space before it (when it follows another), its charset,
// its payload as written and the bytes the payload stands for (none when it is malformed).
struct EncodedWord {
    QString spaceBefore;
    QString charset;
    QString payload;
    std::optional<QByteArray> bytes;
};

// A run of adjacent encoded words as text. The white space between two decoded words goes (RFC 2047 §6.2),
// and words in a row in one charset are decoded together: a character may be split between two words. A
// word that can't be decoded is ordinary text (§6.3): its payload as written, with the white space beside
// it kept. When words decoded together give no text, each is decoded alone. Stateful charsets return to
// their initial state at the end of each word, so their words are decoded one by one.
QString decodedRun(const std::vector<EncodedWord>& run)
{
    struct Piece {
        QString spaceBefore;
        QString text;
        bool decoded = false;
    };
    std::vector<Piece> pieces;
    for (size_t first = 0; first < run.size();) {
        const EncodedWord& lead = run[first];
        size_t end = first + 1;
        QByteArray bytes = lead.bytes.value_or(QByteArray());
        if (lead.bytes && !isStateful(lead.charset)) {
            for (; end < run.size() && run[end].bytes && run[end].charset == lead.charset; ++end)
                bytes += *run[end].bytes;
        }
        if (const auto together = lead.bytes ? decodeCharset(bytes, lead.charset, true) : std::nullopt) {
            pieces.push_back(Piece{lead.spaceBefore, *together, true});
        } else {
            for (size_t i = first; i < end; ++i) {
                const std::optional<QString> alone =
                    run[i].bytes ? decodeCharset(*run[i].bytes, run[i].charset, true) : std::nullopt;
                pieces.push_back(
                    Piece{run[i].spaceBefore, alone.value_or(run[i].payload), alone.has_value()});
            }
        }
        first = end;
    }
    QString text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !(pieces[i - 1].decoded && pieces[i].decoded))
            text += pieces[i].spaceBefore;
        text += pieces[i].text;
    }
    return text;
}

struct Parameter {
    QString attribute; // lower-cased
    QString value;     // quotes and their escapes removed
};

// The parameters of a header value, in order: white space allowed around "=", quotes and their escapes
// removed. The value before the first ";" is no parameter.
std::vector<Parameter> parameters(const QString& headerValue)
{
    std::vector<Parameter> found;
    qsizetype at = headerValue.indexOf(u';');
    while (at >= 0 && at < headerValue.size()) {
        ++at; // past the ";"
        const qsizetype equals = headerValue.indexOf(u'=', at);
        const qsizetype semicolon = headerValue.indexOf(u';', at);
        if (equals < 0)
            break;
        if (semicolon >= 0 && semicolon < equals) {
            at = semicolon;
            continue;
        }
        const QString attribute = headerValue.mid(at, equals - at).trimmed().toLower();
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
        found.push_back(Parameter{attribute, value});
    }
    return found;
}

// The charset and the text of an RFC 2231 value ("charset'language'text"); without both quotes, all of it
// is text.
std::pair<QString, QString> charsetAndText(const QString& value)
{
    const qsizetype first = value.indexOf(u'\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf(u'\'', first + 1);
    if (second < 0)
        return {QString(), value};
    return {value.left(first), value.mid(second + 1)};
}

QByteArray percentDecoded(const QString& text)
{
    return QByteArray::fromPercentEncoding(text.toUtf8());
}

// A parameter's value (charset, boundary, name, filename). RFC 2231's forms count as the same parameter:
// "name*=charset'language'%XX…" and the sections "name*0", "name*1*", … put together in order, the marked
// ones percent-decoded in the charset the first names. Either wins over the plain "name="; otherwise the
// first of a name wins.
QString parameter(const QString& headerValue, const QString& name)
{
    const std::vector<Parameter> all = parameters(headerValue);
    const QString plainName = name.toLower();
    const QString extendedName = plainName + u'*';
    const Parameter* plain = nullptr;
    const Parameter* extended = nullptr;
    std::map<int, const Parameter*> sections;
    for (const Parameter& candidate : all) {
        if (candidate.attribute == plainName) {
            plain = plain ? plain : &candidate;
        } else if (candidate.attribute == extendedName) {
            extended = extended ? extended : &candidate;
        } else if (candidate.attribute.startsWith(extendedName)) {
            QStringView number = QStringView(candidate.attribute).sliced(extendedName.size());
            if (number.endsWith(u'*'))
                number.chop(1);
            if (!number.isEmpty() && number.size() <= 3 &&
                std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                sections.try_emplace(number.toInt(), &candidate);
        }
    }
    if (extended) {
        const auto [charset, text] = charsetAndText(extended->value);
        return *decodeCharset(percentDecoded(text), charset);
    }
    if (!sections.empty() && sections.begin()->first == 0) {
        QString charset;
        QString value;
        QByteArray encoded; // marked sections in a row, decoded together
        int expected = 0;
        for (const auto& [number, section] : sections) {
            if (number != expected++)
                break; // a missing section ends the value
            if (!section->attribute.endsWith(u'*')) {
                value += *decodeCharset(encoded, charset) + section->value;
                encoded.clear();
                continue;
            }
            QString text = section->value;
            if (number == 0)
                std::tie(charset, text) = charsetAndText(text);
            encoded += percentDecoded(text);
        }
        return value + *decodeCharset(encoded, charset);
    }
    return plain ? plain->value : QString();
}

// One field of a part's header block, its name in any letter case, folded lines joined; the first of the
// name wins. Read line by line: a message of many small parts has as many header blocks.
QString headerValue(QStringView headers, QStringView name)
{
    QString value;
    bool found = false;
    for (qsizetype at = 0; at < headers.size();) {
        qsizetype end = headers.indexOf(u'\n', at);
        if (end < 0)
            end = headers.size();
        QStringView line = headers.sliced(at, end - at);
        at = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (found) {
            if (line.isEmpty() || (line[0] != u' ' && line[0] != u'\t'))
                break;
            value += line; // a folded line goes on after its white space
        } else if (line.size() > name.size() && line[name.size()] == u':' &&
                   line.startsWith(name, Qt::CaseInsensitive)) {
            value = line.sliced(name.size() + 1).toString();
            found = true;
        }
    }
    return stripHorizontalSpace(value);
}

// A body and what its header block says of it: the message itself, a part of a multipart, or a message
// enclosed in a part.
struct Entity {
    QByteArrayView body;
    QString contentType; // as written: a nested boundary keeps its letter case
    QString encoding;    // lower-cased
    QString disposition;

    // The media type alone, lower-cased ("text/plain").
    QString mediaType() const { return contentType.section(u';', 0, 0).trimmed().toLower(); }
    // A file sent along, which is never the message's text while a text part exists.
    bool isAttachment() const
    {
        return disposition.trimmed().startsWith(u"attachment", Qt::CaseInsensitive) ||
               !parameter(disposition, QStringLiteral("filename")).isEmpty() ||
               !parameter(contentType, QStringLiteral("name")).isEmpty();
    }
};

// A part or an enclosed message: its header block up to the first empty line, the body after it. None
// without an empty line (a part cut short by the fetch, or malformed). A missing Content-Type is
// `defaultType`.
std::optional<Entity> readEntity(QByteArrayView bytes, const QString& defaultType)
{
    for (qsizetype line = 0; line < bytes.size();) {
        const QByteArrayView rest = bytes.sliced(line);
        const qsizetype blank = rest.startsWith("\r\n") ? 2 : rest.startsWith('\n') ? 1 : 0;
        if (blank > 0) {
            const QString headers = QString::fromUtf8(bytes.first(line));
            const QString contentType = headerValue(headers, QStringLiteral("content-type"));
            return Entity{rest.sliced(blank), contentType.isEmpty() ? defaultType : contentType,
                          headerValue(headers, QStringLiteral("content-transfer-encoding")).toLower(),
                          headerValue(headers, QStringLiteral("content-disposition"))};
        }
        const qsizetype lineFeed = bytes.indexOf('\n', line);
        if (lineFeed < 0)
            break;
        line = lineFeed + 1;
    }
    return std::nullopt;
}

// The parts of a multipart body, at most `limit`. A delimiter is a line of "--" and the boundary with only
// white space after it, or "--" to close the body; the line break before it is its own. The preamble and
// what follows the close are no parts, and a body cut short by the fetch ends its last part. A part without
// a Content-Type has the default of its multipart (RFC 2045 §5.2, RFC 2046 §5.1.5).
std::vector<Entity> splitParts(const Entity& multipart, const QString& boundary, qsizetype limit)
{
    const QString defaultType = multipart.mediaType() == u"multipart/digest"
                                    ? QStringLiteral("message/rfc822")
                                    : QStringLiteral("text/plain; charset=us-ascii");
    const QByteArray delimiter = "--" + boundary.toUtf8();
    const QByteArrayView raw = multipart.body;
    std::vector<Entity> parts;
    const auto addPart = [&](QByteArrayView bytes) {
        if (std::optional<Entity> part = readEntity(bytes, defaultType))
            parts.push_back(std::move(*part));
    };
    qsizetype partStart = -1; // where the part after the last delimiter begins
    for (qsizetype at = raw.indexOf(delimiter); at >= 0 && qsizetype(parts.size()) < limit;
         at = raw.indexOf(delimiter, at + 1)) {
        if (at > 0 && raw[at - 1] != '\n')
            continue;
        qsizetype after = at + delimiter.size();
        const bool closing = raw.sliced(after).startsWith("--");
        if (!closing) {
            while (after < raw.size() && (raw[after] == ' ' || raw[after] == '\t'))
                ++after;
            if (after < raw.size() && raw[after] != '\r' && raw[after] != '\n')
                continue; // a longer boundary, or text that starts like one
        }
        if (partStart >= 0) {
            qsizetype end = at;
            if (end > partStart && raw[end - 1] == '\n')
                --end;
            if (end > partStart && raw[end - 1] == '\r')
                --end;
            addPart(raw.sliced(partStart, end - partStart));
        }
        const qsizetype lineEnd = raw.indexOf('\n', after);
        if (closing || lineEnd < 0)
            return parts;
        partStart = lineEnd + 1;
        at = lineEnd;
    }
    if (partStart >= 0 && qsizetype(parts.size()) < limit)
        addPart(raw.sliced(partStart));
    return parts;
}

// The boundary of a multipart whose Content-Type names none, as its first delimiter line writes it: "--"
// and 1 to 70 of RFC 2046's boundary characters, the last no space. Empty when no line is one.
QString boundaryInBody(QByteArrayView body)
{
    static const QByteArrayView boundaryCharacters("'()+_,-./:=? ");
    for (qsizetype at = 0; at < body.size();) {
        qsizetype end = body.indexOf('\n', at);
        if (end < 0)
            end = body.size();
        QByteArrayView line = body.sliced(at, end - at);
        at = end + 1;
        while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        if (!line.startsWith("--") || line.size() < 3 || line.size() > 72)
            continue;
        const QByteArrayView boundary = line.sliced(2);
        if (std::all_of(boundary.begin(), boundary.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       boundaryCharacters.contains(c);
            }))
            return QString::fromLatin1(boundary);
    }
    return QString();
}

enum class TextKind { none, plain, html };

// Whether an entity is text. A part counts as plain text or HTML only; the whole body of a message counts
// with any text type (it is all there is). A Content-Type that names no type is plain text (RFC 2045 §5.2).
TextKind textKind(const Entity& entity, bool wholeBody)
{
    const QString type = entity.mediaType();
    if (type == u"text/html")
        return TextKind::html;
    if (type == u"text/plain" || !type.contains(u'/') || (wholeBody && type.startsWith(u"text/")))
        return TextKind::plain;
    return TextKind::none;
}

// The entity that holds a message's text, searched depth first in the order written: the message's own
// text first, then that of each message it encloses (forwarded, or in a digest) in turn, plain text before
// HTML within each, and text sent as a file last. Multiparts and enclosed messages are looked into down to
// `maxNesting` levels, and at most `maxParts` parts in all. None when the message holds no text.
std::optional<Entity> findText(const Entity& message)
{
    struct Pending {
        Entity entity;
        int depth = 0;
        bool wholeBody = false; // the body of the message or of an enclosed one, not a part
        int enclosedNo = 0;     // 0 for the message's own entities, then 1, 2, … for each enclosed message
        bool attached = false;  // inside a file sent along
    };
    // Lower is better: attached, enclosing message, HTML.
    using Rank = std::tuple<bool, int, bool>;
    std::vector<Pending> pending{Pending{message, 0, true, 0, false}};
    std::optional<Entity> best;
    std::optional<Rank> bestRank;
    qsizetype partsLeft = maxParts;
    int enclosedMessages = 0;
    while (!pending.empty()) {
        const Pending next = std::move(pending.back());
        pending.pop_back();
        const QString type = next.entity.mediaType();
        const bool attached = next.attached || next.entity.isAttachment();
        const bool multipart = type.startsWith(u"multipart/");
        const QString named =
            multipart ? parameter(next.entity.contentType, QStringLiteral("boundary")) : QString();
        // A multipart that names no boundary is split at the one its first delimiter line uses, when
        // that gives parts.
        const QString boundary = multipart && named.isEmpty() ? boundaryInBody(next.entity.body) : named;
        if (!boundary.isEmpty()) {
            if (next.depth >= maxNesting)
                continue;
            std::vector<Entity> parts = splitParts(next.entity, boundary, partsLeft);
            partsLeft -= qsizetype(parts.size());
            // Last pushed is taken first: the parts come out in the order written.
            for (auto part = parts.rbegin(); part != parts.rend(); ++part)
                pending.push_back(
                    Pending{std::move(*part), next.depth + 1, false, next.enclosedNo, attached});
            if (!named.isEmpty() || !parts.empty())
                continue;
        }
        if (type == u"message/rfc822") {
            if (next.depth >= maxNesting)
                continue;
            if (std::optional<Entity> inner = readEntity(next.entity.body, QStringLiteral("text/plain")))
                pending.push_back(
                    Pending{std::move(*inner), next.depth + 1, true, ++enclosedMessages, attached});
            continue;
        }
        // A multipart without a boundary can't be split: its body is read as it is.
        const TextKind kind =
            multipart && next.wholeBody ? TextKind::plain : textKind(next.entity, next.wholeBody);
        if (kind == TextKind::none)
            continue;
        const Rank rank{attached, next.enclosedNo, kind == TextKind::html};
        if (!bestRank || rank < *bestRank) {
            best = next.entity;
            bestRank = rank;
            if (rank == Rank{false, 0, false})
                break;
        }
    }
    return best;
}

// The value of a Base64 character; -1 for one outside the alphabet.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Base64 as mail readers decode a body (RFC 2045 §6.8): characters outside the alphabet are skipped, and
// the padding that completes a group ends the data. A body cut short by the fetch keeps what its last
// characters hold; a lone character left over holds no whole byte.
QByteArray lenientBase64(const QByteArray& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    quint32 group = 0;
    int filled = 0; // characters of the group so far
    int padding = 0;
    for (const char c : text) {
        if (c == '=') {
            if (filled >= 2 && filled + ++padding >= 4)
                break;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0)
            continue;
        padding = 0;
        group = group << 6 | quint32(value);
        if (++filled == 4) {
            bytes.append(char(group >> 16)).append(char(group >> 8)).append(char(group));
            group = 0;
            filled = 0;
        }
    }
    if (filled == 2)
        bytes.append(char(group >> 4));
    else if (filled == 3)
        bytes.append(char(group >> 10)).append(char(group >> 2));
    return bytes;
}

QByteArray undoTransferEncoding(const QByteArray& body, const QString& encoding)
{
    if (encoding.contains(u"quoted-printable"))
        return decodeQP(body);
    if (encoding.contains(u"base64"))
        return lenientBase64(body);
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

// White space between the tokens of an unfolded header value. A line break left in one is no white space: it
// stays in the text, where the address checks see it.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The content of the comment or quoted string that opens at `at`, its escapes removed; `at` moves past its
// close, or to the end when it never closes. Comments nest.
QString delimited(const QString& value, qsizetype& at, bool* closed = nullptr)
{
    const bool comment = value[at] == u'(';
    const QChar close = comment ? u')' : u'"';
    int depth = 1;
    QString text;
    for (++at; at < value.size(); ++at) {
        const QChar c = value[at];
        if (c == u'\\' && at + 1 < value.size()) {
            text += value[++at];
            continue;
        }
        if (comment && c == u'(') {
            ++depth;
        } else if (c == close && --depth == 0) {
            ++at;
            if (closed)
                *closed = true;
            return text;
        }
        text += c;
    }
    if (closed)
        *closed = false;
    return text;
}

// The address between "<" (at `at`) and ">": white space and comments dropped, quoted strings kept as
// written, an obsolete route ("@relay:") dropped. `at` moves past the ">"; none when it never comes.
std::optional<QString> angleAddress(const QString& value, qsizetype& at)
{
    QString address;
    for (++at; at < value.size();) {
        const QChar c = value[at];
        if (c == u'>') {
            ++at;
            return address;
        }
        if (c == u'(') {
            delimited(value, at);
        } else if (c == u'"') {
            const qsizetype start = at;
            delimited(value, at);
            address += QStringView(value).mid(start, at - start);
        } else {
            if (c == u':' && address.startsWith(u'@'))
                address.clear();
            else if (!isBlank(c))
                address += c;
            ++at;
        }
    }
    return std::nullopt;
}

// One word of a phrase: an atom (which may hold encoded words), the content of a quoted string, or an angle
// address; and whether white space or a comment stood before it.
struct Word {
    QString text;
    bool quoted = false;
    std::optional<QString> address; // of an angle address; its text is the address in angle brackets
    bool spaceBefore = false;
};

// The first mailbox of an address list, in RFC 5322's terms.
struct MailboxTokens {
    std::vector<Word> words;
    std::vector<Word> groupName; // the display name of the group the mailbox is in, if any
    QStringList comments;        // outside angle addresses
    QString unclosed;            // the rest of the value from a "<" that never closes
    bool bareAt = false;         // an "@" outside quoted strings, comments, angle addresses and encoded words
};

// Reads the first mailbox of `value` up to the comma after its address; in a group ("Sales: a@x, b@x;",
// RFC 5322 §3.4) the first mailbox of the group. With `decode` (a header as received), encoded words are
// whole atoms, so what they hold never reads as structure.
MailboxTokens readMailboxTokens(const QString& value, bool decode)
{
    static const QRegularExpression encodedWord(QStringLiteral("=\\?[^?]+\\?[BbQq]\\?[^?]*\\?="));
    MailboxTokens tokens;
    QString atom;
    bool space = false; // white space or a comment since the last word
    bool hasAddress = false;
    bool inGroup = false;
    const auto addWord = [&](Word word) {
        word.spaceBefore = space;
        tokens.words.push_back(std::move(word));
        space = false;
    };
    const auto endAtom = [&] {
        if (!atom.isEmpty())
            addWord(Word{atom, false, std::nullopt, false});
        atom.clear();
    };
    for (qsizetype at = 0; at < value.size();) {
        const QChar c = value[at];
        if (decode && c == u'=' && value.mid(at, 2) == u"=?") {
            const QRegularExpressionMatch word = encodedWord.match(
                value, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (word.hasMatch()) {
                atom += word.captured();
                at = word.capturedEnd();
                continue;
            }
        }
        if (isBlank(c) || c == u'(') {
            endAtom();
            space = true;
            if (c == u'(')
                tokens.comments.append(delimited(value, at));
            else
                ++at;
        } else if (c == u'"') {
            endAtom();
            QString content = delimited(value, at);
            addWord(Word{std::move(content), true, std::nullopt, false});
        } else if (c == u'<') {
            endAtom();
            const qsizetype start = at;
            const std::optional<QString> address = angleAddress(value, at);
            if (!address) {
                tokens.unclosed = value.mid(start);
                break;
            }
            addWord(Word{u'<' + *address + u'>', false, address, false});
            hasAddress = true;
        } else if ((c == u',' || (c == u';' && inGroup)) && (hasAddress || tokens.bareAt)) {
            break; // the end of the first mailbox
        } else if (c == u':' && !inGroup && !hasAddress && !tokens.bareAt) {
            // What came before is the group's name, not the mailbox's.
            endAtom();
            tokens.groupName = std::exchange(tokens.words, {});
            tokens.comments.clear();
            space = false;
            inGroup = true;
            ++at;
        } else if (c == u';' && inGroup) {
            inGroup = false; // an empty group: the first mailbox may follow it
            ++at;
        } else if (c == u',' && atom.isEmpty() && tokens.words.empty()) {
            ++at; // an empty member of the list
        } else {
            // Any other character, and a comma before any address: senders leave commas in names unquoted.
            tokens.bareAt = tokens.bareAt || c == u'@';
            atom += c;
            ++at;
        }
    }
    endAtom();
    return tokens;
}

// The text with each quoted string in it replaced by its content; a quote that never closes stays.
QString withoutQuotes(const QString& text)
{
    QString plain;
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == u'"') {
            qsizetype end = at;
            bool closed = false;
            const QString content = delimited(text, end, &closed);
            if (closed) {
                plain += content;
                at = end;
                continue;
            }
        }
        plain += text[at++];
    }
    return plain;
}

// Text of a header as received has its encoded words decoded. Some senders encode a name together with
// the quotes that set it off ("=?utf-8?q?=22M=C3=BCller=2C_J=C3=B6rg=22?="): those quotes go too.
QString decodedText(const QString& text, bool decode)
{
    if (!decode)
        return text;
    const QString decoded = decodeWords(text);
    return decoded == text ? text : withoutQuotes(decoded);
}

// The display name: its words as written, one space where white space or a comment stood, quoted strings
// unquoted. Atoms in a row are decoded as one run, so the space between adjacent encoded words goes and a
// character split between them is whole.
QString displayName(const std::vector<Word>& words, bool decode)
{
    QString name;
    QString atoms;
    bool atomsSpaceBefore = false;
    const auto append = [&](const QString& text, bool spaceBefore) {
        if (text.isEmpty())
            return;
        if (spaceBefore && !name.isEmpty())
            name += u' ';
        name += text;
    };
    const auto endAtoms = [&] {
        append(decodedText(atoms, decode), atomsSpaceBefore);
        atoms.clear();
    };
    for (const Word& word : words) {
        if (word.quoted) {
            endAtoms();
            append(decodedText(word.text, decode), word.spaceBefore);
        } else if (atoms.isEmpty()) {
            atoms = word.text;
            atomsSpaceBefore = word.spaceBefore;
        } else {
            atoms += (word.spaceBefore ? QStringLiteral(" ") : QString()) + word.text;
        }
    }
    endAtoms();
    return name.trimmed();
}

QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QString quotedIfSpecial(const QString& name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,\"");
    if (!std::any_of(name.begin(), name.end(), [](QChar c) { return specials.contains(c); }))
        return name;
    return quoted(name);
}

// A mailbox as read, and the text from a "<" that never closes (then the address is empty).
struct ReadMailbox {
    Mailbox mailbox;
    QString unclosed;
};

ReadMailbox readMailbox(const QString& value, bool decode)
{
    MailboxTokens tokens = readMailboxTokens(value, decode);
    // The last angle address is the address: one before it was written into the name unquoted, as stored
    // From texts of earlier versions hold it. Nothing after the address belongs to the name.
    const auto last = std::find_if(tokens.words.rbegin(), tokens.words.rend(),
                                   [](const Word& word) { return word.address.has_value(); });
    if (last != tokens.words.rend()) {
        const QString address = *last->address;
        tokens.words.erase(std::prev(last.base()), tokens.words.end());
        return ReadMailbox{Mailbox{displayName(tokens.words, decode), address}, QString()};
    }
    if (!tokens.unclosed.isEmpty() || !tokens.bareAt) {
        // A group without a mailbox ("Undisclosed recipients:;") is shown by its name.
        const std::vector<Word>& name = tokens.words.empty() ? tokens.groupName : tokens.words;
        return ReadMailbox{Mailbox{displayName(name, decode), QString()}, tokens.unclosed};
    }
    // A bare address, white space and comments taken out; a comment beside it is the name, as in
    // "ana@example.org (Ana Lima)".
    QString address;
    for (const Word& word : tokens.words)
        address += word.quoted ? quoted(word.text) : word.text;
    return ReadMailbox{Mailbox{decodedText(tokens.comments.join(u' '), decode).trimmed(), address},
                       QString()};
}

} // namespace

QString decodeMailbox(const QString& value)
{
    const auto [mailbox, unclosed] = readMailbox(value, true);
    // What can't be read as an address is kept as it came, so it still shows.
    if (!unclosed.isEmpty())
        return mailbox.name.isEmpty() ? unclosed : quotedIfSpecial(mailbox.name) + u' ' + unclosed;
    if (mailbox.address.isEmpty())
        return quotedIfSpecial(mailbox.name);
    if (mailbox.name.isEmpty())
        return mailbox.address;
    return quotedIfSpecial(mailbox.name) + QStringLiteral(" <") + mailbox.address + u'>';
}

Mailbox splitMailbox(const QString& from)
{
    return readMailbox(from, false).mailbox;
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
    std::vector<EncodedWord> run; // adjacent words: only white space between them
    for (auto it = word.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QStringView between = QStringView(value).mid(last, match.capturedStart() - last);
        EncodedWord encoded{QString(), normalizedCharset(match.captured(1)), match.captured(3), std::nullopt};
        if (run.empty() || !isFoldingWhiteSpace(between)) {
            text += decodedRun(run);
            run.clear();
            text += between;
        } else {
            encoded.spaceBefore = between.toString();
        }
        if (match.captured(2).toLower() == u"b") {
            encoded.bytes = strictBase64(encoded.payload.toLatin1());
        } else {
            QString spaced = encoded.payload;
            spaced.replace(u'_', u' ');
            encoded.bytes = decodeQP(spaced.toUtf8());
        }
        run.push_back(std::move(encoded));
        last = match.capturedEnd();
    }
    text += decodedRun(run);
    text += QStringView(value).mid(last);
    return text;
}

QString readableText(const QByteArray& raw, const QString& contentType, const QString& encoding)
{
    const std::optional<Entity> text = findText(Entity{raw, contentType, encoding.toLower(), QString()});
    if (!text)
        return QString();
    const QByteArray bytes = undoTransferEncoding(text->body.toByteArray(), text->encoding);
    QString readable = *decodeCharset(bytes, parameter(text->contentType, QStringLiteral("charset")));
    if (text->mediaType() == u"text/html" || readable.contains(QStringLiteral("<html")) ||
        readable.contains(QStringLiteral("<div")))
        readable = reduceHtml(std::move(readable));
    return tidyWhitespace(readable);
}

} // namespace nomira::MIME
