#include "services/http/Http.h"

#include "services/CertificateRefusal.h"
#include "services/localai/Networks.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace nomira::http {

namespace {

struct DeleteLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Failures below HTTP: the connection, a proxy, or a reply that broke off. Errors Qt derives from an HTTP
// status (content and server errors) are answers, not failures.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = error;
    return error != QNetworkReply::NoError && (code < 200 || (code >= 300 && code < 400));
}

QString transportText(const QNetworkReply& reply, const QList<QSslError>& certificateErrors)
{
    switch (reply.error()) {
    // Qt cancels a transfer that stalls past its time-out; nothing else here cancels a request.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The request timed out.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The network connection was lost.");
    case QNetworkReply::SslHandshakeFailedError:
        return certificateRefusal(certificateErrors, reply.url().host())
            .value_or(QStringLiteral("A TLS error caused the secure connection to fail."));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("The Internet connection appears to be offline.");
    default:
        return reply.errorString();
    }
}

// Qt sometimes ends a reply whose connection closed mid-body without an error; a body shorter than its
// announced length is such a reply. (Qt drops the announced length of a body it decompresses.)
bool endedShort(const QNetworkReply& reply, qsizetype received)
{
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() && received < announced.toLongLong();
}

// Kept so a refused certificate can be named; the reply itself only says the handshake failed.
std::shared_ptr<QList<QSslError>> keepCertificateErrors(QNetworkReply* reply)
{
    auto errors = std::make_shared<QList<QSslError>>();
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [errors](const QList<QSslError>& reported) { *errors = reported; });
    return errors;
}

} // namespace

std::shared_ptr<bool> stopBeyond(QNetworkReply* reply, qint64 maxBytes)
{
    auto stopped = std::make_shared<bool>(false);
    const auto check = [reply, maxBytes, stopped](qint64 received, qint64 announced) {
        if (!*stopped && (received > maxBytes || announced > maxBytes)) {
            *stopped = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        check(0, announced.isValid() ? announced.toLongLong() : -1);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, check);
    return stopped;
}

std::shared_ptr<bool> stopAfter(QNetworkReply* reply, std::chrono::milliseconds limit)
{
    auto stopped = std::make_shared<bool>(false);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, stopped] {
        if (reply->isRunning()) {
            *stopped = true;
            reply->abort();
        }
    });
    timer->start(limit);
    return stopped;
}

QNetworkAccessManager& manager()
{
    return LocalAI::internetNetwork();
}

QUrl appendingPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString joined = base.path(QUrl::FullyDecoded);
    if (!joined.endsWith(u'/'))
        joined += u'/';
    joined += path;
    url.setPath(joined, QUrl::DecodedMode);
    return url;
}

QCoro::Task<Response> postJson(QUrl url, QByteArray body, Endpoint endpoint, Headers headers,
                               qint64 maxReplyBytes)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(endpoint.timeout.count()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager().post(request, body));
    const auto certificateErrors = keepCertificateErrors(reply.get());
    const auto tooLarge = stopBeyond(reply.get(), maxReplyBytes);
    // Past the overall limit the reply is aborted: a transport failure ("The request timed out.").
    if (endpoint.limit)
        stopAfter(reply.get(), *endpoint.limit);
    co_await reply.get();

    if (*tooLarge) {
        Response stopped;
        stopped.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        stopped.tooLarge = true;
        co_return stopped;
    }
    if (isTransportFailure(reply->error()))
        throw Error(transportDomain, reply->error(), transportText(*reply, *certificateErrors));
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    if (endedShort(*reply, response.body.size()))
        throw Error(transportDomain, QNetworkReply::RemoteHostClosedError,
                    QStringLiteral("The network connection was lost."));
    co_return response;
}

} // namespace nomira::http
