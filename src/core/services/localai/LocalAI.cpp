/*
 * Sends chat and model-list requests through the loopback network manager and turns their replies
 * into text or a model status. chat reads the engine state once. With a ready engine, it checks
 * that the engine still holds its port, then posts to the engine's chat-completions path with its
 * key. Otherwise it posts to Ollama's api/chat. Both paths go through fetch, which caps the
 * reply's size and total time and throws when no whole reply came, and both parse the body on a
 * worker. status turns an Error from fetch into a default Status, and hasModel builds on status.
 */
#include "services/localai/LocalAI.h"

#include "services/Error.h"
#include "services/http/Http.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAIConfig.h"
#include "services/localai/Networks.h"
#include "util/Worker.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace nomira::LocalAI {

namespace {

// Lets a unique_ptr own a reply and hand it to deleteLater instead of delete, so the reply is
// freed from the event loop after fetch leaves, also when fetch throws.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// True when no whole HTTP reply came (refused, dropped, timed out); an HTTP error status is an answer.
bool unanswered(const QNetworkReply& reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    // Codes from 1 up to below ProxyConnectionRefusedError are Qt's network-layer failures; proxy,
    // content and protocol codes are left to the status check, so a 404 or 500 with a status still
    // counts as answered.
    const bool networkFailure =
        error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
    // A reply without a status code never got HTTP headers, so it is unanswered even when no error
    // code is set.
    return networkFailure || !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

Error transportError(const QNetworkReply& reply)
{
    // The requests here are never cancelled, so a cancelled one ran out of time.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return Error(QStringLiteral("Network"), QNetworkReply::TimeoutError,
                     QStringLiteral("The request timed out."));
    return Error(QStringLiteral("Network"), reply.error(), reply.errorString());
}

QNetworkRequest requestTo(const QUrl& url, std::chrono::milliseconds silence)
{
    QNetworkRequest request(url);
    // Aborts only when no bytes move for `silence`; it bounds gaps, while fetch's `limit` bounds
    // the whole exchange.
    request.setTransferTimeout(int(silence.count()));
    return request;
}

// Sends the request and gives the reply's body; throws when no whole reply came within `limit`, or one
// larger than any answer asked for.
QCoro::Task<QByteArray> fetch(QNetworkRequest request, std::optional<QByteArray> body,
                              std::chrono::milliseconds limit)
{
    QNetworkAccessManager& network = loopbackNetwork();
    ReplyPtr reply(body ? network.post(request, *body) : network.get(request));
    // Each watcher hands back a flag that is read after the reply finishes, and the flag, not the
    // reply's error code, decides which failure is thrown.
    const std::shared_ptr<bool> tooLarge = http::stopBeyond(reply.get(), maxReplyBytes);
    const std::shared_ptr<bool> tooSlow = http::stopAfter(reply.get(), limit);
    co_await reply.get();
    // Size is checked first, so a reply flagged too large throws tooLong() even if it also looks
    // unanswered or late.
    if (*tooLarge)
        throw tooLong();
    if (*tooSlow || unanswered(*reply))
        throw transportError(*reply);
    co_return reply->readAll();
}

// A model that runs on may write megabytes: its reply is read off the window's thread.
QFuture<QString> readOnWorker(QByteArray reply, QString (*read)(const QByteArray&))
{
    return onWorker([reply = std::move(reply), read] { return read(reply); });
}

QCoro::Task<QString> chatEngine(Config config, QString system, QString user, double temperature, QUrl base,
                                QByteArray key)
{
    QNetworkRequest request =
        requestTo(base.resolved(QUrl(QStringLiteral("v1/chat/completions"))), config.chatTimeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + key);
    const std::optional<QByteArray> body = engineRequestBody(system, user, temperature);
    const std::chrono::milliseconds limit = config.chatLimit;
    const QByteArray reply = co_await fetch(request, body, limit);
    const QFuture<QString> reading = readOnWorker(reply, engineAnswer);
    co_return co_await reading;
}

bool engineReady()
{
    const Engine* engine = Engine::current();
    // No current engine counts as not ready, which sends chat to Ollama.
    return engine && engine->state().is(EngineState::Kind::ready);
}

} // namespace

QCoro::Task<QString> chat(Config config, QString system, QString user, bool, double temperature,
                          QString model)
{
    if (engineReady()) {
        Engine* engine = Engine::current();
        // The request carries the key and the user's text: it goes only to the server the engine started.
        if (!engine->holdsItsPort())
            throw Error(QStringLiteral("LocalAI"), 2,
                        QStringLiteral("The built-in engine is not the program on its port, so nothing was "
                                       "sent."));
        const QUrl base = engine->base();
        const QByteArray key = engine->apiKey();
        co_return co_await chatEngine(config, system, user, temperature, base, key);
    }
    QNetworkRequest request =
        requestTo(config.ollamaBase.resolved(QUrl(QStringLiteral("api/chat"))), config.chatTimeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Only the Ollama body names `model`; the engine path drops it.
    const std::optional<QByteArray> body = ollamaRequestBody(system, user, temperature, model);
    const std::chrono::milliseconds limit = config.chatLimit;
    const QByteArray reply = co_await fetch(request, body, limit);
    const QFuture<QString> reading = readOnWorker(reply, ollamaAnswer);
    co_return co_await reading;
}

QCoro::Task<Status> status(Config config)
{
    const QNetworkRequest request =
        requestTo(config.ollamaBase.resolved(QUrl(QStringLiteral("api/tags"))), config.listTimeout);
    const std::optional<QByteArray> noBody;
    // listTimeout serves as both the silence window and the total limit, so by default Ollama
    // counts as unreachable after about 2 s.
    const std::chrono::milliseconds limit = config.listTimeout;
    try {
        co_return modelList(co_await fetch(request, noBody, limit));
    } catch (const Error&) {
        // A refused connection or a timeout ends here as a default Status instead of an exception.
        co_return Status{};
    }
}

QCoro::Task<bool> hasModel(Config config, QString name)
{
    // With the engine ready, the name is not checked at all.
    if (engineReady())
        co_return true;
    const Status ollama = co_await status(config);
    // The name is looked up only when Ollama answered.
    co_return ollama.online&& listsModel(ollama.models, name);
}

} // namespace nomira::LocalAI
