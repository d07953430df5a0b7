#include "util/Heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace nomira {

void useOneHeap()
{
    mallopt(M_ARENA_MAX, 1);
}

namespace {

// Faults in the whole pages of [from, from + length) for writing with one system call, where the kernel
// can (else the first writes fault them in one by one, as usual).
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

// Has blocks of up to `bytes` (the C library's bound is 32 MiB) come from the heap itself, whose pages
// serve later allocations once the block is freed, instead of a mapping of their own that is unmapped at
// its free. The C library raises its bound itself whenever a block it mapped is freed: so one is.
void keepInHeap(std::size_t bytes)
{
    // Through a volatile pointer, so the compiler keeps the pair of calls.
    void* volatile block = std::malloc(bytes);
    std::free(block);
}

} // namespace

void faultInHeapRoom(std::size_t bytes)
{
    // Under the C library's 32 MiB bound of blocks kept in the heap, with a page to spare; once a block is
    // kept there, the heap's free top is trimmed only past twice its size, so the room stays when freed.
    constexpr std::size_t most = (32u << 20) - 3 * 4096;
    bytes = std::min(bytes, most);
    keepInHeap(bytes + 4096);
    // Pieces side by side, faulted in while held (so each range is the heap's and nobody else's), then read
    // once a page and let go from the lowest up: blocks asked for meanwhile are cut from those already let
    // go.
    constexpr std::size_t pieceSize = (std::size_t(1) << 20) - 64;
    std::vector<void*> pieces;
    pieces.reserve(bytes / pieceSize);
    while ((pieces.size() + 1) * pieceSize <= bytes) {
        void* piece = std::malloc(pieceSize);
        if (piece == nullptr)
            break;
        pieces.push_back(piece);
    }
    for (void* piece : pieces)
        faultIn(piece, pieceSize);
    static const auto pageSize = std::size_t(sysconf(_SC_PAGESIZE));
    for (void* piece : pieces) {
        const auto* bytesOf = static_cast<const volatile char*>(piece);
        for (std::size_t at = 0; at < pieceSize; at += pageSize)
            (void)bytesOf[at];
        std::free(piece);
    }
}

void giveBackFreePages()
{
    malloc_trim(0);
}

} // namespace nomira
