#pragma once
// The deck preview that pages show for a Google Slides deck: its title, editor address,
// revision, page size in pixels and each slide's id and content signature. Blocking: the command
// layer runs it as a task.
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::google::deck {

// Reads the deck (a "gslides:" reference, a Slides address or a bare id) through the deck cache;
// a missing grant raises the prompt and fails at once. Failures are the error's display text.
base::Result<base::json::Json> gslides_preview_deck(const platform::AppHandle& app, std::string_view preview_ref);

}  // namespace pelnor::google::deck
