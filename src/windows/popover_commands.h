#pragma once
// What pages do with popovers: open one of a kind next to a point of their window with a payload,
// make a kind's window ahead of use, close them, fetch the payload, and report actions back to the
// page that opened them. The payload and action events go to every window's page.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::windows {

inline constexpr std::string_view kPopoverPayloadEvent = "halvestrom:popover-payload";
inline constexpr std::string_view kPopoverActionEvent = "halvestrom:popover-action";

struct OpenPopoverRequest {
  std::string kind;
  double x = 0;
  double y = 0;
  base::json::Json payload;
  std::optional<bool> persistent;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<std::string> title;
};
// The record's object form, or its array form of 4 to 8 values in the order above.
base::Result<OpenPopoverRequest> open_popover_request_read(const base::json::Json& value);

// Opens the popover for the calling window and gives its label. A persistent request makes a
// panel (760 x 440 unless given) and shows one that existed; an anchored popover is shown when its
// page asks to be sized. Errors: those of popover_window_create.
base::Result<std::string> open_popover(const platform::AppHandle& app, const std::string& caller,
                                       const OpenPopoverRequest& request);
// Makes the kind's window ahead of use, hidden, with the anchored popover's options.
base::Status prewarm_popover(const platform::AppHandle& app, std::string_view kind);
// A popover hides itself ("failed to hide popover: <shell text>"); any other window hides the
// popovers it opened.
base::Status close_popover(const platform::AppHandle& app, const std::string& caller);
// Sends the action to the page that opened the calling popover, then hides the popover unless
// `keep_open` is true.
void popover_action(const platform::AppHandle& app, const std::string& caller, const base::json::Json& action,
                    std::optional<bool> keep_open);
// The payload of the calling popover's latest opening, or null.
base::json::Json get_popover_payload(const platform::AppHandle& app, const std::string& caller);

}  // namespace pelnor::windows
