#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "base/fs.h"
#include "base/image.h"
#include "base/zip.h"
#include "slide-editor/pptx/tests/package_fixture.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/tests/support/render_fixtures.h"
#include "slide-editor/render/tools/render_deck.h"
#include "testing/picture_decks.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"

namespace quarvelin::render {
namespace {

namespace fs = std::filesystem;
using testing::rect_shape;
using testing::solid;

// A reader that ignores the bytes and gives a three-slide deck built in code.
DeckReader three_slides() {
  return [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    auto deck = testing::deck_with({rect_shape(2, 0, 0, 480, 270, solid(model::rgba(255, 0, 0)))});
    deck.slides.push_back(deck.slides[0]);
    deck.slides.push_back(deck.slides[0]);
    return deck;
  };
}

struct Run {
  int code;
  std::string out, err;
};

Run run(const RenderDeckArgs& args, const DeckReader& reader) {
  std::ostringstream out, err;
  const int code = render_deck(args, reader, out, err);
  return {code, out.str(), err.str()};
}

TEST(RenderDeck, ParsesItsArgumentsAndNamesWhatIsWrong) {
  using V = std::vector<std::string_view>;
  const auto ok = parse_render_deck_args(V{"deck.pptx", "out", "--slide", "2", "--width", "640", "--show-hidden", "--stats"});
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->deck, "deck.pptx");
  EXPECT_EQ(ok->slide, 2u);
  EXPECT_EQ(ok->width, 640u);
  EXPECT_TRUE(ok->show_hidden && ok->stats);
  EXPECT_EQ(parse_render_deck_args(V{"deck.pptx", "out"})->width, 1280u);
  const std::pair<V, const char*> bad[] = {
      {{"deck.pptx"}, "usage: pelnor-render DECK OUTDIR [--slide N] [--width PX] [--show-hidden] [--stats]"},
      {{"a", "b", "--frobnicate"}, "unknown option --frobnicate"},
      {{"a", "b", "--width"}, "--width needs a number"},
      {{"a", "b", "--width", "0"}, "--width needs a positive whole number, got 0"},
      {{"a", "b", "--width", "99999"}, "--width is at most 16000 pixels, got 99999"},
      {{"a", "b", "--slide", "x"}, "--slide needs a positive whole number, got x"},
  };
  for (const auto& [args, message] : bad) EXPECT_EQ(parse_render_deck_args(args).error(), message);
}

TEST(RenderDeck, HelpPrintsTheUsageAndExitsZero) {
  using V = std::vector<std::string_view>;
  for (const V& args : {V{"--help"}, V{"-h"}, V{"deck.pptx", "--help"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(render_deck_main(args, out, err), 0);
    EXPECT_TRUE(out.str().starts_with("usage: pelnor-render DECK OUTDIR [--slide N]")) << out.str();
    EXPECT_NE(out.str().find("--width PX"), std::string::npos);
    EXPECT_EQ(err.str(), "");
  }
}

TEST(RenderDeck, WritesEverySlideOrOneAtTheRequestedWidth) {
  pelnor::testing::TempDir dir;
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "deck.pptx", "bytes"));
  RenderDeckArgs args{.deck = dir.path() / "deck.pptx", .outdir = dir.path() / "out", .width = 320, .stats = true};
  // What interrupted writes of a slide's picture left goes, once for the run; others' stay.
  const std::string uuid = "0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65";
  const fs::path leftover = args.outdir / (".slide-002.png.halvestrom-" + uuid + ".tmp");
  const fs::path others = args.outdir / (".notes.txt.halvestrom-" + uuid + ".tmp");
  for (const fs::path& path : {leftover, others}) {
    ASSERT_TRUE(base::write_file_atomic(path, "x", {.create_parents = true}));
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(10));
  }
  const auto all = run(args, three_slides());
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(others));
  for (const char* name : {"slide-001.png", "slide-002.png", "slide-003.png"}) {
    const auto bytes = base::read_file(args.outdir / name, 1 << 20);
    ASSERT_TRUE(bytes) << name;
    const auto image = base::decode_png({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 320u);
    EXPECT_EQ(image->height, 180u);
    EXPECT_EQ(image->rgba[0], 255);
  }
  EXPECT_NE(all.out.find("slide 3: render "), std::string::npos) << all.out;
  // Slides without pictures decode and reduce nothing.
  EXPECT_NE(all.out.find(", 320 x 180, 0 pictures decoded in 0.000 ms (longest 0.000 ms), pictures reduced in 0.000 ms\n"),
            std::string::npos)
      << all.out;

  fs::remove_all(args.outdir);
  args.slide = 2;
  EXPECT_EQ(run(args, three_slides()).code, 0);
  EXPECT_TRUE(fs::exists(args.outdir / "slide-002.png"));
  EXPECT_FALSE(fs::exists(args.outdir / "slide-001.png"));
  // With a slide reader, --slide reads through it alone.
  std::vector<std::uint64_t> asked;
  const SlideDeckReader slide_reader = [&](std::span<const std::uint8_t> bytes, std::uint64_t index) {
    asked.push_back(index);
    return three_slides()(bytes);
  };
  const DeckReader refuse = [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    return std::unexpected(std::string("the whole deck was read"));
  };
  std::ostringstream out, err;
  EXPECT_EQ(render_deck(args, refuse, out, err, slide_reader), 0) << err.str();
  EXPECT_EQ(asked, std::vector<std::uint64_t>{1});
  args.slide = 4;
  const auto past = run(args, three_slides());
  EXPECT_EQ(past.code, 1);
  EXPECT_NE(past.err.find("has 3 slides, no slide 4"), std::string::npos) << past.err;
}

