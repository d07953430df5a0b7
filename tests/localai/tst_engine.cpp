#include "StandIn.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"
#include "Waits.h"

#include "services/SecureStore.h"
#include "services/localai/Engine.h"
#include "services/localai/LocalAIConfig.h"
#include "services/localai/ModelSetup.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

namespace nomira {

// A failed comparison prints the state it met.
char* toString(const EngineState& state)
{
    // QTest finds this overload by argument-dependent lookup, because it sits in EngineState's
    // namespace, and prints it for a failed QCOMPARE. The kind appears as its integer value.
    return QTest::toString(QStringLiteral("kind %1: %2").arg(int(state.kind())).arg(state.message()));
}

} // namespace nomira

using namespace nomira;
using nomira::test::StandIn;
using nomira::test::statesIn;
using nomira::test::TestHttpServer;
using nomira::test::userDefaults;
using nomira::test::waitTimeout;
using Kind = EngineState::Kind;

namespace {

// %1 takes the exit code, which is 3 or 1 in the rows below.
const QString exitMessage = QStringLiteral("The engine stopped (exit %1). Is the model file complete?");
// %1 takes the engine's port; this message is expected when the port is already held before
// launch.
const QString portTaken =
    QStringLiteral("Port %1 on this computer is in use by another program, so the engine "
                   "was not started. Quit that program, then press Retry.");
// %1 takes the engine's port; this message is expected when another program opens the port after
// the server was launched.
const QString portTakenOver =
    QStringLiteral("Another program took port %1 from the engine, so the engine was "
                   "stopped and that program was sent nothing. Quit it, then press "
                   "Retry.");

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StandIn> m_standIn;
    std::unique_ptr<Engine> m_engine;

    // The process id recorded for the most recent launch.
    qint64 lastPid() const
    {
        return m_standIn->launches().constLast().value(QLatin1String("pid")).toInteger();
    }

    // Returns once the health poll has had its next try: a timer started now with the poll's interval fires
    // after the poll's own.
    void waitForNextHealthTry() const
    {
        QTimer next;
        next.setSingleShot(true);
        // A precise timer keeps this wait from firing before the poll's own timer, which a coarse
        // timer could do by up to 5%.
        next.setTimerType(Qt::PreciseTimer);
        QSignalSpy fired(&next, &QTimer::timeout);
        next.start(m_engine->config().healthInterval);
        // Fails the test if the timer does not fire within waitTimeout.
        QVERIFY(fired.wait(waitTimeout));
    }

    void bootUntilReady()
    {
        m_engine->boot();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
    }

private Q_SLOTS:
    void init()
    {
        m_standIn = std::make_unique<StandIn>();
        // The engine is built but not booted, so each test can first prepare files and behaviour.
        m_engine = std::make_unique<Engine>(m_standIn->engineConfig());
    }

    void cleanup()
    {
        m_engine.reset();
        m_standIn.reset();
        userDefaults().remove(Engine::modelPathKey);
        QFile::remove(Engine::defaultModelPath());
    }

