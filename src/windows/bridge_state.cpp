/*
 * Creates the bridge record, implements the message queue between senders and a connection task,
 * and reduces window titles to document names. One mutex guards the queue, its callback and the
 * closed flag; once closed, the queue accepts nothing more.
 */
#include "windows/bridge_state.h"

#include "base/crypto.h"
#include "base/text.h"

namespace pelnor::windows {

// The record keeps a pointer to `clock`, so the clock must outlive it.
BridgeState bridge_state_new(base::Clock& clock) {
  const std::int64_t now = clock.unix_ms();
  // Built in place: the record holds locks and is never copied or moved.
  return BridgeState{base::uuid_v4(), now > 0 ? now : 0, &clock};
}

bool BridgeOutbox::send(base::json::Json message) {
  std::function<void()> notify;
  {
    std::lock_guard l(mutex_);
    if (closed_) return false;
    queue_.push_back(std::move(message));
    // Copied under the lock and called after its release, so the callback may call try_take
    // without deadlocking.
    notify = notify_;
  }
  if (notify) notify();
  return true;
}

std::optional<base::json::Json> BridgeOutbox::try_take() {
  std::lock_guard l(mutex_);
  if (queue_.empty()) return std::nullopt;
  base::json::Json out = std::move(queue_.front());
  queue_.pop_front();
  return out;
}

bool BridgeOutbox::empty() const {
  std::lock_guard l(mutex_);
  return queue_.empty();
}

void BridgeOutbox::close() {
  std::lock_guard l(mutex_);
  closed_ = true;
  // Messages not yet taken are dropped.
  queue_.clear();
  notify_ = nullptr;
}

bool BridgeOutbox::closed() const {
  std::lock_guard l(mutex_);
  return closed_;
}

// Messages already queued do not trigger the new callback.
void BridgeOutbox::set_notify(std::function<void()> notify) {
  std::lock_guard l(mutex_);
  notify_ = std::move(notify);
}

std::string chart_title_from_window_title(std::string_view title) {
  constexpr std::string_view kBullet = "\u2022";
  constexpr std::string_view kSeparator = " \u2013 ";
  std::string_view rest = base::trim(title);
  if (rest.starts_with(kBullet)) rest = base::trim_start(rest.substr(kBullet.size()));
  // "• Sales – Hub" gives "Sales"; "2020–2021" stays whole because its dash has no spaces.
  if (const auto at = rest.find(kSeparator); at != std::string_view::npos) rest = rest.substr(0, at);
  rest = base::trim(rest);
  if (rest.empty() || base::equals_ignore_ascii_case(rest, "untitled")) return "Untitled chart";
  return std::string(rest);
}

}  // namespace pelnor::windows
