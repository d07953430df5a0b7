#pragma once

#include "services/localai/EngineState.h"
#include "services/localai/LocalAIConfig.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <optional>

class QNetworkReply;

namespace nomira {

class ModelDownload;

// Runs the built-in language model: finds the `llama-server` executable in the application's own folder
// and a model file, starts the server on loopback, polls its health until it answers, and reports all of
// it through one state. The application owns one engine; the model client asks `Engine::current()`
// whether requests can go to it.
//
// Any program of any user may listen on a loopback port, so nothing goes to the port before the engine
// has seen that the socket listening there belongs to the server it started: a port taken at launch
// keeps the server from starting, and a port another program holds instead of the server ends it.
class Engine : public QObject {
    Q_OBJECT
public:
    using State = EngineState;

    static const QString executableName;
    static const QString modelFileName;
    // The user-defaults key of a model file the user picked.
    static const QString modelPathKey;

    explicit Engine(LocalAI::Config config, QObject* parent = nullptr);
    ~Engine() override;

    // The engine this process runs, or none.
    static Engine* current();

    const State& state() const { return m_state; }
    // Where the server listens, where its executable and model come from, and how long it is waited for.
    const LocalAI::Config& config() const { return m_config; }

    // The server's address on loopback, with a trailing slash.
    QUrl base() const;
    // The bearer token of the server now running; a fresh random one per launch.
    const QByteArray& apiKey() const { return m_apiKey; }

    // The server executable, when the application folder holds it as an executable file.
    std::optional<QString> engineBinary() const;
    // A picked model file that still exists, else the downloaded one when present.
    std::optional<QString> modelFile() const;
    // Where a downloaded model is kept.
    static QString defaultModelPath();

    // Sets noEngine or noModel when something is missing, else starts the server.
    void boot();
    // (Re)starts the server; a running one is stopped first, and the new one is launched once the old one
    // has left the port.
    void start();
    // Ends the running server, if any.
    void stop();

    // Whether the server is ready and alone on its port, so a request there reaches it and nothing else.
    // When another program listens there, the server is ended and the engine fails, saying so.
    bool holdsItsPort();

    // Remembers a model file the user picked and boots with it.
    void useModelFile(const QString& path);

    // Downloads the model, only from noModel; boots with it once it is complete.
    void download();
    // Stops a download and returns to noModel.
    void cancelDownload();

Q_SIGNALS:
    // Emitted on every assignment of the state, also when it equals the old one.
    void stateChanged(const nomira::EngineState& state);

private:
    enum class PortHolder { nobody, server, another };

    void setState(State state);
    void launchWhenPortFree(quint64 launch);
    void launchServer(quint64 launch);
    // Who listens on the engine's port: no one (or a server that is ending), the server of this launch, or
    // another program.
    PortHolder portHolder() const;
    // Whether a server this engine stopped has not ended yet.
    bool endingServerRunning() const;
    void failForAnotherProgram();
    void checkHealth(quint64 launch, int tries);
    void retryHealth(quint64 launch, int tries);
    void onHealthReply(QNetworkReply* reply, quint64 launch, int tries);
    void onProcessEnded(QProcess* process, int exitCode, QProcess::ExitStatus status);
    // Detaches the server from the engine and ends it: a termination request, then a kill after a grace.
    void retire(QProcess* process);
    void endAllNow();

    void downloadSucceeded();
    void downloadFailed(const QString& message);
    void endDownload();

    LocalAI::Config m_config;
    State m_state = State::noModel();
    QPointer<ModelDownload> m_download;
    QPointer<QProcess> m_process;
    QByteArray m_apiKey;
    // Counts launches, so that a health reply or exit from an earlier launch changes nothing.
    quint64 m_launch = 0;

    static Engine* s_current;
};

} // namespace nomira
