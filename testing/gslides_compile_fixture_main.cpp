// Compiles an edit list against a deck as the Google Slides commit does, without Google:
//   gslides_compile_fixture deck.json edits.json
// deck.json is a presentation as the Slides API returns it; edits.json an array of slide
// edits. Prints one line of JSON per edit: its requests, results, warnings and the rest of the
// compile output, or {"edit": n, "error": text}. A failed edit leaves the deck as it was before
// it, and the later edits compile against that deck. New object ids count up from
// hv_00000000000000000001, so runs repeat.
#include <cstdio>
#include <string>

#include "base/fs.h"
#include "base/json.h"
#include "google/deck/gslides_compile_output.h"
#include "google/deck/gslides_slide_compile.h"
#include "google/gslides_deck.h"
#include "slides/slide_ops.h"

namespace {

using base::json::Json;
using namespace pelnor::google::deck;

constexpr std::uint64_t kMaxInput = 256ull << 20;

base::Result<Json> read_json(const char* path) {
  const std::string text = BASE_TRY_CONTEXT(base::read_file(path, kMaxInput), "{}: ", path);
  return BASE_TRY_CONTEXT(base::json::parse(text), "{}: ", path);
}

Json keys_json(const std::vector<GslidesElementKey>& keys) {
  Json out = Json::array();
  for (const auto& [slide, element] : keys) out.push_back(Json::array({slide, element}));
  return out;
}

Json output_json(std::size_t number, const GslidesCompileOutput& output) {
  Json pending = Json::array();
  for (const auto& image : output.pending_images) {
    Json entry{{"kind", image.kind == GslidesPendingImage::Kind::chart ? "chart" : "picture"},
               {"slide_object_id", image.slide_object_id},
               {"object_id", image.object_id},
               {"request_index", image.request_index},
               {"frame", {image.frame.x, image.frame.y, image.frame.cx, image.frame.cy}}};
    if (image.kind == GslidesPendingImage::Kind::picture) entry["source_path"] = image.source_path;
    pending.push_back(std::move(entry));
  }
  Json out{{"edit", number},
           {"requests", output.requests},
           {"results", output.results},
           {"warnings", output.warnings},
           {"pending_images", std::move(pending)},
           {"resized_pictures", keys_json(output.resized_pictures)},
           {"touched_elements", keys_json(output.touched_elements)}};
  if (output.slide_object_id) out["slide_object_id"] = *output.slide_object_id;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s deck.json edits.json\n", argv[0]);
    return 2;
  }
  const auto deck_json = read_json(argv[1]);
  const auto edits = read_json(argv[2]);
  if (!deck_json || !edits) {
    std::fprintf(stderr, "%s\n", (!deck_json ? deck_json.error() : edits.error()).c_str());
    return 1;
  }
  if (!edits->is_array()) {
    std::fprintf(stderr, "%s: expected an array of slide edits\n", argv[2]);
    return 1;
  }
  pelnor::google::GslidesDeck deck = pelnor::google::gslides_parse_presentation(*deck_json);
  const GslidesIdSource ids = gslides_counting_ids();
  std::size_t number = 0;
  for (const Json& edit : *edits) {
    ++number;
    GslidesCompileOutput output;
    output.ids = ids;
    auto parsed = pelnor::slides::slide_edit_parse(edit);
    base::Status compiled = parsed ? base::Status{} : base::Status{base::fail(parsed.error())};
    if (parsed) {
      pelnor::google::GslidesDeck before = deck;
      compiled = gslides_compile_slide_op(deck, *parsed, output);
      if (!compiled) deck = std::move(before);
    }
    const Json line = compiled ? output_json(number, output) : Json{{"edit", number}, {"error", compiled.error()}};
    std::printf("%s\n", base::json::write(line).c_str());
  }
  return 0;
}
