/*
 * Checks how picture bytes become pixels: the size arithmetic, pixel conversion and resizing,
 * format decoding, colour effects, and the cache that joins these steps. Expected values are
 * either worked out by hand or computed by a slow per-pixel version written here, and random input
 * uses fixed seeds so a failure repeats. The cache tests share global state, so their fixture
 * clears it around each test. They watch the cache through its statistics and through pointer
 * equality: the same pointer means a stored picture was served, and a changed decode count means
 * work was done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/test/log_capture.h"
#include "slide-editor/render/images/blip_effects.h"
#include "slide-editor/render/images/drawn_size_cache.h"
#include "slide-editor/render/images/picture.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/metafile/tests/record_writer.h"
#include "testing/image_fixtures.h"

namespace quarvelin::render {
namespace {

using pelnor::testing::Bytes;
namespace fx = pelnor::testing;

// Each call allocates a new buffer, so two calls with equal bytes give different pointers. The
// cache tests rely on this to tell a match by content from a match by address.
model::MediaBytes media(Bytes bytes) { return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)); }

TEST(PictureSizeClass, TargetsMapToPowersOfTwoFrom16To32768) {
  // The result is the exponent of the smallest power of two that is not below the target, held
  // between 4 and 15. So 17 needs 32 and gives 5, 3000 needs 4096 and gives 12. NaN and negative
  // targets fall to the lowest class, and infinity to the highest.
  const std::pair<double, std::uint32_t> cases[] = {
      {1, 4}, {16, 4}, {17, 5}, {3000, 12}, {100000, 15}, {NAN, 4}, {-5, 4}, {INFINITY, 15}};
  for (const auto& [target, e] : cases) EXPECT_EQ(picture_size_class(target), e) << target;
}

TEST(PictureSizeClass, LargePicturesAreReducedOnlyBeyondTwiceTheClass) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  // The longer side is compared with twice the class: 3000 exceeds 2048, so it becomes 1024 and
  // the other side 2000 * 1024 / 3000 = 682.67, rounded to 683.
  EXPECT_EQ(picture_reduced_size(3000, 2000, 10), (Size{1024, 683})) << "class 1024";
  EXPECT_EQ(picture_reduced_size(3000, 2000, 11), (Size{3000, 2000})) << "class 2048 keeps up to 4096";
  // Here 100 * 16 / 5000 is 0.32, which would round to an empty picture without the lower limit of
  // 1.
  EXPECT_EQ(picture_reduced_size(5000, 100, 4), (Size{16, 1})) << "the shorter side stays at least 1";
  // The twofold allowance does not apply at this class: 5000 is under 8192 but is still reduced,
  // and 3000 * 4096 / 5000 = 2457.6 gives 2458.
  EXPECT_EQ(picture_reduced_size(5000, 3000, 12), (Size{4096, 2458})) << "class 4096 keeps only up to 4096";
}

TEST(PixmapFromRgba, PremultipliesWithRoundingAndRefusesBadSizes) {
  const Bytes px{200, 100, 50, 128, 255, 255, 255, 0};
  const auto p = pixmap_from_rgba(2, 1, px);
  ASSERT_TRUE(p);
  // Each channel is (value * 128 + 127) / 255 in integers: 200 gives 25727 / 255 = 100, 100 gives
  // 50 and 50 gives 25. The input order is R, G, B, A, while the packed word holds alpha in its
  // top byte.
  EXPECT_EQ(p->argb[0], 128u << 24 | 100u << 16 | 50u << 8 | 25u);
  // Zero alpha clears the colour too, so the white input leaves no trace in the premultiplied
  // word.
  EXPECT_EQ(p->argb[1], 0u);
  // The buffer has all 280000 bytes the size calls for, so the refusal can come only from the
  // width.
  EXPECT_FALSE(pixmap_from_rgba(70000, 1, Bytes(70000 * 4)));
  EXPECT_FALSE(pixmap_from_rgba(0, 1, px));
  EXPECT_FALSE(pixmap_from_rgba(3, 1, px)) << "fewer bytes than pixels";
}

// The plain form of both conversions, pixel by pixel.
std::uint32_t plain_argb(const std::uint8_t* p) {
  const std::uint32_t a = p[3];
  // Adding 127 before dividing by 255 rounds to the nearest integer, and with alpha 255 returns
  // the channel unchanged. The shifts need no brackets because they bind looser than the
  // arithmetic and tighter than the bitwise or.
  return a << 24 | (p[0] * a + 127) / 255 << 16 | (p[1] * a + 127) / 255 << 8 | (p[2] * a + 127) / 255;
}
std::uint32_t plain_average(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::uint32_t out = 0;
  // Each byte lane is summed on its own, so no carry reaches the next channel. The added 2 rounds
  // halves up: 1, 1, 2 and 2 sum to 6, and (6 + 2) / 4 gives 2.
  for (int s = 0; s < 32; s += 8) out |= (((a >> s & 0xFF) + (b >> s & 0xFF) + (c >> s & 0xFF) + (d >> s & 0xFF) + 2) / 4) << s;
  return out;
}

TEST(PixmapFromRgba, RunsOfOpaqueAndTranslucentPixelsConvertAlike) {
  std::mt19937 rng(3);
  // 23 pixels are five groups of four and three left over, so a conversion working in blocks must
  // also get its tail right.
  Bytes px(4 * 23);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(rng());
  // Only the alpha bytes are overwritten; the colours stay random. The last 11 pixels keep random
  // alpha, so the comparison covers both kinds of pixel and the change between them.
  for (std::size_t i = 0; i < 12; ++i) px[i * 4 + 3] = 255;  // three opaque blocks, then a mix
  const auto p = pixmap_from_rgba(23, 1, px);
  ASSERT_TRUE(p);
  for (std::size_t i = 0; i < 23; ++i) EXPECT_EQ(p->argb[i], plain_argb(&px[i * 4])) << "pixel " << i;
}

TEST(ResizeTriangle, RowsAlikeStayAlikeWhenOnlyTheHeightShrinks) {
  std::mt19937 rng(9);
  base::Image image;
  image.width = 37;  // 148 values a row: whole blocks of sixteen and a tail
  image.height = 9;
  Bytes row(37 * 4);
  for (auto& b : row) b = static_cast<std::uint8_t>(rng());
  // With every row equal, any weighted mean of rows must give that row back. A result off by even
  // one would show weights that do not sum to one or a rounding drift.
  for (int y = 0; y < 9; ++y) image.rgba.insert(image.rgba.end(), row.begin(), row.end());
  const base::Image out = resize_triangle(image, 37, 4);
  // Four output rows of 148 bytes each; the slices below would run past the end if this did not
  // hold, hence the assertion.
  ASSERT_EQ(out.rgba.size(), row.size() * 4);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(Bytes(out.rgba.begin() + y * 148, out.rgba.begin() + (y + 1) * 148), row) << "row " << y;
}

TEST(ResizeTriangle, OneAxisAloneGivesWhatTheOtherGivesOnTheTransposedPicture) {
  std::mt19937 rng(4);
  base::Image image{37, 23, Bytes(37 * 23 * 4)};
  for (auto& b : image.rgba) b = static_cast<std::uint8_t>(rng());
  const auto transposed = [](const base::Image& in) {
    base::Image out{in.height, in.width, Bytes(in.rgba.size())};
    for (std::uint32_t y = 0; y < in.height; ++y) {
      for (std::uint32_t x = 0; x < in.width; ++x) {
        // The pixel at column x, row y moves to column y, row x, so the output index uses the
        // input height as its row length. All four bytes move together, which keeps the channels
        // in order.
        std::memcpy(&out.rgba[(std::size_t{x} * in.height + y) * 4], &in.rgba[(std::size_t{y} * in.width + x) * 4], 4);
      }
    }
    return out;
  };
  EXPECT_EQ(resize_triangle(image, 37, 23), image) << "the same size";
  const base::Image narrower = resize_triangle(image, 17, 23);
  // The picture is turned to 23 x 37, shrunk in height to 17 and turned back to 17 x 23. Exact
  // equality demands that the horizontal and vertical passes use the same weights and the same
  // rounding.
  EXPECT_EQ(narrower, transposed(resize_triangle(transposed(image), 23, 17)));
  const base::Image lower = resize_triangle(image, 37, 9);
  EXPECT_EQ(lower, transposed(resize_triangle(transposed(image), 9, 37)));
}

TEST(DrawnSize, HalvingAveragesTwoByTwoAndLeavesAnOddLastRowAndColumnOut) {
  std::mt19937 rng(5);
  auto source = std::make_shared<Pixmap>();
  source->width = 11;
  source->height = 7;
  // The words are arbitrary, so a channel may exceed its alpha; averaging treats the four bytes
  // alike and does not depend on valid premultiplied colour.
  for (int i = 0; i < 77; ++i) source->argb.push_back(static_cast<std::uint32_t>(rng()));
  const auto half = pixmap_at_drawn_size(source, 5, 3);
  ASSERT_TRUE(half);
  const auto& a = source->argb;
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) {
      // Index of the top left pixel of the 2 x 2 block. The last block, x = 4 and y = 2, starts at
      // 52 and reads 52, 53, 63 and 64, which ends at column 9 of row 5, so column 10 and row 6
      // are not part of any expected value.
      const std::size_t at = std::size_t{2 * y} * 11 + 2 * x;
      EXPECT_EQ(half->argb[y * 5 + x], plain_average(a[at], a[at + 1], a[at + 11], a[at + 12])) << x << "," << y;
    }
}

TEST(ImageDpi, ReadsPhysAndJfifDensities) {
  const base::Image pic = fx::solid_image(600, 300, 10, 20, 30);
  const auto png300 = fx::png_file(pic, std::pair{11811u, 11811u});
  // PNG stores pixels per metre: 11811 * 0.0254 is 299.9994, and the exact comparison holds only
  // because the density is rounded to a whole number.
  EXPECT_EQ(image_dpi(png300), (std::pair{300.0, 300.0}));
  const auto natural = picture_natural_size(png300);
  ASSERT_TRUE(natural);
  // Natural size is measured at 96 units to the inch: 600 * 96 / 300 = 192, and 300 gives 96.
  EXPECT_NEAR(natural->first, 192, 1e-9);
  EXPECT_NEAR(natural->second, 96, 1e-9);
  const auto unit0 = fx::png_file(pic, std::pair{11811u, 11811u}, 0);
  // With unit 0 the same numbers carry no physical density, so the natural size falls back to the
  // pixel counts.
  EXPECT_FALSE(image_dpi(unit0));
  EXPECT_EQ(picture_natural_size(unit0), (std::pair{600.0, 300.0}));

  const base::Image small = fx::solid_image(8, 8, 1, 2, 3);
  // Unit 2 is dots per centimetre, so 118 * 2.54 = 299.72; unit 1 below is already dots per inch.
  EXPECT_EQ(image_dpi(fx::jpeg_file(small, 2, 118, 118)), (std::pair{300.0, 300.0})) << "round(299.72)";
  EXPECT_EQ(image_dpi(fx::jpeg_file(small, 1, 150, 72)), (std::pair{150.0, 72.0}));
  EXPECT_FALSE(image_dpi(fx::jpeg_file(small, 1, 5, 5))) << "below 10 DPI";
  EXPECT_EQ(picture_natural_size(fx::jpeg_file(small, 1, 5, 5)), (std::pair{8.0, 8.0}));
  // A valid PNG signature followed by a cut-off chunk length: the reader must stop at the end of
  // the buffer and report no density.
  EXPECT_FALSE(image_dpi(Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0xFF, 0xFF}));
}

TEST(DecodePicture, EveryRasterFormatAndBmpDecode) {
  const base::Image pic = fx::two_colour_image(8, 4, 0xFF0000FFu, 0xFF00FF00u);
  const std::pair<const char*, Bytes> files[] = {
      {"png", fx::png_file(pic)}, {"gif", fx::gif_file(8, 4, {{pic, 0, 0, 0, 0}})}, {"webp", fx::webp_file(pic)},
      {"tiff", fx::tiff_file(pic)}, {"bmp", fx::bmp_file(pic)}};
  for (const auto& [name, bytes] : files) {
    const auto image = decode_picture(bytes, 16);
    ASSERT_TRUE(image) << name;
    // These encodings are expected to give back the exact pixels. JPEG is lossy, so it is tested
    // apart and only for success.
    EXPECT_EQ(image->rgba, pic.rgba) << name;
  }
  EXPECT_TRUE(decode_picture(fx::jpeg_file(pic), 16));
  // 44 bytes is just enough for the marks of an EMF header: record type 1 at the start and the
  // signature, a space and EMF, at offset 40.
  Bytes emf(44, 0);
  emf[0] = 1;
  emf[40] = 0x20, emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
  EXPECT_FALSE(decode_picture(emf, 16)) << "metafiles go to their own path";
  EXPECT_FALSE(decode_picture(Bytes{'B', 'M', 1, 2}, 16));
  EXPECT_FALSE(decode_picture(Bytes{}, 16));
}

// The cache outlives a single test, so it is emptied before and after each one; otherwise entries
// left by one test would change the picture counts in the next.
class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { picture_cache_clear(); }
  void TearDown() override { picture_cache_clear(); }
};

TEST_F(PictureCacheTest, EntriesAreKeyedByContentClassAndEffects) {
  const Bytes png = fx::png_file(fx::solid_image(40, 20, 200, 10, 10));
  const auto a = media(png), b = media(png);
  // The counters are read before the work and compared as differences, so earlier tests in the
  // same process do not matter.
  const auto before = picture_cache_stats().decodes, hashed = picture_cache_stats().hashed_bytes;
  const auto p1 = decode_image_cached(a, 30, {});
  ASSERT_TRUE(p1);
  EXPECT_EQ(decode_image_cached(a, 20, {}), p1) << "20 and 30 share class 32";
  BlipEffects grey;
  grey.grayscale = true;
  const auto p2 = decode_image_cached(a, 30, grey);
  EXPECT_NE(p2, p1);
  EXPECT_EQ(decode_image_cached(b, 30, {}), p1) << "equal bytes in another buffer are the same picture";
  const Bytes other = fx::png_file(fx::solid_image(40, 20, 200, 10, 11));
  EXPECT_NE(decode_image_cached(media(other), 30, {}), p1);
  const auto stats = picture_cache_stats();
  EXPECT_EQ(stats.pictures, 3u);
  EXPECT_EQ(stats.decodes - before, 3u);
  // 40 is not beyond twice class 32, so all three pictures are stored whole at 40 * 20 * 4 = 3200
  // bytes.
  EXPECT_EQ(stats.picture_bytes, 3u * 40 * 20 * 4);
  // Buffer a is used three times but hashed once, b once although its content is already known,
  // and the other picture once.
  EXPECT_EQ(stats.hashed_bytes - hashed, 2 * png.size() + other.size()) << "each buffer is hashed once";

  // A failure is the content's too, and an animation's frames.
  const Bytes broken{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
  EXPECT_FALSE(decode_image_cached(media(broken), 100, {}));
  // Every call to media here makes a new buffer, so the failure can be found only through the
  // content.
  EXPECT_TRUE(picture_cache_failed(media(broken)));
  EXPECT_FALSE(decode_image_cached(media(broken), 100, {}));
  const Bytes gif = fx::gif_file(4, 4, {{fx::solid_image(4, 4, 1, 1, 1), 0, 0, 5, 1}, {fx::solid_image(4, 4, 9, 9, 9), 0, 0, 5, 1}});
  const auto anim = decode_animated_gif(media(gif), {});
  ASSERT_TRUE(anim);
  EXPECT_EQ(decode_animated_gif(media(gif), {}), anim);
  // Three pictures plus one failed attempt. The repeated failure adds nothing, and neither does
  // decoding the animation.
  EXPECT_EQ(picture_cache_stats().decodes - before, 4u);
}

TEST_F(PictureCacheTest, HoldsNoBufferAndKeepsEverythingItHoldsWithinItsBudget) {
  // A destructor restores the budget because a failed ASSERT returns from the test early, and the
  // small budget would then carry over into later tests.
  struct RestoreBudget {
    ~RestoreBudget() { set_picture_cache_budget(kDefaultPictureCacheBudget); }
  } restore;
  constexpr std::uint64_t kBudget = 100'000;  // six 64 x 64 pixmaps of 16 KiB
  set_picture_cache_budget(kBudget);
  std::vector<std::weak_ptr<const std::vector<std::uint8_t>>> buffers;
  for (int i = 0; i < 20; ++i) {
    Bytes png = fx::png_file(fx::solid_image(64, 64, static_cast<std::uint8_t>(i), 0, 0));
    // The padding makes each buffer alone twice the budget, so counting or keeping a buffer would
    // break the held_bytes limit at once.
    png.resize(png.size() + 200'000);  // bytes after the end: a buffer far larger than its pixmap
    const auto data = media(std::move(png));
    // A weak pointer does not keep the buffer alive. The last local owner goes at the end of each
    // pass, so a pointer that has not expired means someone else holds the buffer.
    buffers.push_back(data);
    ASSERT_TRUE(decode_image_cached(data, 64, {}));
    EXPECT_LE(picture_cache_stats().held_bytes, kBudget) << i;
  }
  for (const auto& b : buffers) EXPECT_TRUE(b.expired()) << "no buffer is kept alive by the cache";
  const auto stats = picture_cache_stats();
  EXPECT_EQ(stats.budget, kBudget);
  // Six pixmaps take 98304 of the 100000 bytes, which leaves little for anything else the cache
  // counts, so either five or six is accepted.
  EXPECT_GE(stats.pictures, 5u);
  EXPECT_LE(stats.pictures, 6u);
  set_picture_cache_budget(40'000);
  EXPECT_LE(picture_cache_stats().held_bytes, 40'000u) << "a smaller budget trims at once";
  // Two pixmaps take 32768 bytes; a third would bring 49152, past the new budget.
  EXPECT_EQ(picture_cache_stats().pictures, 2u);
}

TEST_F(PictureCacheTest, AJpegIsDecodedReducedForItsDrawnSizeAndAgainForALargerOne) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  const auto a = media(fx::jpeg_file(fx::solid_image(1600, 1000, 20, 90, 160)));
  const auto size = [](const PixmapPtr& p) { return p ? Size{p->width, p->height} : Size{}; };
  // Class 1024 keeps 1600 x 1000 whole; the decoder gives 4/8, the least that still covers 700 x 438.
  const auto half = decode_image_cached(a, 700, {}, {700, 438});
  // The decoder scales in eighths: 3/8 gives 600 x 375, too small for 700 x 438, so 4/8 is used.
  EXPECT_EQ(size(half), (Size{800, 500}));
  EXPECT_EQ(decode_image_cached(a, 520, {}, {520, 325}), half) << "a smaller drawn size of class 1024 is served";
  // 5/8 has only 625 rows for the 700 needed, so 6/8 is decoded.
  EXPECT_EQ(size(decode_image_cached(a, 700, {}, {700, 700})), (Size{1200, 750})) << "stretched taller: 500 rows are too few";
  EXPECT_EQ(size(decode_image_cached(a, 700, {}, {700, 438})), (Size{1200, 750})) << "the larger copy now serves both";
  EXPECT_EQ(size(decode_image_cached(a, 900, {}, {1500, 900})), (Size{1600, 1000})) << "past 7/8: the whole picture";
  const auto reduced = decode_image_cached(a, 300, {});
  // 1600 is beyond twice 512, so this class does reduce. 2/8 would give only 400 columns, so 3/8,
  // 600 x 375, is decoded and then resized to 512 x 320.
  EXPECT_EQ(size(reduced), (Size{512, 320})) << "class 512 reduces to 512, from 3/8";
  const auto decodes = picture_cache_stats().decodes;
  // 320 rows are fewer than the 500 drawn, yet nothing is decoded again: a picture already at its
  // class limit has no larger copy in that class.
  EXPECT_EQ(decode_image_cached(a, 300, {}, {300, 500}), reduced) << "the class's own reduction serves any drawn size";
  EXPECT_EQ(picture_cache_stats().decodes, decodes);
  EXPECT_EQ(picture_cache_stats().pictures, 2u) << "the larger copies replaced the smaller";
  // Where the class reduces the picture, the decoder covers that size; else the drawn size.
  const std::pair<base::ImageSize, base::ImageSize> covers[] = {
      {jpeg_cover({3000, 2000}, 10, {700, 467}), {1024, 683}},
      {jpeg_cover({3072, 2373}, 11, {1280, 960}), {1280, 960}},
      {jpeg_cover({3072, 2373}, 11, {1741, 2400}), {1741, 2373}},
      {jpeg_cover({3072, 2373}, 11, {3072, 2373}), {0, 0}},
      {jpeg_cover({300, 200}, 9, {400, 100}), {300, 100}},
      {jpeg_cover({300, 200}, 9, {0, 0}), {0, 0}},
  };
  // The first case is reduced by its class, so the drawn size is ignored. The others follow the
  // drawn size, cut on each side to the picture, as 2400 becomes 2373. A drawn size that is zero
  // or equal to the whole picture gives 0 x 0.
  for (const auto& [got, want] : covers) EXPECT_EQ(got, want) << want.width << " x " << want.height;
}

TEST_F(PictureCacheTest, AMetafileIsDrawnAtItsDrawnSizeAndAgainForALargerOne) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  namespace mt = metafile::testing;
  // 100 x 100 pixels, one filled rectangle.
  const auto emf = media(mt::emf_file({mt::emr_rectangle(10, 10, 90, 90)}));
  // A null picture becomes 0 x 0, so a failed draw shows as a size mismatch instead of a null
  // dereference.
  const auto size = [](const PixmapPtr& p) { return p ? Size{p->width, p->height} : Size{}; };
  const auto small = decode_image_cached(emf, 300, {}, {300, 150});
  // The picture is square and must cover 300 columns, so it is drawn 300 high even though only 150
  // rows were asked for.
  EXPECT_EQ(size(small), (Size{300, 300})) << "class 512, drawn 300 wide";
  EXPECT_EQ(decode_image_cached(emf, 260, {}, {260, 260}), small) << "a smaller drawn size is served";
  EXPECT_EQ(size(decode_image_cached(emf, 400, {}, {400, 400})), (Size{400, 400})) << "a larger one draws it again";
  EXPECT_EQ(size(decode_image_cached(emf, 500, {}, {500, 9000})), (Size{512, 512})) << "never past its class";
  // Without a drawn size the target itself sets the size, 20 and not the 32 of its class.
  EXPECT_EQ(size(decode_image_cached(emf, 20, {})), (Size{20, 20}));
}

TEST_F(PictureCacheTest, FailuresAreRememberedUntil256OthersFailed) {
  const auto broken = media(Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0});
  const auto start = picture_cache_stats().decodes;
  EXPECT_FALSE(decode_image_cached(broken, 100, {}));
  EXPECT_FALSE(decode_image_cached(broken, 2000, {}));
  EXPECT_EQ(picture_cache_stats().decodes - start, 1u) << "not decoded again, whatever the class";
  std::vector<model::MediaBytes> others;
  for (int i = 0; i < 256; ++i) {
    // The last byte makes each content different, giving 256 separate failures. With the first
    // broken picture that is 257, one more than is remembered, and the oldest is dropped.
    others.push_back(media(Bytes{1, 2, static_cast<std::uint8_t>(i)}));
    EXPECT_FALSE(decode_image_cached(others.back(), 100, {}));
  }
  EXPECT_EQ(picture_cache_stats().failures, 256u);
  const auto mid = picture_cache_stats().decodes;
  EXPECT_FALSE(decode_image_cached(broken, 100, {}));
  EXPECT_EQ(picture_cache_stats().decodes - mid, 1u) << "forgotten, so tried again";

  picture_cache_clear();
  EXPECT_FALSE(decode_image_cached(media(Bytes{}), 100, {}));
  EXPECT_EQ(picture_cache_stats().failures, 1u);
  EXPECT_EQ(picture_cache_stats().failed_bytes, 0u) << "the empty buffer is a 0-byte failure";
  EXPECT_FALSE(decode_image_cached(nullptr, 100, {})) << "a link-only item has no buffer";
}

base::Image shade(std::uint32_t w, std::uint32_t h, std::uint8_t v) { return fx::solid_image(w, h, v, v, v); }

TEST_F(PictureCacheTest, GifFramesEndAtTheirDelaysAndLoop) {
  const auto gif = media(fx::gif_file(4, 4, {{shade(4, 4, 10), 0, 0, 5, 1}, {shade(4, 4, 100), 0, 0, 0, 1},
                                             {shade(4, 4, 200), 0, 0, 20, 1}}));
  const auto anim = decode_animated_gif(gif, {});
  ASSERT_TRUE(anim);
  ASSERT_EQ(anim->ends.size(), 3u);
  // Delays are in hundredths of a second and the ends add up: 5 gives 0.05, the zero delay counts
  // as 0.1 and gives 0.15, and 20 gives 0.35.
  EXPECT_NEAR(anim->ends[0], 0.05, 1e-12);
  EXPECT_NEAR(anim->ends[1], 0.15, 1e-12);
  EXPECT_NEAR(anim->ends[2], 0.35, 1e-12);
  // A frame's end belongs to the next frame, so 0.15 shows frame 2. Time wraps at 0.35, so 0.36 is
  // 0.01 into the second round, frame 0. Negative times and NaN also give frame 0.
  const std::pair<double, int> at[] = {{0.1, 1}, {0.15, 2}, {0.36, 0}, {-5, 0}, {NAN, 0}, {0, 0}};
  for (const auto& [t, frame] : at) {
    EXPECT_EQ(picture_frame_at_time(gif, {}, t), anim->frames[static_cast<std::size_t>(frame)]) << t;
  }
  const auto still = media(fx::gif_file(4, 4, {{shade(4, 4, 10), 0, 0, 5, 0}}));
  EXPECT_FALSE(decode_animated_gif(still, {})) << "one frame is a still picture";
  EXPECT_FALSE(picture_frame_at_time(media(fx::png_file(shade(2, 2, 1))), {}, 0.5));
}

TEST_F(PictureCacheTest, LargeGifFramesAreReducedAndHugeScreensFallBack) {
  const auto wide = media(fx::gif_file(2000, 1000, {{shade(2, 2, 10), 0, 0, 5, 1}, {shade(2, 2, 90), 0, 0, 5, 1}}));
  const auto anim = decode_animated_gif(wide, {});
  ASSERT_TRUE(anim);
  // The patches are 2 x 2 but the frames have the size of the screen, 2000 x 1000, here reduced to
  // 1024 on the longer side.
  EXPECT_EQ(anim->frames[0]->width, 1024u);
  EXPECT_EQ(anim->frames[0]->height, 512u);

  const auto huge = media(fx::gif_file(5000, 4000, {{shade(2, 2, 10), 0, 0, 5, 1}, {shade(2, 2, 90), 0, 0, 5, 1}}));
  EXPECT_FALSE(decode_animated_gif(huge, {}));
  const auto still = decode_image_cached(huge, 100, {});
  ASSERT_TRUE(still) << "the still path's first frame";
  // Target 100 is class 128, and 5000 is far beyond twice that, so the still picture is reduced to
  // the class.
  EXPECT_EQ(still->width, 128u);
}

TEST_F(PictureCacheTest, ALongGifKeepsSixtyFourMebibytesOfFrames) {
  std::vector<fx::GifFrameSpec> frames;
  for (int i = 0; i < 20; ++i) frames.push_back({shade(1, 1, static_cast<std::uint8_t>(i * 10)), 0, 0, 5, 1});
  const auto gif = media(fx::gif_file(1024, 1024, frames));
  // The capture must exist before the decoding starts, or the message would be missed.
  base::LogCapture log;
  const auto anim = decode_animated_gif(gif, {});
  ASSERT_TRUE(anim);
  // A full 1024 x 1024 frame takes 4 MiB whatever the size of its patch, so 64 MiB holds 16 of the
  // 20.
  EXPECT_EQ(anim->frames.size(), 16u);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[quarvelin_render::images] animated GIF: keeping its first 16 frames"});
}

TEST(BlipEffects, EachEffectOnItsExamplePixels) {
  struct Case {
    const char* name;
    BlipEffects effects;
    std::array<std::uint8_t, 4> in, out;
  };
  auto with = [](auto f) {
    BlipEffects e;
    f(e);
    return e;
  };
  // Grey uses luminance weights, so pure red gives 54 and green 182. Brightness 0.2 adds 51 and
  // clamps. Contrast 0.5 doubles the distance from 127.5: 100 becomes 72.5, rounded to 73. The
  // colour change accepts a channel 7 away but not 8. Alpha inversion turns 200 into 55, while a
  // matched pixel stays at 0. The bi-level threshold 0.5 lies between 127 and 128.
  const Case cases[] = {
      {"grayscale red", with([](auto& e) { e.grayscale = true; }), {255, 0, 0, 255}, {54, 54, 54, 255}},
      {"grayscale green", with([](auto& e) { e.grayscale = true; }), {0, 255, 0, 128}, {182, 182, 182, 128}},
      {"brightness 0.2", with([](auto& e) { e.brightness = 0.2; }), {10, 100, 250, 255}, {61, 151, 255, 255}},
      {"contrast -1", with([](auto& e) { e.contrast = -1; }), {0, 77, 255, 255}, {128, 128, 128, 255}},
      {"contrast 0.5 high", with([](auto& e) { e.contrast = 0.5; }), {200, 100, 127, 255}, {255, 73, 127, 255}},
      {"colour change near white", with([](auto& e) { e.color_key = model::rgba(255, 255, 255); }),
       {250, 249, 248, 255}, {250, 249, 248, 0}},
      {"colour change off by 8", with([](auto& e) { e.color_key = model::rgba(255, 255, 255); }),
       {247, 255, 255, 255}, {247, 255, 255, 255}},
      {"colour change with alpha inversion, matched",
       with([](auto& e) { e.color_key = model::rgba(255, 255, 255), e.alpha_invert = true; }), {255, 255, 255, 200},
       {255, 255, 255, 0}},
      {"colour change with alpha inversion, other",
       with([](auto& e) { e.color_key = model::rgba(255, 255, 255), e.alpha_invert = true; }), {0, 0, 0, 200},
       {0, 0, 0, 55}},
      {"bi-level grey 128", with([](auto& e) { e.bi_level_threshold = 0.5; }), {128, 128, 128, 255}, {255, 255, 255, 255}},
      {"bi-level grey 127", with([](auto& e) { e.bi_level_threshold = 0.5; }), {127, 127, 127, 255}, {0, 0, 0, 255}},
      {"duotone black to white", with([](auto& e) { e.duotone = std::pair{model::rgba(0, 0, 0), model::rgba(255, 255, 255)}; }),
       {255, 0, 0, 255}, {54, 54, 54, 255}},
  };
  for (const auto& c : cases) {
    std::array<std::uint8_t, 4> px = c.in;
    // Effects work in place on straight RGBA, so they are given a copy and the case's input stays
    // as written.
    apply_blip_effects(px, 1, 1, c.effects);
    EXPECT_EQ(px, c.out) << c.name;
  }
}

TEST(BlipEffects, DigestTellsSettingsApartAndNoSettingTouchesNothing) {
  BlipEffects a, b;
  EXPECT_EQ(blip_effects_digest(a), blip_effects_digest(b));
  b.grayscale = true;
  EXPECT_NE(blip_effects_digest(a), blip_effects_digest(b));
  BlipEffects c;
  // The key's value is all zero bits, so the digest must also record that a key is set; otherwise
  // pictures with and without it would share a cache entry.
  c.color_key = model::rgba(0, 0, 0, 0);
  EXPECT_NE(blip_effects_digest(a), blip_effects_digest(c)) << "colour change on with a zero colour";
  BlipEffects d;
  d.bi_level_threshold = 0.5;
  BlipEffects d2 = d;
  EXPECT_EQ(blip_effects_digest(d), blip_effects_digest(d2));
  std::array<std::uint8_t, 4> px{1, 2, 3, 4};
  apply_blip_effects(px, 1, 1, {});
  EXPECT_EQ(px, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace quarvelin::render
