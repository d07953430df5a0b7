#pragma once

#include <QSslServer>
#include <QString>
#include <QUrl>

namespace nomira::test {

// A loopback server that offers a certificate of the `mailcerts` fixture in every TLS handshake and then
// answers nothing, for tests of how a client words a certificate it refuses.
class TlsPeer {
public:
    // `name` is the fixture's file name without ".pem"/".key": "server", "wronghost", "expired", "rogue".
    explicit TlsPeer(const QString& name);

    bool listening() const { return m_server.isListening(); }
    // "https://<host>:<port>/" on this server; `host` is "localhost" or "127.0.0.1".
    QUrl url(const QString& host) const;

private:
    QSslServer m_server;
};

// Makes the test CA a root that every connection of this process trusts besides the system's, so a
// certificate it signed is judged on its dates and names alone.
void trustTestCa();

} // namespace nomira::test
