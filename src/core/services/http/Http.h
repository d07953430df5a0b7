#pragma once

#include "services/Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace nomira::http {

// The application's one network access manager for requests that leave the machine (shared with the model
// download, through the system's proxy settings). Main thread only.
QNetworkAccessManager& manager();

// Where a web service lives, how long one of its transfers may stall before it is given up, and how long
// one request may take in all however steadily its bytes come (none: no such limit). The app keeps each
// service's real values; tests point them at local servers.
struct Endpoint {
    QUrl baseUrl;
    std::chrono::milliseconds timeout;
    std::optional<std::chrono::milliseconds> limit;
};

// `base` with `path` (relative, "/"-separated) appended as path components, as a browser would resolve
// "path" against a base that ends in "/".
QUrl appendingPath(const QUrl& base, const QString& path);

struct Response {
    int status = 0; // 0 when the answer carried no HTTP status
    QByteArray body;
    // The body was longer than the caller's limit: the transfer was stopped there and `body` is empty.
    bool tooLarge = false;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The domain of transport failures: no connection, a stalled transfer, a TLS failure, a reply cut short.
inline const QString transportDomain = QStringLiteral("Network");

// Stops the reply once the body it announces or brings passes `maxBytes`, before it is all in memory; the
// flag then holds true.
std::shared_ptr<bool> stopBeyond(QNetworkReply* reply, qint64 maxBytes);
// Stops the reply once it has run for `limit` in all, however steadily its bytes come; the flag then holds
// true. (A transfer time-out only measures the silence between bytes.)
std::shared_ptr<bool> stopAfter(QNetworkReply* reply, std::chrono::milliseconds limit);

// One POST of a compact JSON body with "Content-Type: application/json" and the given extra headers, to
// `url` under the endpoint's time limits. Every HTTP status is a response for the caller to judge; a
// transport failure, a stall past the endpoint's time-out included, and a request past its overall limit
// throw an Error of `transportDomain` whose text says what went wrong. A reply announcing or bringing more
// than `maxReplyBytes` of body is stopped as soon as it does, and answered as `tooLarge`.
QCoro::Task<Response> postJson(QUrl url, QByteArray body, Endpoint endpoint, Headers headers,
                               qint64 maxReplyBytes);

} // namespace nomira::http
