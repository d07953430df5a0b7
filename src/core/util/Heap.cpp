#include "util/Heap.h"

#include <malloc.h>

namespace nomira {

void useOneHeap()
{
    mallopt(M_ARENA_MAX, 1);
}

} // namespace nomira
