#pragma once

#include <cstddef>

namespace nomira {

// Every thread allocates from the one heap. By default the C library gives a thread pool's threads heaps
// of their own, and a heap other than the first keeps its freed top for good: the saver's thread would
// keep a profile-sized buffer it outgrew while encoding. In the one heap, `malloc_trim` gives it back.
// Call it first thing in main, before any thread allocates.
void useOneHeap();

// Memory's first touch costs a page fault per page, and on a virtual machine tens of microseconds more
// at its first use: at start, more than the work that fills it.

// Has the next `bytes` of small blocks (at most about 32 MiB of them) come from pages already faulted in and
// used: that much is taken from the heap in pieces, faulted in with one call, read once a page and freed,
// and the heap keeps the pages for what is allocated next. On a virtual machine a page's first use costs
// about ten microseconds beyond its fault, so another thread can pay it ahead of the one that builds.
// Pages left unused go back with `giveBackFreePages`.
void faultInHeapRoom(std::size_t bytes);

// Hands the free pages the heap holds back to the system.
void giveBackFreePages();

} // namespace nomira
