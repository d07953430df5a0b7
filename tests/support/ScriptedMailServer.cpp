/*
 * Runs a scripted mail server. The builder calls queue steps in m_script, and play walks them from
 * m_next whenever the client connects, sends bytes, a pause ends or release is called. Only the
 * first client is served. ExpectLine steps consume CRLF-terminated lines from m_received starting
 * at m_consumed, so lines that arrive before the script reaches them are still matched in order,
 * and every byte stays in m_received for receivedLines.
 */
#include "ScriptedMailServer.h"

#include "MailPeers.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTimer>

namespace nomira::test {

ScriptedMailServer::ScriptedMailServer(Transport transport, const QString& certificate, QObject* parent)
    : QObject(parent)
{
    if (transport == Transport::Tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> chain =
            QSslCertificate::fromPath(peerCertificatePath(certificate + ".pem"));
        QFile keyFile(peerCertificatePath(certificate + ".key"));
        if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
            qFatal("certificate %s is missing: does the test name the mailcerts fixture?",
                   qPrintable(certificate));
        config.setLocalCertificateChain(chain);
        config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        server->setSslConfiguration(config);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // QSslServer derives from QTcpServer, so one connection and one slot serve both transports.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &ScriptedMailServer::onConnection);
}

ScriptedMailServer::~ScriptedMailServer()
{
    // The QPointer is null once the socket has been destroyed, so only a live socket is aborted.
    if (m_socket)
        m_socket->abort();
}

bool ScriptedMailServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server->listen(address, port);
}

bool ScriptedMailServer::listenOnSmtpsPort(int first, int last)
{
    for (int n = first; n <= last; ++n) {
        if (m_server->listen(QHostAddress(QStringLiteral("127.0.0.%1").arg(n)), 465))
            return true;
    }
    return false;
}

ScriptedMailServer& ScriptedMailServer::send(const QByteArray& bytes)
{
    m_script.push_back(Send{bytes});
    return *this;
}

ScriptedMailServer& ScriptedMailServer::expectLine()
{
    m_script.push_back(ExpectLine{});
    return *this;
}

ScriptedMailServer& ScriptedMailServer::pause(int milliseconds)
{
    m_script.push_back(Pause{milliseconds});
    return *this;
}

ScriptedMailServer& ScriptedMailServer::hangUp()
{
    m_script.push_back(HangUp{});
    return *this;
}

ScriptedMailServer& ScriptedMailServer::hold()
{
    m_script.push_back(Hold{});
    return *this;
}

void ScriptedMailServer::release()
{
    m_paused = false;
    play();
}

QList<QByteArray> ScriptedMailServer::receivedLines() const
{
    // The split leaves an empty last piece when the data ends with a newline; it is dropped, and
    // each remaining line loses its \r.
    QList<QByteArray> lines = m_received.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

void ScriptedMailServer::onConnection()
{
    QTcpSocket* socket = m_server->nextPendingConnection();
    // Only the first client gets the script; a later connection is deleted at once.
    if (!socket || m_socket) {
        delete socket;
        return;
    }
    m_socket = socket;
    // Parenting the socket to the server makes the server own it.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        m_received.append(m_socket->readAll());
        play();
    });
    play();
}

void ScriptedMailServer::play()
{
    // The loop runs until no client is connected, the script is paused or every step is done;
    // readyRead, timers and release call it again.
    while (m_socket && !m_paused && m_next < m_script.size()) {
        const Step& step = m_script[m_next];
        if (const auto* send = std::get_if<Send>(&step)) {
            m_socket->write(send->bytes);
            m_socket->flush();
        } else if (std::holds_alternative<ExpectLine>(step)) {
            // With "EHLO x\r\nMAIL" received and m_consumed at 0, end is 6 and m_consumed becomes
            // 8. With no CRLF yet, it returns without advancing m_next, so the same step is tried
            // again on the next read.
            const qsizetype end = m_received.indexOf("\r\n", m_consumed);
            if (end < 0)
                return;
            m_consumed = end + 2;
        } else if (const auto* pause = std::get_if<Pause>(&step)) {
            m_paused = true;
            // m_next moves past the pause before returning, so the timer resumes at the following
            // step instead of pausing again.
            ++m_next;
            QTimer::singleShot(pause->milliseconds, this, [this] {
                m_paused = false;
                play();
            });
            return;
        } else if (std::holds_alternative<Hold>(step)) {
            m_paused = true;
            ++m_next;
            return;
        } else {
            // The only remaining step type is HangUp.
            m_socket->disconnectFromHost();
        }
        ++m_next;
    }
}

} // namespace nomira::test
