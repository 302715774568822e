// Compiling an edit list of 50 slide edits against a 300-slide Google Slides deck of about
// 10 MB, as every commit to a Google deck does after reading it: text, moves, new boxes,
// renames, fills, notes, table cells and slides added, duplicated, moved and deleted.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "google/deck/gslides_compile_output.h"
#include "google/deck/gslides_slide_compile.h"
#include "google/gslides_deck.h"
#include "slides/slide_ops.h"
#include "testing/gslides_deck_builder.h"

namespace gslides_compile_bench {
namespace {

using base::json::Json;
using namespace pelnor::google;

// Times compiling a fixed list of slide edits into Google Slides requests. The edits are parsed
// once; each iteration then copies the source deck and compiles the edits in order against that
// one copy, so later edits meet the slides as earlier ones left them. A second benchmark times the
// copy alone, which shows how much of the first figure is copying.
std::vector<pelnor::slides::SlideEdit> fifty_edits() {
  std::vector<pelnor::slides::SlideEdit> edits;
  for (int n = 0; n < 50; ++n) {
    // Spreads the edits over slides 1 to 290 without repeating a number, since 37 and 290 share no
    // factor: n = 1 gives 38, n = 2 gives 75.
    const int slide = 1 + (n * 37) % 290;
    // Ids count from 0 and positions from 1, so slide 38 is slide_37. Ids still find their slide
    // after the edits that add, move or delete slides have shifted the positions.
    const std::string id = "slide_" + std::to_string(slide - 1);
    Json edit;
    switch (n % 10) {
      case 0:
        edit = Json{{"op", "add_slide"}, {"position", slide}, {"layout", "TITLE_AND_BODY"},
                    {"ops", Json::array({Json{{"op", "set_text"}, {"shape", "title"}, {"text", "New slide"}}})}};
        break;
      case 1:
        edit = Json{{"op", "duplicate_slide"}, {"slide", slide}, {"position", slide + 5}};
        break;
      case 2:
        edit = Json{{"op", "move_slide"}, {"slide", slide}, {"position", 1}};
        break;
      case 3:
        // Takes slide_299 down to slide_295 as n / 10 goes from 0 to 4. The other edits name ids
        // up to slide_289, so none of them refers to a deleted slide.
        edit = Json{{"op", "delete_slide"}, {"slide_id", "slide_" + std::to_string(299 - n / 10)}};
        break;
      default:
        // Used for 30 of the 50 edits, with seven operations each. Their order matters: the rename
        // looks for the box named Note that the operation before it adds.
        edit = Json{{"slide_id", id},
                    {"ops", Json::array({
                                Json{{"op", "set_text"},
                                     {"shape", "body"},
                                     {"paragraphs", Json::array({Json{{"text", "One"}, {"bullet", true}},
                                                                 Json{{"text", "Two \U0001F600"}, {"bullet", true}, {"level", 1}},
                                                                 Json{{"runs", Json::array({"plain ", Json{{"text", "bold"}, {"bold", true}}})}}})}},
                                Json{{"op", "move"}, {"shape", id + "_shape_3"}, {"x", 40}, {"y", "1in"}},
                                Json{{"op", "add_text_box"}, {"name", "Note"}, {"text", "Remember"}, {"width", 200}, {"height", 40}},
                                Json{{"op", "rename"}, {"shape", "Note"}, {"name", "Note 2"}},
                                Json{{"op", "set_fill"}, {"shape", id + "_shape_5"}, {"fill", "#1B7A6E"}},
                                Json{{"op", "set_cell"}, {"shape", id + "_table"}, {"row", 2}, {"column", 3}, {"text", "42"}},
                                Json{{"op", "set_notes"}, {"text", "Updated notes"}},
                            })}};
    }
    edits.push_back(pelnor::slides::slide_edit_parse(edit).value());
  }
  return edits;
}

void BM_GslidesCompileFiftyEdits(benchmark::State& state) {
  const GslidesDeck source = gslides_parse_presentation(pelnor::testing::gslides_large_deck(300));
  const auto edits = fifty_edits();
  std::size_t requests = 0;
  std::size_t failed = 0;
  for (auto _ : state) {
    GslidesDeck deck = source;  // every commit compiles against its own copy
    // The name before :: is looked up among namespaces and types only, so the local variable deck
    // does not hide the namespace.
    const deck::GslidesIdSource ids = deck::gslides_counting_ids();
    // Cleared in each iteration, so the counters describe one pass over the 50 edits and not the
    // sum of all passes.
    requests = 0;
    failed = 0;
    for (const auto& edit : edits) {
      deck::GslidesCompileOutput output;
      output.ids = ids;
      // A failed edit is counted and the rest still run. Watch this counter after changing the
      // edits: failures mean that less work is being timed.
      if (!deck::gslides_compile_slide_op(deck, edit, output)) ++failed;
      requests += output.requests.size();
    }
    benchmark::DoNotOptimize(deck);
  }
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["failed_edits"] = static_cast<double>(failed);
}
BENCHMARK(BM_GslidesCompileFiftyEdits)->Unit(benchmark::kMillisecond);

void BM_GslidesDeckCopy(benchmark::State& state) {
  const GslidesDeck source = gslides_parse_presentation(pelnor::testing::gslides_large_deck(300));
  for (auto _ : state) {
    GslidesDeck deck = source;
    benchmark::DoNotOptimize(deck);
  }
}
BENCHMARK(BM_GslidesDeckCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gslides_compile_bench
