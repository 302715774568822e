// Hot paths of the slide renderer on slides built in code: a 17-stop gradient, a "shape" path
// gradient at 384 x 384, a dashed compound outline, and encoding a 1920 x 1080 PNG.
#include <benchmark/benchmark.h>

#include <memory>

#include "slide-editor/model/theme.h"
#include "slide-editor/render/render.h"

namespace render_slides_bench {
namespace {

using namespace quarvelin;

// Sets no slide size, so the slide is as large as a default-constructed Presentation makes it; the
// 1920 x 1080 in BM_EncodePng1920x1080 depends on that default times the scale of 2.
model::Presentation deck_with(model::Shape shape) {
  model::Presentation p;
  auto master = std::make_shared<model::SlideMaster>();
  master->theme = model::theme_default();
  master->background = model::BackgroundFill{model::fill_solid(model::Color::srgb(model::kOpaqueWhite))};
  p.masters.push_back(master);
  auto slide = std::make_shared<model::Slide>();
  slide->shapes.push_back(std::move(shape));
  p.slides.push_back(slide);
  return p;
}

// The outline is set to an explicit NoFill, not left unset, so a bench that uses this shape as it
// comes measures the fill without a line. BM_DashedCompoundOutline does the reverse: it passes
// NoFill here and replaces the outline.
model::Shape shape(model::Fill fill, std::string preset = "rect") {
  model::Shape s;
  s.id = 2;
  s.frame = model::Xfrm{40, 40, 880, 460};
  s.geometry = model::PresetGeometry{std::move(preset), {}};
  s.fill = std::move(fill);
  s.outline = model::LineProps{};
  s.outline->fill = model::NoFill{};
  return s;
}

// Hands over just two stops, at 0 and 1. The 17 in BM_SeventeenStopGradient is not set here.
model::GradientFill red_to_blue(model::GradientShade shade) {
  model::GradientFill g;
  g.stops = {{0, model::Color::srgb(model::rgba(255, 0, 0))}, {1, model::Color::srgb(model::rgba(0, 0, 255))}};
  g.shade = std::move(shade);
  return g;
}

// The caller builds the deck before the loop starts, so the timing covers rendering slide 0 and
// nothing of the model's construction. A deck passed as a temporary lives until this call returns.
void run(benchmark::State& state, const model::Presentation& deck, double scale) {
  render::SlideRenderOptions options;
  options.scale = scale;
  for (auto _ : state) benchmark::DoNotOptimize(render::render_slide_rgba(deck, 0, options));
}

void BM_SeventeenStopGradient(benchmark::State& state) {
  run(state, deck_with(shape(red_to_blue(model::LinearShade{30}))), 2);
}
BENCHMARK(BM_SeventeenStopGradient)->Unit(benchmark::kMillisecond);

void BM_ShapePathGradient384(benchmark::State& state) {
  auto s = shape(red_to_blue(model::PathShade{"shape", {0.5, 0.5, 0.5, 0.5}}), "star24");
  // A square frame replaces the 880 x 460 one, so both sides come to 460 * 2 = 920 pixels.
  s.frame = model::Xfrm{40, 40, 460, 460};
  run(state, deck_with(s), 2);  // 920 device pixels: sampled at 384 x 384
}
BENCHMARK(BM_ShapePathGradient384)->Unit(benchmark::kMillisecond);

void BM_DashedCompoundOutline(benchmark::State& state) {
  auto s = shape(model::NoFill{}, "ellipse");
  model::LineProps line;
  line.fill = model::fill_solid(model::Color::srgb(model::rgba(0, 0, 128)));
  line.width = 12;
  line.compound = model::kCompoundTriple;
  line.dash = model::PresetDash{"lgDashDotDot"};
  s.outline = line;
  run(state, deck_with(s), 2);
}
BENCHMARK(BM_DashedCompoundOutline)->Unit(benchmark::kMillisecond);

void BM_EncodePng1920x1080(benchmark::State& state) {
  render::SlideRenderOptions options;
  options.scale = 2;
  // Rendered once ahead of the loop, so the timing covers the PNG encoding alone.
  const auto slide = render::render_slide_rgba(deck_with(shape(red_to_blue(model::LinearShade{30}))), 0, options);
  for (auto _ : state) benchmark::DoNotOptimize(render::encode_rgba_png(slide));
}
BENCHMARK(BM_EncodePng1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace render_slides_bench
