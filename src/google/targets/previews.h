#pragma once
// Google Slides decks shown in the Hub's preview, and the reply for a deck Google has just
// created or copied. Blocking: run on a worker.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "google/google_access.h"
#include "projects/presentations_state.h"

namespace pelnor::google::targets {

// Reads the deck (a "gslides:" reference, a Slides address or a bare id) through the deck cache
// and shows it in the preview: {"preview_ref", "presentation_url", "title", "slides", "reused"}.
// Failures: 400 with the reference's message, the deck read's (status, message), 500 with the
// preview's message.
std::expected<base::json::Json, GoogleFailure> gslides_preview_open(
    const GoogleCall& call, std::string_view reference, std::optional<std::uint32_t> slide,
    projects::PresentationsState& state = projects::presentations_state());

// {"presentation_url" (the editor address, ".../edit"), "preview_ref", "title" (Google's, else
// `fallback_title`), "slides" (count of Google's "slides", else 0)} for Google's presentation
// JSON; (502, "Google created no presentation id") when "presentationId" is missing, not a text
// or empty.
std::expected<base::json::Json, GoogleFailure> gslides_record_created(const base::json::Json& presentation,
                                                                      std::string_view fallback_title);

}  // namespace pelnor::google::targets
