#include "services/mail/MIMEEncoding.h"

#include <QStringList>

namespace nomira::MIME {

QString encodeWords(const QString& value, int lineUsed)
{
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

QByteArray encodeQP(const QByteArray& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() * 3 / 2);
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf("\r\n", lineStart);
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = text.size();
        int column = 0;
        for (qsizetype i = lineStart; i < lineEnd; ++i) {
            const uchar c = uchar(text[i]);
            // White space is kept as it is, except at the end of a line where transports may drop it.
            const bool literal =
                (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && i + 1 < lineEnd);
            const int width = literal ? 1 : 3;
            // A soft break ("=") when the piece and the break would pass 76 characters.
            if (column + width > (i + 1 < lineEnd ? 75 : 76)) {
                out += "=\r\n";
                column = 0;
            }
            if (literal) {
                out += char(c);
            } else {
                out += '=';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            column += width;
        }
        if (last)
            break;
        out += "\r\n";
        lineStart = lineEnd + 2;
    }
    return out;
}

} // namespace nomira::MIME
