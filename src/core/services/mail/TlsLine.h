#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSslCertificate>
#include <QSslSocket>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace nomira {

// How a mail connection is carried for its whole life; there is no upgrade from one to the other.
enum class MailTransport { ImplicitTls, PlainTcp };

// What the mail client's connections may be tuned with. The app uses the defaults: the system's trusted
// roots and the standard time limits. Tests trust their own CA here and shorten the limits.
struct MailConnectionSettings {
    // When set, the only roots a server certificate may chain to; otherwise the system's.
    std::optional<QList<QSslCertificate>> trustedRoots;
    std::chrono::milliseconds connectTimeout{30'000};
    // The longest a whole response may take to arrive, and a stalled write to move on.
    std::chrono::milliseconds readTimeout{60'000};
};

// One TCP connection to a mail server, TLS from the first byte unless plain TCP is asked for, read as
// CRLF-terminated lines or counted byte runs and written as whole texts. It knows no mail protocol.
// Certificates are always verified against the trusted roots and the host name; nothing skips that.
class TlsLine {
public:
    // The longest line or byte run the client accepts; beyond it the connection is closed.
    static constexpr qsizetype maxChunk = 1 << 20;

    TlsLine(QString host, qint64 port, MailTransport transport, MailConnectionSettings settings = {});
    ~TlsLine();
    TlsLine(const TlsLine&) = delete;
    TlsLine& operator=(const TlsLine&) = delete;

    // Connects; the server's greeting must then arrive within one response time.
    QCoro::Task<> connect();
    // Writes the bytes; the answer to them must then arrive within one response time.
    QCoro::Task<> send(QByteArray bytes);
    // Starts a new response time for what is read next (a pipelined command's own response).
    void startDeadline();
    // The next line without its CRLF, decoded as UTF-8 with invalid sequences replaced.
    QCoro::Task<QString> readLine();
    // The next line without its CRLF, as received.
    QCoro::Task<QByteArray> readRawLine();
    QCoro::Task<QByteArray> readBytes(qint64 count);
    // Reads and drops the next `count` bytes, holding no more than one receive of them at a time.
    QCoro::Task<> skipBytes(qint64 count);
    // Drops the connection at once; nothing is sent first.
    void close();

private:
    QCoro::Task<> receive();
    void compact();
    [[noreturn]] void failTimedOut();
    [[noreturn]] void failTooLong();

    QString m_host;
    qint64 m_port;
    MailTransport m_transport;
    MailConnectionSettings m_settings;
    QSslSocket m_socket;
    QByteArray m_buffer;
    qsizetype m_readPos = 0; // bytes of m_buffer already handed out
    QDeadlineTimer m_deadline;
};

} // namespace nomira
