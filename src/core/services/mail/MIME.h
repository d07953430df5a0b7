#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace nomira::MIME {

// Quoted-printable to bytes; malformed escapes are kept as they came.
QByteArray decodeQP(const QByteArray& text);

// A header value with its RFC 2047 encoded words decoded in their declared charsets. A word that cannot
// be decoded stays as its payload text; text outside encoded words is left exactly as it is.
QString decodeWords(const QString& value);

// The readable text of a message body (raw bytes as fetched, possibly cut short): one text part is chosen
// (plain before HTML, nested multiparts included), its transfer encoding undone, its charset honoured,
// HTML reduced to text and white space tidied.
QString readableText(const QByteArray& raw, const QString& contentType, const QString& encoding);

// A header value to send: unchanged when it is all ASCII, otherwise UTF-8 Base64 encoded words of at most
// 75 characters, folded so that no line of them is longer than 76 (`lineUsed`: characters already on the
// first line, the field name included).
QString encodeWord(const QString& value, int lineUsed = 0);

// Bytes in a named charset (any ICU knows; ISO-8859-1 read as its windows-1252 superset). An unknown or
// empty charset reads as UTF-8. Invalid sequences become U+FFFD, or give no text when `strict`.
std::optional<QString> decodeCharset(const QByteArray& bytes, const QString& charset, bool strict = false);

} // namespace nomira::MIME
