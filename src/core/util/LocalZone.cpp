#include "util/LocalZone.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <ctime>

namespace nomira {

namespace {

const QString zoneFolder = QStringLiteral("/etc");
const QString zoneFile = QStringLiteral("/etc/localtime");
// The C library and Qt both read this spelling as "the system's zone file".
constexpr char zoneFileSetting[] = ":/etc/localtime";

// What changes when the zone is switched: the link's target, or the file replaced in place.
QString zoneFileStamp()
{
    const QFileInfo info(zoneFile);
    return info.symLinkTarget() + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// The C library reads the file again only when TZ's text changes: pass through another value and back.
void readZoneAgain()
{
    qputenv("TZ", "UTC0");
    tzset();
    qputenv("TZ", zoneFileSetting);
    tzset();
}

} // namespace

void LocalZone::readOnce()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", zoneFileSetting);
    tzset();
}

void LocalZone::followChanges(QObject* owner)
{
    if (qgetenv("TZ") != zoneFileSetting)
        return;
    auto* watcher = new QFileSystemWatcher({zoneFolder}, owner);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, owner,
                     [stamp = zoneFileStamp()]() mutable {
                         const QString now = zoneFileStamp();
                         if (now == stamp)
                             return;
                         stamp = now;
                         readZoneAgain();
                     });
}

} // namespace nomira
