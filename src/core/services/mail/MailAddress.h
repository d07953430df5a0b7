#pragma once

#include <QString>

#include <optional>

namespace nomira {

struct MailAccount;

// Whether the text is one plain address: printable ASCII only (see isPrintableAscii), no spaces or
// characters that could add a recipient or a header line, one "@", and a domain that is a valid host name
// (labels of letters, digits and inner hyphens, joined by dots).
bool isPlainAddress(const QString& address);

// Whether every character is printable ASCII (U+0021 to U+007E or a space). Control, format, bidi and
// zero-width characters and every other non-ASCII character fail: they could make an address read
// differently from where the mail goes.
bool isPrintableAscii(const QString& text);

// The text with every code point that is not printable ASCII written as "<U+XXXX>", so hidden ones can be
// seen and none can reorder what is shown around it.
QString revealHidden(const QString& text);

// The sentence shown when an address was refused for characters that are not printable ASCII.
QString hiddenCharactersText(const QString& address);

// The text trimmed, when it is one plain address (nothing that could add a recipient or a header).
std::optional<QString> singleAddress(const QString& text);
// The one address a reply goes to, from a From text; none when it is not one plain address.
std::optional<QString> replyRecipient(const QString& from);
// "Re: " before the subject, unless it already starts with it.
QString replySubject(const QString& subject);

// Gives the account a new address: a host, port or username still equal to what the guess made from the
// previous address follows the guess from the new one; values typed by hand are kept.
void changeAddress(MailAccount& account, const QString& address);

} // namespace nomira
