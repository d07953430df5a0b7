/*
 * Drives the built-in model server from finding its executable and model to a running, healthy
 * process, reporting each step through setState. A start bumps m_launch, waits until retired
 * servers have ended and the port is free, and spawns the server with a fresh key. It then polls
 * the server's health until it answers ok or the tries run out. Timers and replies carry their
 * launch number and do nothing once a newer launch or a stop has come. Before each health check,
 * and in holdsItsPort, the port's listeners are matched against the server's own sockets, and a
 * stranger there ends the server.
 */
#include "services/localai/Engine.h"

#include "services/Crypto.h"
#include "services/SecureStore.h"
#include "services/localai/LocalAIConfig.h"
#include "services/localai/LoopbackPort.h"
#include "services/localai/ModelDownload.h"
#include "services/localai/Networks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace nomira {

const QString Engine::executableName = QStringLiteral("llama-server");
const QString Engine::modelFileName = QStringLiteral("nomira-q4_k_m.gguf");
const QString Engine::modelPathKey = QStringLiteral("modelPath");

Engine* Engine::s_current = nullptr;

namespace {

QSettings userDefaults()
{
    return QSettings(QStringLiteral("Nomira"), QStringLiteral("Nomira"));
}

QString applicationFolder(const QString& configured)
{
    // An empty configured folder means the folder of the running executable.
    return configured.isEmpty() ? QCoreApplication::applicationDirPath() : configured;
}

bool saysOk(QNetworkReply* reply)
{
    // Up only on status 200 with a JSON object whose "status" is the string "ok"; a network error,
    // any other status or any other body counts as not yet up.
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return false;
    const QJsonDocument body = QJsonDocument::fromJson(reply->readAll());
    return body.isObject() && body.object().value(QLatin1String("status")).toString() == QLatin1String("ok");
}

} // namespace

Engine::Engine(LocalAI::Config config, QObject* parent) : QObject(parent), m_config(std::move(config))
{
    // The first engine constructed becomes current and stays so until it is destroyed; later
    // engines never replace it.
    if (!s_current)
        s_current = this;
    // At quit the servers are ended with blocking waits, since the timers that retire() relies on
    // would no longer fire.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Engine::endAllNow);
}

Engine::~Engine()
{
    // Whoever watched the state may already be half gone.
    blockSignals(true);
    endAllNow();
    if (s_current == this)
        s_current = nullptr;
}

Engine* Engine::current()
{
    return s_current;
}

QUrl Engine::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_config.enginePort));
}

std::optional<QString> Engine::engineBinary() const
{
    const QFileInfo binary(applicationFolder(m_config.applicationFolder) + u'/' + executableName);
    if (binary.isFile() && binary.isExecutable())
        return binary.absoluteFilePath();
    return std::nullopt;
}

std::optional<QString> Engine::modelFile() const
{
    // A picked file wins while it exists; a picked path whose file is gone falls back to the
    // downloaded model, and the picked path stays stored.
    const QString picked = userDefaults().value(modelPathKey).toString();
    if (!picked.isEmpty() && QFileInfo(picked).isFile())
        return picked;
    const QString downloaded = defaultModelPath();
    if (QFileInfo(downloaded).isFile())
        return downloaded;
    return std::nullopt;
}

QString Engine::defaultModelPath()
{
    return SecureStore::directory() + QStringLiteral("/models/") + modelFileName;
}

void Engine::boot()
{
    if (!engineBinary())
        setState(State::noEngine());
    else if (!modelFile())
        setState(State::noModel());
    else
        start();
}

void Engine::start()
{
    // Rechecked because start can be called directly; a missing piece then lands in noEngine or
    // noModel through boot, which calls start only when both exist.
    if (!engineBinary() || !modelFile()) {
        boot();
        return;
    }
    // Stopping first retires any running server, and the new launch number makes every pending
    // timer and health reply of the old launch do nothing.
    stop();
    setState(State::starting());
    launchWhenPortFree(++m_launch);
}

