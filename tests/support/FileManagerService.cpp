#include "FileManagerService.h"

#include <QDBusConnection>

namespace nomira::test {

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
} // namespace

FileManagerService::FileManagerService(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_registered = bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots) &&
                   bus.registerService(serviceName);
}

FileManagerService::~FileManagerService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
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
