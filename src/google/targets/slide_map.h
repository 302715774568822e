#pragma once
// The slide map of a Google deck (each slide's layout, title, first text boxes and picture count)
// and the picture of one slide of it, for the template guides and the slide map commands. Each
// runs in the call mode its caller gives. Blocking: run on a worker.
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "google/google_call.h"
#include "google/google_error.h"
#include "google/gslides_deck.h"
#include "google/targets/slide_summary.h"

namespace pelnor::google::targets {

// {"presentation_id", "slides", "title"} from a fresh read of the deck, one summary per slide.
// (400, the reference's error), or the read's failure.
std::expected<base::json::Json, GoogleFailure> gslides_deck_slide_map(const GoogleCall& call,
                                                                      std::string_view reference);

// The path of the slide's picture: the cached deck when it has the slide, else a fresh read.
// (404, "the presentation has no slide <id>.") asks Google for no picture.
std::expected<std::string, GoogleFailure> gslides_template_thumbnail(const GoogleCall& call, std::string_view reference,
                                                                     std::string_view slide_id);

}  // namespace pelnor::google::targets
