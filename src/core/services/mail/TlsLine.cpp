/*
 * Runs one line-oriented mail connection over a Qt SSL socket, either plain TCP or TLS from the
 * first byte, as coroutines that read CRLF lines and byte blocks from a shared buffer. SocketWait
 * turns the first of several socket signals, or a timeout, into an Outcome, and the suspended
 * coroutine resumes from the event loop. connect must finish before send or any read. Each
 * successful connect or send restarts one read deadline, which every receive shares until the next
 * send. Incoming bytes collect in m_buffer, with m_readPos marking the first unread byte.
 */
#include "services/mail/TlsLine.h"

#include "services/CertificateRefusal.h"
#include "services/mail/MailError.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace nomira {

namespace {

// Most bytes taken from the socket per receive; also the consumed prefix that compact tolerates
// before moving memory.
constexpr qint64 receiveSize = 65'536;

enum class Outcome { Ready, Failed, Closed, TimedOut };

// Suspends the calling coroutine until the first of the watched socket signals fires or time runs out.
// The coroutine is resumed from the event loop, never from inside the socket's own signal emission.
class SocketWait {
public:
    explicit SocketWait(std::chrono::milliseconds timeout)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(timeout);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { finish(Outcome::TimedOut); });
    }
    // Clearing the shared flag stops a resume that is already queued from touching a coroutine
    // whose frame, holding this wait, is gone.
    ~SocketWait()
    {
        *m_alive = false;
        disconnectAll();
    }
    SocketWait(const SocketWait&) = delete;
    SocketWait& operator=(const SocketWait&) = delete;

    template <typename Signal> void on(QSslSocket* socket, Signal signal, Outcome outcome)
    {
        // The socket is the context object, so the connection also ends with the socket; the
        // signal's arguments are ignored.
        m_connections.push_back(
            QObject::connect(socket, signal, socket, [this, outcome] { finish(outcome); }));
    }

    // The awaitable for `co_await wait.outcome()`; the wait itself stays where it was declared.
    struct Awaiter {
        SocketWait* wait;
        bool await_ready() const noexcept { return wait->m_done; }
        // The timer starts only here, so the timeout counts from the moment of suspension; a
        // signal emitted earlier leaves m_done set and the coroutine never suspends.
        bool await_suspend(std::coroutine_handle<> handle)
        {
            if (wait->m_done)
                return false;
            wait->m_handle = handle;
            wait->m_timer.start();
            return true;
        }
        Outcome await_resume() const noexcept { return wait->m_outcome; }
    };
    Awaiter outcome() { return Awaiter{this}; }

private:
    // Only the first outcome counts: later signals or a late timeout return at once.
    void finish(Outcome outcome)
    {
        if (m_done)
            return;
        m_done = true;
        m_outcome = outcome;
        m_timer.stop();
        disconnectAll();
        if (!m_handle)
            return;
        // Queued so the coroutine continues after the socket's signal emission has returned, not
        // inside it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handle = m_handle, alive = m_alive] {
                if (*alive)
                    handle.resume();
            },
            Qt::QueuedConnection);
    }
    void disconnectAll()
    {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
    }

    QTimer m_timer;
    std::vector<QMetaObject::Connection> m_connections;
    std::coroutine_handle<> m_handle;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_done = false;
    // The default reported if await_resume ever runs before finish.
    Outcome m_outcome = Outcome::Failed;
};

Error connectionClosed()
{
    return MailError::make(MailError::ConnectionClosed, QStringLiteral("Connection closed by the server."));
}

} // namespace

TlsLine::TlsLine(QString host, qint64 port, MailTransport transport, MailConnectionSettings settings)
    : m_host(std::move(host)), m_port(port), m_transport(transport), m_settings(std::move(settings))
{}

TlsLine::~TlsLine()
{
    m_socket.abort();
}

QCoro::Task<> TlsLine::connect()
{
    // Checked first because the quint16 cast below would wrap; 70000 would become 4464.
    if (m_port < 0 || m_port > 65535)
        throw MailError::make(
            MailError::InvalidPort,
            QStringLiteral("The port %1 cannot be used; a port is a number from 0 to 65535.").arg(m_port));

    SocketWait wait(m_settings.connectTimeout);
    wait.on(&m_socket, &QAbstractSocket::errorOccurred, Outcome::Failed);
    // With TLS, Ready waits for encrypted, so the handshake must also finish within
    // connectTimeout.
    if (m_transport == MailTransport::ImplicitTls) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // Configured roots replace the default CA list rather than adding to it.
        if (m_settings.trustedRoots)
            config.setCaCertificates(*m_settings.trustedRoots);
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(config);
        wait.on(&m_socket, &QSslSocket::encrypted, Outcome::Ready);
        m_socket.connectToHostEncrypted(m_host, quint16(m_port));
    } else {
        wait.on(&m_socket, &QAbstractSocket::connected, Outcome::Ready);
        m_socket.connectToHost(m_host, quint16(m_port));
    }
    const Outcome outcome = co_await wait.outcome();
    if (outcome == Outcome::TimedOut)
        failTimedOut();
    if (outcome != Outcome::Ready) {
        // A certificate refusal, when certificateRefusal finds one, is shown instead of the
        // socket's generic error text.
        const QString reason =
            certificateRefusal(m_socket.sslHandshakeErrors(), m_host).value_or(m_socket.errorString());
        m_socket.abort();
        throw MailError::make(MailError::Network, reason);
    }
    // The first read, typically the server greeting, gets a full readTimeout.
    startDeadline();
}

void TlsLine::startDeadline()
{
    m_deadline = QDeadlineTimer(m_settings.readTimeout);
}

