#include "services/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nomira::DurableFile {

namespace {

QString errorText(int error)
{
    return qt_error_string(error);
}

// The suffix mkstemp appends: a dot and six letters or digits.
const QString leftoverSuffix = QStringLiteral("\\.[A-Za-z0-9]{6}");

} // namespace

Outcome replace(const QString& path, QByteArrayView bytes, unsigned permissions, FolderFlush folderFlush)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return {false, errorText(errno)};
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return Outcome{false, errorText(error)};
    };
    if (::fchmod(fd, mode_t(permissions)) != 0)
        return abandon(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : ENOSPC);
        done += n;
    }
    // A failed flush (EIO) means the bytes may never reach the disk: the old file must stay.
    if (::fdatasync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return {false, errorText(error)};
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return {false, errorText(error)};
    }
    // Until the folder is flushed, a power cut may undo the rename.
    if (folderFlush == FolderFlush::byCaller)
        return {true, std::nullopt};
    return {true, flushFolder(QFileInfo(path).absolutePath())};
}

std::optional<QString> flushFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const int folderFd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return errorText(errno);
    const int synced = ::fsync(folderFd);
    const int syncError = errno;
    ::close(folderFd);
    if (synced != 0)
        return errorText(syncError);
    return std::nullopt;
}

void removeLeftovers(const QString& path)
{
    const QFileInfo target(path);
    const QRegularExpression leftover(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(target.fileName()) + leftoverSuffix));
    QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (leftover.match(name).hasMatch())
            folder.remove(name);
    }
}

} // namespace nomira::DurableFile
