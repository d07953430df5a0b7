#include "SingleInstance.h"
#include "services/SecureStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace nomira;

// SIGTERM (a logout), SIGINT and SIGHUP end the program through its event loop, which saves what a
// failed save left in memory only.
class TestQuitOnSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(SecureStore::eraseAll().complete()); }

    void signalSavesWhatWasNotSavedYet_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalSavesWhatWasNotSavedYet()
    {
        QFETCH(int, signal);
        const QString name = QStringLiteral("Typed before signal %1").arg(signal);
        QProcess harness;
        harness.start(QStringLiteral(NOMIRA_QUIT_HARNESS), {name});
        QVERIFY(harness.waitForReadyRead());
        QCOMPARE(harness.readLine(), QByteArray("ready\n"));
        QVERIFY(!SecureStore::load());

        QCOMPARE(::kill(pid_t(harness.processId()), signal), 0);
        QVERIFY(harness.waitForFinished());
        QCOMPARE(harness.exitStatus(), QProcess::NormalExit);
        QCOMPARE(harness.exitCode(), 0);
        QCOMPARE(SecureStore::load()->userName, name);
    }

    // With a save failure standing and the window open, a signal makes one last save attempt and ends the
    // program without asking (the window's close button still asks: tst_lockedstart).
    void signalWithAFailedSaveQuitsWithoutAsking_data()
    {
        QTest::addColumn<bool>("failsAgain");
        QTest::newRow("the last attempt saves") << false;
        QTest::newRow("the last attempt fails too") << true;
    }

    void signalWithAFailedSaveQuitsWithoutAsking()
    {
        QFETCH(bool, failsAgain);
        const QString name = QStringLiteral("Typed before the logout");
        QStringList arguments{name};
        if (failsAgain)
            arguments.append(QStringLiteral("fails-again"));
        QProcess harness;
        harness.start(QStringLiteral(NOMIRA_QUIT_WINDOW_HARNESS), arguments);
        QVERIFY(harness.waitForReadyRead());
        QCOMPARE(harness.readLine(), QByteArray("ready\n"));

        QCOMPARE(::kill(pid_t(harness.processId()), SIGTERM), 0);
        QVERIFY(harness.waitForFinished());
        QCOMPARE(harness.exitStatus(), QProcess::NormalExit);
        QCOMPARE(harness.exitCode(), 0);
        QCOMPARE(SecureStore::load().value_or(Profile()).userName == name, !failsAgain);
    }

    // The program itself handles the signal: it ends normally instead of being killed by it.
    void appEndsNormallyOnSigterm()
    {
        QProcess app;
        app.start(QStringLiteral(NOMIRA_APP));
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // The name is claimed after the handlers are in place.
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(SingleInstance::serviceName).value(), 20000);
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        QVERIFY(app.waitForFinished());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignals)
#include "tst_quitonsignals.moc"