// Without --slide, a package of one slide part is read as slide 1 alone; the whole read stands
// in whenever that is not known to give every slide.
TEST(RenderDeck, APackageOfOneSlidePartIsReadAsThatSlide) {
  pelnor::testing::TempDir dir;
  const auto one_slide = [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    return testing::deck_with({rect_shape(2, 0, 0, 480, 270, solid(model::rgba(0, 0, 255)))});
  };
  const auto failing = [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    return std::unexpected(std::string("no slide"));
  };
  struct Case {
    const char* what;
    std::vector<std::string_view> entries;
    DeckReader slide_read;  // what the slide reader gives
    bool whole;             // the whole deck is read
    const char* last;       // the last picture written
  };
  const Case cases[] = {
      {"one slide part", {"ppt/presentation.xml", "ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels"},
       one_slide, false, "slide-001.png"},
      {"no slide part", {"ppt/presentation.xml"}, one_slide, false, "slide-001.png"},
      {"two slide parts", {"ppt/slides/slide1.xml", "PPT/Slides/Slide2.XML"}, one_slide, true, "slide-003.png"},
      {"the slide read lists more slides", {"ppt/slides/slide1.xml"}, three_slides(), true, "slide-003.png"},
      {"the slide read fails", {"ppt/slides/slide1.xml"}, failing, true, "slide-003.png"},
      {"not an archive", {}, one_slide, true, "slide-003.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<base::ZipWriteEntry> entries;
    for (const auto name : c.entries) entries.push_back({.name = name, .bytes = "<x/>"});
    const auto package = c.entries.empty() ? base::Result<std::string>("bytes") : base::zip_write_deterministic(entries);
    ASSERT_TRUE(package);
    ASSERT_TRUE(base::write_file_atomic(dir.path() / "deck.pptx", *package));
    const RenderDeckArgs args{.deck = dir.path() / "deck.pptx", .outdir = dir.path() / c.what, .width = 64};
    std::vector<std::uint64_t> asked;
    int whole_reads = 0;
    const SlideDeckReader slide_reader = [&](std::span<const std::uint8_t> bytes, std::uint64_t index) {
      asked.push_back(index);
      return c.slide_read(bytes);
    };
    const DeckReader reader = [&](std::span<const std::uint8_t> bytes) {
      ++whole_reads;
      return three_slides()(bytes);
    };
    std::ostringstream out, err;
    EXPECT_EQ(render_deck(args, reader, out, err, slide_reader), 0) << err.str();
    EXPECT_EQ(whole_reads, c.whole ? 1 : 0);
    EXPECT_LE(asked.size(), 1u);
    for (const auto index : asked) EXPECT_EQ(index, 0u);
    EXPECT_TRUE(fs::exists(args.outdir / c.last));
    EXPECT_EQ(fs::exists(args.outdir / "slide-002.png"), c.whole);
  }
}

TEST(RenderDeck, AReadErrorExitsTwoAndAFailedSlideThreeAfterTheOthers) {
  pelnor::testing::TempDir dir;
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "deck.pptx", "bytes"));
  RenderDeckArgs args{.deck = dir.path() / "deck.pptx", .outdir = dir.path() / "out", .width = 64};
  const auto refused = run(args, [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    return std::unexpected(std::string("not a PPTX file: no content types"));
  });
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "cannot read " + args.deck.string() + ": not a PPTX file: no content types\n");
  EXPECT_EQ(run({.deck = dir.path() / "missing.pptx", .outdir = args.outdir}, three_slides()).code, 2);

  testing::HookScope scope;
  scope.hooks().before_slide = [](std::uint64_t index) {
    if (index == 1) throw std::runtime_error("injected");
  };
  const auto failed = run(args, three_slides());
  EXPECT_EQ(failed.code, 3);
  EXPECT_NE(failed.err.find("slide 2 could not be drawn"), std::string::npos) << failed.err;
  EXPECT_TRUE(fs::exists(args.outdir / "slide-003.png"));
}

