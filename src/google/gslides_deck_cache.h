#pragma once
// The decks read from Google during this run, by presentation id. Every whole-deck read of the
// Slides target goes through `gslides_fetch_deck`, which replaces the cached copy; readers that
// only want the last copy seen take `gslides_cached_deck`, which never asks Google. Entries are
// never removed while the Hub runs. Blocking: run on a worker.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "google/google_call.h"
#include "google/google_error.h"
#include "google/gslides_deck.h"

namespace pelnor::google {

// Reads and parses the whole presentation and stores a copy under `presentation_id`. A failure
// is `google_error_response` of the Google error and leaves the cache as it was.
std::expected<GslidesDeck, GoogleFailure> gslides_fetch_deck(const GoogleCall& call, std::string_view presentation_id);

// The deck that the last successful fetch of that id stored, if any.
std::optional<GslidesDeck> gslides_cached_deck(std::string_view presentation_id);

}  // namespace pelnor::google
