#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace nomira::test
