#pragma once

#include "TestHttpServer.h"

#include "services/http/Http.h"

#include <QTcpServer>
#include <QTest>

namespace nomira::test {

// The transport failures a web service passes on as they are: which peer fails, and the message.
inline void addTransportFailureRows()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("message");

    QTest::newRow("nobody listening") << "closed" << QStringLiteral("Could not connect to the server.");
    QTest::newRow("no answer within the time-out") << "silent" << QStringLiteral("The request timed out.");
    QTest::newRow("body cut off mid-transfer")
        << "truncating" << QStringLiteral("The network connection was lost.");
    QTest::newRow("a trickle past the overall limit")
        << "trickling" << QStringLiteral("The request timed out.");
}

// Certificates a web service must refuse, each served by a TlsPeer of that name on "localhost", and the
// words the refusal is given in (those of the mail connections).
inline void addCertificateRefusalRows()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("message");

    const QString prefix = QStringLiteral("Could not connect securely to localhost. ");
    QTest::newRow("expired") << "expired" << prefix + QStringLiteral("The server's certificate has expired.");
    QTest::newRow("issued for another name")
        << "wronghost"
        << prefix + QStringLiteral("The server's certificate was issued for a different name.");
    QTest::newRow("unknown authority")
        << "stranger"
        << prefix + QStringLiteral("The server's certificate isn't from an authority this computer trusts.");
    QTest::newRow("self-signed")
        << "rogue"
        << prefix + QStringLiteral("The server's certificate isn't from an authority this computer trusts.");
}

// Points `endpoint` at a peer that fails as `peer` names: a port nobody listens on, a server that never
// answers within the endpoint's time-out (cut to 200 ms), one that sends `body` a byte every 50 ms, never
// silent for the time-out but past the overall limit (cut to 600 ms), or one that cuts `body` off after
// `truncateAt` bytes. False when no free port could be found.
inline bool pointAtFailingPeer(const QString& peer, http::Endpoint& endpoint, TestHttpServer& server,
                               const QByteArray& body, int truncateAt)
{
    if (peer == "closed") {
        // The port is free again once this server is gone.
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost))
            return false;
        endpoint.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    } else if (peer == "silent") {
        endpoint.timeout = std::chrono::milliseconds(200);
        server.setHandler([body](const TestHttpServer::Request&) {
            TestHttpServer::Response response = TestHttpServer::json(200, body);
            response.delayMs = 60'000;
            return response;
        });
    } else if (peer == "trickling") {
        endpoint.limit = std::chrono::milliseconds(600);
        server.setHandler([body](const TestHttpServer::Request&) {
            TestHttpServer::Response response = TestHttpServer::json(200, body);
            response.chunkCount = int(body.size());
            response.chunkDelayMs = 50;
            return response;
        });
    } else {
        server.setHandler([body, truncateAt](const TestHttpServer::Request&) {
            TestHttpServer::Response response = TestHttpServer::json(200, body);
            response.truncateAt = truncateAt;
            return response;
        });
    }
    return true;
}

} // namespace nomira::test
