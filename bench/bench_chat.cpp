// The model client's own cost per chat request (building the request, reading the reply) next to the
// raw HTTP round trip to a stand-in inference server on loopback, and the whole chat call.
//   build/bench/bench_chat --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "services/localai/ChatProtocol.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAI.h"
#include "services/localai/LocalAIConfig.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace nomira;

namespace {

// The same system and user text go to every benchmark. The user text repeats one sentence 60
// times, so the request body has the length of a real email.
const QString systemText =
    QStringLiteral("About the user: Bookkeeping for bakeries\nClassify one email. Reply only in JSON.");
const QString userText = QStringLiteral("From: Ana <ana@example.com>\nSubject: Invoice 12\n\n---\n") +
                         QStringLiteral("Could you resend the invoice for March? ").repeated(60) +
                         QStringLiteral("\n---");
// A chat-completion reply shaped as the server returns one, whose message content puts a think
// block ahead of the JSON answer, so parsing covers both.
const QByteArray cannedReply =
    R"({"object":"chat.completion","model":"nomira","choices":[{"index":0,"finish_reason":"stop","message":{"role":"assistant","content":"<think>\nweighing\n</think>\n\n{\"importance\": 4, \"category\": \"invoice\", \"summary\": \"Asks for the March invoice again.\", \"needsReply\": true}"}}]})";

// Set in main once the engine is ready; the benchmarks take its address, key and config from it.
Engine* g_engine = nullptr;

// CPU work only: no request leaves the process.
void requestAndParse(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocalAI::engineRequestBody(systemText, userText, 0.2));
        benchmark::DoNotOptimize(LocalAI::engineAnswer(cannedReply));
    }
}
BENCHMARK(requestAndParse);

void rawRoundTrip(benchmark::State& state)
{
    // With no proxy, system proxy settings cannot send the loopback request elsewhere.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(g_engine->base().resolved(QUrl(QStringLiteral("v1/chat/completions"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + g_engine->apiKey());
    // The request and body are built once outside the loop, so only the HTTP exchange is timed.
    const QByteArray body = LocalAI::engineRequestBody(systemText, userText, 0.2);
    for (auto _ : state) {
        QNetworkReply* reply = network.post(request, body);
        // A nested event loop per request holds this thread until the reply has finished.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Reading the whole reply makes each iteration include receiving its body.
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
}
BENCHMARK(rawRoundTrip)->UseRealTime();

void wholeChat(benchmark::State& state)
{
    // waitFor runs an event loop until the task completes, so each iteration covers building,
    // sending, waiting for and reading one reply.
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(
            LocalAI::chat(g_engine->config(), systemText, userText, true, 0.2, QStringLiteral("nomira"))));
}
BENCHMARK(wholeChat)->UseRealTime();

quint16 freePort()
{
    // Listening on port 0 lets the system pick a free loopback port. The probe closes when the
    // function returns, and the number goes to the engine.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    // The XDG variables point at a temporary folder before the application starts, so this run
    // uses no existing user data or config.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder;
    QFile::copy(QStringLiteral(NOMIRA_STANDIN), folder.filePath(QStringLiteral("llama-server")));
    LocalAI::Config config = LocalAI::Config::builtIn();
    config.applicationFolder = folder.path();
    config.enginePort = freePort();
    // A short health interval lets readiness be noticed within about 20 ms.
    config.healthInterval = std::chrono::milliseconds(20);
    // A small file stands where model weights would be; the program exits with 1 if it cannot be
    // written.
    QFile model(folder.filePath(QStringLiteral("model.gguf")));
    if (!model.open(QIODevice::WriteOnly) || model.write("GGUF weights") < 0)
        return 1;
    model.close();

    Engine engine(config);
    g_engine = &engine;
    engine.useModelFile(model.fileName());
    QElapsedTimer waited;
    waited.start();
    // Waits up to 10 seconds for the engine to report ready, handling events for at most 50 ms per
    // turn; exits with 2 if it never does.
    while (!engine.state().is(EngineState::Kind::ready) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!engine.state().is(EngineState::Kind::ready))
        return 2;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
