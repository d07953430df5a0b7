#include "util/Heap.h"

#include <QThreadPool>
#include <QtGlobal>

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <limits>
#include <mutex>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace nomira {

void useOneHeap()
{
    mallopt(M_ARENA_MAX, 1);
}

namespace {

constexpr std::size_t hugePageSize = std::size_t(2) << 20;

// Faults in the whole pages of [from, from + length) by writing to each, a huge page at a time where the
// kernel hands them out. Faults take only the lock of the range's own mapping, where a populating system
// call holds the process's memory map: the window's thread, mapping libraries and growing the heap as the
// toolkit comes up, would wait whenever this thread is preempted inside such a call.
void faultIn(void* from, std::size_t length)
{
    static const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(from) + pageSize - 1) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(from) + length) & ~(pageSize - 1);
    for (std::uintptr_t at = start; at < end; at += pageSize)
        *reinterpret_cast<volatile char*>(at) = 0;
}

// Where the system hands out huge pages only when asked, a range gets them for every aligned 2 MiB it
// covers.
void askForHugePages(void* from, std::size_t length)
{
#ifdef MADV_HUGEPAGE
    const auto start = (reinterpret_cast<std::uintptr_t>(from) + hugePageSize - 1) & ~(hugePageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(from) + length) & ~(hugePageSize - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)from;
    (void)length;
#endif
}

// Parts that threads take in turn: short enough to share the work out evenly, long enough that taking one
// costs nothing beside faulting it.
constexpr std::size_t faultingPart = std::size_t(4) << 20;
// The host serves first touches of fresh memory on several processors at once, at about a millisecond per
// MiB each; beyond this many threads they take processors the toolkit coming up would use.
constexpr int mostFaultingThreads = 4;

// One processor is left to the others: a thread faulting in memory ahead must never hold up the one that
// waits for it.
int faultingThreads()
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    const int usable =
        sched_getaffinity(0, sizeof(processors), &processors) == 0 ? CPU_COUNT(&processors) : 1;
    return std::clamp(usable - 1, 1, mostFaultingThreads);
}

// Ranges of `length` bytes from each of `starts`, cut into parts; a range's parts after its first begin on
// huge-page bounds, so each huge page within a range is faulted in whole by one thread.
class FaultingParts {
public:
    FaultingParts(std::span<void* const> starts, std::size_t length) : m_starts(starts), m_length(length) {}

    std::size_t count() const
    {
        std::size_t parts = 0;
        for (void* start : m_starts)
            parts += Range(start, m_length).count;
        return parts;
    }

    // Faults in part `index` counted over all ranges; false past the last one.
    bool faultIn(std::size_t index) const
    {
        for (void* start : m_starts) {
            const auto [from, firstEnd, rest, count] = Range(start, m_length);
            if (index < count) {
                const std::uintptr_t begin = index == 0 ? from : firstEnd + (index - 1) * faultingPart;
                const std::uintptr_t end =
                    index == 0 ? firstEnd : firstEnd + std::min(rest, index * faultingPart);
                nomira::faultIn(reinterpret_cast<void*>(begin), end - begin);
                return true;
            }
            index -= count;
        }
        return false;
    }

private:
    // A range's first part ends on a huge-page bound; the rest are whole parts but the last.
    struct Range {
        Range(void* start, std::size_t length)
            : from(reinterpret_cast<std::uintptr_t>(start)),
              firstEnd(from + std::min(length, faultingPart - from % hugePageSize)),
              rest(from + length - firstEnd), count(1 + (rest + faultingPart - 1) / faultingPart)
        {}
        std::uintptr_t from;
        std::uintptr_t firstEnd;
        std::size_t rest;
        std::size_t count;
    };

    std::span<void* const> m_starts;
    std::size_t m_length;
};

