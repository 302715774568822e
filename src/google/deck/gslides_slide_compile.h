#pragma once
// One slide edit of an edit list compiled into Slides requests: add, duplicate, delete or move
// a slide, and the shape ops of one slide. The deck model follows every request, so the next
// op or edit of the list sees the deck as Google will have it.
#include <cstddef>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "slides/slide_ops.h"

namespace pelnor::google {
struct GslidesDeck;
}

namespace pelnor::google::deck {

struct GslidesCompileOutput;

// {"updateSlidesPosition": {"slideObjectIds": [id], "insertionIndex": n}}: n is `to` + 1 when
// the slide moves towards the end (the API counts the index before the slide is taken out).
base::json::Json gslides_slides_position_request(std::string_view slide_object_id, std::size_t from, std::size_t to);

// Nothing is undone on a failure: the caller keeps its own copy of the deck from before.
base::Status gslides_compile_slide_op(google::GslidesDeck& deck, const slides::SlideEdit& edit,
                                      GslidesCompileOutput& output);

}  // namespace pelnor::google::deck
