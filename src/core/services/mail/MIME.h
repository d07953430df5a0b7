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

// A From value as it is stored: encoded words decoded, and a display name that holds quotes, angle brackets
// or other specials once decoded put in quotes, so the address stays the one outside the name.
QString decodeMailbox(const QString& value);

// A stored From value split into its display name (unquoted) and address: the address is the last angle
// address outside quoted strings and comments; without one, the whole value is the address.
struct Mailbox {
    QString name;
    QString address;
};
Mailbox splitMailbox(const QString& from);

// The readable text of a message body (raw bytes as fetched, possibly cut short): one text part is chosen
// (plain before HTML, nested multiparts included), its transfer encoding undone, its charset honoured,
// HTML reduced to text and white space tidied.
QString readableText(const QByteArray& raw, const QString& contentType, const QString& encoding);

// Bytes in a named charset (any ICU knows; ISO-8859-1 read as its windows-1252 superset). An unknown or
// empty charset reads as UTF-8. Invalid sequences become U+FFFD, or give no text when `strict`.
std::optional<QString> decodeCharset(const QByteArray& bytes, const QString& charset, bool strict = false);

} // namespace nomira::MIME
