#pragma once

#include <QString>

namespace nomira {

struct MailAccount;

// Whether the text is one plain address: no spaces or characters that could add a recipient or a header
// line, one "@", and a domain that is a valid host name (labels of letters, digits and inner hyphens,
// joined by dots; non-ASCII names checked in their ASCII form).
bool isPlainAddress(const QString& address);

// Gives the account a new address: a host, port or username still equal to what the guess made from the
// previous address follows the guess from the new one; values typed by hand are kept.
void changeAddress(MailAccount& account, const QString& address);

} // namespace nomira
