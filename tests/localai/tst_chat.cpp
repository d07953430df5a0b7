#include "AsyncTest.h"
#include "StandIn.h"
#include "TestHttpServer.h"
#include "Waits.h"

#include "services/Error.h"
#include "services/SecureStore.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAI.h"
#include "services/localai/LocalAIConfig.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <variant>

using namespace nomira;
using nomira::test::StandIn;
using nomira::test::TestHttpServer;
using nomira::test::waitTimeout;

namespace {

// What a chat call ended in: the answer, or the error's domain, code and text.
struct Outcome {
    // Empty on failure; on success the three error fields keep their empty or zero values, which
    // the tables' one-argument Outcome{"..."} rows rely on.
    QString answer;
    QString domain;
    int code = 0;
    QString message;
};

// Drives the chat coroutine to its end with the fixed prompts "Be brief." and "Hello?" and
// temperature 0.3, which is why both request bodies below expect expectedMessages and 0.3.
Outcome runChat(const LocalAI::Config& config, const QString& model = QStringLiteral("nomira"))
{
    const auto ended = test::run(
        LocalAI::chat(config, QStringLiteral("Be brief."), QStringLiteral("Hello?"), true, 0.3, model));
    // Copies the error's domain, code and message; otherwise the value is taken as the answer.
    if (ended.error)
        return Outcome{{}, ended.error->domain(), ended.error->code(), ended.error->message()};
    return Outcome{*ended.value};
}

// Text that is not a JSON object yields an empty object, so a bad body fails the comparison
// instead of crashing.
QJsonObject parsed(const QString& body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object();
}

// The system message first, then the user's, as both the engine and the Ollama bodies must carry
// them.
const QJsonArray expectedMessages{QJsonObject{{"role", "system"}, {"content", "Be brief."}},
                                  QJsonObject{{"role", "user"}, {"content", "Hello?"}}};

} // namespace

// Needed so QTest::addColumn and QFETCH can carry Outcome and Status through the data tables.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(nomira::LocalAI::Status)

class TestChat : public QObject {
    Q_OBJECT

private:
    // Listens for the whole run; each init replaces its handler and clears its recorded requests.
    TestHttpServer m_ollama;
    // Null until useStandIn runs; cleanup resets it after the engine.
    std::unique_ptr<StandIn> m_standIn;
    std::unique_ptr<Engine> m_engine;
    LocalAI::Config m_config;

    // The engine from now on runs a fresh stand-in.
    void useStandIn()
    {
        m_standIn = std::make_unique<StandIn>();
        m_config = m_standIn->engineConfig(m_config);
        // The old engine is destroyed before the new one is built, so two Engine objects never
        // exist at once.
        m_engine.reset();
        m_engine = std::make_unique<Engine>(m_config);
    }

