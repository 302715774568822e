/*
 * Pins the numbers that recorded drawing commands must give on their way to the screen.
 * assemble_drawing turns commands and a frame into items in the drawing's own space, and
 * metafile_play_cropped maps those items into a destination rectangle after a crop. The
 * DrawingAssembly and CroppedPlayback tests build their input by hand, so that each stage is
 * checked without the other, while the MetafileEntry tests start from file bytes and
 * metafile_parse. Sharing is checked by comparing pointers, since equal contents would not show
 * that a pattern or clip was converted just once.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "slide-editor/metafile/assembly.h"
#include "slide-editor/metafile/playback.h"
#include "slide-editor/metafile/sniff.h"
#include "slide-editor/metafile/tests/record_writer.h"

namespace quarvelin::metafile {
namespace {

using namespace testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A two-point path with no fill. Passing nullopt leaves the stroke unset as well, which is not the
// same as a stroke of width 0.
draw::Path line(double x0, double y0, double x1, double y1, std::optional<double> stroke = 1.0) {
  draw::Path p;
  p.path = {PathElement::move(x0, y0), PathElement::line(x1, y1)};
  if (stroke) p.stroke = std::pair{Color{0, 0, 0, 255}, *stroke};
  return p;
}

// The natural size comes last here but second in PictureFrame, so that device and absent frames
// can leave it out.
PictureFrame frame(FrameKind kind, PointD origin, PointD size, PointD natural = {}) {
  return {kind, natural, origin, size};
}

TEST(DrawingAssembly, DrawingSpace) {
  // A physical frame scales to its size in points: 960 units over 72 points is a factor of 0.075,
  // so x = 960 lands on 72 and the stroke of 10 becomes 0.75.
  const auto physical = assemble_drawing({line(0, 0, 960, 480, 10)}, frame(FrameKind::Physical, {0, 0}, {960, 480}, {72, 36}));
  EXPECT_EQ(physical.width, 72);
  EXPECT_EQ(physical.height, 36);
  const auto& p = std::get<PathItem>(physical.items[0]);
  EXPECT_FLOAT_EQ(p.stroke->second, 0.75f);
  EXPECT_FLOAT_EQ(p.path[1].points[0][0], 72);

  // A device frame keeps the scale at 1 and only subtracts its origin: (300, 150) less (100, 50)
  // is (200, 100).
  const auto device = assemble_drawing({line(100, 50, 300, 150)}, frame(FrameKind::Device, {100, 50}, {200, 100}));
  EXPECT_EQ(device.width, 200);
  const auto& d = std::get<PathItem>(device.items[0]);
  EXPECT_EQ(d.path[0].points[0], (std::array<float, 2>{0, 0}));
  EXPECT_EQ(d.path[1].points[0], (std::array<float, 2>{200, 100}));

  // Unusable frames (a zero side, NoFrame) measure the content.
  for (const auto& f : {frame(FrameKind::Device, {0, 0}, {0, 100}), frame(FrameKind::NoFrame, {}, {})}) {
    // The width is 110 - 10 = 100. The height stays 0 because the stroke's own thickness does not
    // count towards the measured size.
    const auto measured = assemble_drawing({line(10, 20, 110, 20)}, f);
    EXPECT_EQ(measured.width, 100);
    EXPECT_EQ(measured.height, 0);
  }
  const auto nothing = assemble_drawing({line(kNaN, kNaN, kNaN, kNaN)}, frame(FrameKind::NoFrame, {}, {}));
  EXPECT_TRUE(nothing.items.empty());
  EXPECT_EQ(nothing.width, 0);
  // A stroke wider than the diagonal gets the diagonal (300 x 400: 500).
  const auto wide = assemble_drawing({line(0, 0, 300, 400, 1e30)}, frame(FrameKind::Device, {0, 0}, {300, 400}));
  EXPECT_EQ(std::get<PathItem>(wide.items[0]).stroke->second, 500);
}

// Three of the six commands survive, and their order in the result tells which. Paths, rectangles
// and clips must fit 32-bit floats, whose largest value is about 3.4e38, while a text origin stays
// 64-bit.
TEST(DrawingAssembly, DropsWhatCannotBeRepresented) {
  draw::Path single;
  single.path = {PathElement::move(1, 1)};
  draw::Text far;
  far.text.text = "far";
  far.text.origin = {1e300, 0};
  draw::Text boxed = far;
  boxed.text.origin = {0, 0};
  boxed.text.rect = ClipRectF{0, 0, 3e38f, 10};
  draw::Path clipped_far = line(0, 0, 10, 10);
  clipped_far.clip = ClipRegion::of({ClipRect{0, 0, 1e300, 5}});
  draw::Path clipped_empty = line(0, 0, 10, 10);
  clipped_empty.clip = ClipRegion::of({});
  std::vector<DrawCommand> commands;
  commands.emplace_back(single);
  commands.emplace_back(line(0, 0, 10, 10));
  commands.emplace_back(far);
  commands.emplace_back(boxed);
  commands.emplace_back(clipped_far);
  commands.emplace_back(clipped_empty);
  // The origin shifts every coordinate by 1e38: the rect's 3e38 leaves the 32-bit range.
  const auto d = assemble_drawing(std::move(commands), frame(FrameKind::Device, {-1e38, 0}, {100, 100}));
  ASSERT_EQ(d.items.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<PathItem>(d.items[0]));
  EXPECT_EQ(std::get<TextItem>(d.items[1]).text.text, "far");  // only its 64-bit origin is far
  // An empty clip list is still a clip, one that lets nothing through. It must arrive as present
  // and empty, because losing it would make the path fully visible.
  ASSERT_TRUE(std::get<PathItem>(d.items[2]).clip);
  EXPECT_TRUE(std::get<PathItem>(d.items[2]).clip->empty());
  // The bitmap's rectangle scales; a non-finite one drops it.
  draw::Bitmap bitmap;
  bitmap.bitmap = {1, 1, {1, 2, 3, 4}, false};
  bitmap.x = 50, bitmap.y = 50, bitmap.w = 10, bitmap.h = 10;
  draw::Bitmap broken = bitmap;
  broken.w = kNaN;
  std::vector<DrawCommand> bitmaps;
  bitmaps.emplace_back(bitmap);
  bitmaps.emplace_back(broken);
  // 100 units over 50 points halves the rectangle: x 50 becomes 25 and width 10 becomes 5. The
  // pixel data is not resampled and keeps its four bytes.
  const auto b = assemble_drawing(std::move(bitmaps), frame(FrameKind::Physical, {0, 0}, {100, 100}, {50, 50}));
  ASSERT_EQ(b.items.size(), 1u);
  const auto& item = std::get<BitmapItem>(b.items[0]);
  EXPECT_EQ(item.x, 25);
  EXPECT_EQ(item.w, 5);
  EXPECT_EQ(item.pixels.size(), 4u);
}

// Converted patterns and clips are shared by the identity of their source, not by value. The twin
// image and the second clip hold the same data as the first ones but are separate objects, so they
// get results of their own.
TEST(DrawingAssembly, SharesPatternsAndClips) {
  auto image = std::make_shared<const PatternImage>(PatternImage{{1, 2, 3, 4}, 1, 1, 2.0});
  auto twin = std::make_shared<const PatternImage>(*image);
  const auto fill = [](std::shared_ptr<const PatternImage> img, ClipRegion clip) {
    draw::PatternFill f;
    f.path = {PathElement::move(0, 0), PathElement::line(10, 0), PathElement::line(10, 10)};
    f.pattern = std::move(img);
    f.clip = std::move(clip);
    return f;
  };
  const ClipRegion one = ClipRegion::of({ClipRect{0, 0, 5, 5}});
  const ClipRegion other = ClipRegion::of({ClipRect{0, 0, 5, 5}});
  std::vector<DrawCommand> commands;
  commands.emplace_back(fill(image, one));
  commands.emplace_back(fill(image, one));
  commands.emplace_back(fill(twin, other));
  // The origin shifts every coordinate by 1e38: the rect's 3e38 leaves the 32-bit range.
  const auto d = assemble_drawing(std::move(commands), frame(FrameKind::Device, {-1e38, 0}, {100, 100}));
  ASSERT_EQ(d.items.size(), 3u);
  const auto& a = std::get<PatternFillItem>(d.items[0]);
  const auto& b = std::get<PatternFillItem>(d.items[1]);
  const auto& c = std::get<PatternFillItem>(d.items[2]);
  EXPECT_EQ(a.pattern.get(), b.pattern.get());
  EXPECT_NE(a.pattern.get(), c.pattern.get());
  EXPECT_EQ(a.pattern->cell_width, 2);
  EXPECT_EQ(a.clip.identity(), b.clip.identity());
  EXPECT_NE(a.clip.identity(), c.clip.identity());
}

MetafileDrawing drawing_of(std::vector<DrawItem> items, float w, float h) { return {std::move(items), w, h}; }

// The first point becomes a move and the rest become lines. The item always has a fill, and a
// stroke only when the width is above 0.
PathItem path_item(std::vector<std::pair<float, float>> points, float stroke = 0) {
  PathItem p;
  for (std::size_t i = 0; i < points.size(); ++i) {
    PathElementF e;
    e.kind = i == 0 ? PathElementF::Kind::move_to : PathElementF::Kind::line_to;
    e.points[0] = {points[i].first, points[i].second};
    p.path.push_back(e);
  }
  p.fill = Color{1, 1, 1, 255};
  if (stroke > 0) p.stroke = std::pair{Color{0, 0, 0, 255}, stroke};
  return p;
}

TEST(CroppedPlayback, TransformAndCrop) {
  const auto d = drawing_of({path_item({{50, 0}, {150, 100}}, 1.5f)}, 200, 100);
  // A 200 x 100 drawing in a 400 x 200 destination doubles everything, the stroke width included:
  // 1.5 becomes 3 and (150, 100) becomes (300, 200).
  const auto plain = metafile_play_cropped(d, {0, 0, 400, 200}, {0, 0, 0, 0});
  ASSERT_EQ(plain.size(), 1u);
  const auto& p = std::get<PathCommand>(plain[0]);
  EXPECT_EQ(p.stroke->second, 3);
  EXPECT_EQ(p.path[1].points[0], (std::array<double, 2>{300, 200}));
  // Left and right quarters cut: x 50 lands on 0 and 150 on 100.
  const auto cropped = metafile_play_cropped(d, {0, 0, 100, 100}, {0.25f, 0, 0.25f, 0});
  const auto& c = std::get<PathCommand>(cropped[0]).path;
  EXPECT_NEAR(c[0].points[0][0], 0, 1e-9);
  EXPECT_NEAR(c[1].points[0][0], 100, 1e-9);

  struct Case {
    const char* name;
    std::array<float, 4> crop;
    double x50;  // where the drawing's x = 100 lands in a 100-pixel-wide destination
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The expected value must start from the 32-bit 0.95, which lies slightly below the 64-bit one.
  // At a position near -900 the difference is about 0.0002, far more than the 1e-6 tolerance
  // below.
  const double f95 = static_cast<double>(0.95f);
  // Each position is (100 - 200 x left) x 100 / (200 x visible part). Cuts of 0.5 and 0.6 would
  // leave less than nothing, so 5 % stays visible and x = 100, being at the left cut, lands on 0.
  // A left cut of 2 is held at 0.95, which puts the same x near -900.
  const std::vector<Case> cases = {
      {"visible 5 %", {0.5f, 0, 0.6f, 0}, (100 - 200 * 0.5) * 100 / (200 * 0.05)},
      {"left 2 acts as 0.95", {2.0f, 0, 0, 0}, (100 - 200 * f95) * 100 / (200 * std::max(1 - f95, 0.05))},
      {"NaN acts as 0", {nan, 0, 0, 0}, 50},
      {"negative acts as 0", {-0.3f, 0, 0, 0}, 50},
  };
  const auto probe = drawing_of({path_item({{100, 0}, {100, 100}})}, 200, 100);
  for (const auto& c : cases) {
    const auto out = metafile_play_cropped(probe, {0, 0, 100, 100}, c.crop);
    // A result this far out would be dropped by playback and fail the size check below. None of
    // the present cases comes near it.
    if (std::fabs(c.x50) >= 1e6) continue;
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_NEAR(std::get<PathCommand>(out[0]).path[0].points[0][0], c.x50, 1e-6) << c.name;
  }
  // A drawing without height or a destination without width gives no scale to work with, so the
  // answer is an empty list.
  EXPECT_TRUE(metafile_play_cropped(drawing_of({path_item({{0, 0}, {10, 0}})}, 10, 0), {0, 0, 10, 10}, {}).empty());
  EXPECT_TRUE(metafile_play_cropped(d, {10, 0, 0, 10}, {}).empty());
}

TEST(CroppedPlayback, DropsAndClips) {
  // An item reaching 2,000,000 pixels is dropped; one reaching 999,999 stays.
  const auto reach = [](float x) {
    return metafile_play_cropped(drawing_of({path_item({{0, 0}, {x, 1}})}, 10, 10), {0, 0, 10, 10}, {}).size();
  };
  EXPECT_EQ(reach(2'000'000), 0u);
  EXPECT_EQ(reach(999'999), 1u);
  // A curve is measured by its tight bounds, not its control points.
  PathItem curve;
  // With end points at y = 0 and both controls at 1,200,000, the curve peaks at three quarters of
  // that, 900,000. It therefore stays within reach although its control points do not.
  curve.path = {PathElementF{PathElementF::Kind::move_to, {{{0, 0}}}},
                PathElementF{PathElementF::Kind::curve_to, {{{0, 1.2e6f}, {10, 1.2e6f}, {10, 0}}}}};
  EXPECT_EQ(metafile_play_cropped(drawing_of({curve}, 10, 10), {0, 0, 10, 10}, {}).size(), 1u);

  BitmapItem thin;
  thin.width = thin.height = 1;
  thin.x = 0, thin.y = 0, thin.w = 1e-7f, thin.h = 5;
  // A bitmap 1e-7 wide is too thin to draw and is dropped; at width 5 the same item is kept and
  // doubles to 10.
  EXPECT_TRUE(metafile_play_cropped(drawing_of({thin}, 10, 10), {0, 0, 10, 10}, {}).empty());
  thin.w = 5;
  const auto image = metafile_play_cropped(drawing_of({thin}, 10, 10), {0, 0, 20, 20}, {});
  ASSERT_EQ(image.size(), 1u);
  EXPECT_EQ(std::get<ImageCommand>(image[0]).rect, (std::array<double, 4>{0, 0, 10, 10}));

  PathItem one = path_item({{0, 0}, {5, 5}});
  // The only clip rectangle is too thin to count. The clip then lets nothing through, so the whole
  // item goes instead of being drawn unclipped.
  one.clip = ClipListF(std::vector<ClipRectF>{{0, 0, 1e-10f, 5}});
  EXPECT_TRUE(metafile_play_cropped(drawing_of({one}, 10, 10), {0, 0, 10, 10}, {}).empty());
  PathItem two = path_item({{0, 0}, {5, 5}});
  two.clip = ClipListF(std::vector<ClipRectF>{{0, 0, 1e-10f, 5}, {1, 1, 4, 4}});
  PathItem three = two;  // shares the clip list
  const auto clipped = metafile_play_cropped(drawing_of({two, three}, 10, 10), {0, 0, 10, 10}, {});
  ASSERT_EQ(clipped.size(), 2u);
  const auto& first = std::get<PathCommand>(clipped[0]).clip;
  ASSERT_TRUE(first);
  // The thin rectangle adds nothing and the other one gives five elements: a move, three lines and
  // a close.
  EXPECT_EQ(first->size(), 5u);
  EXPECT_EQ(first.identity(), std::get<PathCommand>(clipped[1]).clip.identity());

  // A leading LineTo starts at the drawing's (0, 0).
  PathItem lead;
  // Three elements remain: the added move, the line and a single close, since a second close in a
  // row has nothing left to close.
  lead.path = {PathElementF{PathElementF::Kind::line_to, {{{5, 5}}}}, PathElementF{PathElementF::Kind::close, {}},
               PathElementF{PathElementF::Kind::close, {}}};
  const auto led = metafile_play_cropped(drawing_of({lead}, 10, 10), {10, 10, 20, 20}, {});
  const auto& lp = std::get<PathCommand>(led[0]).path;
  ASSERT_EQ(lp.size(), 3u);
  EXPECT_EQ(lp[0].kind, CanvasPathElement::Kind::move_to);
  EXPECT_EQ(lp[0].points[0], (std::array<double, 2>{10, 10}));

  // Pattern fills: transform from the cell and origin; texts: origin, axes and rect mapped.
  auto paint = std::make_shared<const PatternPaint>(PatternPaint{{0, 0, 0, 255}, 1, 1, 2, 2, 1, 1});
  PatternFillItem fill{path_item({{0, 0}, {5, 5}}).path, paint, false, {}};
  TextItem text;
  text.text.origin = {2, 3};
  text.text.rect = ClipRectF{0, 0, 4, 4};
  const auto placed = metafile_play_cropped(drawing_of({fill, text}, 10, 10), {0, 0, 20, 20}, {});
  ASSERT_EQ(placed.size(), 2u);
  // The scale is 2. A cell 2 wide over a 1-pixel pattern gives 2 x 2 = 4 per pattern pixel, and
  // the pattern origin (1, 1) moves to (2, 2).
  EXPECT_EQ(std::get<PatternFillCommand>(placed[0]).pattern_transform, (Affine6{4, 0, 0, 4, 2, 2}));
  const auto& tc = std::get<TextCommand>(placed[1]);
  EXPECT_EQ(tc.origin, (std::array<double, 2>{4, 6}));
  EXPECT_EQ(tc.x_axis, (std::array<double, 2>{2, 0}));
  EXPECT_EQ(tc.rect, (std::array<double, 4>{0, 0, 8, 8}));
  // The command names its text by index in the drawing, so the drawing must be kept for as long as
  // the command is used.
  EXPECT_EQ(tc.item, 1u);
}

TEST(MetafileEntry, SniffAndParse) {
  // 44 bytes is the shortest input that holds the signature at offset 40. One byte less falls
  // through to the plain WMF test, which fails because the header size is 0 instead of 9.
  Bytes emf44(44, 0);
  emf44[0] = 1;
  put32(emf44, 40, 0x464D4520);
  EXPECT_TRUE(metafile_sniff(emf44));
  put32(emf44, 40, 0x464D4521);
  EXPECT_FALSE(metafile_sniff(emf44));
  EXPECT_EQ(metafile_parse(emf44).error(), MetafileError::NotMetafile);
  Bytes emf43(43, 0);
  emf43[0] = 1;
  EXPECT_FALSE(metafile_sniff(emf43));
  const Bytes key{0xD7, 0xCD, 0xC6, 0x9A};
  EXPECT_TRUE(metafile_sniff(key));
  // Sniffing needs just the four key bytes, while parsing needs the header behind them. A positive
  // sniff therefore does not promise that the picture parses.
  EXPECT_EQ(metafile_parse(key).error(), MetafileError::BadHeader);
  // Type 1, 9 header words and version 0x0300, each low byte first. Five bytes cut the version in
  // half, and 0x0200 is not an accepted version.
  const Bytes wmf6{1, 0, 9, 0, 0, 3};
  EXPECT_TRUE(metafile_sniff(wmf6));
  EXPECT_FALSE(metafile_sniff(Bytes(wmf6.begin(), wmf6.begin() + 5)));
  EXPECT_FALSE(metafile_sniff(Bytes{1, 0, 9, 0, 0, 2}));
  EXPECT_EQ(metafile_parse(wmf6).error(), MetafileError::NoRecords);
  EXPECT_EQ(metafile_parse(Bytes{1, 2}).error(), MetafileError::NotMetafile);

  // EMF and WMF pictures become drawings in their frames.
  EmfHeader h;
  h.bounds = {0, 0, 100, 100};
  // The frame is in hundredths of a millimetre: 2540 is 25.4 mm, one inch or 72 points. 1000
  // pixels over 250 mm are 4 per mm, which makes the frame 101.6 device units wide.
  h.frame = {0, 0, 2540, 2540};
  h.device = {1000, 1000};
  h.millimeters = {250, 250};
  const auto emf = metafile_parse(emf_file(h, {emr_rectangle(0, 0, 50, 50)}));
  ASSERT_TRUE(emf);
  EXPECT_FLOAT_EQ(emf->width, 72);
  ASSERT_EQ(emf->items.size(), 1u);
  // 50 device units of a 101.6-unit frame that measures 72 points.
  EXPECT_FLOAT_EQ(std::get<PathItem>(emf->items[0]).path[2].points[0][0], static_cast<float>(50 * 72 / 101.6));
  const auto wmf = metafile_parse(wmf_file(Placeable{}, {wmf_rec(0x041B, {720, 720, 0, 0})}));
  ASSERT_TRUE(wmf);
  EXPECT_FLOAT_EQ(wmf->width, 72);
  EXPECT_FLOAT_EQ(wmf->height, 36);
  ASSERT_EQ(wmf->items.size(), 1u);
  // A played picture with nothing usable: an empty 0 x 0 drawing.
  const auto empty = metafile_parse(emf_file(EmfHeader{{0, 0, 0, 0}, {0, 0, 0, 0}}, {emr_two(9, 1, 1)}));
  // A record was played, so this is a success with no content and not a NoRecords error.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->items.empty());
  EXPECT_EQ(empty->width, 0);
}

// A clip of 64 rectangles applies to 200,000 lines. Converting it per line would build millions of
// rectangles, so both stages must hand out one shared result.
TEST(MetafileEntry, OneClipPathForTwoHundredThousandLines) {
  Bytes b = EmfHeader{}.bytes();
  EmfRecord r(75);
  // The region data is a 32-byte header and 64 rectangles of 16 bytes, 1,056 bytes in all. The
  // counts written here must match the loop below.
  r.u32(32 + 16 * 64).u32(5).u32(32).u32(1).u32(64).u32(16 * 64).zeros(16);
  for (int i = 0; i < 64; ++i) r.i32(i * 2).i32(0).i32(i * 2 + 1).i32(100);
  const Bytes c = r.done();
  b.insert(b.end(), c.begin(), c.end());
  // Alternating the two targets makes each line start where the last one ended and gives it a real
  // length.
  const Bytes there = emr_two(54, 100, 100), back = emr_two(54, 0, 0);
  for (int i = 0; i < 200'000; ++i) {
    const Bytes& line = i % 2 ? back : there;
    b.insert(b.end(), line.begin(), line.end());
  }
  const Bytes e = emf_eof();
  b.insert(b.end(), e.begin(), e.end());
  const auto d = metafile_parse(b);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->items.size(), 200'000u);
  const auto* list = std::get<PathItem>(d->items[0]).clip.identity();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 64u);
  const auto commands = metafile_play_cropped(*d, {0, 0, 100, 100}, {});
  ASSERT_EQ(commands.size(), 200'000u);
  const auto* path = std::get<PathCommand>(commands[0]).clip.identity();
  ASSERT_NE(path, nullptr);
  // 64 rectangles of five path elements each.
  EXPECT_EQ(path->size(), 320u);
  for (std::size_t i = 0; i < d->items.size(); ++i) {
    // ASSERT leaves the test at the first mismatch; EXPECT could print hundreds of thousands of
    // failures.
    ASSERT_EQ(std::get<PathItem>(d->items[i]).clip.identity(), list);
    ASSERT_EQ(std::get<PathCommand>(commands[i]).clip.identity(), path);
  }
}

}  // namespace
}  // namespace quarvelin::metafile
