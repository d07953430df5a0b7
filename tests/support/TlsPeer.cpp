/*
 * Builds a loopback TLS server from a named fixture certificate and key, and lets a test make the
 * test CA trusted for the whole process. The constructor loads the fixture pair into a copy of the
 * default TLS configuration, installs it on the server and starts listening; url() then reports
 * the port it got. trustTestCa replaces the default configuration, so it reaches only
 * configurations taken from the default after it runs.
 */
#include "TlsPeer.h"

#include "MailPeers.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>

namespace nomira::test {

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing fixture ends the whole test process at once instead of failing a single test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: does the test name the mailcerts fixture?", qPrintable(path));
    return file.readAll();
}

} // namespace

TlsPeer::TlsPeer(const QString& name)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(readFile(peerCertificatePath(name + QStringLiteral(".pem")))));
    config.setPrivateKey(QSslKey(readFile(peerCertificatePath(name + QStringLiteral(".key"))), QSsl::Rsa));
    // This is the server: it asks its clients for no certificate; the client under test checks this one.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    // No port is given, so the system picks a free one; url() reads it back, and a failed listen
    // leaves listening() false.
    m_server.listen(QHostAddress::LocalHost);
}

QUrl TlsPeer::url(const QString& host) const
{
    return QUrl(QStringLiteral("https://%1:%2/").arg(host).arg(m_server.serverPort()));
}

void trustTestCa()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(testRoots());
    QSslConfiguration::setDefaultConfiguration(config);
}

} // namespace nomira::test
