#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace nomira {

namespace {
constexpr int activationTimeoutMilliseconds = 5000;
} // namespace

const QString SingleInstance::serviceName = QStringLiteral("app.nomira.Nomira");
const QString SingleInstance::objectPath = QStringLiteral("/app/nomira/Nomira");

SingleInstance::SingleInstance(QString lockFolder, QObject* parent)
    : QObject(parent), m_lockFolder(std::move(lockFolder))
{}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return claimLockFile();
    // The object is in place before the name, so a start that sees the name can always reach it.
    bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    if (bus.registerService(serviceName))
        return true;
    bus.unregisterObject(objectPath);
    // The bus refused the name without anyone holding it: fall back to the lock file.
    if (!bus.interface()->isServiceRegistered(serviceName))
        return claimLockFile();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName, objectPath, QStringLiteral("app.nomira.Nomira.Instance"), QStringLiteral("activate"));
    bus.call(call, QDBus::Block, activationTimeoutMilliseconds);
    return false;
}

bool SingleInstance::claimLockFile()
{
    m_lock = std::make_unique<QLockFile>(m_lockFolder + QStringLiteral("/nomira.lock"));
    // A lock left by a copy that died is taken over (its process id is checked), never waited for.
    return m_lock->tryLock(0);
}

void SingleInstance::activate()
{
    Q_EMIT activationRequested();
}

} // namespace nomira
