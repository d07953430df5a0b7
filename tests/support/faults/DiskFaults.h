#pragma once

namespace nomira::test::DiskFaults {

// The system calls through which a program that links nomira_diskfaults writes files to disk: a replace
// writes the bytes, flushes the file (fdatasync), renames it and flushes the folder (fsync); a copy kept
// aside is first a second name (link).
enum class Call { write, fdatasync, fsync, link };

// The next time the program makes the call, it fails with the errno value instead (ENOSPC for a full disk,
// EIO for a disk that fails), as the kernel would report it.
void failNext(Call call, int error);

} // namespace nomira::test::DiskFaults
