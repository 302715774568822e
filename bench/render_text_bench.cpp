// Text on the slide renderer's canvas: a text-heavy body drawn by draw_text_layout (glyphs
// per second with the glyph path cache cold and warm), a colour glyph, a 20 x 10 table and
// 1,000 metafile text items. Fonts come from the text layout test tree and the colour glyph
// test fonts; layouts are built outside the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/render/metafile/metafile_picture.h"
#include "slide-editor/render/table/table.h"
#include "slide-editor/render/text/color_glyphs.h"
#include "slide-editor/render/text/text_draw.h"

namespace render_text_bench {
using namespace quarvelin;

namespace {

// Font setup shared by the benches that lay out or draw through deck(). The constructor body
// changes the environment of the whole process, and the changes stay after it returns. The context
// is computed last because it is derived from the finished master and presentation.
struct Deck {
  model::Presentation presentation;
  model::ColorContext context;
  Deck() {
    // The final 1 overwrites a WINDIR that is already set. Together with the two unsetenv calls
    // this keeps the caller's own values of these variables out of the measurement. It has to come
    // before the first layout, which heavy_layout ensures by calling deck() for its context.
    setenv("WINDIR", RENDER_TEXT_WINDIR, 1);
    unsetenv("LOCALAPPDATA");
    unsetenv("PELNOR_FONT_DIRS");
    auto master = std::make_shared<model::SlideMaster>();
    master->theme = model::theme_default();
    master->theme.font_scheme.minor.latin = "Carlito";
    master->theme.font_scheme.major.latin = "Carlito";
    presentation.masters.push_back(master);
    context = model::color_context_for_master(presentation, *master);
  }
};
// Built on the first call and kept until the program ends, so the references handed out stay valid
// and the environment is changed once.
const Deck& deck() {
  static const Deck d;
  return d;
}

// Twelve equal paragraphs at size 14 whose runs name no typeface; the theme's Carlito is there for
// them. The box has the same 880 x 500 size that the draw calls pass, so change them together.
fonts::TextLayout heavy_layout() {
  model::Shape shape = model::shape_new_default();
  model::TextBody body;
  for (int p = 0; p < 12; ++p) {
    model::Paragraph para;
    model::TextRun run;
    run.kind = model::run::Text{};
    run.text = "The quarterly figures show steady growth across every region, with margins widening as costs fell.";
    run.props.size = 14;
    para.runs.push_back(run);
    body.paragraphs.push_back(para);
  }
  fonts::TextLayoutOptions options;
  options.box = {0, 0, 880, 500};
  options.no_autofit = true;
  return fonts::layout_text_body_autofit(deck().context, shape, body, options);
}

std::size_t glyph_count(const fonts::TextLayout& layout) {
  std::size_t n = 0;
  for (const auto& r : layout.runs) n += r.glyphs.size();
  return n;
}

// Nothing fills the cache before the loop, so the first iteration can still pay for misses; the
// later ones find what it stored. Creating the canvas is inside the timing here but outside it in
// BM_DrawTextLayoutCold, so the gap between the two results is not purely the cost of the cache.
void BM_DrawTextLayoutWarm(benchmark::State& state) {
  const fonts::TextLayout layout = heavy_layout();
  const std::size_t glyphs = glyph_count(layout);
  for (auto _ : state) {
    render::RenderCanvas canvas(960, 540);
    render::draw_text_layout(canvas, layout, {0, 0, 880, 500}, render::Affine{1, 0, 0, 1, 40, 20}, {});
    benchmark::DoNotOptimize(canvas.open_layers());
  }
  // The count is the total over all iterations, and kIsRate divides it by the elapsed time: 1,000
  // glyphs drawn 50 times in 2 s give 25,000 glyphs/s.
  state.counters["glyphs/s"] = benchmark::Counter(double(glyphs) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawTextLayoutWarm)->Unit(benchmark::kMillisecond);

void BM_DrawTextLayoutCold(benchmark::State& state) {
  const fonts::TextLayout layout = heavy_layout();
  const std::size_t glyphs = glyph_count(layout);
  for (auto _ : state) {
    state.PauseTiming();
    // Fill the per-thread cache past its limit with throw-away entries: the next insertion
    // empties it, so every glyph of the draw misses the thread cache.
    const auto empty = std::make_shared<const render::Path>();
    // The test is <=, so the loop stops at one entry more than the limit. Each g makes a new key,
    // without which the size would not grow, and all entries share one empty path, which keeps the
    // filling cheap.
    for (std::uint32_t g = 0; render::glyph_path_cache_size() <= render::kGlyphPathCacheLimit; ++g) {
      render::glyph_path_cache_put(0xFFFFFFF0u, g, empty);
    }
    render::RenderCanvas canvas(960, 540);
    state.ResumeTiming();
    render::draw_text_layout(canvas, layout, {0, 0, 880, 500}, render::Affine{1, 0, 0, 1, 40, 20}, {});
    benchmark::DoNotOptimize(canvas.open_layers());
  }
  state.counters["glyphs/s"] = benchmark::Counter(double(glyphs) * state.iterations(), benchmark::Counter::kIsRate);
}
// The count is fixed because the library would otherwise choose it from the timed part, without
// regard to the untimed cache filling that each iteration repeats.
BENCHMARK(BM_DrawTextLayoutCold)->Unit(benchmark::kMillisecond)->Iterations(20);

// A file that cannot be opened gives empty bytes, and a failed load gives a null handle, which
// BM_ColorGlyph reports as a skip. The extra parentheses around the first iterator keep the line
// from being parsed as a function declaration.
fonts::FaceHandle color_face(const char* file) {
  std::ifstream in(std::filesystem::path(RENDER_COLOR_FONTS) / file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return fonts::font_face_from_data(fonts::FontData::from_buffer(std::move(bytes)), 0, "Colour", "Regular", {})
      .value_or(nullptr);
}

void BM_ColorGlyph(benchmark::State& state, const char* file, char32_t letter) {
  const fonts::FaceHandle face = color_face(file);
  if (!face) {
    state.SkipWithError("no colour font");
    return;
  }
  const std::uint32_t glyph = fonts::font_face_glyph_for_char(*face, letter);
  // Declared outside the loop so that the last draw's result reaches the "painted" counter: a 0
  // there means the time was measured on a draw that reported no glyph.
  bool drawn = false;
  for (auto _ : state) {
    render::RenderCanvas canvas(128, 128);
    drawn = render::draw_color_glyph(canvas, *face, glyph, render::Affine{1, 0, 0, 1, 0, 128}, 0.128, 0xFF000000u, 1);
    benchmark::DoNotOptimize(drawn);
  }
  state.counters["painted"] = drawn ? 1 : 0;
}
BENCHMARK_CAPTURE(BM_ColorGlyph, v1_sweep, "ColorTest1.ttf", U'C')->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ColorGlyph, v0_layers, "ColorTest0.ttf", U'A')->Unit(benchmark::kMicrosecond);

void BM_RenderTable20x10(benchmark::State& state) {
  model::Table table;
  // Ten columns of 90 add up to the 900 passed to render_table; twenty rows of 20 ask for 400,
  // below the 700 passed beside it.
  table.grid.assign(10, 90);
  for (int r = 0; r < 20; ++r) {
    model::TableRow row;
    row.height = 20;
    for (int c = 0; c < 10; ++c) row.cells.push_back(model::table_cell_default("Cell " + std::to_string(r * 10 + c)));
    table.rows.push_back(row);
  }
  render::SlideRenderOptions options;
  options.date_time = render::LocalDateTime{};
  const render::FieldContext fields = render::field_context_new(deck().presentation, options, 0);
  for (auto _ : state) {
    render::RenderCanvas canvas(960, 800);
    // A new state for each iteration, so nothing kept in it by one drawing can speed up the next.
    render::RenderState rs;
    benchmark::DoNotOptimize(render::render_table(rs, canvas, fields, deck().context, table, render::Affine{}, 900, 700,
                                                  false));
  }
}
BENCHMARK(BM_RenderTable20x10)->Unit(benchmark::kMillisecond);

void BM_MetafileText1000(benchmark::State& state) {
  metafile::MetafileDrawing drawing;
  drawing.width = 1000, drawing.height = 1000;
  std::vector<metafile::CanvasCommand> commands;
  for (int i = 0; i < 1000; ++i) {
    metafile::MetafileText text;
    text.text = "Item " + std::to_string(i);
    text.face = "Carlito";
    text.height = -12;
    drawing.items.push_back(metafile::TextItem{text});
    metafile::TextCommand cmd;
    // The command refers to its text by position in drawing.items, so the two pushes must stay in
    // step: pass i adds item i and the command for it.
    cmd.item = static_cast<std::size_t>(i);
    // Ten columns 100 apart and, by integer division, a hundred rows 10 apart: item 237 goes to
    // (700, 230). The last origin, (900, 990), is still inside the 1000 x 1000 drawing.
    cmd.origin = {double(i % 10) * 100, double(i / 10) * 10};
    commands.emplace_back(std::in_place_type<metafile::TextCommand>, cmd);
  }
  for (auto _ : state) {
    auto image = render::render_metafile_drawing(drawing, 1000,
                                                 [&](const metafile::MetafileDrawing&, const std::array<double, 4>&) {
                                                   // Returns a copy of the prepared list, so each call
                                                   // adds the copying of 1,000 commands to the timed
                                                   // work.
                                                   return commands;
                                                 });
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_MetafileText1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace render_text_bench
