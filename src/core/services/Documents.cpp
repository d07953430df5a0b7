#include "services/Documents.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace nomira::Documents {

QString folder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString invoicesFolder()
{
    return folder() + QStringLiteral("/Nomira/Invoices");
}

QString yearEndFolder(int year)
{
    return folder() + QStringLiteral("/Nomira/Year-End-") + QString::number(year);
}

QString displayPath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home.isEmpty() || home == QStringLiteral("/"))
        return clean;
    if (clean == home)
        return QStringLiteral("~");
    if (clean.startsWith(home + u'/'))
        return u'~' + clean.mid(home.size());
    return clean;
}

QString safeFileName(const QString& text, const QString& fallback)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        const bool kept = c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-' || c == u' ';
        name += kept ? c : QChar(u'_');
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.trimmed().isEmpty() ? fallback : name;
}

namespace {

// The permissions a new file of the user's gets: readable as the umask allows, like any file they save.
unsigned documentPermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666U & ~unsigned(mask);
}

} // namespace

std::optional<QString> writeFile(const QString& path, const QByteArray& bytes)
{
    DurableFile::Replacement file = startFile(path);
    file.write(bytes);
    return file.commit().error;
}

DurableFile::Replacement startFile(const QString& path)
{
    // A folder that cannot be made shows as the write's own failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A write killed before its rename left its temporary (full document data) beside the file.
    DurableFile::removeLeftovers(path);
    return DurableFile::Replacement(path, documentPermissions());
}

} // namespace nomira::Documents
