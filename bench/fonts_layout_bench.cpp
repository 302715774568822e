// Text layout per body: a 10-paragraph Latin body, an Arabic body, a CJK body and an
// overflowing normal-autofit body (14 layouts per call). Fonts come from the text layout test
// tree; the first layout of each body (family loading) is outside the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/model/vocabulary.h"

namespace fonts_layout_bench {
using namespace quarvelin;

namespace {

// Times the autofit text layout of prepared shapes. Each benchmark builds one shape with body_of
// and hands it to run_layout, which does one untimed layout and then repeats the same call in the
// timed loop. The layouts share the color context of a single Deck, built on the first call to
// deck(), whose theme names a minor font for each of the three scripts.
struct Deck {
  model::Presentation presentation;
  model::ColorContext context;
  Deck() {
    // The environment is process-wide, so it is set here, inside the first deck() call. That call
    // is an argument of the first layout, so the variables are in place before any layout starts.
    setenv("WINDIR", FONTS_LAYOUT_WINDIR, 1);
    unsetenv("LOCALAPPDATA");
    unsetenv("PELNOR_FONT_DIRS");
    auto master = std::make_shared<model::SlideMaster>();
    master->theme = model::theme_default();
    master->theme.font_scheme.minor.latin = "Carlito";
    master->theme.font_scheme.minor.complex_script = "Noto Naskh Arabic";
    master->theme.font_scheme.minor.east_asian = "Noto Sans CJK SC";
    presentation.masters.push_back(master);
    // Derived last, once the three fonts are set and the master is in the presentation.
    context = model::color_context_for_master(presentation, *master);
  }
};

const Deck& deck() {
  static const Deck d;
  return d;
}

model::Shape body_of(const std::string& text, int paragraphs, bool rtl, std::optional<model::Autofit> autofit) {
  model::Shape shape = model::shape_new_default();
  shape.text_box = true;
  model::TextBody body;
  body.body_props.autofit = autofit;
  for (int i = 0; i < paragraphs; ++i) {
    model::Paragraph p;
    p.props.rtl = rtl;
    model::TextRun run;
    run.kind = model::run::Text{};
    run.text = text;
    run.props.size = 18;
    if (rtl) run.props.language = "ar-SA";
    p.runs.push_back(run);
    body.paragraphs.push_back(p);
  }
  // Always filled, which run_layout relies on when it dereferences shape.text.
  shape.text = body;
  return shape;
}

void run_layout(benchmark::State& state, const model::Shape& shape, double height) {
  fonts::TextLayoutOptions options;
  options.box = {0, 0, 400, height};
  // Same arguments as the timed call, so the work done only once per body falls here. The shape is
  // a temporary of the caller and lives until run_layout returns.
  benchmark::DoNotOptimize(fonts::layout_text_body_autofit(deck().context, shape, *shape.text, options));
  for (auto _ : state) {
    auto layout = fonts::layout_text_body_autofit(deck().context, shape, *shape.text, options);
    benchmark::DoNotOptimize(layout);
  }
}

const std::string kLatin =
    "The quick brown fox jumps over the lazy dog, office efficiency and fine typography in one line.";
const std::string kArabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A \u0627\u0644\u0639\u0631\u0636 "
                            "\u0627\u0644\u062A\u0642\u062F\u064A\u0645\u064A \u0644\u0647\u0630\u0627 \u0627\u0644\u0639\u0627\u0645";
// Sixteen characters without a space, so line breaking cannot lean on word gaps as it can in the
// Latin body.
const std::string kCjk = "\u4E00\u4E01\u4E2D\u6587\u3042\u3044\u30A2\u3002\u4E00\u4E01\u4E2D\u6587\u3042\u3044\u30A2\u3002";

void BM_LatinTenParagraphs(benchmark::State& state) { run_layout(state, body_of(kLatin, 10, false, {}), 600); }
void BM_ArabicBody(benchmark::State& state) { run_layout(state, body_of(kArabic, 4, true, {}), 600); }
void BM_CjkBody(benchmark::State& state) { run_layout(state, body_of(kCjk, 6, false, {}), 600); }
void BM_OverflowingAutofit(benchmark::State& state) {
  // The text is that of the Latin benchmark; only the height, 120 instead of 600, and the autofit
  // setting differ, so the gap between the two results is the cost of fitting.
  run_layout(state, body_of(kLatin, 10, false, model::Autofit::normal(1.0, 0)), 120);
}

}  // namespace

BENCHMARK(BM_LatinTenParagraphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CjkBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverflowingAutofit)->Unit(benchmark::kMicrosecond);
}  // namespace fonts_layout_bench
