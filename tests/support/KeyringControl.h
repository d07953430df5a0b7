#pragma once

namespace nomira::test {

// Locks the keyring's default collection, as a user locking the keyring would; reads and writes of
// secrets then fail until it is unlocked. True when the collection was locked.
bool lockDefaultCollection();

} // namespace nomira::test
