#pragma once

class QObject;

namespace nomira {

// Local-time conversions ask the C library, which re-reads the system's zone file at every conversion while
// TZ is unset (tens of microseconds each; an export makes tens of thousands). Naming the file in TZ makes
// it read once; a watcher on its folder has it read again when the system's zone changes.
class LocalZone {
public:
    // Does nothing when TZ is already set: an explicit zone is read once anyway. The watcher lives as long
    // as owner.
    static void readOnce(QObject* owner);
};

} // namespace nomira
