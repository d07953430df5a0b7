#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace nomira::MIME {

// Quoted-printable to bytes; malformed escapes are kept as they came.
QByteArray decodeQP(const QByteArray& text);

// A header value with its RFC 2047 encoded words decoded in their declared charsets. A word that cannot
// be decoded stays as its payload text, as ordinary text beside the words around it; text outside encoded
// words is left exactly as it is.
QString decodeWords(const QString& value);

// A From value as it is stored: the first mailbox of the header read by RFC 5322's grammar (of a group,
// its first member; a group without one gives its name alone), encoded words decoded, written as the display
// name and the address in angle brackets (the name in quotes when it holds specials), or one of them alone.
// Comments are no part of the name; beside a bare address, a comment is the name ("ana@example.org (Ana
// Lima)"). The text from a "<" that never closes is kept as it came.
QString decodeMailbox(const QString& value);

// A stored From value split into its display name (unquoted) and address, read by the same grammar. A
// second angle address before the comma makes the first one part of the name. The address is empty when
// there is none, or when a "<" never closes.
struct Mailbox {
    QString name;
    QString address;
};
Mailbox splitMailbox(const QString& from);

// The readable text of a message body (raw bytes as fetched, possibly cut short): one text entity is
// chosen, searched through nested multiparts and enclosed messages (plain before HTML, the message's own
// text before an enclosed message's, attachments last), its transfer encoding undone as mail readers do
// (Base64 skips characters outside its alphabet and ends at its padding), its charset honoured, HTML
// reduced to text and white space tidied. A multipart whose Content-Type names no boundary is split at the
// one its first delimiter line uses. Empty when the body holds no text.
QString readableText(const QByteArray& raw, const QString& contentType, const QString& encoding);

// Bytes in a named charset (any ICU knows; ISO-8859-1 read as its windows-1252 superset). An unknown or
// empty charset reads as UTF-8. Invalid sequences become U+FFFD, or give no text when `strict`.
std::optional<QString> decodeCharset(const QByteArray& bytes, const QString& charset, bool strict = false);

} // namespace nomira::MIME
