/*
 * Carries out the popover requests that pages make, on top of the window reuse and placement in
 * the popover code. Opening gets the kind's window, records its anchor, payload and persistence by
 * label, and then sends the payload event. Later calls use those records: the page fetches its
 * payload, an action looks for the opener, and closing finds the popovers tied to a window.
 * Closing only hides windows, so the next opening of that kind can reuse them.
 */
#include "windows/popover_commands.h"

#include <cstdint>

#include "base/json_record.h"
#include "base/log.h"
#include "base/num.h"
#include "windows/app_state.h"
#include "windows/popovers.h"

namespace pelnor::windows {

namespace bj = base::json;

namespace {

// Built on the first call and reused. The order of the fields matters, because the array form is
// read by position: a fifth value is `persistent`, a sixth `width`.
const auto& request_record() {
  static const auto record =
      bj::Record<OpenPopoverRequest>("OpenPopoverRequest")
          .required("kind", &OpenPopoverRequest::kind)
          .required("x", &OpenPopoverRequest::x)
          .required("y", &OpenPopoverRequest::y)
          .required("payload", &OpenPopoverRequest::payload)
          .optional("persistent", &OpenPopoverRequest::persistent, bj::Presence::optional_trailing)
          .optional("width", &OpenPopoverRequest::width, bj::Presence::optional_trailing)
          .optional("height", &OpenPopoverRequest::height, bj::Presence::optional_trailing)
          .optional("title", &OpenPopoverRequest::title, bj::Presence::optional_trailing);
  return record;
}

// A coordinate for the log line: whole pixels, halves away from zero, never "-0".
std::string whole(double v) { return base::format_i64(base::saturating_cast<std::int64_t>(base::round_half_away(v))); }

}  // namespace

base::Result<OpenPopoverRequest> open_popover_request_read(const bj::Json& value) {
  auto source = bj::value_source(value);
  return request_record().read(*source);
}

base::Result<std::string> open_popover(const platform::AppHandle& app, const std::string& caller,
                                       const OpenPopoverRequest& request) {
  // A missing flag means anchored, and then the request's title, width and height are ignored in
  // favour of the fixed anchored options.
  const bool persistent = request.persistent.value_or(false);
  PopoverOptions options = popover_anchored_options();
  if (persistent) {
    options = PopoverOptions{};
    options.title = request.title.value_or("");
    options.width = request.width.value_or(760);
    options.height = request.height.value_or(440);
  }
  const PopoverWindow popover = BASE_TRY(popover_window_create(app, request.kind, options));
  const std::string& label = popover.label;
  auto state = app_state(app);
  // These records are written before the event goes out, so a page that reacts by fetching its
  // payload finds the new one. A kind reuses its window, so each opening replaces the previous
  // caller's anchor and payload.
  const PopoverAnchor anchor{caller, request.x, request.y};
  if (auto guard = state->popover_anchors.lock()) (**guard)[label] = anchor;
  if (auto guard = state->popover_payloads.lock()) (**guard)[label] = request.payload;
  // The same label may have been opened the other way before, so the mark is cleared as well as
  // set.
  if (auto guard = state->persistent_popovers.lock()) {
    if (persistent) {
      (*guard)->insert(label);
    } else {
      (*guard)->erase(label);
    }
  }
  if (persistent && popover.created) {
    // A new panel opens next to its anchor at its created size.
    if (auto window = app.window(label)) {
      // If no placement can be worked out, the panel stays where the shell put it and the opening
      // still succeeds.
      if (auto placed = popover_place(app, anchor, options.width, options.height)) {
        (void)window->set_position({static_cast<double>(placed->x), static_cast<double>(placed->y)});
      }
    }
  }
  if (auto window = app.window(label); !window || !window->exists()) {
    base::log("popover", "window vanished before payload delivery: " + label);
  } else {
    // Every page hears it; the popover's page is the one that listens.
    if (auto sent = app_emit_json(app, kPopoverPayloadEvent, request.payload); !sent)
      base::log("popover", "failed to deliver payload to " + label + ": " + sent.error());
    if (persistent && !popover.created) {
      (void)window->show();
      (void)window->set_focus();
    }
  }
  base::log("popover", "open kind=" + request.kind + " persistent=" + (persistent ? "true" : "false") + " at (" +
                           whole(request.x) + "," + whole(request.y) + ") -> " + label);
  return label;
}

// A later open_popover finds this window and gets `created` false. If the kind already has a
// window, nothing changes.
base::Status prewarm_popover(const platform::AppHandle& app, std::string_view kind) {
  BASE_TRY(popover_window_create(app, kind, popover_anchored_options()));
  return {};
}

// A popover's own failure to hide is reported, while failures among a window's anchored popovers
// are ignored so that the rest are still tried. A popover since reopened by another window is no
// longer matched here.
base::Status close_popover(const platform::AppHandle& app, const std::string& caller) {
  if (is_popover_label(caller)) {
    auto window = app.window(caller);
    if (!window) return base::fail("failed to hide popover: window not found: " + caller);
    if (auto hidden = window->hide(); !hidden) return base::fail("failed to hide popover: " + hidden.error());
    return {};
  }
  for (const std::string& label : popovers_anchored_to(app, caller)) {
    if (auto window = app.window(label)) (void)window->hide();
  }
  return {};
}

void popover_action(const platform::AppHandle& app, const std::string& caller, const bj::Json& action,
                    std::optional<bool> keep_open) {
  // The parent's label is copied out so that the anchors lock is released before the event is
  // sent.
  std::optional<std::string> parent;
  if (auto guard = app_state(app)->popover_anchors.lock()) {
    if (auto it = (*guard)->find(caller); it != (*guard)->end()) parent = it->second.parent;
  }
  if (parent) {
    if (app.window(*parent)) (void)app_emit_json(app, kPopoverActionEvent, action);
  }
  if (keep_open.value_or(false)) return;
  if (auto window = app.window(caller)) (void)window->hide();
}

// A failed lock and a label without a payload both give null.
bj::Json get_popover_payload(const platform::AppHandle& app, const std::string& caller) {
  auto guard = app_state(app)->popover_payloads.lock();
  if (!guard) return nullptr;
  auto it = (*guard)->find(caller);
  return it == (*guard)->end() ? bj::Json(nullptr) : it->second;
}

}  // namespace pelnor::windows
