#pragma once
// How a Google operation runs, passed explicitly to every one of them: plainly (a missing grant
// is prompted for once and reported at once), scoped for a user who waits in the Hub (the grant
// is waited for, up to 45 s, and the control panel comes forward), or muted for background work
// (no prompt at all).
#include <functional>
#include <utility>

#include "platform/shell/app.h"

namespace pelnor::google {

enum class GoogleCallMode { plain, scoped, muted };

struct GoogleCall {
  platform::AppHandle app;
  GoogleCallMode mode = GoogleCallMode::plain;

  bool grant_wait() const { return mode == GoogleCallMode::scoped; }
  bool grant_prompts_muted() const { return mode == GoogleCallMode::muted; }
};

// Runs one operation with the grant wait, or muted, and gives back its result.
template <class Op>
auto google_scoped_call(const platform::AppHandle& app, Op&& op) {
  return std::forward<Op>(op)(GoogleCall{app, GoogleCallMode::scoped});
}
template <class Op>
auto google_muted_call(const platform::AppHandle& app, Op&& op) {
  return std::forward<Op>(op)(GoogleCall{app, GoogleCallMode::muted});
}

// Shows and focuses the control panel when it exists, without waiting; the composition root
// fills it. Nothing happens until then.
using ControlPanelRaise = std::function<void(const platform::AppHandle&)>;
void set_control_panel_raise(ControlPanelRaise raise);
void control_panel_raise(const platform::AppHandle& app);

}  // namespace pelnor::google
