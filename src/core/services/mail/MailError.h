#pragma once

#include "services/Error.h"
#include "util/Text.h"

#include <QString>

namespace nomira {

// Errors of the mail client. Refusals and explanations carry their text as it is shown to the user; the
// connection's own failures use the domain "Mail" with one of these codes.
namespace MailError {

inline const QString domain = QStringLiteral("Mail");

enum Code {
    Network = 1,          // connecting, TLS or the socket failed; the text is the platform's
    ConnectionClosed = 2, // the server ended the stream while more bytes were needed
    TimedOut = 3,         // no answer within the time allowed
    TooLong = 4,          // a line or literal beyond the size the client accepts
    InvalidPort = 5,      // a configured port that no connection can use
    UnsafeValue = 6,      // a value that would change a protocol line; refused before sending
    NoSuchMessage = 7,    // a fetch that no answer of the server named (the message is gone)
};

// The server's own words, shown as a peer's words are (util/Text.h).
inline Error server(const QString& text)
{
    return Error::mailServer(peerWords(text));
}

// The client's own explanation of a setting it cannot use.
inline Error refusal(const QString& text)
{
    return Error::refusal(text);
}

inline Error make(Code code, const QString& text)
{
    return Error(domain, code, text);
}

} // namespace MailError

} // namespace nomira
