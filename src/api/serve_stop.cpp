/*
 * One mutex orders enter() against begin(), so once the stop has begun the in-flight count can
 * only fall and idle() stays true when reached.
 */
#include "api/serve_stop.h"

#include <utility>

#include "mcp/hub_terms.h"

namespace pelnor::api {

static_assert(kStoppingText.starts_with(mcp::kHubStoppingText), "the adapter reads a stop's answer by its beginning");

void ServeStop::add_listener(std::function<void()> close) {
  {
    std::lock_guard lock(mutex_);
    // Tested and stored under one lock, so a closer is either taken by begin() or run below, never
    // missed.
    if (!stopping_) {
      closers_.push_back(std::move(close));
      return;
    }
  }
  close();
}

bool ServeStop::enter() {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  ++in_flight_;
  return true;
}

void ServeStop::leave() {
  std::lock_guard lock(mutex_);
  if (in_flight_ > 0) --in_flight_;
}

void ServeStop::begin() {
  std::vector<std::function<void()>> closers;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    closers.swap(closers_);
  }
  // Run unlocked, since a closer calling back into this object would deadlock on the non-recursive
  // mutex.
  for (auto& close : closers) close();
}

bool ServeStop::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool ServeStop::idle() const {
  std::lock_guard lock(mutex_);
  return in_flight_ == 0;
}

}  // namespace pelnor::api
