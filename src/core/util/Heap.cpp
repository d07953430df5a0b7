#include "util/Heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace nomira {

void useOneHeap()
{
    mallopt(M_ARENA_MAX, 1);
}

void faultIn(void* from, std::size_t length)
{
#ifdef MADV_POPULATE_WRITE
    static const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(from) + pageSize - 1) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(from) + length) & ~(pageSize - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)length;
#endif
}

void keepInHeap(std::size_t bytes)
{
    // Through a volatile pointer, so the compiler keeps the pair of calls.
    void* volatile block = std::malloc(bytes);
    std::free(block);
}

void faultInHeapRoom(std::size_t bytes)
{
    // Once a block is kept in the heap, the C library trims the heap's free top only past twice its size;
    // half its bound of 32 MiB keeps the room from being trimmed as soon as it is freed.
    constexpr std::size_t most = 16 * 1024 * 1024;
    bytes = std::min(bytes, most);
    keepInHeap(bytes + 4096);
    void* block = std::malloc(bytes);
    if (!block)
        return;
    faultIn(block, bytes);
    std::free(block);
}

void giveBackFreePages()
{
    malloc_trim(0);
}

} // namespace nomira
