#include <gtest/gtest.h>

#include <thread>

#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/tests/support/render_fixtures.h"
#include "testing/image_fixtures.h"

namespace quarvelin::render {
namespace {

namespace fx = pelnor::testing;

// Four threads render the same deck twice through the one picture cache (still pictures,
// an animated GIF at a time, a picture that fails, colour effects) and all get equal pixels.
// Run under the ThreadSanitizer preset, this is the cache's race check.
TEST(PictureCacheThreads, FourThreadsRenderingOneDeckAgreeAndShareTheCache) {
  picture_cache_clear();
  std::vector<model::Shape> shapes;
  std::vector<std::pair<std::uint32_t, fx::Bytes>> media = {
      {1, fx::png_file(fx::two_colour_image(64, 32, 0xFF0000FFu, 0xFF00FF00u))},
      {2, fx::jpeg_file(fx::solid_image(48, 48, 10, 120, 200))},
      {3, fx::gif_file(8, 8, {{fx::solid_image(8, 8, 255, 0, 0), 0, 0, 10, 1}, {fx::solid_image(8, 8, 0, 0, 255), 0, 0, 10, 1}})},
      {4, fx::Bytes{'b', 'r', 'o', 'k', 'e', 'n'}},
  };
  for (std::uint32_t i = 0; i < 8; ++i) {
    model::Shape s = testing::rect_shape(10 + i, 10 + 45.0 * (i % 4), 10 + 60.0 * (i / 4), 40, 40);
    model::BlipFill blip;
    blip.media = 1 + i % 4;
    blip.grayscale = i >= 4;
    s.kind = model::PictureShape{blip};
    shapes.push_back(std::move(s));
  }
  auto deck = testing::deck_with(std::move(shapes), 200, 130);
  for (auto& [id, bytes] : media) {
    model::MediaItem item;
    item.id = id;
    item.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    deck.media.push_back(std::move(item));
  }
  SlideRenderOptions options;
  options.scale = 1.5;
  options.media_times = {{12, 0.15}, {16, 0.05}};
  std::vector<std::vector<std::uint8_t>> results(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) results[t * 2 + round] = render_slide_rgba(deck, 0, options).pixels;
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
  const auto stats = picture_cache_stats();
  EXPECT_EQ(stats.failures, 1u);
  EXPECT_EQ(stats.animations, 2u) << "the GIF without and with grayscale";
}

}  // namespace
}  // namespace quarvelin::render
