// Pictures and effects in the slide renderer: a 4000 x 3000 JPEG at class 1024 (cold and
// cached), the frame walk of a 30-frame GIF, colour effects in megapixels per second, a
// 512 x 512 bevel on a 1,000-segment outline, and shadow and glow on a 1920 x 1080 canvas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "slide-editor/render/bevel.h"
#include "slide-editor/render/images/blip_effects.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/scene3d.h"
#include "slide-editor/render/tests/support/render_fixtures.h"
#include "testing/image_fixtures.h"

namespace render_pictures_bench {
namespace {

using namespace quarvelin;
using namespace quarvelin::render;
namespace fx = pelnor::testing;

model::MediaBytes media(fx::Bytes bytes) { return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)); }

// A photograph-like picture: smooth gradients with some detail, so the JPEG is not trivial.
base::Image photo(std::uint32_t w, std::uint32_t h) {
  // Four bytes per pixel, row after row. Widening to size_t first keeps the product from wrapping
  // at 32 bits.
  base::Image img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &img.rgba[(std::size_t{y} * w + x) * 4];
      // Scaled to the width, so the ramp stops just short of full: at x = 3999 of 4000 it is 254.
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
      p[3] = 255;
    }
  }
  return img;
}

// Encoded once, on the first call, and shared by both JPEG benchmarks, so they decode the same
// bytes.
const model::MediaBytes& big_jpeg() {
  static const model::MediaBytes bytes = media(fx::jpeg_file(photo(4000, 3000)));
  return bytes;
}

void BM_JpegClass1024Miss(benchmark::State& state) {
  for (auto _ : state) {
    // Without this, passes after the first could be answered from the cache and the decode would
    // not be measured.
    picture_cache_clear();
    benchmark::DoNotOptimize(decode_image_cached(big_jpeg(), 1000, {}));
  }
}
BENCHMARK(BM_JpegClass1024Miss)->Unit(benchmark::kMillisecond);

void BM_JpegClass1024Hit(benchmark::State& state) {
  picture_cache_clear();
  // Fills the cache before timing starts, so the result does not depend on which benchmark ran
  // earlier. The arguments must match those in the loop, or the first timed call may have to
  // decode.
  decode_image_cached(big_jpeg(), 1000, {});
  for (auto _ : state) benchmark::DoNotOptimize(decode_image_cached(big_jpeg(), 1000, {}));
}
BENCHMARK(BM_JpegClass1024Hit);

void BM_Gif30Frames(benchmark::State& state) {
  std::vector<fx::GifFrameSpec> frames;
  for (int i = 0; i < 30; ++i) {
    // Red rises by 8 per frame, so no two are alike; the last is 29 * 8 = 232, still within a
    // byte.
    frames.push_back({fx::solid_image(200, 150, static_cast<std::uint8_t>(i * 8), 40, 200), 0, 0, 5, 1});
  }
  const auto gif = media(fx::gif_file(400, 300, frames));
  for (auto _ : state) {
    picture_cache_clear();
    benchmark::DoNotOptimize(decode_animated_gif(gif, {}));
  }
}
BENCHMARK(BM_Gif30Frames)->Unit(benchmark::kMillisecond);

void BM_BlipEffects(benchmark::State& state) {
  base::Image img = photo(1024, 1024);
  BlipEffects effects;
  effects.brightness = 0.1;
  effects.contrast = 0.2;
  effects.grayscale = true;
  effects.duotone = std::pair{model::rgba(10, 20, 80), model::rgba(250, 240, 200)};
  for (auto _ : state) {
    // Works in place, so a later pass starts from the previous pass's output and not from the
    // photograph. The pixel count, on which the rate rests, stays the same.
    apply_blip_effects(img.rgba, img.width, img.height, effects);
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1024 * 1024 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlipEffects)->Unit(benchmark::kMillisecond);

void BM_Bevel512On1000Segments(benchmark::State& state) {
  Path path;
  // A circle of radius 90 about (100, 100), reaching from 10 to 190 and so inside the 200 x 200
  // box passed below. One move and 999 lines leave the closing segment as the thousandth.
  for (int i = 0; i < 1000; ++i) {
    const double t = 2 * std::numbers::pi * i / 1000;
    const Point p{100 + 90 * std::cos(t), 100 + 90 * std::sin(t)};
    path.push_back(i == 0 ? geom::PathSegment::move_to(p) : geom::PathSegment::line_to(p));
  }
  path.push_back(geom::PathSegment::close());
  const BevelTop bevel{"circle", parse_light_rig_material(""), 6, 6};
  for (auto _ : state) {
    RenderCanvas canvas(512, 512);
    // 2.56 is 512 / 200, which scales the box to the full canvas; change either size and this must
    // follow.
    render_bevel(canvas, bevel, model::rgba(200, 30, 30), true, path, {0, 0, 200, 200}, Affine{2.56, 0, 0, 2.56, 0, 0}, 1);
    benchmark::DoNotOptimize(canvas.finish());
  }
}
BENCHMARK(BM_Bevel512On1000Segments)->Unit(benchmark::kMillisecond);

// The shadow is present in both variants and the flag adds the glow, so the difference between the
// two timings is the glow's cost.
model::Presentation effects_deck(bool glow) {
  model::Shape s = render::testing::rect_shape(2, 200, 120, 500, 300, render::testing::solid(model::rgba(40, 90, 200)));
  s.effects = model::EffectList{};
  model::Shadow shadow;
  shadow.color = model::Color::srgb(model::rgba(0, 0, 0, 100));
  shadow.blur_radius = 12;
  shadow.distance = 8;
  shadow.direction = 45;
  s.effects->outer_shadow = shadow;
  if (glow) s.effects->glow = model::Glow{model::Color::srgb(model::rgba(255, 200, 0)), 18};
  return render::testing::deck_with({s}, 960, 540);
}

void BM_ShadowAndGlow1080p(benchmark::State& state) {
  const auto deck = effects_deck(state.range(0) != 0);
  // At scale 2 the 960 x 540 deck comes out at 1920 x 1080.
  SlideRenderOptions options;
  options.scale = 2;
  for (auto _ : state) benchmark::DoNotOptimize(render_slide_rgba(deck, 0, options));
}
BENCHMARK(BM_ShadowAndGlow1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace render_pictures_bench
