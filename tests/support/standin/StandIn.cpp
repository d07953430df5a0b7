#include "StandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace nomira::test {

quint16 freeLoopbackPort()
{
    // Listening on port 0 makes the system pick a free port; the probe closes when it goes out of
    // scope, so the port is free but not reserved once returned.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

namespace {

// A loopback port outside the range the system hands out by itself, free a moment ago: no connection that
// another test opens meanwhile takes it, and each test process starts its search at a port of its own.
quint16 portOutsideEphemeralRange()
{
    constexpr int first = 20000;
    constexpr int count = 12000;
    // The process id sets the starting offset, so parallel test processes begin probing at
    // different ports. For example, pid 45000 starts at offset 9000, port 29000, and wraps from
    // 31999 back to 20000.
    const int start = int(QCoreApplication::applicationPid() % count);
    for (int i = 0; i < count; ++i) {
        const auto port = quint16(first + (start + i) % count);
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

} // namespace

QList<EngineState> statesIn(const QSignalSpy& spy)
{
    QList<EngineState> states;
    for (const QList<QVariant>& emission : spy)
        states.append(emission.at(0).value<EngineState>());
    return states;
}

StandIn::StandIn() : m_port(portOutsideEphemeralRange())
{
    QFile::copy(QStringLiteral(NOMIRA_STANDIN), executablePath());
}

LocalAI::Config StandIn::engineConfig(LocalAI::Config config) const
{
    config.applicationFolder = folder();
    config.enginePort = m_port;
    config.healthInterval = std::chrono::milliseconds(20);
    // Polls quickly but, on a loaded machine, long enough for the stand-in to come up.
    config.healthTries = 1500;
    config.stopGrace = std::chrono::milliseconds(500);
    return config;
}

QString StandIn::executablePath() const
{
    return folder() + QStringLiteral("/llama-server");
}

void StandIn::removeExecutable()
{
    QFile::remove(executablePath());
}

void StandIn::makeNotExecutable()
{
    // Owner read and write only: without any execute bit, starting the file fails for lack of
    // permission.
    QFile::setPermissions(executablePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void StandIn::setBehaviour(const QJsonObject& behaviour)
{
    QFile file(folder() + QStringLiteral("/llama-server.json"));
    // On failure QVERIFY returns from this helper, so nothing is written, and the failure is
    // recorded against the running test.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(behaviour).toJson());
}

QList<QJsonObject> StandIn::readLines(const QString& name) const
{
    QList<QJsonObject> records;
    QFile file(folder() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    // Each line holds one compact JSON record. The final newline leaves an empty piece, which is
    // skipped, and a line that is not a JSON object yields an empty object.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            records.append(QJsonDocument::fromJson(line).object());
    }
    return records;
}

QList<QJsonObject> StandIn::launches() const
{
    return readLines(QStringLiteral("llama-server.launches.jsonl"));
}

QList<QJsonObject> StandIn::requests() const
{
    return readLines(QStringLiteral("llama-server.requests.jsonl"));
}

QList<QJsonObject> StandIn::requestsTo(const QString& path) const
{
    QList<QJsonObject> matching;
    for (const QJsonObject& request : requests()) {
        if (request.value(QLatin1String("path")).toString() == path)
            matching.append(request);
    }
    return matching;
}

int StandIn::repliesTo(const QString& path) const
{
    // The replies log gets an entry only once a response has been sent, so a request still delayed
    // shows in requests() but is not counted here.
    const QList<QJsonObject> replies = readLines(QStringLiteral("llama-server.replies.jsonl"));
    return int(std::count_if(replies.begin(), replies.end(), [&](const QJsonObject& reply) {
        return reply.value(QLatin1String("path")).toString() == path;
    }));
}

void StandIn::writeModel(const QString& path, bool valid)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(valid ? QByteArray("GGUF model weights") : QByteArray("<html>Not Found</html>"));
}

QList<qint64> StandIn::runningServers() const
{
    QList<qint64> pids;
    // Each numeric /proc entry is a process, and its exe link names the binary it runs, so only
    // processes running this folder's copy match.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == executablePath())
            pids.append(pid);
    }
    return pids;
}

bool StandIn::processAlive(qint64 pid)
{
    // Signal 0 only tests for the process. Success means it exists, and any error other than
    // ESRCH, such as EPERM, also means it exists but may not be signalled.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace nomira::test
