// The linker sends the program's write, fdatasync, fsync and link calls here (--wrap, set on whatever links
// nomira_diskfaults); each goes on to the system unless a test asked it to fail.
#include "DiskFaults.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace nomira::test::DiskFaults {

namespace {

// The errno value each call fails with next, 0 for none. Atomic: write also runs in signal handlers.
std::atomic<int> pending[4];

int takeFailure(Call call)
{
    return pending[int(call)].exchange(0);
}

} // namespace

void failNext(Call call, int error)
{
    pending[int(call)] = error;
}

} // namespace nomira::test::DiskFaults

using nomira::test::DiskFaults::Call;

extern "C" {

ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fdatasync(int fd);
int __real_fsync(int fd);
int __real_link(const char* from, const char* to);

ssize_t __wrap_write(int fd, const void* data, size_t size)
{
    if (const int error = nomira::test::DiskFaults::takeFailure(Call::write)) {
        errno = error;
        return -1;
    }
    return __real_write(fd, data, size);
}

int __wrap_fdatasync(int fd)
{
    if (const int error = nomira::test::DiskFaults::takeFailure(Call::fdatasync)) {
        errno = error;
        return -1;
    }
    return __real_fdatasync(fd);
}

int __wrap_fsync(int fd)
{
    if (const int error = nomira::test::DiskFaults::takeFailure(Call::fsync)) {
        errno = error;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_link(const char* from, const char* to)
{
    if (const int error = nomira::test::DiskFaults::takeFailure(Call::link)) {
        errno = error;
        return -1;
    }
    return __real_link(from, to);
}

} // extern "C"
