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
