/*
 * Tests how the Engine fetches its model file over HTTP: the progress states it reports, where the
 * file lands and with which permissions, the message for each kind of failure, cancellation, and
 * the states from which a download may start. A single TestHttpServer lives for the whole test
 * case and answers every request with m_response, which a test edits before it starts a download.
 * init builds a fresh StandIn and an engine booted into noModel. cleanup removes the stored model
 * path, the model file and its ".part" file, so no test sees another's files. Downloads finish
 * asynchronously, so tests wait on engine state with the QTRY macros.
 */
#include "ModelHost.h"
#include "StandIn.h"
#include "TestHttpServer.h"
#include "UserDefaults.h"
#include "Waits.h"

#include "services/localai/Engine.h"
#include "services/localai/LocalAIConfig.h"
#include "services/localai/ModelDownload.h"
#include "services/localai/Networks.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nomira;
using nomira::test::StandIn;
using nomira::test::statesIn;
using nomira::test::TestHttpServer;
using nomira::test::userDefaults;
using nomira::test::waitTimeout;

namespace {

// An unreadable or missing file gives an empty array, so a comparison against expected bytes also
// fails when the file is absent.
QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The body the host serves by default: four header bytes followed by 64 KiB of filler, large
// enough for several progress states.
const QByteArray modelBytes = "GGUF" + QByteArray(64 * 1024, 'w');
const QByteArray goodModel = "GGUF the model already in place";

} // namespace

class TestDownload : public QObject {
    Q_OBJECT

private:
    // One server for the whole test case; its handler returns m_response whatever the request is.
    TestHttpServer m_host;
    // The response the next request gets. init resets it, and requestsSeenByHost overwrites it
    // with a 404.
    TestHttpServer::Response m_response;
    std::unique_ptr<StandIn> m_standIn;
    std::unique_ptr<Engine> m_engine;

    // The temporary file the download writes to; every test checks that it is gone afterwards, on
    // success and on failure.
    QString partPath() const { return Engine::defaultModelPath() + ".part"; }

    // The stand-in's engine, downloading the model from the host.
    LocalAI::Config downloadConfig() const
    {
        LocalAI::Config config = m_standIn->engineConfig();
        // The path is resolved against the host's base URL; the first download test checks that
        // the host saw "/models/nomira-q4_k_m.gguf".
        config.modelUrl = m_host.baseUrl().resolved(QUrl("models/nomira-q4_k_m.gguf"));
        return config;
    }

    // A new engine built with `config`, booted: it finds no model.
    void startEngine(LocalAI::Config config)
    {
        // The previous engine is destroyed before the new one is built, so two engines never exist
        // at the same time.
        m_engine.reset();
        m_engine = std::make_unique<Engine>(std::move(config));
        m_engine->boot();
        // A failure here only returns from this helper. The calling test is already marked failed,
        // but it goes on running.
        QCOMPARE(m_engine->state(), EngineState::noModel());
    }

