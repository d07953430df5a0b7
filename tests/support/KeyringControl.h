#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct _GDBusConnection GDBusConnection;

namespace nomira::test {

// Locks the keyring's default collection, as a user locking the keyring would; reads and writes of
// secrets then fail until it is unlocked. True when the collection was locked.
bool lockDefaultCollection();
// Unlocks the default collection with the test keyring's password, as a user answering the unlock prompt
// would. True when it is unlocked afterwards.
bool unlockDefaultCollection();
// Makes a second collection holding one item of the application (account and value), then locks it.
// The collection's object path; empty when any step failed.
QByteArray storeInLockedSecondCollection(const QString& account, const QByteArray& value);
// Unlocks the collection at the object path with the test keyring's password.
bool unlockCollection(const QByteArray& path);
// Ends the keyring daemon of the test's session, waits until it is gone and has the bus start a new one,
// which reads its collections from disk, locked. True when the new daemon is up.
bool endKeyringDaemon();

// Counts, as a monitor of the session bus, the unlock requests made to the Secret Service: each one
// raises a system prompt when something is locked.
class UnlockWatch {
public:
    UnlockWatch();
    ~UnlockWatch();
    UnlockWatch(const UnlockWatch&) = delete;
    UnlockWatch& operator=(const UnlockWatch&) = delete;

    bool active() const { return m_monitor != nullptr; }
    // The requests made so far; all sent before the call are counted. -1 when the count could not be had.
    int unlockRequests();

    struct Seen;

private:
    std::shared_ptr<Seen> m_seen;
    GDBusConnection* m_monitor = nullptr;
};

} // namespace nomira::test
