#pragma once

namespace nomira {

// Every thread allocates from the one heap. By default the C library gives a thread pool's threads heaps
// of their own, and a heap other than the first keeps its freed top for good: the saver's thread would
// keep a profile-sized buffer it outgrew while encoding. In the one heap, `malloc_trim` gives it back.
// Call it first thing in main, before any thread allocates.
void useOneHeap();

} // namespace nomira