void Engine::launchWhenPortFree(quint64 launch)
{
    // A later start, or a stop, came meanwhile.
    if (launch != m_launch || !m_state.is(State::Kind::starting))
        return;
    // A server this engine stopped a moment ago may still hold the port; until it has ended, whether its
    // sockets are closed yet cannot be told.
    if (endingServerRunning()) {
        // Polls at the health interval until every retired server has exited; each poll first
        // rechecks the launch number and the starting state.
        QTimer::singleShot(m_config.healthInterval, this, [this, launch] { launchWhenPortFree(launch); });
        return;
    }
    // A listener on the port while no server of this engine runs belongs to another program, so
    // nothing is launched and the state fails with the port's number.
    if (LoopbackPort::listeners(m_config.enginePort).isEmpty()) {
        launchServer(launch);
        return;
    }
    setState(State::failed(QStringLiteral("Port %1 on this computer is in use by another program, so the "
                                          "engine was not started. Quit that program, then press Retry.")
                               .arg(m_config.enginePort)));
}

void Engine::launchServer(quint64 launch)
{
    const auto binary = engineBinary();
    const auto model = modelFile();
    if (!binary || !model) {
        boot();
        return;
    }
    // A fresh 32-byte key for each launch, kept and sent as 64 hex characters.
    const auto key = Crypto::randomBytes(32);
    if (!key) {
        setState(State::failed(QStringLiteral("Could not make a key for the engine.")));
        return;
    }
    m_apiKey = key->toHex();

    auto* process = new QProcess(this);
    process->setProgram(*binary);
    process->setArguments({QStringLiteral("-m"), *model, QStringLiteral("--host"),
                           QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                           QString::number(m_config.enginePort), QStringLiteral("-ngl"), QStringLiteral("99"),
                           QStringLiteral("-c"), QStringLiteral("8192"), QStringLiteral("--jinja"),
                           QStringLiteral("-fa"), QStringLiteral("on"), QStringLiteral("--log-disable")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the library path at the executable's own folder, so libraries shipped beside it are
    // found.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QFileInfo(*binary).absolutePath());
    // The key goes through the environment, which only this user can read, never the command line.
    environment.insert(QStringLiteral("LLAMA_API_KEY"), QString::fromLatin1(m_apiKey));
    process->setProcessEnvironment(environment);
    // All three standard streams go to the null device, so the server's output never fills a pipe
    // that nothing reads.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The server ends with the application even when the application itself is killed.
    const pid_t parent = ::getpid();
    // Runs in the child before exec. The parent-death setting asks the kernel for SIGTERM when the
    // application dies. If the application died before that call, the parent id has already
    // changed, so the child exits at once.
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
    });
    // retire() cuts this connection, so only the exit of the current process reaches
    // onProcessEnded.
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        onProcessEnded(process, exitCode, status);
    });

    process->start();
    // waitForStarted blocks until the program has started or failed to; a missing or unlaunchable
    // binary fails here with Qt's error text.
    if (!process->waitForStarted()) {
        const QString message = process->errorString();
        delete process;
        setState(State::failed(message));
        return;
    }
    m_process = process;
    // The first health check comes one interval after launch, with tries at 0.
    QTimer::singleShot(m_config.healthInterval, this, [this, launch] { checkHealth(launch, 0); });
}

Engine::PortHolder Engine::portHolder() const
{
    // The server's sockets are read on both sides of the port's listeners: a server that opens its port or
    // closes it between the reads still holds it, so only a socket it never had is another program's.
    const qint64 pid = m_process ? m_process->processId() : 0;
    const std::optional<QSet<quint64>> before = m_process ? LoopbackPort::socketsOf(pid) : std::nullopt;
    const QSet<quint64> listening = LoopbackPort::listeners(m_config.enginePort);
    if (listening.isEmpty())
        return PortHolder::nobody;
    if (!m_process)
        return PortHolder::another;
    // A set contains another only when every listening socket is one of the server's, so one
    // foreign listener among them makes the answer another program.
    if (before && before->contains(listening))
        return PortHolder::server;
    // A server that is ending has let go of its descriptors before its listening socket is gone: its exit
    // is reported next.
    const std::optional<QSet<quint64>> after = LoopbackPort::socketsOf(pid);
    if (!after)
        return PortHolder::nobody;
    return after->contains(listening) ? PortHolder::server : PortHolder::another;
}