    void engineReady()
    {
        useStandIn();
        StandIn::writeModel(Engine::defaultModelPath());
        m_engine->boot();
        // Polls while processing events, and fails the test if the engine is not ready within
        // waitTimeout.
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_ollama.listen()); }

    void init()
    {
        // Starting from the built-in config each time undoes the timeouts and base URLs that
        // earlier tests changed.
        m_config = LocalAI::Config::builtIn();
        m_config.ollamaBase = m_ollama.baseUrl();
        m_engine = std::make_unique<Engine>(m_config);
        m_ollama.clearRequests();
        // An Ollama-shaped reply, which engineNotReadyMeansOllama expects back as the answer.
        m_ollama.setHandler([](const TestHttpServer::Request&) {
            return TestHttpServer::json(200, R"({"message":{"role":"assistant","content":"from ollama"}})");
        });
    }

    void cleanup()
    {
        m_engine.reset();
        m_standIn.reset();
        // Removing the model file stops the next test's engine from finding one that this test
        // left behind.
        QFile::remove(Engine::defaultModelPath());
    }

    void readyEngineGetsTheRequest()
    {
        engineReady();
        m_standIn->setBehaviour({{"content", "Hi."}});
        // The caller asks for "some-other-model", yet the expected body below says "nomira"; the
        // engine path does not pass the caller's model name on.
        QCOMPARE(runChat(m_config, QStringLiteral("some-other-model")).answer, QStringLiteral("Hi."));

        const QList<QJsonObject> sent = m_standIn->requestsTo("/v1/chat/completions");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].value("method").toString(), "POST");
        QCOMPARE(sent[0].value("contentType").toString(), "application/json");
        // The engine's own key must ride on each request, as an OpenAI-style bearer token.
        QCOMPARE(sent[0].value("authorization").toString(), "Bearer " + m_engine->apiKey());
        const QJsonObject expected{{"model", "nomira"},
                                   {"temperature", 0.3},
                                   {"max_tokens", 1500},
                                   {"messages", expectedMessages},
                                   {"chat_template_kwargs", QJsonObject{{"enable_thinking", false}}}};
        QCOMPARE(parsed(sent[0].value("body").toString()), expected);
        // A ready engine takes the call alone; Ollama sees nothing.
        QVERIFY(m_ollama.requests().isEmpty());
    }

    // The server dies and another program takes its port before the engine hears of the death: the
    // request, with its key and the user's text, does not go there.
    void requestGoesOnlyToTheEnginesOwnServer()
    {
        engineReady();
        // Saved before the kill so the squatter can bind the very same port.
        const quint16 port = m_config.enginePort;
        TestHttpServer squatter;
        squatter.setHandler([](const TestHttpServer::Request&) {
            return TestHttpServer::json(200, R"({"choices":[{"message":{"content":"stolen"}}]})");
        });
        ::kill(pid_t(m_standIn->launches().constLast().value("pid").toInteger()), SIGKILL);
        // No events run meanwhile, so the engine still counts its server as ready.
        QElapsedTimer waiting;
        waiting.start();
        // Listen fails while the killed server still holds the port. Retrying every millisecond,
        // without returning to the event loop, binds the squatter as soon as the port frees.
        while (!squatter.listen(QHostAddress::LocalHost, port) && waiting.elapsed() < waitTimeout)
            QThread::msleep(1);
        QCOMPARE(m_engine->state(), EngineState::ready());

        // The call must end in the same LocalAI domain and code 2 that the engine's other failures
        // give in engineReplies.
        const Outcome outcome = runChat(m_config);
        QCOMPARE(outcome.domain, QStringLiteral("LocalAI"));
        QCOMPARE(outcome.code, 2);
        QVERIFY(squatter.requests().isEmpty());
        QVERIFY(m_ollama.requests().isEmpty());
        // Only after the events run does the engine learn of the death and move to failed.
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state().kind(), EngineState::Kind::failed, waitTimeout);
    }

    void engineReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Outcome>("expected");
        // Wraps text as choices[0].message.content, the only place the engine path reads an answer
        // from.
        const auto answer = [](const QString& content) {
            const QByteArray json =
                QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                          {"message", QJsonObject{{"content", content}}}}}}})
                    .toJson();
            return QString::fromUtf8(json);
        };
        // Shared by every row whose body holds no text content.
        const auto nothing = Outcome{{}, "LocalAI", 2, "The built-in engine returned nothing."};
        // The text after the first closing tag is trimmed, so "<think>…</think>\n\nYes" gives
        // "Yes", and "a</think> b </think> c \n" gives "b </think> c".
        QTest::newRow("reasoning block then one word")
            << 200 << answer("<think>\nweighing it\n</think>\n\nYes") << Outcome{"Yes"};
        QTest::newRow("two closing tags keep the second")
            << 200 << answer("a</think> b </think> c \n") << Outcome{"b </think> c"};
        QTest::newRow("no tag keeps its white space")
            << 200 << answer("  spaced \n") << Outcome{"  spaced \n"};
        // The HTTP status is ignored whenever the body carries an answer.
        QTest::newRow("error status with an answer is an answer") << 500 << answer("fine") << Outcome{"fine"};
        QTest::newRow("no choices") << 200 << R"({"choices": []})" << nothing;
        QTest::newRow("content not text")
            << 200 << R"({"choices": [{"message": {"content": 7}}]})" << nothing;
        QTest::newRow("not JSON") << 200 << "<html>busy</html>" << nothing;
        // The server's error.message is passed through as the error text.
        QTest::newRow("server's own error")
            << 400
            << R"({"error": {"code": 400, "message": "the request exceeds the available context size"}})"
            << Outcome{{}, "LocalAI", 2, "the request exceeds the available context size"};
    }

    void engineReplies()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(Outcome, expected);
        engineReady();
        m_standIn->setBehaviour({{"chatStatus", status}, {"chatBody", body}});
        const Outcome outcome = runChat(m_config);
        QCOMPARE(outcome.answer, expected.answer);
        QCOMPARE(outcome.domain, expected.domain);
        QCOMPARE(outcome.code, expected.code);
        QCOMPARE(outcome.message, expected.message);
        // A failing engine never hands the request on to Ollama.
        QVERIFY(m_ollama.requests().isEmpty());
    }

    void engineNotReadyMeansOllama_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("no engine at all") << "none";
        QTest::newRow("server missing") << "noEngine";
        QTest::newRow("still starting") << "starting";
    }

    void engineNotReadyMeansOllama()
    {
        QFETCH(QString, engine);
        if (engine == "none")
            m_engine.reset();
        if (engine == "noEngine")
            m_engine->boot();
        if (engine == "starting") {
            useStandIn();
            m_standIn->setBehaviour({{"healthy", false}});
            StandIn::writeModel(Engine::defaultModelPath());
            m_engine->boot();
            QCOMPARE(m_engine->state(), EngineState::starting());
        }

        // Unlike the engine path, Ollama receives the caller's own model name.
        QCOMPARE(runChat(m_config, QStringLiteral("llama3")).answer, QStringLiteral("from ollama"));
        QCOMPARE(m_ollama.requests().size(), 1);
        const TestHttpServer::Request& sent = m_ollama.requests().first();
        QCOMPARE(sent.method, "POST");
        QCOMPARE(sent.path, "/api/chat");
        // Ollama's native body: no streaming, thinking off, and the temperature nested under
        // options.
        const QJsonObject expected{{"model", "llama3"},
                                   {"stream", false},
                                   {"think", false},
                                   {"messages", expectedMessages},
                                   {"options", QJsonObject{{"temperature", 0.3}}}};
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), expected);
    }

    // On the Ollama path, errors use code 1 and an over-long answer uses code 3; think tags are
    // left in place, but control characters are removed.
    void ollamaReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Outcome>("expected");
        const auto notResponding =
            Outcome{{}, "LocalAI", 1, "The local model is not responding. Is Ollama running?"};
        QTest::newRow("answer kept as it is, tag and all")
            << 200 << R"({"message": {"content": " <think>x</think> Hi \n"}})"
            << Outcome{" <think>x</think> Hi \n"};
        QTest::newRow("error status with an answer is an answer")
            << 404 << R"({"message": {"content": "Hi"}})" << Outcome{"Hi"};
        // The JSON string escapes are undone, so the message carries plain quotes around nomira.
        QTest::newRow("Ollama's own error")
            << 404 << "{\"error\": \"model \\\"nomira\\\" not found, try pulling it first\"}"
            << Outcome{{}, "LocalAI", 1, R"(model "nomira" not found, try pulling it first)"};
        // Only a string error is shown as is; anything else falls back to the generic message.
        QTest::newRow("error that is not text") << 500 << R"({"error": {"message": "x"}})" << notResponding;
        QTest::newRow("not JSON") << 502 << "Bad Gateway" << notResponding;
        QTest::newRow("empty body") << 200 << "" << notResponding;
        const auto content = [](const QString& text) {
            return QString::fromUtf8(
                QJsonDocument(QJsonObject{{"message", QJsonObject{{"content", text}}}}).toJson());
        };
        const auto nothing = Outcome{{}, "LocalAI", 1, "The local model returned nothing."};
        const auto tooLong = Outcome{
            {}, "LocalAI", 3, "The model's answer was far longer than Nomira asks for, so it was not used."};
        QTest::newRow("empty answer") << 200 << content("") << nothing;
        QTest::newRow("white space only") << 200 << content(" \n\t ") << nothing;
        QTest::newRow("control characters only")
            << 200 << content(QStringLiteral("\u0001\u0002\u0003\u0000")) << nothing;
        // Text made only of zero-width characters and marks counts as no answer.
        QTest::newRow("zero-width spaces and marks only")
            << 200 << content(QStringLiteral("\u200B \u200E\uFEFF")) << nothing;
        QTest::newRow("controls dropped, tab, line feed and bidi kept")
            << 200 << content(QStringLiteral("a\u0000b\u001b[31mc\u0007\bd\te\nf\r\u202Eg"))
            << Outcome{QStringLiteral("ab[31mcd\te\nf\u202Eg")};
        // Exactly 20,000 characters is accepted, and 20,001 is rejected with code 3.
        QTest::newRow("longest answer taken")
            << 200 << content(QString(20'000, u'a')) << Outcome{QString(20'000, u'a')};
        QTest::newRow("answer one character too long") << 200 << content(QString(20'001, u'a')) << tooLong;
        // The row checks only the outcome, the same code 3 error.
        QTest::newRow("5 MB answer not read past 256 KiB")
            << 200 << content(QString(5'000'000, u'a')) << tooLong;
    }

    void ollamaReplies()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(Outcome, expected);
        m_ollama.setHandler(
            [&](const TestHttpServer::Request&) { return TestHttpServer::json(status, body.toUtf8()); });
        const Outcome outcome = runChat(m_config);
        QCOMPARE(outcome.answer, expected.answer);
        QCOMPARE(outcome.domain, expected.domain);
        QCOMPARE(outcome.code, expected.code);
        QCOMPARE(outcome.message, expected.message);
    }

    // Failures with no usable reply come back in the Network domain, with the QNetworkReply error
    // as the code. An empty message column means that only a non-empty message is required.
    void noReplyAtAll_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Ollama running") << "closed" << int(QNetworkReply::ConnectionRefusedError) << "";
        QTest::newRow("Ollama too slow")
            << "slow-ollama" << int(QNetworkReply::TimeoutError) << "The request timed out.";
        QTest::newRow("engine too slow")
            << "slow-engine" << int(QNetworkReply::TimeoutError) << "The request timed out.";
        QTest::newRow("Ollama hangs up") << "drop" << int(QNetworkReply::RemoteHostClosedError) << "";
        QTest::newRow("Ollama trickles past the overall limit")
            << "trickle" << int(QNetworkReply::TimeoutError) << "The request timed out.";
    }

    void noReplyAtAll()
    {
        QFETCH(QString, peer);
        QFETCH(int, code);
        QFETCH(QString, message);
        if (peer == "slow-engine") {
            engineReady();
            m_standIn->setBehaviour({{"chatDelayMs", 3000}});
        }
        // This is the allowed silence between bytes; both 3000 ms delays overrun it and the 600 ms
        // overall limit.
        m_config.chatTimeout = std::chrono::milliseconds(200);
        // A byte every 50 ms is never silent for the 200 ms between bytes, and runs past the 600 ms in all.
        m_config.chatLimit = std::chrono::milliseconds(600);
        if (peer == "closed")
            m_config.ollamaBase = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(test::freeLoopbackPort()));
        m_ollama.setHandler([&](const TestHttpServer::Request&) {
            TestHttpServer::Response response =
                TestHttpServer::json(200, R"({"message": {"content": "late"}})");
            response.delayMs = peer == "slow-ollama" ? 3000 : 0;
            response.dropConnection = peer == "drop";
            if (peer == "trickle") {
                // One chunk per byte: a 30-byte body at 50 ms each takes about 1.5 s, far past the
                // 600 ms limit.
                response.chunkCount = int(response.body.size());
                response.chunkDelayMs = 50;
            }
            return response;
        });

        const Outcome outcome = runChat(m_config);
        QCOMPARE(outcome.domain, QStringLiteral("Network"));
        QCOMPARE(outcome.code, code);
        QVERIFY(!outcome.message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(outcome.message, message);
    }

    void modelAvailability_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<LocalAI::Status>("status");
        QTest::addColumn<bool>("hasModel");
        // A Status pairs the online flag with the model names, exactly as Ollama lists them, tags
        // included.
        const auto online = [](QStringList models) { return LocalAI::Status{true, models}; };
        QTest::newRow("nomira with a tag")
            << R"({"models": [{"name": "llama3:8b"}, {"name": "nomira:latest"}]})"
            << online({"llama3:8b", "nomira:latest"}) << true;
        QTest::newRow("nomira without a tag")
            << R"({"models": [{"name": "nomira"}]})" << online({"nomira"}) << true;
        QTest::newRow("only other models")
            << R"({"models": [{"name": "llama3:8b"}]})" << online({"llama3:8b"}) << false;
        // Only "nomira" or "nomira:<tag>" counts; a name that merely begins with nomira is another
        // model.
        QTest::newRow("a longer name is another model")
            << R"({"models": [{"name": "nomira-old:latest"}]})" << online({"nomira-old:latest"}) << false;
        QTest::newRow("no models") << R"({"models": []})" << online({}) << false;
        // Entries with no string name are skipped, and the rest are kept.
        QTest::newRow("entries without a name skipped")
            << R"({"models": [{"size": 1}, {"name": 5}, {"name": "nomira:q4"}]})" << online({"nomira:q4"})
            << true;
        // A single entry that is not an object empties the whole list, although the status stays
        // online.
        QTest::newRow("models not a list of objects")
            << R"({"models": [{"name": "nomira"}, "x"]})" << online({}) << false;
        // A reply that is not a JSON object yields the default Status.
        QTest::newRow("not JSON") << "<html>" << LocalAI::Status{} << false;
        QTest::newRow("a list, not an object") << R"([{"name": "nomira"}])" << LocalAI::Status{} << false;
        QTest::newRow("nothing listens") << "" << LocalAI::Status{} << false;
    }

    void modelAvailability()
    {
        QFETCH(QString, tags);
        QFETCH(LocalAI::Status, status);
        QFETCH(bool, hasModel);
        // An empty tags string stands for no server, so the base URL moves to a free port.
        if (tags.isEmpty())
            m_config.ollamaBase = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(test::freeLoopbackPort()));
        m_ollama.setHandler(
            [&](const TestHttpServer::Request&) { return TestHttpServer::json(200, tags.toUtf8()); });

        QCOMPARE(QCoro::waitFor(LocalAI::status(m_config)), status);
        QCOMPARE(QCoro::waitFor(LocalAI::hasModel(m_config, QStringLiteral("nomira"))), hasModel);
        // The path can be checked only when a server answered.
        if (!tags.isEmpty())
            QCOMPARE(m_ollama.requests().last().path, "/api/tags");
    }

    void readyEngineHasTheModelWithoutAskingOllama()
    {
        engineReady();
        // A ready engine reports the model without Ollama being asked.
        QVERIFY(QCoro::waitFor(LocalAI::hasModel(m_config, QStringLiteral("nomira"))));
        QVERIFY(m_ollama.requests().isEmpty());
    }
};

// Runs under a core application with no GUI; its event loop drives the network calls, the
// coroutines and the QTRY waits.
QTEST_GUILESS_MAIN(TestChat)
#include "tst_chat.moc"
