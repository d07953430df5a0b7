#pragma once

#include "services/localai/EngineState.h"
#include "services/localai/LocalAIConfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>

namespace nomira::test {

// A temporary application folder holding the stand-in inference server under its real name. An engine
// built with `engineConfig` looks for its server here and starts it on a port of this stand-in's, with short
// waits.
class StandIn {
public:
    StandIn();

    // `config` with the stand-in's folder and port and the short waits.
    LocalAI::Config engineConfig(LocalAI::Config config = LocalAI::Config::builtIn()) const;

    QString folder() const { return m_dir.path(); }
    QString executablePath() const;
    // Makes the folder lack the server, or hold it without the permission to run it.
    void removeExecutable();
    void makeNotExecutable();

    // How the stand-in behaves from its next request on (see the stand-in's own description).
    void setBehaviour(const QJsonObject& behaviour);

    // Every start of the stand-in so far: arguments, library path, key and process id.
    QList<QJsonObject> launches() const;
    // Every request it received: method, path, authorization, contentType, body.
    QList<QJsonObject> requests() const;
    QList<QJsonObject> requestsTo(const QString& path) const;
    // Every answer it has sent in full to a request for the path.
    int repliesTo(const QString& path) const;

    // Writes a file the stand-in accepts as a model (or, with `valid` false, one it rejects).
    static void writeModel(const QString& path, bool valid = true);

    static bool processAlive(qint64 pid);
    // Processes now running this folder's server, found through /proc.
    QList<qint64> runningServers() const;

private:
    QList<QJsonObject> readLines(const QString& name) const;

    QTemporaryDir m_dir;
    quint16 m_port;
};

// A loopback port nobody listened on a moment ago, for a peer that must be absent.
quint16 freeLoopbackPort();

// The states a spy on an Engine's state signal recorded, in order.
QList<EngineState> statesIn(const QSignalSpy& spy);

} // namespace nomira::test