bool Engine::endingServerRunning() const
{
    // Retired processes stay direct children until their finished signal deletes them, so any
    // running child other than the current process is a server being ended.
    const QList<QProcess*> processes = findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    return std::any_of(processes.begin(), processes.end(), [this](const QProcess* process) {
        return process != m_process && process->state() != QProcess::NotRunning;
    });
}

void Engine::failForAnotherProgram()
{
    retire(m_process);
    m_process = nullptr;
    setState(State::failed(QStringLiteral("Another program took port %1 from the engine, so the engine was "
                                          "stopped and that program was sent nothing. Quit it, then press "
                                          "Retry.")
                               .arg(m_config.enginePort)));
}

bool Engine::holdsItsPort()
{
    // Outside ready, or with no process, answers false without reading the port.
    if (!m_state.is(State::Kind::ready) || !m_process)
        return false;
    const PortHolder holder = portHolder();
    // For nobody it returns false without failing: the server is ending, and its exit report sets
    // the state.
    if (holder == PortHolder::another)
        failForAnotherProgram();
    return holder == PortHolder::server;
}

void Engine::checkHealth(quint64 launch, int tries)
{
    if (launch != m_launch || !m_process)
        return;
    switch (portHolder()) {
    // No listener yet means the server is still loading; that uses up a try, like an unhealthy
    // reply.
    case PortHolder::nobody:
        retryHealth(launch, tries);
        return;
    case PortHolder::another:
        failForAnotherProgram();
        return;
    case PortHolder::server:
        break;
    }
    // Carries this launch's key, and the health timeout as a transfer timeout, so a silent server
    // counts as a failed try instead of stalling the poll.
    QNetworkRequest request(base().resolved(QUrl(QStringLiteral("health"))));
    request.setTransferTimeout(int(m_config.healthTimeout.count()));
    request.setRawHeader("Authorization", "Bearer " + m_apiKey);
    QNetworkReply* reply = LocalAI::loopbackNetwork().get(request);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, launch, tries] { onHealthReply(reply, launch, tries); });
}

void Engine::onHealthReply(QNetworkReply* reply, quint64 launch, int tries)
{
    reply->deleteLater();
    // A reply for an older launch, or one that arrives after the server ended, changes nothing,
    // but it is freed either way.
    if (launch != m_launch || !m_process || m_process->state() != QProcess::Running)
        return;
    if (saysOk(reply)) {
        setState(State::ready());
        return;
    }
    retryHealth(launch, tries);
}

void Engine::retryHealth(quint64 launch, int tries)
{
    // tries counts from 0, so with healthTries 3 the checks run at 0, 1 and 2 and the engine fails
    // when the third is not ok; 1 or less fails after the first check.
    if (tries + 1 >= m_config.healthTries) {
        retire(m_process);
        m_process = nullptr;
        setState(State::failed(QStringLiteral("The engine did not come up in time.")));
        return;
    }
    QTimer::singleShot(m_config.healthInterval, this,
                       [this, launch, tries] { checkHealth(launch, tries + 1); });
}

