#pragma once

#include <QSet>
#include <QtGlobal>

#include <optional>

// Who listens on a loopback port, as the kernel reports it under /proc: so the app can tell the server it
// started from another program that took the port, before it sends that server anything.
namespace nomira::LoopbackPort {

// The sockets listening for TCP connections to 127.0.0.1 on the port (bound to that address, to every
// IPv4 address, to every IPv6 address or to the IPv4-mapped loopback address): their inode numbers.
QSet<quint64> listeners(quint16 port);

// The sockets the process holds open: their inode numbers. None when its descriptors cannot be read, or
// it holds none: a process that is ending has let go of them before the kernel closes its sockets.
std::optional<QSet<quint64>> socketsOf(qint64 pid);

} // namespace nomira::LoopbackPort
