/*
 * Replaces files durably on POSIX. A Replacement makes a temporary beside the target with mkostemp
 * and takes the writes. On commit it flushes the data, closes, renames the temporary over the
 * target and flushes the folder. Any failure closes and unlinks the temporary and keeps errno for
 * commit to report, so the target is untouched until the rename. keepCopy and removeLeftovers
 * build on the same temporary naming and flushing.
 */
#include "services/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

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
    Replacement replacement(path, permissions);
    replacement.write(bytes);
    return replacement.commit(folderFlush);
}

Replacement::Replacement(const QString& path, unsigned permissions)
    : m_path(path), m_temporary(QFile::encodeName(path) + ".XXXXXX")
{
    // mkostemp replaces the six X's in m_temporary in place, which then holds the real name used
    // by unlink and rename.
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        m_temporary.clear();
        return;
    }
    // Permissions are set on the descriptor, so the umask does not change them; until then the new
    // file is owner-only.
    if (::fchmod(m_fd, mode_t(permissions)) != 0)
        abandon(errno);
}

Replacement::~Replacement()
{
    if (m_fd >= 0)
        abandon(0);
}

// An error of 0, as the destructor passes, marks an abandon that is not a failure of its own.
void Replacement::abandon(int error)
{
    ::close(m_fd);
    ::unlink(m_temporary.constData());
    m_fd = -1;
    m_error = error;
}

void Replacement::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, size_t(bytes.size() - done));
        // A write interrupted by a signal is retried; a write that returns 0 without an error is
        // taken as a full disk.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : ENOSPC);
        done += n;
    }
}

Outcome Replacement::commit(FolderFlush folderFlush)
{
    // Reports the error saved when the temporary could not be made or a write failed.
    if (m_fd < 0)
        return {false, errorText(m_error)};
    // A failed flush (EIO) means the bytes may never reach the disk: the old file must stay.
    if (::fdatasync(m_fd) != 0) {
        abandon(errno);
        return {false, errorText(m_error)};
    }
    // The descriptor is taken out first so the destructor does not close it again; on the failure
    // paths below, the temporary is unlinked by hand.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(m_temporary.constData());
        return {false, errorText(error)};
    }
    const QByteArray target = QFile::encodeName(m_path);
    // rename replaces the target in one step; up to here the old file is untouched.
    if (::rename(m_temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(m_temporary.constData());
        return {false, errorText(error)};
    }
    // Until the folder is flushed, a power cut may undo the rename.
    if (folderFlush == FolderFlush::byCaller)
        return {true, std::nullopt};
    // replaced is true even when the folder flush fails, with that error beside it.
    return {true, flushFolder(QFileInfo(m_path).absolutePath())};
}

std::optional<QString> flushFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const int folderFd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return errorText(errno);
    const int synced = ::fsync(folderFd);
    // errno is saved before close, which could change it.
    const int syncError = errno;
    ::close(folderFd);
    if (synced != 0)
        return errorText(syncError);
    return std::nullopt;
}

std::optional<QString> keepCopy(const QString& path, const QString& copy)
{
    // A hard link shares the file's data, so nothing is copied.
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) != 0) {
        const int error = errno;
        // File systems without hard links (FAT, some network shares) refuse with one of these.
        if (error != EPERM && error != EXDEV && error != EOPNOTSUPP && error != EMLINK)
            return errorText(error);
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            return source.errorString();
        Replacement duplicate(copy);
        QByteArray part(qsizetype(1) << 20, Qt::Uninitialized);
        // Copies in 1 MiB parts until read returns 0 at the end; a write failure inside the
        // duplicate shows only in its commit.
        for (qint64 read = 0; (read = source.read(part.data(), part.size())) != 0;) {
            if (read < 0)
                return source.errorString();
            duplicate.write(QByteArrayView(part.constData(), qsizetype(read)));
        }
        if (const std::optional<QString> failure = duplicate.commit(FolderFlush::byCaller).error)
            return failure;
    }
    // The copy's commit leaves the folder flush to this call, which flushes the folder of `path`.
    return flushFolder(QFileInfo(path).absolutePath());
}

void removeLeftovers(const QString& path)
{
    const QFileInfo target(path);
    // The file name is escaped so dots and other pattern characters match only themselves, and the
    // pattern must match the whole name.
    const QRegularExpression leftover(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(target.fileName()) + leftoverSuffix));
    QDir folder = target.absoluteDir();
    // Hidden files are listed too, so leftovers of a dot-named file are found.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (leftover.match(name).hasMatch())
            folder.remove(name);
    }
}

} // namespace nomira::DurableFile
