#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

namespace nomira {

// Every thread allocates from the one heap. By default the C library gives a thread pool's threads heaps
// of their own, and a heap other than the first keeps its freed top for good: the saver's thread would
// keep a profile-sized buffer it outgrew while encoding. In the one heap, `malloc_trim` gives it back.
// Call it first thing in main, before any thread allocates.
void useOneHeap();

// Memory's first touch costs a page fault per page, and on a virtual machine tens of microseconds more
// at its first use: at start, more than the work that fills it.

// Faults in the whole pages of [from, from + length) by a write to each, on several threads at once: on
// a virtual machine the host serves the first touches of fresh memory side by side.
void faultInSideBySide(void* from, std::size_t length);

// Has the next `bytes` of blocks up to 32 MiB come from pages already faulted in and used: that much is
// taken from the heap in pieces, backed by huge pages where the system allows (one fault for 2 MiB),
// faulted in by a write to each page and freed, and the heap keeps the pages for what is allocated next.
// Blocks up to 32 MiB come from the heap from then on. On a virtual machine a page's first use costs about
// ten microseconds beyond its fault, so another thread can pay it ahead of the one that builds. The heap
// keeps its free pages until `giveBackFreePages`.
void faultInHeapRoom(std::size_t bytes);

// Hands the free pages the heap holds back to the system, room made by `faultInHeapRoom` included (also
// what of it is freed after), after which the heap again gives back a free top past 64 MiB by itself.
void giveBackFreePages();
// The same on a worker, for the window's thread: with a large heap it takes milliseconds, and freeing
// `dropped` (a profile-sized buffer) before it more.
void giveBackFreePagesApart(QByteArray dropped = {});

// A buffer of pages of its own, for one large text that lives briefly (a profile as read from disk):
// backed by huge pages where the system allows and faulted in when made, so filling it costs no page
// fault per 4 KiB.
class PageBuffer {
public:
    PageBuffer() = default;
    explicit PageBuffer(std::size_t size);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    char* data() { return m_data; }
    QByteArrayView view() const { return QByteArrayView(m_data, qsizetype(m_size)); }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace nomira
