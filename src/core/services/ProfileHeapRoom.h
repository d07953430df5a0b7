#pragma once

namespace nomira {

// Start-up memory tuning. Reading the profile takes fresh memory for its text and records, about three
// times the file's size: a thread of its own faults that much heap room in while the keyring answers, so
// the reading finds its pages already used. bench/bench_startup (11 MB profile, 15 start-ups of a build
// with it and one without, in turn in one run): first frame 238 ms with it, 269 ms without; from the
// toolkit being up, 138 against 190 ms. Called once, first thing at start-up, beside the key read ahead.
void makeHeapRoomForProfileAhead();

} // namespace nomira
