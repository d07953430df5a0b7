#pragma once

class QObject;

namespace nomira {

// Local-time conversions ask the C library, which re-reads the system's zone file at every conversion while
// TZ is unset (tens of microseconds each; an export makes tens of thousands). Naming the file in TZ makes
// it read once; a watcher on its folder has it read again when the system's zone changes.
class LocalZone {
public:
    // Names the zone file in TZ; does nothing when TZ is already set (an explicit zone is read once anyway).
    // Call it first thing in main, before any thread starts: a variable added to the environment while
    // another thread reads it is a data race.
    static void readOnce();
    // Has the file read again when the system's zone changes, as long as `owner` lives. It only replaces
    // the value readOnce set, which never moves the environment other threads may be reading.
    static void followChanges(QObject* owner);
};

} // namespace nomira
