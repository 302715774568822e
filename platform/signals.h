#pragma once
// Signals that would end the program in the middle of a write. A write to a pipe or socket
// whose reader is gone (a log on a closed pipe included) raises SIGPIPE, a write past the file
// size limit SIGXFSZ; ignored, each such write fails with its error (EPIPE, EFBIG) instead, and
// the caller reports it. Child processes get both back at their defaults.
#include <signal.h>

namespace pelnor::platform {

// Ignores SIGPIPE and SIGXFSZ for the whole process. Idempotent; call first thing in main.
void ignore_write_signals();

// Adds the signals that ignore_write_signals ignores to `set` (for a child's defaults).
void add_write_signals(sigset_t& set);

}  // namespace pelnor::platform
