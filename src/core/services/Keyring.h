#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace nomira {

// The desktop's Secret Service, holding the application's items under one schema with an "account"
// attribute. Synchronous, main thread only, except `unlock`, and `read`, `presence` and `write`, which may
// also run on a worker (the saver's check of its key before a write).
class Keyring {
public:
    enum class Status {
        found,
        // The service answered from an unlocked default collection: there really is no such item.
        notFound,
        // No item, and no default collection either (a first store may create it).
        noCollection,
        // Locked collection, no service, a refused or failed call: nothing can be said about the item.
        unavailable
    };

    struct Lookup {
        Status status;
        QByteArray value;
    };

    // Whether a lookup may ask the user to unlock a locked collection (a blocking system prompt).
    enum class Unlocking { mayPrompt, never };
    // With `never`, an item that sits in a locked collection is `unavailable`.
    static Lookup read(const QString& account, Unlocking unlocking = Unlocking::mayPrompt);
    // Asks the user once to unlock what holds the application's items (the default collection when
    // none is locked), without blocking: `done` is called from the event loop with whether all of it is
    // unlocked afterwards.
    static void unlock(std::function<void(bool)> done);
    enum class Presence { absent, present, unknown };
    // Whether an item exists in any collection, locked ones included; unlocks nothing and raises no prompt.
    static Presence presence(const QString& account);
    // Whether the default collection is locked, so that reading from it would ask the user to unlock it;
    // asks nothing itself.
    static bool defaultCollectionLocked();
    // Replaces the item in one step; false when the store refused.
    static bool write(const QString& account, const QByteArray& value);
    // True when the item is gone afterwards (also when there was none).
    static bool remove(const QString& account);
    // Removes every item of the application; true when all are gone.
    static bool removeAll();
};

} // namespace nomira
