#pragma once

#include "util/Heap.h"

#include <cstddef>

namespace nomira {

// Start-up memory tuning. Reading the profile takes fresh memory for its plaintext and then for its records
// and their texts, each about the file's size. A thread of its own makes both ready while the toolkit
// comes up and the keyring answers, so the reading finds its pages already faulted in: first the
// plaintext's pages of their own, then heap room for the records.
// Called once, first thing at start-up, beside the key read ahead.
void makeHeapRoomForProfileAhead();

// The pages made ahead for a plaintext of `size` bytes, waited for if still being made; empty when none
// of that size were made. Pages made ahead are taken once, whatever the size asked.
PageBuffer takePlaintextRoom(std::size_t size);
// Lets the pages made ahead go, and makes no room for records that are not read now, for a start-up that
// does not read the profile (the keyring is locked).
void releasePlaintextRoom();

} // namespace nomira
