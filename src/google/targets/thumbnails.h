#pragma once
// Pictures of single slides of a Google deck, downloaded once per version of the slide's content
// (its signature): from the thumbnail table, else from the file left by an earlier run, else
// from Google (always the large size). A new version replaces the slide's older files. A stored
// file is reused only while it is whole and names the deck, the version and the slide inside
// (templates/thumb_cache.h); a damaged or foreign one is fetched again. Blocking: run on a worker.
#include <filesystem>
#include <string_view>

#include "google/google_access.h"
#include "google/gslides_deck.h"

namespace pelnor::google::targets {

// The PNG file of the slide. Google's errors as they come; Api 502 "Google sent a thumbnail
// without a URL"; a picture that cannot be stored is Network with the reason.
GoogleResult<std::filesystem::path> gslides_thumbnail_png(const GoogleCall& call, std::string_view presentation_id,
                                                          const GslidesDeck& deck, std::string_view slide_id);

}  // namespace pelnor::google::targets
