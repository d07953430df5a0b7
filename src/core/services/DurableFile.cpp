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

Outcome replace(const QString& path, QByteArrayView bytes, unsigned permissions)
{
    return Flushed::write(path, bytes, permissions).place();
}

Flushed::Flushed(QByteArray temporary, QByteArray target, std::optional<QString> error)
    : m_temporary(std::move(temporary)), m_target(std::move(target)), m_error(std::move(error))
{}

Flushed::Flushed(Flushed&& other) noexcept
    : m_temporary(std::exchange(other.m_temporary, QByteArray())), m_target(std::move(other.m_target)),
      m_error(std::move(other.m_error))
{}

Flushed::~Flushed()
{
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

Flushed Flushed::write(const QString& path, QByteArrayView bytes, unsigned permissions)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Flushed({}, target, errorText(errno));
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return Flushed({}, target, errorText(error));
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
        return Flushed({}, target, errorText(error));
    }
    return Flushed(temporary, target, std::nullopt);
}

Outcome Flushed::place()
{
    if (m_error)
        return {false, m_error};
    if (m_temporary.isEmpty())
        return {false, errorText(ENOENT)};
    const QByteArray temporary = std::exchange(m_temporary, QByteArray());
    if (::rename(temporary.constData(), m_target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return {false, errorText(error)};
    }
    // Until the folder is flushed, a power cut may undo the rename.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return {true, errorText(errno)};
    const int synced = ::fsync(folderFd);
    const int syncError = errno;
    ::close(folderFd);
    if (synced != 0)
        return {true, errorText(syncError)};
    return {true, std::nullopt};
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