void Engine::onProcessEnded(QProcess* process, int exitCode, QProcess::ExitStatus status)
{
    process->deleteLater();
    if (process != m_process)
        return;
    m_process = nullptr;
    const bool loading = m_state.is(State::Kind::starting);
    // An exit outside starting and ready, such as after a failure, leaves the state as it is.
    if (!loading && !m_state.is(State::Kind::ready))
        return;
    // For a process ended by a signal, Qt reports the signal's number as the exit code.
    const bool signalled = status == QProcess::CrashExit;
    const bool endedFromOutside =
        signalled && (exitCode == SIGTERM || exitCode == SIGKILL || exitCode == SIGINT || exitCode == SIGHUP);
    // E.g. SIGTERM from outside gives "The engine was stopped (signal 15).", while SIGSEGV during
    // loading gives "The engine crashed (signal 11). Is the model file complete?".
    QString message;
    if (endedFromOutside)
        message = QStringLiteral("The engine was stopped (signal %1).").arg(exitCode);
    else if (signalled)
        message = QStringLiteral("The engine crashed (signal %1).").arg(exitCode);
    else
        message = QStringLiteral("The engine stopped (exit %1).").arg(exitCode);
    // A model that loaded is whole; only a failure while loading points at the file.
    if (loading && !endedFromOutside)
        message += QStringLiteral(" Is the model file complete?");
    setState(State::failed(message));
}

void Engine::stop()
{
    if (m_process) {
        retire(m_process);
        m_process = nullptr;
    }
    // Only a ready or starting engine changes state: to failed "stopped" when a model is there to
    // retry with, else to noModel.
    if (m_state.is(State::Kind::ready) || m_state.is(State::Kind::starting))
        setState(modelFile() ? State::failed(QStringLiteral("stopped")) : State::noModel());
}

void Engine::retire(QProcess* process)
{
    // Cutting the engine's connections keeps this exit away from onProcessEnded; the kill timer is
    // owned by the process, so it goes with the process once that is deleted.
    disconnect(process, nullptr, this, nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->terminate();
    QTimer::singleShot(m_config.stopGrace, process, [process] { process->kill(); });
}

void Engine::endAllNow()
{
    stop();
    // Unlike retire(), this blocks: each running child gets stopGrace to end after termination,
    // and is then killed and waited for again.
    const int grace = int(m_config.stopGrace.count());
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(grace)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

void Engine::useModelFile(const QString& path)
{
    // The path is stored even when no file is there; modelFile() then falls back to the downloaded
    // model, and boot reports noModel when neither exists.
    userDefaults().setValue(modelPathKey, path);
    boot();
}

void Engine::download()
{
    // Exact equality with noModel, which carries no fraction or message, so only that state starts
    // a download.
    if (m_state != State::noModel())
        return;
    if (!m_config.hasModelAddress()) {
        setState(State::failed(
            QStringLiteral("This build has no model download address; you can pick a model file instead.")));
        return;
    }
    setState(State::downloading(0));
    m_download = new ModelDownload(m_config.modelUrl, defaultModelPath(), m_config.modelSha256, this);
    connect(m_download, &ModelDownload::progress, this, [this](double fraction) {
        // Progress that arrives after the state has left downloading is ignored, so it cannot
        // overwrite a failure or a later state.
        if (m_state.is(State::Kind::downloading))
            setState(State::downloading(fraction));
    });
    connect(m_download, &ModelDownload::succeeded, this, &Engine::downloadSucceeded);
    connect(m_download, &ModelDownload::failed, this, &Engine::downloadFailed);
    m_download->start();
}

void Engine::cancelDownload()
{
    endDownload();
    setState(State::noModel());
}

void Engine::downloadSucceeded()
{
    endDownload();
    // A file picked earlier is forgotten, so the downloaded one is used from now on.
    userDefaults().remove(modelPathKey);
    boot();
}

void Engine::downloadFailed(const QString& message)
{
    endDownload();
    setState(State::failed(message));
}

void Engine::endDownload()
{
    if (m_download) {
        // Disconnecting before the cancel keeps any signal the cancel raises from reaching the
        // engine; deleteLater defers the deletion until control returns to the event loop.
        m_download->disconnect(this);
        m_download->cancel();
        m_download->deleteLater();
        m_download = nullptr;
    }
}

void Engine::setState(State state)
{
    m_state = std::move(state);
    // Emitted even when the new state equals the old one, e.g. the same download fraction twice.
    Q_EMIT stateChanged(m_state);
}

} // namespace nomira
