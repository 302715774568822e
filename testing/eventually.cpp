/*
 * Polls against a deadline on the steady clock, so changes to the wall clock don't affect the
 * wait.
 */
#include "testing/eventually.h"

#include <thread>

namespace pelnor::testing {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit,
                const std::function<void()>& between) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    if (between)
      between();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // With a limit of zero, this is the only check.
  return done();
}

}  // namespace pelnor::testing
