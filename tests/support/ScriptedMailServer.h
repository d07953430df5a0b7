#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <variant>
#include <vector>

namespace nomira::test {

// A mail server that plays a fixed script to the first client that connects, for the quirks real servers
// won't produce: replies split across reads, odd tags and codes, a connection dropped mid-line. It speaks
// TLS with a certificate of the `mailcerts` fixture, or plain TCP, and keeps every byte the client sent.
class ScriptedMailServer : public QObject {
    Q_OBJECT
public:
    enum class Transport { Tls, Plain };

    // certificate: the base name of a `mailcerts` pair ("server", "wronghost", "rogue").
    explicit ScriptedMailServer(Transport transport = Transport::Tls,
                                const QString& certificate = QStringLiteral("server"),
                                QObject* parent = nullptr);
    ~ScriptedMailServer() override;

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    // Listens on port 465 of the first free address 127.0.0.first .. 127.0.0.last; false when none is free.
    bool listenOnSmtpsPort(int first = 2, int last = 99);
    QString host() const { return m_server->serverAddress().toString(); }
    quint16 port() const { return m_server->serverPort(); }

    // The script, played in order: each call adds one step.
    ScriptedMailServer& send(const QByteArray& bytes);
    // Waits for the client's next CRLF-terminated line.
    ScriptedMailServer& expectLine();
    // Waits a little so the next bytes arrive in a read of their own.
    ScriptedMailServer& pause(int milliseconds = 50);
    // Ends the connection.
    ScriptedMailServer& hangUp();
    // Stops the script here until release(), so a test can act while the client waits.
    ScriptedMailServer& hold();
    void release();

    // Every byte the client sent, and its lines without CRLF.
    const QByteArray& received() const { return m_received; }
    QList<QByteArray> receivedLines() const;
    bool clientConnected() const { return m_socket != nullptr; }
    // The client came and has closed its connection since.
    bool clientGone() const { return m_socket && m_socket->state() == QAbstractSocket::UnconnectedState; }

private:
    struct Send {
        QByteArray bytes;
    };
    struct ExpectLine {};
    struct Pause {
        int milliseconds;
    };
    struct HangUp {};
    struct Hold {};
    using Step = std::variant<Send, ExpectLine, Pause, HangUp, Hold>;

    void onConnection();
    void play();

    std::unique_ptr<QTcpServer> m_server;
    QPointer<QTcpSocket> m_socket;
    std::vector<Step> m_script;
    std::size_t m_next = 0;
    QByteArray m_received;
    qsizetype m_consumed = 0; // bytes of m_received taken by expectLine steps
    bool m_paused = false;
};

} // namespace nomira::test