    // Sends a request of its own and gives how many the host has seen once it was answered: any request
    // sent before it has arrived by then.
    qsizetype requestsSeenByHost()
    {
        // A 404 gets the probe answered quickly. This overwrites whatever response the test had
        // set.
        m_response = TestHttpServer::json(404, "{}");
        std::unique_ptr<QNetworkReply> reply(
            LocalAI::internetNetwork().get(QNetworkRequest(m_host.baseUrl())));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The reply may already be finished before the spy could see its signal, so isFinished is
        // checked first. A timeout returns -1, so the caller's comparison fails.
        if (!reply->isFinished() && !finished.wait(waitTimeout))
            return -1;
        // The count includes this probe itself.
        return m_host.requests().size();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_host.listen());
        // The handler reads m_response when each request arrives, so edits made after this point
        // still apply.
        m_host.setHandler([this](const TestHttpServer::Request&) { return m_response; });
    }

    void init()
    {
        m_standIn = std::make_unique<StandIn>();
        // Every test starts from a successful model response; failure rows then change its status,
        // truncation or connection drop.
        m_response = test::modelFile(modelBytes, 4, 30);
        // The model file was removed by the previous cleanup, so the boot in startEngine ends in
        // noModel.
        startEngine(downloadConfig());
    }

    void cleanup()
    {
        m_engine.reset();
        m_standIn.reset();
        // The setting, the final file and the part file are all removed, so the next boot starts
        // with no model.
        userDefaults().remove(Engine::modelPathKey);
        QFile::remove(Engine::defaultModelPath());
        QFile::remove(partPath());
    }

    void downloadsWithProgressThenStarts()
    {
        // A picked path that does not exist. A successful download must clear this setting, as the
        // last check below shows.
        userDefaults().setValue(Engine::modelPathKey, m_standIn->folder() + "/picked-then-deleted.gguf");
        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        m_engine->download();
        // download() reports downloading(0) at once, before any byte has arrived.
        QCOMPARE(m_engine->state(), EngineState::downloading(0));
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);

        QCOMPARE(m_host.requests().last().path, "/models/nomira-q4_k_m.gguf");
        QCOMPARE(fileContent(Engine::defaultModelPath()), modelBytes);
        QVERIFY(!QFile::exists(partPath()));
        // In Qt's permission flags the bits of 0x0077 belong to the group and to others, so the
        // downloaded file may be readable only by its owner.
        QCOMPARE(QFile::permissions(Engine::defaultModelPath()) & 0x0077, QFileDevice::Permissions());
        QVERIFY(!userDefaults().contains(Engine::modelPathKey));

        // Fractions only grow, reach 1, and the server starts with the new file.
        const QList<EngineState> states = statesIn(spy);
        // Walks the leading run of downloading states; the first state of another kind ends the
        // run.
        double last = 0;
        int fractions = 0;
        for (const EngineState& state : states) {
            if (!state.is(EngineState::Kind::downloading))
                break;
            QVERIFY(state.fraction() >= last);
            last = state.fraction();
            ++fractions;
        }
        // More than two progress states means progress was reported during the transfer, not only
        // at its start and end.
        QVERIFY(fractions > 2);
        QCOMPARE(last, 1.0);
        // After the progress run, exactly starting then ready must follow, with nothing in
        // between.
        QCOMPARE(states.mid(fractions), (QList<EngineState>{EngineState::starting(), EngineState::ready()}));
        // The second launch argument, after "-m", is the model path, so the server was started
        // with the file just downloaded.
        QCOMPARE(m_standIn->launches().first().value("arguments").toArray().at(1).toString(),
                 Engine::defaultModelPath());
    }

    void failuresKeepTheModelFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("not published")
            << "404"
            << "The model server answered 404. It may not be published yet; you can pick a "
               "model file instead.";
        QTest::newRow("server error")
            << "503"
            << "The model server answered 503. It may not be published yet; you can pick a "
               "model file instead.";
        // Qt's own texts: a body cut short and a connection closed before any answer read alike.
        QTest::newRow("transfer cut short") << "truncated"
                                            << "Download failed: Connection closed";
        QTest::newRow("connection dropped") << "dropped"
                                            << "Download failed: Connection closed";
        QTest::newRow("no server") << "refused"
                                   << "Download failed: Connection refused";
        QTest::newRow("checksum differs")
            << "checksum"
            << "The downloaded model file is damaged. Please download it again.";
    }

    void failuresKeepTheModelFile()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // Only the two HTTP rows change the status; all other failures keep the 200 answer.
        if (failure == "404" || failure == "503")
            m_response.status = failure.toInt();
        // For "truncated", the body stops halfway: 65540 bytes / 2 = 32770. Every other row sets
        // -1.
        m_response.truncateAt = failure == "truncated" ? modelBytes.size() / 2 : -1;
        m_response.dropConnection = failure == "dropped";
        LocalAI::Config config = downloadConfig();
        // A free loopback port with no listener, so the connection is refused.
        if (failure == "refused")
            config.modelUrl =
                QUrl(QStringLiteral("http://127.0.0.1:%1/m.gguf").arg(test::freeLoopbackPort()));
        if (failure == "checksum")
            config.modelSha256 = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();
        startEngine(config);
        const QString picked = m_standIn->folder() + "/picked-then-deleted.gguf";
        // The picked path is stored after boot, so the boot has already settled in noModel; a
        // failed download must leave this setting in place.
        userDefaults().setValue(Engine::modelPathKey, picked);

        // The good file is written after the transfer starts and before the failure is reported.
        m_engine->download();
        // A good file that appears meanwhile must survive the failed transfer.
        StandIn::writeModel(Engine::defaultModelPath());
        const QByteArray before = fileContent(Engine::defaultModelPath());
        QTRY_COMPARE(m_engine->state().kind(), EngineState::Kind::failed);

        QCOMPARE(m_engine->state().message(), message);
        // The failure neither deletes nor overwrites a file already at the final path.
        QCOMPARE(fileContent(Engine::defaultModelPath()), before);
        QVERIFY(!QFile::exists(partPath()));
        // A failed download keeps the picked path, while a successful one clears it.
        QCOMPARE(userDefaults().value(Engine::modelPathKey).toString(), picked);
    }

    void noDownloadAddressFailsAtOnce_data()
    {
        QTest::addColumn<QUrl>("address");
        // A host under the reserved .invalid domain is treated like no address at all: the engine
        // fails before sending anything.
        QTest::newRow("placeholder host")
            << QUrl(QStringLiteral("https://models.nomira.invalid/nomira-q4_k_m.gguf"));
        QTest::newRow("none") << QUrl();
    }
    void noDownloadAddressFailsAtOnce()
    {
        QFETCH(QUrl, address);
        LocalAI::Config config = downloadConfig();
        config.modelUrl = address;
        startEngine(config);
        // The request count is read first, so the last check proves download() sent nothing.
        const qsizetype requests = m_host.requests().size();
        m_engine->download();
        // There is no wait: this failure is reported synchronously inside download().
        QCOMPARE(m_engine->state(),
                 EngineState::failed(QStringLiteral(
                     "This build has no model download address; you can pick a model file instead.")));
        QVERIFY(!QFile::exists(partPath()));
        QCOMPARE(m_host.requests().size(), requests);
    }

    void matchingChecksumIsAccepted()
    {
        LocalAI::Config config = downloadConfig();
        // The real SHA-256 of the served bytes, in hex, so checksum verification passes.
        config.modelSha256 = QCryptographicHash::hash(modelBytes, QCryptographicHash::Sha256).toHex();
        startEngine(config);
        m_engine->download();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
        QCOMPARE(fileContent(Engine::defaultModelPath()), modelBytes);
    }

    void cancelStopsAtOnce()
    {
        // Twenty chunks, 50 ms apart, keep the transfer running for about 20 × 50 = 1000 ms, which
        // leaves time to cancel it midway.
        m_response.chunkCount = 20;
        m_response.chunkDelayMs = 50;
        m_engine->download();
        // Waiting for a fraction above 0 ensures the cancel hits a transfer that is already under
        // way.
        QTRY_VERIFY(m_engine->state().fraction() > 0);
        // The spy is attached after progress has started, so it records only what follows the
        // cancel.
        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        m_engine->cancelDownload();
        // cancelDownload returns the engine to noModel synchronously.
        QCOMPARE(m_engine->state(), EngineState::noModel());
        // Once the download and its reply are deleted nothing can report any more.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->findChildren<ModelDownload*>().isEmpty() &&
                                     LocalAI::internetNetwork().findChildren<QNetworkReply*>().isEmpty(),
                                 waitTimeout);
        // No late progress or failure follows the cancellation, and nothing is left on disk.
        QCOMPARE(statesIn(spy), QList<EngineState>{EngineState::noModel()});
        QVERIFY(!QFile::exists(partPath()));
        QVERIFY(!QFile::exists(Engine::defaultModelPath()));

        // A new download can start afterwards.
        m_response.chunkCount = 1;
        m_engine->download();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
    }

    void onlyFromNoModel_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("downloading") << "downloading";
        QTest::newRow("failed") << "failed";
        QTest::newRow("no engine") << "noEngine";
        QTest::newRow("ready") << "ready";
    }

    void onlyFromNoModel()
    {
        QFETCH(QString, state);
        if (state == "downloading") {
            // A 2-second delay keeps the first request pending, so the engine is still downloading
            // when download() is called again.
            m_response.delayMs = 2000;
            const qsizetype earlier = m_host.requests().size();
            m_engine->download();
            // Waiting until the host has the request means the first download is really under way.
            QTRY_COMPARE(m_host.requests().size(), earlier + 1);
        }
        if (state == "failed") {
            m_response.status = 404;
            m_engine->download();
            QTRY_COMPARE(m_engine->state().kind(), EngineState::Kind::failed);
        }
        if (state == "noEngine") {
            // Without the executable, a fresh boot lands in noEngine.
            m_standIn->removeExecutable();
            m_engine->boot();
        }
        if (state == "ready") {
            // With a model file in place, the boot goes on to a running, ready engine.
            StandIn::writeModel(Engine::defaultModelPath());
            m_engine->boot();
            QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), EngineState::ready(), waitTimeout);
        }
        const int requests = m_host.requests().size();
        const EngineState before = m_engine->state();
        QSignalSpy spy(m_engine.get(), &Engine::stateChanged);
        m_engine->download();
        // A refused download emits no state change at all.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_engine->state(), before);
        // The probe is answered only after any request sent before it, so requests + 1 proves
        // download() sent none of its own.
        QCOMPARE(requestsSeenByHost(), requests + 1);
    }
};

// Creates a QCoreApplication without any GUI and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