// --slide reads a deck of any size but the smallest from its file, the slide's parts alone,
// where a deck under the size drawn whole was read into memory first.
TEST(RenderDeck, OneSlideOfADeckIsReadFromItsFile) {
  pelnor::testing::TempDir dir;
  constexpr std::size_t kPicture = 4 << 20;
  const pelnor::testing::PictureDeck pngs{.picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png"};
  const std::string deck = pelnor::testing::picture_deck_of(
      pngs, 3, [](std::size_t k) { return pelnor::testing::unpackable_bytes(kPicture, static_cast<std::uint32_t>(k)); },
      true);
  ASSERT_LT(deck.size(), kRenderWholeBelow);
  RenderDeckArgs args{.deck = dir.path() / "deck.pptx", .outdir = dir.path() / "out", .slide = 2, .width = 64};
  ASSERT_TRUE(base::write_file_atomic(args.deck, deck));
  const DeckReader refuse = [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    return std::unexpected(std::string("the whole deck was read"));
  };
  bool from_file = false;
  const SourceSlideReader package = package_source_slide_reader();
  const SourceSlideReader reader = [&](std::shared_ptr<const base::ZipSource> source, std::uint64_t index) {
    from_file = source->bytes() == nullptr;
    return package(std::move(source), index);
  };
  const pelnor::testing::PeakMemoryGrowth memory;
  std::ostringstream out, err;
  EXPECT_EQ(render_deck_file(args, refuse, reader, out, err), 0) << err.str();
  EXPECT_TRUE(from_file);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(memory.bytes(), kPicture * 2) << memory.bytes() << " bytes for a " << deck.size() << "-byte file";
#endif
  EXPECT_TRUE(fs::exists(args.outdir / "slide-002.png"));
}

// A deck file past the size drawn whole is read from the file a slide at a time, and --slide
// reads that slide alone: neither holds more than one slide's picture, where the whole file
// was read into memory first.
TEST(RenderDeck, ALargeDeckIsReadFromItsFileASlideAtATime) {
  pelnor::testing::TempDir dir;
  // Three slides, each with a stored picture of its own, together past the size drawn whole.
  constexpr std::size_t kPicture = 12 << 20;
  const pelnor::testing::PictureDeck pngs{.picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png"};
  const std::string deck = pelnor::testing::picture_deck_of(
      pngs, 3, [](std::size_t k) { return pelnor::testing::unpackable_bytes(kPicture, static_cast<std::uint32_t>(k)); },
      true);
  ASSERT_GT(deck.size(), kRenderWholeBelow);
  RenderDeckArgs args{.deck = dir.path() / "deck.pptx", .outdir = dir.path() / "out", .width = 64};
  ASSERT_TRUE(base::write_file_atomic(args.deck, deck));
  const DeckReader refuse = [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    return std::unexpected(std::string("the whole deck was read"));
  };
  for (const std::optional<std::uint64_t> slide : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(2)}) {
    SCOPED_TRACE(slide ? "--slide 2" : "every slide");
    fs::remove_all(args.outdir);
    args.slide = slide;
    std::vector<std::uint64_t> asked;
    // One reader for the run, as the command has: its reads share one opening of the file.
    const SourceSlideReader package = package_source_slide_reader();
    const SourceSlideReader reader = [&](std::shared_ptr<const base::ZipSource> source, std::uint64_t index) {
      asked.push_back(index);
      return package(std::move(source), index);
    };
    const pelnor::testing::PeakMemoryGrowth memory;
    std::ostringstream out, err;
    EXPECT_EQ(render_deck_file(args, refuse, reader, out, err), 0) << err.str();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(memory.bytes(), kPicture * 2) << memory.bytes() << " bytes for a " << deck.size() << "-byte file";
#endif
    const std::vector<std::uint64_t> read = slide ? std::vector<std::uint64_t>{1} : std::vector<std::uint64_t>{0, 1, 2};
    EXPECT_EQ(asked, read);
    EXPECT_EQ(fs::exists(args.outdir / "slide-001.png"), !slide);
    EXPECT_TRUE(fs::exists(args.outdir / "slide-002.png"));
    EXPECT_EQ(fs::exists(args.outdir / "slide-003.png"), !slide);
    // Asked for a slide of another deck, the reader reads that deck.
    const std::string other = pelnor::testing::picture_deck_of(
        pngs, 1, [](std::size_t) { return pelnor::testing::unpackable_bytes(64, 7); }, true);
    const auto read_other = package(base::ZipSource::of_bytes(std::make_shared<const std::string>(other)), 0);
    ASSERT_TRUE(read_other) << read_other.error();
    EXPECT_EQ(read_other->slides.size(), 1u);
  }
  // A slide whose own read fails is said and counted as failed; the others are drawn.
  args.slide.reset();
  fs::remove_all(args.outdir);
  const SourceSlideReader second_fails = [](std::shared_ptr<const base::ZipSource> source, std::uint64_t index)
      -> std::expected<model::Presentation, std::string> {
    if (index == 1) return std::unexpected(std::string("injected"));
    return package_source_slide_reader()(std::move(source), index);
  };
  std::ostringstream out, err;
  EXPECT_EQ(render_deck_file(args, refuse, second_fails, out, err), 3);
  EXPECT_NE(err.str().find("slide 2 could not be read: injected\n"), std::string::npos) << err.str();
  EXPECT_TRUE(fs::exists(args.outdir / "slide-003.png"));
  // A deck whose first slide cannot be read alone is read whole, as any deck was.
  int whole_reads = 0;
  const DeckReader whole = [&](std::span<const std::uint8_t> bytes) {
    ++whole_reads;
    return three_slides()(bytes);
  };
  const SourceSlideReader none_alone = [](std::shared_ptr<const base::ZipSource>,
                                          std::uint64_t) -> std::expected<model::Presentation, std::string> {
    return std::unexpected(std::string("injected"));
  };
  std::ostringstream whole_out, whole_err;
  EXPECT_EQ(render_deck_file(args, whole, none_alone, whole_out, whole_err), 0) << whole_err.str();
  EXPECT_EQ(whole_reads, 1);
}

// The pixel at (x, y) of a written slide, as 0xRRGGBBAA.
std::uint32_t pixel(const fs::path& png, std::uint32_t x, std::uint32_t y) {
  const auto bytes = base::read_file(png, 64 << 20);
  if (!bytes) return 0;
  const auto image = base::decode_png({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  if (!image || x >= image->width || y >= image->height) return 0;
  const std::uint8_t* p = &image->rgba[(std::size_t{y} * image->width + x) * 4];
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A flat uncompressed picture (9 MB of white BMP with a black corner, packed at a thousand to
// one when deflated) is drawn from the real package readers, stored or deflated; pictures that
// cannot be drawn are named on standard error with the reason and counted by --stats.
TEST(RenderDeck, FlatPicturesAreDrawnAndPicturesLeftOutAreNamed) {
  pelnor::testing::TempDir dir;
  const std::string bmp = pelnor::testing::flat_bmp_9mb();
  struct Case {
    const char* what;
    std::string deck;
    std::uint32_t corner;  // the slide's pixel at (8, 4): the picture's black corner, or the stand-in's grey
    std::string err;       // what standard error ends with
  };
  const Case cases[] = {
      {"stored", pelnor::testing::picture_deck({.picture = bmp}), 0x000000ffu, ""},
      {"deflated", pelnor::testing::picture_deck({.picture = bmp, .stored = false}), 0x000000ffu, ""},
      {"not a picture", pelnor::testing::picture_deck({.picture = "BM not a bitmap", .shape_name = "Logo"}), 0xe6e6e6ffu,
       "slide 1: picture 4 \"Logo\" is not drawn: image1.bmp (image/bmp, 15 bytes) could not be decoded\n"},
      {"an unknown format", pelnor::testing::picture_deck({.picture = "plain text", .part = "ppt/media/image1.xyz",
                                                            .content_type = "image/xyz"}),
       0xe6e6e6ffu, "slide 1: picture 4 \"Picture 3\" is not drawn: image1.xyz (image/xyz) is not a picture format "
                   "this renderer reads\n"},
      {"empty", pelnor::testing::picture_deck({.picture = ""}), 0xe6e6e6ffu,
       "slide 1: picture 4 \"Picture 3\" is not drawn: image1.bmp is empty\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    picture_cache_clear();
    const fs::path deck = dir.path() / (std::string(c.what) + ".pptx");
    ASSERT_TRUE(base::write_file_atomic(deck, c.deck));
    const std::string outdir = (dir.path() / c.what).string();
    const std::string deck_arg = deck.string();
    const std::vector<std::string_view> args{deck_arg, outdir, "--width", "320", "--stats"};
    std::ostringstream out, err;
    EXPECT_EQ(render_deck_main(args, out, err), 0) << err.str();
    EXPECT_EQ(pixel(fs::path(outdir) / "slide-001.png", 8, 4), c.corner);
    EXPECT_EQ(pixel(fs::path(outdir) / "slide-001.png", 100, 150), c.corner == 0x000000ffu ? 0xffffffffu : c.corner);
    EXPECT_EQ(pixel(fs::path(outdir) / "slide-001.png", 240, 90), 0xffffffffu);
    EXPECT_TRUE(err.str().ends_with(c.err)) << err.str();
    // Only a slide that left a picture out has a line for it.
    EXPECT_EQ(out.str().find(c.err.empty() ? "pictures not drawn" : "slide 1: 1 pictures not drawn\n") ==
                  std::string::npos,
              c.err.empty())
        << out.str();
  }
}

// A picture whose part the reader could not find never reaches the model; --stats counts it by
// the part that names it, and the reader's own line stays on standard error.
TEST(RenderDeck, PicturesTheReaderDroppedAreCounted) {
  pelnor::testing::TempDir dir;
  pptx::fixture::Deck deck;
  const std::string pic = "<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"Gone\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>"
                          "<p:blipFill><a:blip r:embed=\"rId9\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>"
                          "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm>"
                          "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
  deck.slides = {pptx::fixture::tree(pic + pic), pptx::fixture::tree("")};
  const fs::path file = dir.path() / "deck.pptx";
  const auto bytes = deck.build();
  ASSERT_TRUE(base::write_file_atomic(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
  const std::string deck_arg = file.string(), outdir = (dir.path() / "out").string();
  const std::vector<std::string_view> args{deck_arg, outdir, "--width", "320", "--stats"};
  std::ostringstream out, err;
  EXPECT_EQ(render_deck_main(args, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("read: 2 pictures dropped by the reader (2 in ppt/slides/slide1.xml)\n"), std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("pictures not drawn"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("pptx: picture Gone in ppt/slides/slide1.xml has no readable image\n"), std::string::npos)
      << err.str();
}

// What the renderer gave up is printed from its own record: pictures of the slide, its layout
// and its master on standard error and counted by --stats, object frames counted on a line of
// their own.
TEST(RenderDeck, WhatTheRendererGaveUpIsPrintedForEveryTree) {
  pelnor::testing::TempDir dir;
  picture_cache_clear();
  RenderDeckArgs args;
  args.deck = dir.path() / "deck.pptx";
  ASSERT_TRUE(base::write_file_atomic(args.deck, std::string("read by the reader below")));
  args.outdir = dir.path() / "out";
  args.width = 320;
  args.stats = true;
  const auto r = run(args, [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    return testing::deck_with_pictures_not_drawn();
  });
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string png = "image1.png (image/png, 10 bytes) could not be decoded\n";
  for (const std::string& line : std::vector<std::string>{
           "slide 1: the background picture is not drawn: " + png,
           "slide 1: picture 3 \"Seal\" of the master is not drawn: its picture part is missing from the deck or could "
           "not be read from it\n",
           "slide 1: picture 4 \"Logo\" is not drawn: " + png,
           "slide 1: picture 5 \"Scan\" is not drawn: image2.bmp (image/bmp, 68157440 bytes) could not be decoded\n",
       }) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
  }
  EXPECT_NE(r.out.find("slide 1: 4 pictures not drawn\nslide 1: 1 object frame without a preview picture\n"),
            std::string::npos)
      << r.out;
}

// A chart that left category labels out for want of room is named by --stats, with what it
// drew of them; without --stats nothing is said of it.
TEST(RenderDeck, StatsSayWhatAChartLeftOut) {
  pelnor::testing::TempDir dir;
  RenderDeckArgs args;
  args.deck = dir.path() / "deck.pptx";
  ASSERT_TRUE(base::write_file_atomic(args.deck, std::string("read by the reader below")));
  args.outdir = dir.path() / "out";
  args.width = 320;
  const auto reader = [](std::span<const std::uint8_t>) -> std::expected<model::Presentation, std::string> {
    model::Chart chart = model::chart_new_default();
    chart.kind = model::chart_kind::kClusteredBar;
    chart.title.reset();
    chart.legend_position.reset();
    model::ChartSeries series;
    series.name = "Sales";
    for (std::size_t i = 0; i < 80; ++i) {
      chart.categories.push_back("Region number " + std::to_string(i));
      series.values.push_back(3.0);
    }
    chart.series.push_back(std::move(series));
    model::Shape shape;
    shape.id = 7;
    shape.name = "Regions";
    shape.frame = model::Xfrm{80, 40, 400, 300};
    shape.kind = model::ChartShape{std::move(chart), {}};
    return testing::deck_with({std::move(shape)});
  };
  const auto quiet = run(args, reader);
  EXPECT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("Regions"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.err.find("Regions"), std::string::npos) << quiet.err;
  args.stats = true;
  const auto r = run(args, reader);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("slide 1: chart 7 \"Regions\": only every "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" category label is drawn for want of room ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" of 80)\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quarvelin::render
