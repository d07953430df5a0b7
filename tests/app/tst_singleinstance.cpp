/*
 * Checks that one copy of the application runs at a time. With a session bus, a second start asks
 * the copy that holds the bus name to come forward and exits with code 0, leaving the store
 * directory empty. Without a bus, a lock file that names the holder's process id keeps a second
 * copy out, and a lock left by a killed copy does not block the next start. startApp launches the
 * real program, lockHolder reads the id from the lock file, and stop kills whatever is still
 * running. init erases the store so every test starts from an empty directory.
 */
#include "SingleInstance.h"
#include "services/SecureStore.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nomira;

namespace {

// One bound for every wait on a launched copy, since a copy that starts from nothing can take
// seconds to claim or to end.
constexpr int exitWaitMilliseconds = 20000;

// Starts the application as its own process; without a bus it gets an address nobody listens on.
std::unique_ptr<QProcess> startApp(bool sessionBus)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The path does not exist, so connecting to the bus fails and the program has to rely on the
    // lock file.
    if (!sessionBus)
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/bus"));
    process->setProcessEnvironment(environment);
    process->setProgram(QStringLiteral(NOMIRA_APP));
    process->start();
    return process;
}

// The process id a lock file names (its first line).
qint64 lockHolder(const QString& path)
{
    QFile file(path);
    // A lock file that is missing or cannot be read gives 0. No process id is 0, so a QTRY
    // comparison keeps polling until the file exists and names the expected process.
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
}

void stop(QProcess& process)
{
    // Only a process still running is killed, so stop can also be called on one that has already
    // ended.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(SecureStore::eraseAll().complete()); }

    void secondStartBringsTheRunningCopyForwardAndEnds()
    {
        // This test process takes the claim itself, which makes the launched program the second
        // copy.
        SingleInstance running(SecureStore::directory());
        QVERIFY(running.claim());
        QSignalSpy activated(&running, &SingleInstance::activationRequested);

        const auto second = startApp(true);
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, exitWaitMilliseconds);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(activated.size(), 1);
        // Neither this claim nor the second copy leaves a file behind, so the second copy ended
        // before it wrote a profile or a lock.
        QVERIFY(QDir(SecureStore::directory()).isEmpty());
    }

    void withoutASessionBusTheLockFileKeepsOneCopy()
    {
        const auto first = startApp(false);
        const QString lock = SecureStore::directory() + QStringLiteral("/nomira.lock");
        // Waiting until the lock names the first copy makes sure it holds the lock before the
        // second copy starts.
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lock), first->processId(), exitWaitMilliseconds);

        const auto second = startApp(false);
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, exitWaitMilliseconds);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        // A copy that died without cleaning up does not keep the next start out.
        stop(*first);
        // After the kill the file is still there and names a dead process, so the third copy has
        // to notice that the holder is gone.
        QVERIFY(QFile::exists(lock));
        const auto third = startApp(false);
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lock), third->processId(), exitWaitMilliseconds);
        QCOMPARE(third->state(), QProcess::Running);
        stop(*third);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
