#pragma once
// Handing freed memory back to the system after windows close or large work. glibc keeps the
// pages a closed window's records and drawings freed in its heaps (one per thread that
// allocated), so that the Hub's resident memory would stay at its peak after the windows went.
#include <atomic>
#include <cstdint>

#include "base/clock.h"

namespace pelnor::desktop {

// How long closing must have been quiet before the heaps are trimmed: closing a hundred windows
// trims once, after the last.
inline constexpr base::Duration kHeapTrimQuiet = std::chrono::seconds(1);

// Asks for a trim once closing has been quiet for kHeapTrimQuiet. Runs on a worker of the Hub
// runtime, never on the caller's thread (the shell's loop); returns at once.
void heap_trim_after_close();

// The same for work that leaves much freed memory behind (a deck read, a slide drawn): the heaps
// are trimmed once such work has been quiet for kHeapTrimQuiet, so that an assistant's loop of
// edits and pictures trims once, after its last call. Shares the wait of heap_trim_after_close.
void heap_trim_after_work();

// Trims done so far (tests).
std::uint64_t heap_trims_done();

}  // namespace pelnor::desktop
