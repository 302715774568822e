#pragma once
// Page elements of a Google deck described to AI assistants as JSON (keys in byte order): id,
// name, kind, frame in pixels, placeholder role, paragraphs, alternative text, rotation, group
// members and table cells with the merged cells spelled out; and the page size in pixels.
#include "base/json_fwd.h"
#include "google/gslides_deck.h"

namespace pelnor::google::deck {

// The description of one element; recursive over its group members.
base::json::Json gslides_element_json(const GslidesElement& element);
// The "paragraphs" list of an element (a placeholder's paragraphs inherit its font size).
base::json::Json gslides_paragraphs_json(const GslidesElement& element);
// The "cells" list of a table: per grid row, each position's text, or null where merged.
base::json::Json gslides_table_cells_json(const GslidesTable& table);
// {"height", "width"} in whole pixels, as floats.
base::json::Json gslides_page_size_px_json(const GslidesDeck& deck);

}  // namespace pelnor::google::deck
