/*
 * Answers fullscreen and position questions from the core's window records. The fullscreen answer
 * also passes through a table, kept per shell and window, that can hold back a change for a set
 * number of questions. The core's lock is released before the table's is taken, so the two are
 * never held together here.
 */
#include "platform/shell/window_queries.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/shell/core.h"

namespace pelnor::platform {

namespace {

// What each window's fullscreen question last answered, per running shell.
struct Answered {
  bool known = false;
  bool reported = false;
  bool lagging = false;
  int left = 0;
};
struct Pace {
  std::weak_ptr<ShellCore> owner;
  int delay = 0;
  std::map<std::string, Answered, std::less<>> windows;
};

std::mutex pace_mu;
std::map<const ShellCore*, Pace>& paces() {
  static std::map<const ShellCore*, Pace> table;
  return table;
}

// The pace record of a shell (caller holds pace_mu); a record left by a shell that is gone is
// started afresh.
Pace& pace_of(const std::shared_ptr<ShellCore>& core) {
  Pace& pace = paces()[core.get()];
  // The table is keyed by address, which a new shell may reuse; comparing the owner keeps it from
  // inheriting the old shell's delay and answers.
  if (pace.owner.lock() != core) pace = Pace{core, 0, {}};
  return pace;
}

}  // namespace

base::Result<bool> window_is_fullscreen(const AppHandle& app, std::string_view label) {
  const auto& core = ShellAccess::core(app);
  bool now = false;
  {
    std::lock_guard lock(core->mu);
    const auto* rec = BASE_TRY(core->window_locked(label, "is_fullscreen"));
    now = rec->state.fullscreen;
  }
  std::lock_guard lock(pace_mu);
  Pace& pace = pace_of(core);
  Answered& a = pace.windows[std::string(label)];
  // The first question is answered truthfully, and a state that changes back while held back ends
  // the wait.
  if (!a.known || a.reported == now) {
    a = Answered{true, now, false, 0};
    return now;
  }
  if (!a.lagging) {
    a.lagging = true;
    // With a delay of 2, a switch from false to true is answered false, false, true.
    a.left = pace.delay;
  }
  if (a.left > 0) {
    --a.left;
    return a.reported;
  }
  a = Answered{true, now, false, 0};
  return now;
}

base::Result<LogicalPosition> window_inner_position(const AppHandle& app, std::string_view label) {
  const auto& core = ShellAccess::core(app);
  std::lock_guard lock(core->mu);
  const auto it = core->windows.find(label);
  if (it == core->windows.end()) return base::fail(fmt::format("window not found: {}", label));
  return it->second.state.position;
}

void set_fullscreen_delay(const AppHandle& app, int questions) {
  std::lock_guard lock(pace_mu);
  // A wait already under way keeps the count it started with.
  pace_of(ShellAccess::core(app)).delay = questions;
}

}  // namespace pelnor::platform
