#include "services/Documents.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

std::optional<QString> writeFile(const QString& path, const QByteArray& bytes)
{
    // A folder that cannot be made shows as the write's own failure below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The explicit flush reports a write cut short (a full disk, a size limit) that commit() alone lets
    // through as a shorter file.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace nomira::Documents
