#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <optional>

namespace nomira {

// A refused server certificate in the user's words, worst fault first, naming the server it came from:
// "Could not connect securely to <host>. The server's certificate …". Nothing when no certificate error
// was reported. Every TLS connection (mail and web services) words its refusals this way.
std::optional<QString> certificateRefusal(const QList<QSslError>& errors, const QString& host);

} // namespace nomira