    void missingPieces_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("expected");
        // Kinds are stored as int because the data column is an int.
        QTest::newRow("no server in the application folder") << "remove-executable" << int(Kind::noEngine);
        QTest::newRow("server without permission to run") << "not-executable" << int(Kind::noEngine);
        QTest::newRow("no model file") << "no-model" << int(Kind::noModel);
        QTest::newRow("picked model file was deleted") << "picked-gone" << int(Kind::noModel);
    }

    void missingPieces()
    {
        QFETCH(QString, setup);
        QFETCH(int, expected);
        // The two executable rows provide a model first, so the server is the only missing piece.
        if (setup == "remove-executable" || setup == "not-executable")
            StandIn::writeModel(Engine::defaultModelPath());
        if (setup == "remove-executable")
            m_standIn->removeExecutable();
        if (setup == "not-executable")
            m_standIn->makeNotExecutable();
        // The picked path names a file that does not exist.
        if (setup == "picked-gone")
            userDefaults().setValue(Engine::modelPathKey, m_standIn->folder() + "/gone.gguf");

        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        m_engine->boot();
        // A missing piece yields exactly one state change, equal to the final state, with no
        // starting in between.
        QCOMPARE(statesIn(spy), QList<EngineState>{m_engine->state()});
        QCOMPARE(int(m_engine->state().kind()), expected);
        // Nothing was launched.
        QVERIFY(m_standIn->launches().isEmpty());
    }

    void launchesWithTheExactCommandLineAndAKey()
    {
        StandIn::writeModel(Engine::defaultModelPath());
        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        // The port is read from the config before the boot.
        const quint16 port = m_engine->config().enginePort;
        bootUntilReady();
        // The first state change after boot is starting.
        QCOMPARE(statesIn(spy).first(), EngineState::starting());

        const QList<QJsonObject> launches = m_standIn->launches();
        QCOMPARE(launches.size(), 1);
        const QJsonObject launch = launches.first();
        const QStringList expected{"-m",      Engine::defaultModelPath(),
                                   "--host",  "127.0.0.1",
                                   "--port",  QString::number(port),
                                   "-ngl",    "99",
                                   "-c",      "8192",
                                   "--jinja", "-fa",
                                   "on",      "--log-disable"};
        QCOMPARE(launch.value("arguments").toVariant().toStringList(), expected);
        QCOMPARE(launch.value("libraryPath").toString(), m_standIn->folder());

        // The key reaches the server through its environment only, and every request carries it.
        const QString key = launch.value("apiKey").toString();
        // A 64-character key, the same one the engine holds as bytes.
        QCOMPARE(key.size(), 64);
        QCOMPARE(key.toLatin1(), m_engine->apiKey());
        const QList<QJsonObject> polls = m_standIn->requestsTo("/health");
        QVERIFY(!polls.isEmpty());
        // Every health poll carries the key as a Bearer token.
        for (const QJsonObject& poll : polls)
            QCOMPARE(poll.value("authorization").toString(), "Bearer " + key);

        // A later launch gets a fresh key.
        m_engine->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
        QCOMPARE(m_standIn->launches().size(), 2);
        QVERIFY(m_standIn->launches().last().value("apiKey").toString() != key);
    }

    void pickedModelFileComesFirst_data()
    {
        QTest::addColumn<bool>("pickedExists");
        QTest::newRow("picked file present") << true;
        QTest::newRow("picked file gone, downloaded one used") << false;
    }

    void pickedModelFileComesFirst()
    {
        QFETCH(bool, pickedExists);
        const QString picked = m_standIn->folder() + "/picked.gguf";
        if (pickedExists)
            StandIn::writeModel(picked);
        StandIn::writeModel(Engine::defaultModelPath());
        // The picked path takes precedence over the default file whenever its file exists.
        userDefaults().setValue(Engine::modelPathKey, picked);

        bootUntilReady();
        const QStringList arguments =
            m_standIn->launches().first().value("arguments").toVariant().toStringList();
        // Index 1 is the model path, after "-m": the picked file when it exists, otherwise the
        // default.
        QCOMPARE(arguments.at(1), pickedExists ? picked : Engine::defaultModelPath());
    }

    void healthDecides_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ready");
        // Readiness needs both a 2xx status and a JSON status equal to "ok"; each of the other
        // rows breaks one of these conditions.
        QTest::newRow("200 with status ok") << 200 << R"({"status":"ok"})" << true;
        QTest::newRow("error status with status ok") << 503 << R"({"status":"ok"})" << false;
        QTest::newRow("200 with ok inside a word") << 200 << R"({"status":"broken"})" << false;
        QTest::newRow("200 with bare text ok") << 200 << "ok" << false;
        QTest::newRow("200 still loading") << 200 << R"({"status":"loading model"})" << false;
    }

    void healthDecides()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, ready);
        m_standIn->setBehaviour({{"healthStatus", status}, {"healthBody", body}});
        StandIn::writeModel(Engine::defaultModelPath());

        m_engine->boot();
        if (ready) {
            QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
            return;
        }
        // At least three polls show the engine kept polling and stayed in starting, instead of
        // deciding on the first answer.
        QTRY_VERIFY_WITH_TIMEOUT(m_standIn->requestsTo("/health").size() >= 3, waitTimeout);
        QCOMPARE(m_engine->state(), EngineState::starting());
    }

    void givesUpAfterTheLastTry()
    {
        LocalAI::Config config = m_standIn->engineConfig();
        // Only three health tries before the engine gives up.
        config.healthTries = 3;
        m_engine.reset();
        m_engine = std::make_unique<Engine>(config);
        m_standIn->setBehaviour({{"healthy", false}});
        StandIn::writeModel(Engine::defaultModelPath());

        m_engine->boot();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(),
                                  EngineState::failed("The engine did not come up in time."), waitTimeout);
        // A server that never came up is ended, and its exit reports nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(m_standIn->runningServers().isEmpty(), waitTimeout);
        // The server's exit does not replace the timeout message.
        QCOMPARE(m_engine->state(), EngineState::failed("The engine did not come up in time."));
    }

    void exitsByItself_data()
    {
        QTest::addColumn<QJsonObject>("behaviour");
        QTest::addColumn<bool>("validModel");
        // The signal is sent to the server once the engine is ready.
        QTest::addColumn<int>("signalWhenReady"); // 0: none is sent
        QTest::addColumn<QString>("message");
        QTest::newRow("exits while loading")
            << QJsonObject{{"healthy", false}, {"exitAfterMs", 50}, {"exitCode", 3}} << true << 0
            << exitMessage.arg(3);
        QTest::newRow("cannot load the model file") << QJsonObject{} << false << 0 << exitMessage.arg(1);
        QTest::newRow("killed while ready")
            << QJsonObject{} << true << SIGKILL << QStringLiteral("The engine was stopped (signal 9).");
        QTest::newRow("terminated while ready")
            << QJsonObject{} << true << SIGTERM << QStringLiteral("The engine was stopped (signal 15).");
        QTest::newRow("crashes while ready")
            << QJsonObject{} << true << SIGSEGV << QStringLiteral("The engine crashed (signal 11).");
    }

    void exitsByItself()
    {
        QFETCH(QJsonObject, behaviour);
        QFETCH(bool, validModel);
        QFETCH(int, signalWhenReady);
        QFETCH(QString, message);
        m_standIn->setBehaviour(behaviour);
        StandIn::writeModel(Engine::defaultModelPath(), validModel);

        m_engine->boot();
        if (signalWhenReady != 0) {
            // The signal is sent only after the engine is ready, to the last launched server's
            // process id.
            QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
            ::kill(pid_t(lastPid()), signalWhenReady);
        }
        // The spy starts after the boot, so it records only what follows the exit or the signal.
        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::failed(message), waitTimeout);
        // The health poll ends at its next try without touching the message.
        waitForNextHealthTry();
        // The single state is the failure; the later poll adds nothing.
        QCOMPARE(statesIn(spy), QList<EngineState>{EngineState::failed(message)});
    }

    void restartsWithANewModelFile()
    {
        StandIn::writeModel(Engine::defaultModelPath());
        bootUntilReady();
        // The first server's pid, checked below to confirm it ends.
        const qint64 firstPid = lastPid();

        const QString picked = m_standIn->folder() + "/newer.gguf";
        StandIn::writeModel(picked);
        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        // Stores the picked path and relaunches the server with it.
        m_engine->useModelFile(picked);
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);

        QCOMPARE(userDefaults().value(Engine::modelPathKey).toString(), picked);
        QCOMPARE(m_standIn->launches().size(), 2);
        QCOMPARE(m_standIn->launches().last().value("arguments").toArray().at(1).toString(), picked);
        // The first server's process must end.
        QTRY_VERIFY_WITH_TIMEOUT(!StandIn::processAlive(firstPid), waitTimeout);
        // The old server's exit is no failure of the new one.
        QCOMPARE(statesIn(spy), (QList<EngineState>{EngineState::failed("stopped"), EngineState::starting(),
                                                    EngineState::ready()}));
    }

    // A panel's requests reach the engine while it lives and are dropped once it is gone; closing the file
    // dialog without a pick changes nothing.
    void setupRequestsFollowTheEngine()
    {
        ModelSetup setup(m_engine.get());
        m_engine->boot();
        QCOMPARE(m_engine->state(), EngineState::noModel());
        // An empty path stands for a closed dialog: no setting is stored and the state stays
        // noModel.
        setup.useModelFile(QString());
        QVERIFY(!userDefaults().contains(Engine::modelPathKey));
        QCOMPARE(m_engine->state(), EngineState::noModel());

        const QString picked = m_standIn->folder() + "/picked.gguf";
        StandIn::writeModel(picked);
        setup.useModelFile(picked);
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
        setup.restart();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
        QCOMPARE(m_standIn->launches().size(), 2);

        // With the engine gone, all four setup calls must do nothing, so the launch count stays at
        // 2.
        m_engine.reset();
        setup.restart();
        setup.download();
        setup.cancelDownload();
        setup.useModelFile(picked);
        QCOMPARE(m_standIn->launches().size(), 2);
    }

    void launchFailureIsReported()
    {
        StandIn::writeModel(Engine::defaultModelPath());
        // The executable is overwritten with plain text, so starting it fails.
        QFile binary(m_standIn->executablePath());
        QVERIFY(binary.open(QIODevice::WriteOnly | QIODevice::Truncate));
        binary.write("not a program\n");
        binary.close();

        m_engine->boot();
        // The failure is read right after boot, without waiting.
        QCOMPARE(m_engine->state().kind(), Kind::failed);
        // The text comes from the launch error, so only its presence is checked.
        QVERIFY(!m_engine->state().message().isEmpty());
    }

    void stopEndsTheServer_data()
    {
        QTest::addColumn<bool>("ignoresTermination");
        QTest::newRow("ends when asked") << false;
        QTest::newRow("killed after the grace") << true;
    }

    void stopEndsTheServer()
    {
        QFETCH(bool, ignoresTermination);
        m_standIn->setBehaviour({{"ignoreTerm", ignoresTermination}});
        StandIn::writeModel(Engine::defaultModelPath());
        bootUntilReady();
        const qint64 pid = lastPid();

        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        m_engine->stop();
        // stop sets failed("stopped") synchronously, before the process has exited.
        QCOMPARE(m_engine->state(), EngineState::failed("stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(!StandIn::processAlive(pid), waitTimeout);
        // The process exit later adds no state of its own.
        QCOMPARE(statesIn(spy), QList<EngineState>{EngineState::failed("stopped")});

        // With no model file left, a stop falls back to asking for one.
        m_engine->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
        // The model file is removed while the server runs, so the next stop lands in noModel
        // instead.
        QFile::remove(Engine::defaultModelPath());
        m_engine->stop();
        QCOMPARE(m_engine->state(), EngineState::noModel());
    }

    // Reuses the rows of stopEndsTheServer.
    void engineGoneLeavesNoServer_data() { stopEndsTheServer_data(); }

    void engineGoneLeavesNoServer()
    {
        QFETCH(bool, ignoresTermination);
        m_standIn->setBehaviour({{"ignoreTerm", ignoresTermination}});
        StandIn::writeModel(Engine::defaultModelPath());
        bootUntilReady();
        // Exactly one server is running: the one just launched.
        QCOMPARE(m_standIn->runningServers(), QList<qint64>{lastPid()});

        m_engine.reset();
        // Checked without waiting: destroying the engine ends its server before the destructor
        // returns, even when the server ignores termination.
        QVERIFY(m_standIn->runningServers().isEmpty());
    }

    // Another program on the engine's port is sent nothing, neither the key nor any request: found there at
    // launch, no server starts; found there instead of the server started, that server is ended.
    void anotherProgramOnThePort_data()
    {
        QTest::addColumn<QHostAddress>("address");
        QTest::addColumn<bool>("atLaunch");
        QTest::newRow("loopback, at launch") << QHostAddress(QHostAddress::LocalHost) << true;
        QTest::newRow("every IPv4 address, at launch") << QHostAddress(QHostAddress::AnyIPv4) << true;
        // Rows where the port is held through loopback, all IPv4 addresses or all addresses must
        // all be detected; the last row takes the port only after the launch.
        QTest::newRow("every address, at launch") << QHostAddress(QHostAddress::Any) << true;
        QTest::newRow("loopback, after the launch") << QHostAddress(QHostAddress::LocalHost) << false;
    }

    void anotherProgramOnThePort()
    {
        QFETCH(QHostAddress, address);
        QFETCH(bool, atLaunch);
        StandIn::writeModel(Engine::defaultModelPath());
        // The squatter answers health checks with ok, so a check that looked only at health would
        // take it for the engine.
        TestHttpServer squatter;
        squatter.setHandler(
            [](const TestHttpServer::Request&) { return TestHttpServer::json(200, R"({"status":"ok"})"); });
        const quint16 port = m_engine->config().enginePort;
        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        if (atLaunch) {
            // The squatter takes the engine's port before the boot.
            QVERIFY(squatter.listen(address, port));
            m_engine->boot();
            QCOMPARE(statesIn(spy),
                     (QList<EngineState>{EngineState::starting(), EngineState::failed(portTaken.arg(port))}));
            QVERIFY(m_standIn->launches().isEmpty());
        } else {
            // A server that never opens its port, and a program that opens it meanwhile.
            m_standIn->setBehaviour({{"openPort", false}});
            m_engine->boot();
            // The squatter binds the port after the launch.
            QVERIFY(squatter.listen(address, port));
            QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::failed(portTakenOver.arg(port)),
                                      waitTimeout);
            // The engine ends the server it launched.
            QTRY_VERIFY_WITH_TIMEOUT(m_standIn->runningServers().isEmpty(), waitTimeout);
        }
        // The squatter received no request and no key.
        QVERIFY(squatter.requests().isEmpty());
    }

    // A restart waits for the server it stopped to leave the port, however long that takes.
    void restartWaitsForTheOldServer()
    {
        // The first server ignores termination, so it lingers after the restart's stop.
        m_standIn->setBehaviour({{"ignoreTerm", true}});
        StandIn::writeModel(Engine::defaultModelPath());
        bootUntilReady();
        const qint64 firstPid = lastPid();
        // Cleared so the second server behaves normally.
        m_standIn->setBehaviour({});
        m_engine->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!StandIn::processAlive(firstPid), waitTimeout);
        // Exactly two launches: the second waited for the first server instead of failing.
        QCOMPARE(m_standIn->launches().size(), 2);
    }

    void stopWithoutServerChangesNothing()
    {
        m_standIn->removeExecutable();
        m_engine->boot();
        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        // In noEngine, stop emits nothing and leaves the state as it is.
        m_engine->stop();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_engine->state(), EngineState::noEngine());
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