// Faults in the ranges' pages side by side, the calling thread taking part, and alone when no thread can be
// had.
void faultInParts(std::span<void* const> starts, std::size_t length) noexcept
{
    const FaultingParts parts(starts, length);
    std::atomic<std::size_t> taken = 0;
    const auto faultTaken = [&parts, &taken] {
        while (parts.faultIn(taken++)) {
        }
    };
    // Each thread is waited for before `parts` goes.
    std::array<std::future<void>, mostFaultingThreads - 1> helpers;
    // The processors one may use change seldom: asked once.
    static const int mostThreads = faultingThreads();
    const std::size_t threads = std::min(parts.count(), std::size_t(mostThreads));
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers[t - 1] = std::async(std::launch::async, faultTaken);
        } catch (...) {
            // No thread to be had: the others take its parts.
            break;
        }
    }
    faultTaken();
    for (std::future<void>& helper : helpers) {
        if (helper.valid())
            helper.wait();
    }
}

// The C library's bound of blocks kept in the heap; larger ones get mappings of their own.
constexpr std::size_t largestHeapBlock = std::size_t(32) << 20;
// What the C library lets the heap's free top grow to before giving it back by itself, once blocks up to
// the bound are kept in the heap.
constexpr std::size_t freeTopKept = 2 * largestHeapBlock;

// Blocks up to the bound come from the heap, whose free pages serve later blocks, and a free top up to
// `keptTop` stays. Setting one bound stops the C library from moving the other by itself, so both are set.
void boundHeap(std::size_t keptTop)
{
    mallopt(M_MMAP_THRESHOLD, int(largestHeapBlock));
    mallopt(M_TRIM_THRESHOLD, int(std::min<std::size_t>(keptTop, std::numeric_limits<int>::max())));
}

// Whether room made ahead is kept, and how often free pages were given back; the room is made on a thread
// of its own while the window's thread may give pages back.
struct HeapRoom {
    std::mutex mutex;
    bool kept = false;
    quint64 givenBack = 0;
};

HeapRoom& heapRoom()
{
    static HeapRoom room;
    return room;
}

} // namespace

void faultInSideBySide(void* from, std::size_t length)
{
    void* const starts[] = {from};
    faultInParts(starts, length);
}

void faultInHeapRoom(std::size_t bytes)
{
    HeapRoom& room = heapRoom();
    quint64 givenBack = 0;
    {
        // The room stays in the heap once freed, until `giveBackFreePages` hands it back.
        const std::lock_guard lock(room.mutex);
        boundHeap(bytes + freeTopKept);
        room.kept = true;
        givenBack = room.givenBack;
    }
    // Pieces side by side, faulted in while held (so each range is the heap's and nobody else's), then let
    // go from the lowest up: blocks asked for meanwhile are cut from those already let go.
    constexpr std::size_t pieceSize = (std::size_t(16) << 20) - 64;
    std::vector<void*> pieces;
    pieces.reserve(bytes / pieceSize + 1);
    for (std::size_t held = 0; held < bytes; held += pieceSize) {
        void* piece = std::malloc(pieceSize);
        if (piece == nullptr)
            break;
        pieces.push_back(piece);
    }
    for (void* piece : pieces)
        askForHugePages(piece, pieceSize);
    faultInParts(pieces, pieceSize);
    for (void* piece : pieces)
        std::free(piece);
    // Pages given back while the room was made: what came back after goes too.
    const std::lock_guard lock(room.mutex);
    if (room.givenBack != givenBack)
        malloc_trim(0);
}

void giveBackFreePages()
{
    HeapRoom& room = heapRoom();
    const std::lock_guard lock(room.mutex);
    malloc_trim(0);
    ++room.givenBack;
    if (room.kept) {
        boundHeap(freeTopKept);
        room.kept = false;
    }
}

void giveBackFreePagesApart(QByteArray dropped)
{
    QThreadPool::globalInstance()->start([dropped = std::move(dropped)]() mutable {
        dropped = QByteArray();
        giveBackFreePages();
    });
}

PageBuffer::PageBuffer(std::size_t size) : m_size(size)
{
    if (size == 0)
        return;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char*>(mapped);
    askForHugePages(m_data, size);
    faultInSideBySide(m_data, size);
}

PageBuffer::~PageBuffer()
{
    if (m_data != nullptr)
        munmap(m_data, m_size);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept
{
    PageBuffer gone(std::move(*this));
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    return *this;
}

} // namespace nomira
