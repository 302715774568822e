// Colour resolution and run-property inheritance over the default deck: the two
// calls the renderer and text layout make most.
#include <benchmark/benchmark.h>

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/default_master.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/theme.h"

namespace model_bench {
namespace {

using namespace quarvelin::model;

// Members initialise in declaration order, and each needs the ones above it: slide refers into
// presentation, and context is built from both. Reordering them would read an unbuilt member. In a
// copy, slide would still refer to the first object's presentation.
struct Deck {
  Presentation presentation = presentation_default(960, 540, theme_default(), true);
  const Slide& slide = *presentation.slides.front();
  ColorContext context = *color_context_for_slide(presentation, slide);
};

// Each iteration resolves one colour with a transform and one without, hence two items per
// iteration.
void BM_ColorResolve(benchmark::State& state) {
  const Deck deck;
  Color color = Color::scheme(SchemeSlot::kTx1);
  color.transforms.push_back({ColorTransformKind::kTint, 75000});
  const Color plain = Color::scheme(SchemeSlot::kAccent1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(color_resolve(deck.context, color));
    benchmark::DoNotOptimize(color_resolve(deck.context, plain));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ColorResolve);

// The paragraph is made apart from the deck, while the shape it is resolved against is the first
// one on the deck's first slide.
void BM_TextResolveRunProps(benchmark::State& state) {
  const Deck deck;
  const Shape& title = deck.slide.shapes.front();
  Paragraph paragraph = paragraph_from_text("Quarterly results");
  for (auto _ : state) {
    benchmark::DoNotOptimize(text_resolve_run_props(deck.context, title, paragraph, paragraph.runs.front()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextResolveRunProps);

}  // namespace
}  // namespace model_bench
