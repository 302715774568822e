// Fuzzes Google Slides edit lists compiled against two fixture decks (the shared fixture deck
// and a two-slide large deck). The input is JSON: an array of slide edits, or one edit.
// Each edit is compiled as the Google Slides commit does: on a failure the deck goes back to
// its copy from before the edit. Checks: nothing crashes; after every edit the object ids of
// slides and of elements at any depth stay unique, slides are numbered 1..n, every pending
// picture points at a "createImage" request, and requests and results write as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "google/deck/gslides_compile_output.h"
#include "google/deck/gslides_slide_compile.h"
#include "google/gslides_deck.h"
#include "slides/slide_ops.h"
#include "testing/gslides_deck_builder.h"

namespace fuzz_gslides_edit_list_fuzz {

using base::json::Json;
using namespace pelnor::google;

// Pictures are read from disk by add_picture; the fuzzer names no real file.
void blank_paths(Json& value) {
  if (value.is_object()) {
    if (value.contains("path")) value["path"] = "/nonexistent/fuzz-picture.png";
    for (auto& [key, member] : value.items()) blank_paths(member);
  } else if (value.is_array()) {
    for (auto& member : value) blank_paths(member);
  }
}

void collect_ids(const GslidesElement& element, std::set<std::string>& ids) {
  if (!ids.insert(element.object_id).second) std::abort();
  for (const auto& child : element.children) collect_ids(child, ids);
}

void check_deck(const GslidesDeck& deck) {
  std::set<std::string> ids;
  for (std::size_t i = 0; i < deck.slides.size(); ++i) {
    const GslidesSlide& slide = deck.slides[i];
    if (slide.number != i + 1) std::abort();
    if (!ids.insert(slide.object_id).second) std::abort();
    for (const auto& element : slide.elements) collect_ids(element, ids);
  }
}

void check_output(const deck::GslidesCompileOutput& output) {
  for (const auto& image : output.pending_images) {
    if (image.request_index >= output.requests.size()) std::abort();
    if (!output.requests[image.request_index].contains("createImage")) std::abort();
  }
  for (const auto& request : output.requests) (void)base::json::write(request);
  for (const auto& result : output.results) (void)base::json::write(result);
}

void run(GslidesDeck deck, const Json& edits) {
  check_deck(deck);
  const deck::GslidesIdSource ids = deck::gslides_counting_ids();
  for (const Json& edit : edits) {
    auto parsed = pelnor::slides::slide_edit_parse(edit);
    if (!parsed) continue;
    deck::GslidesCompileOutput output;
    output.ids = ids;
    GslidesDeck before = deck;
    if (!deck::gslides_compile_slide_op(deck, *parsed, output)) deck = std::move(before);
    check_deck(deck);
    check_output(output);
  }
}

}  // namespace fuzz_gslides_edit_list_fuzz

FUZZ_TARGET(gslides_edit_list_fuzz) {
  using namespace fuzz_gslides_edit_list_fuzz;
  static const GslidesDeck fixture = gslides_parse_presentation(pelnor::testing::gslides_fixture_deck());
  static const GslidesDeck large = gslides_parse_presentation(pelnor::testing::gslides_large_deck(2));
  auto parsed = base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  Json edits = parsed->is_array() ? std::move(*parsed) : Json::array({std::move(*parsed)});
  if (edits.size() > 64) return 0;
  blank_paths(edits);
  run(fixture, edits);
  run(large, edits);
  return 0;
}
