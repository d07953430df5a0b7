#pragma once

#include <QByteArray>
#include <QString>

// The encodings of outgoing mail: header words and quoted-printable bodies.
namespace nomira::MIME {

// A header value to send as UTF-8 Base64 encoded words of at most 75 characters, folded so that no line of
// them is longer than 76 (`lineUsed`: characters already on the first line, the field name included).
QString encodeWords(const QString& value, int lineUsed = 0);

// Text with CRLF line ends as quoted-printable: line ends kept, every encoded line at most 76 characters.
QByteArray encodeQP(const QByteArray& text);

} // namespace nomira::MIME
