#pragma once
// What the Hub's pages ask of the Google Slides side: sending a chart window to the active
// Slides tab through the extension, and opening a deck in the user's browser.
#include <memory>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/result.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

// Asks the extension of the only live profile to open the chart of `window_label` in the
// active Slides tab and waits up to 90000 ms. The answer {ok, error?, objectId?} as JSON text
// (an ok of false is an answer); failures: "Chrome extension is not connected", the profile
// texts, "No active Google Slides tab reported by the extension" and the request's texts.
base::Task<base::Result<std::string>> send_chart_to_slides(std::shared_ptr<windows::BridgeState> state,
                                                           std::string window_label);

// Opens `url` (untrimmed) when it is not blank, else the deck's editing address; only http
// and https addresses are opened. Failures: "That Slides presentation has no address.",
// "Could not open that presentation: <reason>".
base::Status focus_slides_presentation(std::string_view url, std::string_view presentation_id);

}  // namespace pelnor::bridge
