// A stand-in for the inference server, for tests. It is started the way the real one is, records how it
// was started, every request it gets and every answer it has sent, serves a health endpoint and
// OpenAI-compatible chat completions, and behaves as told by "llama-server.json" next to itself (read again
// for every request):
//   healthy       false: health answers 503 "Loading model" for ever
//   loadingMs     health answers 503 for this long after start
//   healthStatus, healthBody   the health reply once loaded (200, {"status":"ok"})
//   exitAfterMs   exit by itself with exitCode after this long
//   ignoreTerm    true: survive a termination request
//   chatDelayMs   wait this long before answering a chat request
//   chatStatus    the chat reply's HTTP status (200)
//   chatBody      the chat reply's raw body; else a completion whose content is "content"
//   openPort      false: never listens (a server that never opens its port)
// A model file that does not start with the GGUF magic makes it exit with code 1, as a broken file does.
// It listens on the port it is given.
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <csignal>
#include <cstdlib>

using nomira::test::TestHttpServer;

namespace {

QString besideMe(const QString& name)
{
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

QJsonObject behaviour()
{
    QFile file(besideMe(QStringLiteral("llama-server.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void appendLine(const QString& name, const QJsonObject& record)
{
    QFile file(besideMe(name));
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
}

QString argumentAfter(const QStringList& arguments, const QString& flag)
{
    const qsizetype at = arguments.indexOf(flag);
    return at >= 0 ? arguments.value(at + 1) : QString();
}

QByteArray errorBody(int code, const QByteArray& message, const QByteArray& type)
{
    return R"({"error":{"code":)" + QByteArray::number(code) + R"(,"message":")" + message + R"(","type":")" +
           type + R"("}})";
}

QByteArray completion(const QString& content)
{
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject choice{{"index", 0}, {"finish_reason", "stop"}, {"message", message}};
    const QJsonObject body{
        {"object", "chat.completion"}, {"model", "nomira"}, {"choices", QJsonArray{choice}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char* argv[])
{
    // A crash the tests cause must end the stand-in by its signal, as it ends the real server, even when a
    // sanitizer build installed its own handler that would turn it into an exit code.
    std::signal(SIGSEGV, SIG_DFL);
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QByteArray apiKey = qgetenv("LLAMA_API_KEY");
    appendLine(QStringLiteral("llama-server.launches.jsonl"),
               {{"arguments", QJsonArray::fromStringList(arguments)},
                {"libraryPath", QString::fromLocal8Bit(qgetenv("LD_LIBRARY_PATH"))},
                {"apiKey", QString::fromLatin1(apiKey)},
                {"pid", QCoreApplication::applicationPid()}});

    const QJsonObject atStart = behaviour();
    if (atStart.value("ignoreTerm").toBool())
        std::signal(SIGTERM, SIG_IGN);
    if (atStart.contains("exitAfterMs")) {
        const int code = atStart.value("exitCode").toInt();
        QTimer::singleShot(atStart.value("exitAfterMs").toInt(), [code] { std::_Exit(code); });
    }
    QFile model(argumentAfter(arguments, QStringLiteral("-m")));
    if (!model.open(QIODevice::ReadOnly) || model.read(4) != "GGUF")
        return 1;

    if (!atStart.value("openPort").toBool(true))
        return QCoreApplication::exec();
    QElapsedTimer sinceStart;
    sinceStart.start();
    TestHttpServer server;
    server.setHandler([&](const TestHttpServer::Request& request) {
        appendLine(QStringLiteral("llama-server.requests.jsonl"),
                   {{"method", QString::fromLatin1(request.method)},
                    {"path", QString::fromLatin1(request.path)},
                    {"authorization", QString::fromLatin1(request.headers.value("authorization"))},
                    {"contentType", QString::fromLatin1(request.headers.value("content-type"))},
                    {"body", QString::fromUtf8(request.body)}});
        const QJsonObject now = behaviour();
        if (request.path == "/health") {
            const bool loading =
                !now.value("healthy").toBool(true) || sinceStart.elapsed() < now.value("loadingMs").toInt();
            if (loading)
                return TestHttpServer::json(503, errorBody(503, "Loading model", "unavailable_error"));
            return TestHttpServer::json(
                now.value("healthStatus").toInt(200),
                now.value("healthBody").toString(QStringLiteral(R"({"status":"ok"})")).toUtf8());
        }
        if (request.method != "POST" || request.path != "/v1/chat/completions")
            return TestHttpServer::json(404, errorBody(404, "File Not Found", "not_found_error"));
        if (apiKey.isEmpty() || request.headers.value("authorization") != "Bearer " + apiKey)
            return TestHttpServer::json(401, errorBody(401, "Invalid API Key", "authentication_error"));
        TestHttpServer::Response response = TestHttpServer::json(
            now.value("chatStatus").toInt(200),
            now.contains("chatBody") ? now.value("chatBody").toString().toUtf8()
                                     : completion(now.value("content").toString(QStringLiteral("ok"))));
        response.delayMs = now.value("chatDelayMs").toInt();
        return response;
    });
    QObject::connect(&server, &TestHttpServer::responseSent, [](const QByteArray& path) {
        appendLine(QStringLiteral("llama-server.replies.jsonl"), {{"path", QString::fromLatin1(path)}});
    });
    const QHostAddress host(argumentAfter(arguments, QStringLiteral("--host")));
    if (!server.listen(host, argumentAfter(arguments, QStringLiteral("--port")).toUShort()))
        return 2;
    return QCoreApplication::exec();
}
