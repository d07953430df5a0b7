#include "services/localai/LoopbackPort.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <array>
#include <cstring>
#include <unistd.h>

namespace nomira::LoopbackPort {

namespace {

// State 0A in the st column is TCP_LISTEN.
constexpr QByteArrayView listening = "0A";

// The kernel writes an address as hex words of 32 bits each, every word in the machine's own byte order.
std::optional<QByteArray> addressBytes(QByteArrayView hex)
{
    // Eight hex digits per 32-bit word: 8 digits for IPv4, 32 for IPv6.
    if (hex.size() % 8 != 0)
        return std::nullopt;
    QByteArray bytes;
    for (qsizetype at = 0; at < hex.size(); at += 8) {
        bool ok = false;
        const quint32 word = hex.sliced(at, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        std::array<char, 4> raw{};
        // Copying the host-order integer restores the kernel's byte order: on a little-endian
        // machine "0100007F" parses to 0x0100007F and is stored as 7F 00 00 01, which is
        // 127.0.0.1.
        std::memcpy(raw.data(), &word, raw.size());
        bytes.append(raw.data(), raw.size());
    }
    return bytes;
}

bool takesLoopbackConnections(const QByteArray& address)
{
    static const QByteArray loopback("\x7f\x00\x00\x01", 4);
    static const QByteArray anyV4(4, '\0');
    static const QByteArray anyV6(16, '\0');
    static const QByteArray mappedLoopback = QByteArray(10, '\0') + QByteArray("\xff\xff", 2) + loopback;
    return address == loopback || address == anyV4 || address == anyV6 || address == mappedLoopback;
}

// One table, /proc/net/tcp or tcp6: "sl local_address rem_address st ... uid timeout inode ...".
void addListeners(const QString& table, quint16 port, QSet<quint64>& found)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Starts at 1 to skip the header row; the trailing empty line fails the field count.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10 || fields[3] != listening)
            continue;
        const QList<QByteArray> local = fields[1].split(':');
        bool portRead = false;
        // The port is hex, so 11435 appears as 2CAB.
        if (local.size() != 2 || local[1].toUShort(&portRead, 16) != port || !portRead)
            continue;
        const std::optional<QByteArray> address = addressBytes(local[0]);
        bool inodeRead = false;
        const quint64 inode = fields[9].toULongLong(&inodeRead);
        if (address && takesLoopbackConnections(*address) && inodeRead)
            found.insert(inode);
    }
}

} // namespace

QSet<quint64> listeners(quint16 port)
{
    QSet<quint64> found;
    addListeners(QStringLiteral("/proc/net/tcp"), port, found);
    addListeners(QStringLiteral("/proc/net/tcp6"), port, found);
    return found;
}

std::optional<QSet<quint64>> socketsOf(qint64 pid)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList descriptors = QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    if (descriptors.isEmpty())
        return std::nullopt;
    QSet<quint64> sockets;
    for (const QString& descriptor : descriptors) {
        const QByteArray path = QFile::encodeName(folder + u'/' + descriptor);
        std::array<char, 64> target{};
        // readlink writes no terminator and returns -1 on failure; a failed read leaves an empty
        // view that the prefix check skips.
        const ssize_t length = ::readlink(path.constData(), target.data(), target.size() - 1);
        const QByteArrayView link(target.data(), length > 0 ? length : 0);
        // "socket:[12345]"
        if (!link.startsWith("socket:[") || !link.endsWith(']'))
            continue;
        bool ok = false;
        // Drops the 8-character prefix and the closing bracket, so "socket:[12345]" yields 12345.
        const quint64 inode = link.sliced(8, link.size() - 9).toULongLong(&ok);
        if (ok)
            sockets.insert(inode);
    }
    return sockets;
}

} // namespace nomira::LoopbackPort
