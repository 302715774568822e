/*
 * Both functions must name the same signals, or a child would not get back every default the
 * parent gave up.
 */
#include "platform/signals.h"

namespace pelnor::platform {

void ignore_write_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void add_write_signals(sigset_t& set) {
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
}

}  // namespace pelnor::platform
