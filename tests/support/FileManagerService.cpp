/*
 * Plays a desktop file manager on the session bus. The constructor exports this object's slots at
 * the FileManager1 path and then takes the bus name, and the destructor gives both up. ShowItems
 * records the URIs it receives. earlierCallsHandled sends a ShowFolders call, which does nothing,
 * and waits for its answer, so a test can read shown() knowing that earlier calls have arrived.
 */
#include "FileManagerService.h"

#include "Waits.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>

namespace nomira::test {

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
} // namespace

FileManagerService::FileManagerService(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The && means the name is taken only after the object is exported. m_registered is false if
    // either step fails.
    m_registered = bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots) &&
                   bus.registerService(serviceName);
}

FileManagerService::~FileManagerService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

bool FileManagerService::earlierCallsHandled() const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, QStringLiteral("ShowFolders"));
    // ShowFolders ignores its empty URI list and startup id; the call only serves as a marker.
    call << QStringList() << QString();
    QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(call));
    QSignalSpy answered(&answer, &QDBusPendingCallWatcher::finished);
    // An answer that has already arrived counts at once. Otherwise the spy waits up to waitTimeout
    // for finished, running the loop that lets this object answer.
    return answer.isFinished() || answered.wait(waitTimeout);
}

void FileManagerService::ShowItems(const QStringList& uris, const QString&)
{
    m_shown.append(uris);
}

void FileManagerService::ShowFolders(const QStringList&, const QString&)
{}

void FileManagerService::ShowItemProperties(const QStringList&, const QString&)
{}

} // namespace nomira::test