QCoro::Task<> TlsLine::send(QByteArray bytes)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        throw connectionClosed();
    // write only buffers the bytes; the loop below waits until both the plain and the encrypted
    // write buffers are empty.
    if (m_socket.write(bytes) != bytes.size())
        throw MailError::make(MailError::Network, m_socket.errorString());
    while (m_socket.bytesToWrite() > 0 || m_socket.encryptedBytesToWrite() > 0) {
        SocketWait wait(m_settings.readTimeout);
        wait.on(&m_socket, &QIODevice::bytesWritten, Outcome::Ready);
        wait.on(&m_socket, &QSslSocket::encryptedBytesWritten, Outcome::Ready);
        wait.on(&m_socket, &QAbstractSocket::errorOccurred, Outcome::Failed);
        wait.on(&m_socket, &QAbstractSocket::disconnected, Outcome::Closed);
        const Outcome outcome = co_await wait.outcome();
        if (outcome == Outcome::TimedOut)
            failTimedOut();
        if (outcome == Outcome::Closed)
            throw connectionClosed();
        if (outcome == Outcome::Failed)
            throw MailError::make(MailError::Network, m_socket.errorString());
    }
    // The reply's time limit begins only once the request has fully left, so a slow upload does
    // not use it up.
    startDeadline();
}

QCoro::Task<> TlsLine::receive()
{
    for (;;) {
        if (m_socket.bytesAvailable() > 0) {
            // Returns after one chunk; callers loop until they have what they need.
            m_buffer.append(m_socket.read(receiveSize));
            co_return;
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            throw connectionClosed();
        // One time limit for the whole response, however slowly its bytes trickle in.
        const auto left = m_deadline.remainingTimeAsDuration();
        // Example: if the first chunk of a reply arrives with 10 s left, the next wait gets only
        // those 10 s.
        if (left.count() <= 0)
            failTimedOut();
        SocketWait wait(std::chrono::duration_cast<std::chrono::milliseconds>(left));
        wait.on(&m_socket, &QIODevice::readyRead, Outcome::Ready);
        wait.on(&m_socket, &QAbstractSocket::errorOccurred, Outcome::Failed);
        wait.on(&m_socket, &QAbstractSocket::disconnected, Outcome::Closed);
        const Outcome outcome = co_await wait.outcome();
        if (outcome == Outcome::TimedOut)
            failTimedOut();
        // Bytes that arrived alongside an error or disconnect are taken on the next pass before
        // any failure is reported.
        if (m_socket.bytesAvailable() > 0 || outcome == Outcome::Ready)
            continue;
        // Bytes that came with the end of the stream were taken above; only now is the end reported.
        if (outcome == Outcome::Closed || m_socket.error() == QAbstractSocket::RemoteHostClosedError)
            throw connectionClosed();
        throw MailError::make(MailError::Network, m_socket.errorString());
    }
}

QCoro::Task<QByteArray> TlsLine::readRawLine()
{
    // scanFrom skips bytes already searched for CRLF, so a long line is not rescanned after each
    // chunk.
    qsizetype scanFrom = m_readPos;
    for (;;) {
        const qsizetype end = m_buffer.indexOf("\r\n", scanFrom);
        if (end >= 0) {
            // The length excludes the CRLF, and the returned line excludes it too.
            if (end - m_readPos > maxChunk)
                failTooLong();
            QByteArray line = m_buffer.mid(m_readPos, end - m_readPos);
            m_readPos = end + 2;
            compact();
            co_return line;
        }
        // The extra byte allows a line of the largest accepted length to wait with its CR while
        // its LF is still to come.
        if (m_buffer.size() - m_readPos > maxChunk + 1)
            failTooLong();
        // A CR at the very end may still be joined by its LF.
        scanFrom = qMax(m_readPos, m_buffer.size() - 1);
        co_await receive();
    }
}

QCoro::Task<QString> TlsLine::readLine()
{
    // Invalid UTF-8 bytes become replacement characters rather than failing.
    co_return QString::fromUtf8(co_await readRawLine());
}

QCoro::Task<QByteArray> TlsLine::readBytes(qint64 count)
{
    if (count <= 0)
        co_return QByteArray();
    // Refused before reading, and the whole block is buffered before it is returned.
    if (count > maxChunk)
        failTooLong();
    while (m_buffer.size() - m_readPos < count)
        co_await receive();
    QByteArray bytes = m_buffer.mid(m_readPos, count);
    m_readPos += count;
    compact();
    co_return bytes;
}

QCoro::Task<> TlsLine::skipBytes(qint64 count)
{
    // Bytes are dropped as they come and compacted away, so the buffer never has to hold the whole
    // skipped count; no size limit applies.
    while (count > 0) {
        if (m_readPos == m_buffer.size())
            co_await receive();
        const qsizetype taken = qsizetype(qMin<qint64>(count, m_buffer.size() - m_readPos));
        m_readPos += taken;
        count -= taken;
        compact();
    }
}

void TlsLine::close()
{
    // Drops the connection at once without flushing, so callers send their farewell and await its
    // write first.
    m_socket.abort();
}

void TlsLine::compact()
{
    if (m_readPos == m_buffer.size()) {
        m_buffer.clear();
        m_readPos = 0;
    } else if (m_readPos > receiveSize && m_readPos > m_buffer.size() / 2) {
        m_buffer.remove(0, m_readPos);
        m_readPos = 0;
    }
}

void TlsLine::failTimedOut()
{
    // Aborting first ensures that no half-read reply is read from this connection again; this
    // function always throws.
    m_socket.abort();
    throw MailError::make(MailError::TimedOut, QStringLiteral("The mail server did not answer in time."));
}

void TlsLine::failTooLong()
{
    m_socket.abort();
    throw MailError::make(
        MailError::TooLong,
        QStringLiteral("The mail server sent a line or a block of data larger than 1 MiB."));
}

} // namespace nomira
