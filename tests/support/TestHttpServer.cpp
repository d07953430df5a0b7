/*
 * Serves tests an HTTP/1.1 endpoint driven by a handler. Each connection gets its own buffer;
 * takeRequest cuts whole requests off its front, and each request is recorded, signalled and
 * passed to the handler. answer turns the handler's Response into a status line, headers and a
 * body that it can delay, split into timed pieces, cut short or replace with a dropped connection.
 * Until setHandler is called, every request gets a 404 with "{}".
 */
#include "TestHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace nomira::test {

namespace {

QByteArray reasonPhrase(int status)
{
    // Codes not listed get the generic phrase "Status"; clients read the number.
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Parses one whole request from the front of the buffer; false while more bytes are needed.
bool takeRequest(QByteArray& buffer, TestHttpServer::Request& request)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // "GET /a?b=1 HTTP/1.1" gives the method "GET" and the path "/a?b=1".
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines with no colon, or with a colon first, are skipped; trimmed() also removes the \r
        // left by splitting on \n.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length means no body. With the headers ending at 40 and a length of 10, at
    // least 54 bytes must be buffered.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return false;
    request.body = buffer.mid(headerEnd + 4, length);
    // Removing exactly one request lets a second one that arrived in the same read be parsed on
    // the next pass of the loop.
    buffer.remove(0, headerEnd + 4 + length);
    return true;
}

} // namespace

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
    m_handler = [](const Request&) { return Response{404, "{}"}; };
}

bool TestHttpServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

QUrl TestHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port()));
}

TestHttpServer::Response TestHttpServer::json(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

void TestHttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Shared with the readyRead lambda, so the buffer lives as long as that connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            Request request;
            while (takeRequest(*buffer, request)) {
                m_requests.append(request);
                Q_EMIT requestReceived();
                answer(socket, request);
            }
        });
    }
}

void TestHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    const Response response = m_handler(request);
    // The answer may run later, so the QPointers let the delayed sends skip a socket that has
    // closed or a server that is gone.
    QPointer<QTcpSocket> guard(socket);
    QPointer<TestHttpServer> server(this);
    const QByteArray path = request.path;
    auto send = [guard, server, path, response] {
        if (!guard)
            return;
        if (response.dropConnection) {
            guard->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reasonPhrase(response.status) + "\r\nContent-Type: " + response.contentType +
                          (response.announceLength
                               ? "\r\nContent-Length: " + QByteArray::number(response.body.size()) + "\r\n"
                               : QByteArray("\r\nConnection: close\r\n"));
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        guard->write(head);
        const QByteArray body =
            response.truncateAt >= 0 ? response.body.left(response.truncateAt) : response.body;
        const int chunks = qMax(1, response.chunkCount);
        // Rounds up: a 10-byte body in 3 chunks uses size 4, giving pieces of 4, 4 and 2 bytes.
        const qsizetype chunkSize = (body.size() + chunks - 1) / chunks;
        for (int i = 0; i < chunks; ++i) {
            const QByteArray piece = body.mid(i * chunkSize, chunkSize);
            const bool last = i == chunks - 1;
            const bool closes = last && !response.announceLength;
            // Piece i goes out after i * chunkDelayMs. The timer's context is the socket, so
            // pending pieces are dropped if it is deleted, and responseSent fires only after the
            // last piece.
            QTimer::singleShot(i * response.chunkDelayMs, guard, [guard, server, path, piece, last, closes] {
                if (guard)
                    guard->write(piece);
                if (guard && closes)
                    guard->disconnectFromHost();
                if (guard && server && last)
                    Q_EMIT server->responseSent(path);
            });
        }
        if (response.truncateAt >= 0) {
            // Aborts 20 ms after the last piece is due, so the client sees fewer body bytes than
            // the Content-Length announced.
            QTimer::singleShot(chunks * response.chunkDelayMs + 20, guard, [guard] {
                if (guard)
                    guard->abort();
            });
        }
    };
    // The delay timer is tied to the socket, so no answer is attempted if the socket is deleted
    // first.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

} // namespace nomira::test
