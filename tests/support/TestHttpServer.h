#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace nomira::test {

// A small HTTP/1.1 server on loopback for tests: each request is answered by a handler the test sets.
// It stands in for the peers that cannot run here (model servers, lookup and web services).
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;                      // with the query, as sent
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;             // wait before answering
        bool dropConnection = false; // close without any answer
        qint64 truncateAt = -1;      // announce the whole body, send only this many bytes, then close
        int chunkDelayMs = 0;        // send the body in pieces with this pause, for progress
        int chunkCount = 1;
        bool announceLength = true; // without a Content-Length, the end of the body closes the connection
    };

    using Handler = std::function<Response(const Request&)>;

    explicit TestHttpServer(QObject* parent = nullptr);

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QUrl baseUrl() const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    static Response json(int status, const QByteArray& body);

Q_SIGNALS:
    void requestReceived();
    // The whole answer to a request for the path has been handed to the connection.
    void responseSent(const QByteArray& path);

private:
    void onConnection();
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
};

} // namespace nomira::test
