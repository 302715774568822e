#pragma once
// What an assistant sees of a Google Slides deck before it works on it: page size, layouts and,
// for the slides asked for, their layout, address, shapes (charts marked and summarised), notes
// and what their layout or master draws behind them. Also the short text summaries and element
// counts of the slide maps. Pure: no state, no failure.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "google/gslides_deck.h"
#include "google/targets/target_state.h"

namespace pelnor::google::targets {

// {"brand"?, "layouts", "slide_count", "slide_size_px", "slides"}. `slide_numbers` empty: every
// slide; `charts` is what gslides_find_charts gave for the deck.
base::json::Json gslides_deck_outline(const GslidesDeck& deck, const std::vector<std::size_t>& slide_numbers,
                                      const std::map<std::string, ImageChartResult>& charts);

struct GslidesTextBox {
  std::string placeholder_type;  // empty when the element is no placeholder
  std::string name;              // its title, else the start of its text in quotes
  std::string text;              // at most 160 characters
  bool operator==(const GslidesTextBox&) const = default;
};

// The elements with text, depth first (each before its group members), appended to `out`.
void gslides_text_boxes(const std::vector<GslidesElement>& elements, std::vector<GslidesTextBox>& out);

// Elements of `kind` in the tree, group members included.
std::size_t gslides_count_kind(const std::vector<GslidesElement>& elements, std::string_view kind);

}  // namespace pelnor::google::targets
