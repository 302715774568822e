// Deck revisions and slide pictures: one read per distinct content, the picture cache and its
// budget, the errors of drawing, and containment of a reader or renderer that stops.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/image.h"
#include "base/json.h"
#include "pptx_file/package.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/state.h"
#include "slides/deck_thumbnails.h"
#include "slides/slide_render.h"
#include "templates/thumb_cache.h"
#include "testing/files.h"
#include "testing/picture_decks.h"
#include "testing/temp_home.h"
#include "tests/app/slides/preview_decks.h"

namespace pelnor::slides {
namespace {

using preview_test::deck_bytes;
using preview_test::png_width;
namespace fx = quarvelin::pptx::fixture;

struct CountingStore {
  std::atomic<int> reads{0};
  std::atomic<int> slide_reads{0};
  std::atomic<int> renders{0};
  // When set, the reader throws this before reading.
  std::function<void()> read_fault;
  // Slide index whose drawing fails (the renderer's own containment gives a blank picture).
  std::optional<std::uint64_t> failing_slide;
  // Called after each drawing.
  std::function<void()> after_render;
  SlideStore store{seams()};

  SlideStoreSeams seams() {
    SlideStoreSeams s = SlideStoreSeams::standard();
    auto read = s.read;
    s.read = [this, read](std::span<const std::uint8_t> bytes) {
      ++reads;
      if (read_fault) read_fault();
      return read(bytes);
    };
    auto read_slide = s.read_slide;
    s.read_slide = [this, read_slide](std::span<const std::uint8_t> bytes, std::uint64_t index) {
      ++slide_reads;
      return read_slide(bytes, index);
    };
    auto render = s.render;
    s.render = [this, render](const quarvelin::model::Presentation& p, std::uint64_t index,
                              const quarvelin::render::SlideRenderOptions& options) {
      ++renders;
      auto& hooks = quarvelin::render::render_test_hooks();
      const auto failing = failing_slide;
      hooks.before_slide = [failing](std::uint64_t i) {
        if (failing && *failing == i) throw std::runtime_error("drawing fault");
      };
      auto drawn = render(p, index, options);
      hooks.before_slide = nullptr;
      if (after_render) after_render();
      return drawn;
    };
    return s;
  }
};

TEST(PreviewSlideStore, EqualBytesAreReadOnceAndOneChangedByteIsAnotherRevision) {
  CountingStore c;
  const std::string bytes = deck_bytes(2);
  auto first = c.store.load(bytes);
  ASSERT_TRUE(first) << first.error();
  auto again = c.store.load(bytes);
  ASSERT_TRUE(again);
  EXPECT_EQ(first->get(), again->get());
  EXPECT_EQ(c.reads, 1);
  EXPECT_EQ((*first)->summary.id, revision_id(bytes));
  EXPECT_EQ((*first)->summary.id.size(), 16u);

  std::string changed = bytes;
  changed[changed.size() / 2] ^= 1;
  EXPECT_NE(revision_id(changed), revision_id(bytes));
  auto other = c.store.load(deck_bytes(2, "x"));  // a one-letter change in a shape name
  ASSERT_TRUE(other);
  EXPECT_NE((*other)->summary.id, (*first)->summary.id);
  EXPECT_EQ(c.reads, 2);

  const base::json::Json described = documents::revision_summary((*first)->summary);
  EXPECT_EQ(described["revision"], (*first)->summary.id);
  EXPECT_EQ(described["width_pt"], 960.0);
  EXPECT_EQ(described["height_pt"], 540.0);
  ASSERT_EQ(described["slides"].size(), 2u);
  EXPECT_EQ(described["slides"][0]["id"], 256);
  EXPECT_EQ(described["slides"][1]["id"], 257);
  EXPECT_EQ(described["slides"][0]["signature"].get<std::string>().size(), 16u);
  EXPECT_EQ(described.dump().find("\"height_pt\""), 1u);  // keys sorted
}

TEST(PreviewSlideStore, OneSlidePicturesReadOnlyThatSlideUnlessTheDeckIsLoaded) {
  CountingStore c;
  const std::string bytes = deck_bytes(3);
  auto one = c.store.render_one(bytes, 2, 200);
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(png_width(*one->png), 200u);
  EXPECT_EQ(c.slide_reads, 1);
  EXPECT_EQ(c.reads, 0);
  EXPECT_EQ(c.store.revision_count(), 0u) << "a one-slide read loads no revision";
  // The picture is cached under the bytes' revision: asked again, nothing is read or drawn.
  const int renders = c.renders;
  auto again = c.store.render_one(bytes, 2, 200);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->png.get(), one->png.get());
  EXPECT_EQ(c.renders, renders);
  EXPECT_EQ(c.store.render_one(bytes, 3, 200).error(), "the presentation has no slide 4");
  // A loaded revision of equal bytes serves other slides without another read.
  ASSERT_TRUE(c.store.load(bytes));
  const int slide_reads = c.slide_reads;
  ASSERT_TRUE(c.store.render_one(bytes, 0, 200));
  EXPECT_EQ(c.slide_reads, slide_reads);
  EXPECT_EQ(c.reads, 1);
}

TEST(PreviewSlideStore, WidthsAreClampedAndShareTheirCacheEntry) {
  CountingStore c;
  const auto deck = c.store.load(deck_bytes(1));
  ASSERT_TRUE(deck);
  const std::string& id = (*deck)->summary.id;
  struct Case {
    std::uint32_t first, second, drawn;
  };
  for (const Case& k : {Case{0, 16, 16}, Case{5000, 4096, 4096}, Case{17, 17, 17}}) {
    const std::size_t before = c.store.cached_pictures();
    const int renders = c.renders;
    auto a = c.store.render(id, 0, k.first);
    auto b = c.store.render(id, 0, k.second);
    ASSERT_TRUE(a && b) << k.first;
    EXPECT_EQ(png_width(*a->png), k.drawn);
    EXPECT_EQ(a->png.get(), b->png.get()) << k.first;
    EXPECT_EQ(c.store.cached_pictures(), before + 1) << k.first;
    EXPECT_EQ(c.renders, renders + 1) << k.first;
  }
}

TEST(PreviewSlideStore, AFifthDeckEvictsTheFirstAndItsPictures) {
  CountingStore c;
  const auto first = c.store.load(deck_bytes(2, "first"));
  ASSERT_TRUE(first);
  const std::string id = (*first)->summary.id;
  ASSERT_TRUE(c.store.render(id, 0, 200));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(c.store.load(deck_bytes(1, "later" + std::to_string(i))));
  EXPECT_EQ(c.store.revision_count(), kMaxRevisions);
  EXPECT_EQ(c.store.find(id), nullptr);
  EXPECT_EQ(c.store.cached_pictures(), 0u);
  EXPECT_EQ(c.store.cached_bytes(), 0u);
  for (std::uint64_t index : {0u, 1u}) {
    EXPECT_EQ(c.store.render(id, index, 200).error(), "that revision of the presentation is no longer loaded");
  }
  // Loading the same bytes again gives the same id, and its pictures are drawn again.
  EXPECT_EQ((*c.store.load(deck_bytes(2, "first")))->summary.id, id);
  EXPECT_TRUE(c.store.render(id, 0, 200));
}

// An assistant's loop: edit the deck, then look at its slide again. Only the current revisions'
// pictures stay, however many revisions went before.
TEST(PreviewSlideStore, ADeckEditedAndLookedAtAgainAndAgainKeepsOnlyItsCurrentRevisionsPictures) {
  struct Case {
    const char* name;
    bool one_slide;  // drawn by render_one from a one-slide read, no revision loaded
  };
  for (const Case& k : {Case{"loaded", false}, Case{"one slide", true}}) {
    CountingStore c;
    std::vector<std::shared_ptr<const std::string>> drawn;
    for (int round = 0; round < 40; ++round) {
      const std::string bytes = deck_bytes(2, "round" + std::to_string(round));
      base::Result<SlidePicture> picture = base::fail("not drawn");
      if (k.one_slide) {
        picture = c.store.render_one(bytes, 0, 320);
      } else {
        auto deck = c.store.load(bytes);
        ASSERT_TRUE(deck) << deck.error();
        picture = c.store.render((*deck)->summary.id, 0, 320);
      }
      ASSERT_TRUE(picture) << k.name << " " << round << ": " << picture.error();
      drawn.push_back(picture->png);
    }
    std::uint64_t current = 0;
    for (std::size_t i = drawn.size() - kMaxRevisions; i < drawn.size(); ++i) current += drawn[i]->size();
    EXPECT_EQ(c.store.cached_pictures(), kMaxRevisions) << k.name;
    EXPECT_EQ(c.store.cached_bytes(), current) << k.name;
    EXPECT_EQ(c.store.revision_count(), k.one_slide ? 0u : kMaxRevisions) << k.name;
    std::uint64_t loaded = 0;
    if (!k.one_slide) {
      for (int round = 40 - static_cast<int>(kMaxRevisions); round < 40; ++round) {
        const DeckRevisionPtr kept = c.store.find(revision_id(deck_bytes(2, "round" + std::to_string(round))));
        ASSERT_TRUE(kept) << round;
        loaded += kept->held_bytes;
      }
    }
    EXPECT_EQ(c.store.revision_bytes(), loaded) << k.name;
    // The latest revision's picture is still answered from the cache.
    const int renders = c.renders;
    auto again = k.one_slide ? c.store.render_one(deck_bytes(2, "round39"), 0, 320)
                             : c.store.render(revision_id(deck_bytes(2, "round39")), 0, 320);
    ASSERT_TRUE(again) << k.name;
    EXPECT_EQ(again->png.get(), drawn.back().get()) << k.name;
    EXPECT_EQ(c.renders, renders) << k.name;
  }
}

TEST(PreviewSlideStore, TheAfterWorkHookRunsAfterReadsAndDrawingsButNotCacheHits) {
  CountingStore c;
  int calls = 0;
  c.store.set_after_work([&calls] { ++calls; });
  const std::string bytes = deck_bytes(2);
  auto deck = c.store.load(bytes);
  ASSERT_TRUE(deck);
  EXPECT_EQ(calls, 1) << "a read";
  ASSERT_TRUE(c.store.load(bytes));
  EXPECT_EQ(calls, 1) << "a revision already loaded";
  ASSERT_TRUE(c.store.render((*deck)->summary.id, 0, 200));
  EXPECT_EQ(calls, 2) << "a drawing";
  ASSERT_TRUE(c.store.render((*deck)->summary.id, 0, 200));
  EXPECT_EQ(calls, 2) << "a cache hit";
  EXPECT_FALSE(c.store.load("not a package"));
  EXPECT_EQ(calls, 2) << "nothing read";
}

TEST(PreviewSlideStore, DrawingErrorsNameTheSlideCountedFromOne) {
  CountingStore c;
  const auto three = c.store.load(deck_bytes(3));
  const auto none = c.store.load(deck_bytes(0));
  ASSERT_TRUE(three && none) << (none ? "" : none.error());
  EXPECT_TRUE((*none)->summary.slides.empty());
  EXPECT_EQ(documents::revision_summary((*none)->summary)["slides"], base::json::Json::array());
  struct Case {
    std::string revision;
    std::uint64_t index;
    std::string error;
  };
  const std::string t = (*three)->summary.id;
  for (const Case& k : {Case{t, 3, "the presentation has no slide 4"},
                        Case{t, std::numeric_limits<std::uint64_t>::max(), "the presentation has no slide 18446744073709551616"},
                        Case{(*none)->summary.id, 0, "the presentation has no slide 1"},
                        Case{"0123456789abcdef", 0, "that revision of the presentation is no longer loaded"}}) {
    EXPECT_EQ(c.store.render(k.revision, k.index, 100).error(), k.error) << k.index;
  }
  EXPECT_EQ(c.store.cached_pictures(), 0u);
}

TEST(PreviewSlideStore, AnEmptyPictureOrNoSlideSizeIsAnError) {
  SlideStoreSeams seams = SlideStoreSeams::standard();
  seams.render = [](const auto&, std::uint64_t, const auto&) { return quarvelin::render::RenderedSlide{}; };
  SlideStore store(seams);
  const auto deck = store.load(deck_bytes(2));
  ASSERT_TRUE(deck);
  EXPECT_EQ(store.render((*deck)->summary.id, 1, 100).error(), "slide 2 could not be drawn");

  SlideStoreSeams flat = SlideStoreSeams::standard();
  auto read = flat.read;
  flat.read = [read](std::span<const std::uint8_t> bytes) {
    auto p = read(bytes);
    if (p) p->slide_width = 0;
    return p;
  };
  SlideStore zero(flat);
  const auto z = zero.load(deck_bytes(1));
  ASSERT_TRUE(z);
  EXPECT_EQ(zero.render((*z)->summary.id, 0, 100).error(), "the presentation has no slide size");
}

TEST(PreviewSlideStore, AReaderThatStopsLeavesTheStoreAsItWas) {
  CountingStore c;
  ASSERT_TRUE(c.store.load(deck_bytes(1, "kept")));
  const std::string bytes = deck_bytes(2, "faulty");
  for (auto fault : std::vector<std::function<void()>>{[] { throw std::logic_error("broken model"); },
                                                       [] { throw std::bad_alloc(); }}) {
    c.read_fault = fault;
    EXPECT_EQ(c.store.load(bytes).error(), "the presentation could not be read (the slide renderer stopped on it).");
    EXPECT_EQ(c.store.revision_count(), 1u);
  }
  c.read_fault = nullptr;
  ASSERT_TRUE(c.store.load(bytes));
  EXPECT_EQ(c.store.revision_count(), 2u);

  SlideStoreSeams refusing = SlideStoreSeams::standard();
  refusing.read = [](std::span<const std::uint8_t>) -> std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError> {
    return std::unexpected(quarvelin::pptx::PptxError{quarvelin::pptx::PptxErrorKind::MalformedXml, "bad slide"});
  };
  SlideStore store(refusing);
  EXPECT_EQ(store.load(bytes).error(), "the presentation could not be read: malformed XML: bad slide");
  EXPECT_EQ(store.load("not a zip").error().rfind("not a PowerPoint package", 0), 0u);
  EXPECT_EQ(store.revision_count(), 0u);
}

TEST(PreviewSlideStore, AFailedDrawingIsAnsweredBlankButNeverCached) {
  CountingStore c;
  const auto deck = c.store.load(deck_bytes(3));
  ASSERT_TRUE(deck);
  const std::string id = (*deck)->summary.id;
  c.failing_slide = 1;
  const auto blank = c.store.render(id, 1, 300);
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_FALSE(blank->cacheable);
  EXPECT_EQ(png_width(*blank->png), 300u);
  ASSERT_TRUE(c.store.render(id, 0, 300));
  ASSERT_TRUE(c.store.render(id, 2, 300));
  EXPECT_EQ(c.store.cached_pictures(), 2u);  // the deck's other slides only

  c.failing_slide.reset();
  const int renders = c.renders;
  const auto drawn = c.store.render(id, 1, 300);
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(drawn->cacheable);
  const auto hit = c.store.render(id, 1, 300);
  EXPECT_EQ(hit->png.get(), drawn->png.get());
  EXPECT_EQ(c.renders, renders + 1);
  EXPECT_EQ(c.store.cached_pictures(), 3u);
}

TEST(PreviewSlideStore, SignaturesFollowTheSlideAndItsRelatedPartsNotTheMaster) {
  fx::Deck deck;
  const std::string body = fx::tree(fx::sp(2, "", "same"));
  deck.slides = {body, body};
  auto layout2 = [] {
    return std::string("<p:sldLayout") + fx::kNs + " type=\"title\">" + fx::tree("") + "</p:sldLayout>";
  };
  deck.extra = {{"ppt/slideLayouts/slideLayout2.xml", layout2()},
                {"ppt/slideLayouts/_rels/slideLayout2.xml.rels",
                 fx::rels({{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"}})},
                {"ppt/slides/_rels/slide2.xml.rels", fx::rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"}})}};
  const auto package = pptx_file::pptx_package_open(fx::zip(deck.parts()));
  ASSERT_TRUE(package) << package.error();
  const std::string one = slide_signature(*package, "ppt/slides/slide1.xml");
  EXPECT_NE(one, slide_signature(*package, "ppt/slides/slide2.xml"));
  EXPECT_EQ(one.size(), 16u);

  deck.master_shapes = fx::sp(5, "", "only in the master");
  const auto remastered = pptx_file::pptx_package_open(fx::zip(deck.parts()));
  ASSERT_TRUE(remastered);
  EXPECT_EQ(slide_signature(*remastered, "ppt/slides/slide1.xml"), one);
  EXPECT_EQ(slide_signature(*package, "ppt/slides/missing.xml").size(), 16u);
}

TEST(PreviewSlideStore, ADeckLoadOnTheBlockingPoolDescribesItOrReportsTheJobsFailure) {
  SlideStore store;
  const auto described = slide_deck_load_blocking(deck_bytes(1), store);
  ASSERT_TRUE(described) << described.error();
  EXPECT_EQ((*described)["slides"].size(), 1u);

  SlideStoreSeams endless = SlideStoreSeams::standard();
  auto read = endless.read;
  endless.read = [read](std::span<const std::uint8_t> bytes) {
    auto p = read(bytes);
    if (p) p->slide_width = std::numeric_limits<double>::infinity();
    return p;
  };
  SlideStore infinite(endless);
  EXPECT_EQ(slide_deck_load_blocking(deck_bytes(1), infinite).error(),
            "the slide renderer stopped: the slide size is not a finite number");
  EXPECT_EQ(slide_deck_load_blocking("not a zip", store).error().rfind("not a PowerPoint package", 0), 0u);
}

TEST(PreviewSlideStore, TheDocumentServicesDeckLoadIsTheStoresRevisionAndOutlivesItsEviction) {
  CountingStore c;
  const auto services = slide_deck_services(c.store);
  ASSERT_TRUE(services.slide_deck_load);
  const std::string bytes = deck_bytes(2, "kept");
  auto summary = services.slide_deck_load(bytes);
  ASSERT_TRUE(summary) << summary.error();
  const DeckRevisionPtr stored = c.store.find(revision_id(bytes));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(summary->get(), &stored->summary);
  EXPECT_EQ(services.slide_deck_load(bytes)->get(), summary->get());
  EXPECT_EQ(c.reads, 1);

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(c.store.load(deck_bytes(1, "later" + std::to_string(i))));
  EXPECT_EQ(c.store.find(revision_id(bytes)), nullptr);
  EXPECT_EQ((*summary)->slides.size(), 2u);
  EXPECT_EQ((*summary)->id, revision_id(bytes));

  EXPECT_EQ(services.slide_deck_load("not a zip").error().rfind("not a PowerPoint package", 0), 0u);
}

// The deck in `bytes` as a source, as a deck of up to 8 MiB is read.
std::shared_ptr<const base::ZipSource> source_of(std::string bytes) {
  return base::ZipSource::of_bytes(std::make_shared<const std::string>(std::move(bytes)));
}

// A local deck's slide pictures in the thumbnail cache: drawn once per content of the deck, each
// slide on its own, and replaced when the deck changes.
TEST(PreviewSlideStore, DeckThumbnailsAreDrawnOncePerRevisionAndPrunedAfterAnEdit) {
  testing::TempHome home;
  CountingStore c;
  const std::string bytes = deck_bytes(2);
  const DeckRevisionPtr loaded = c.store.load(bytes).value();
  const std::uint32_t first = loaded->summary.slides[0].id, second = loaded->summary.slides[1].id;
  const std::vector<std::uint32_t> ids = {second, 9999, first};
  auto drawn = deck_slide_thumbnails(source_of(bytes), "pptx-f1", ids, c.store);
  ASSERT_TRUE(drawn) << drawn.error();
  ASSERT_EQ(drawn->size(), 3u);
  EXPECT_EQ((*drawn)[1].error(), "the presentation has no slide with id 9999.");
  const std::filesystem::path picture = (*drawn)[0].value();
  EXPECT_EQ(picture.filename(), "slide-" + std::to_string(second) + "-" + revision_id(bytes) + ".png");
  EXPECT_TRUE(picture.string().starts_with(home.app_data().string())) << picture;
  EXPECT_EQ(png_width(testing::read_bytes(picture)), kDeckThumbnailWidth);
  EXPECT_EQ(c.renders, 2);

  // The same bytes again: the pictures are reused, not drawn.
  auto again = deck_slide_thumbnails(source_of(bytes), "pptx-f1", ids, c.store);
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)[0].value(), picture.string());
  EXPECT_EQ(c.renders, 2);
  EXPECT_EQ(c.reads, 1);

  // An edited deck draws anew and removes the pictures of its earlier bytes.
  const std::string edited = deck_bytes(2, "x");
  auto after = deck_slide_thumbnails(source_of(edited), "pptx-f1", std::vector<std::uint32_t>{second}, c.store);
  ASSERT_TRUE(after);
  EXPECT_NE((*after)[0].value(), picture.string());
  EXPECT_FALSE(std::filesystem::exists(picture));
  EXPECT_TRUE(std::filesystem::exists((*again)[2].value()));  // the other slide was not asked for
  EXPECT_EQ(c.renders, 3);

  EXPECT_EQ(deck_slide_thumbnails(source_of("not a zip"), "pptx-f1", ids, c.store).error().rfind("not a PowerPoint package", 0), 0u);
}

// A deck of one slide per colour, each filled with a rectangle of its colour, so that every
// slide's picture differs from the others'.
std::string coloured_deck_bytes(const std::vector<std::string>& colours) {
  fx::Deck deck;
  for (const std::string& colour : colours) {
    deck.slides.push_back(fx::tree(fx::sp(2,
                                          "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"6000000\" cy=\"4000000\"/></a:xfrm>"
                                          "<a:prstGeom prst=\"rect\"/><a:solidFill><a:srgbClr val=\"" +
                                              colour + "\"/></a:solidFill>")));
  }
  return fx::zip(deck.parts());
}

// Pictures in the thumbnail cache that something else changed on disk (cut short, emptied,
// overwritten, or another slide's picture or an earlier revision's put under the name) are drawn
// again in a new process, and a whole one is reused: each name gives its own slide's picture.
TEST(PreviewSlideStore, DamagedDeckThumbnailsAreDrawnAgain) {
  testing::TempHome home;
  const std::vector<std::string> colours = {"FF0000", "00A000", "0000FF", "FFC000", "00C0C0", "800080"};
  const std::string bytes = coloured_deck_bytes(colours);
  std::vector<std::uint32_t> ids;
  std::vector<std::string> whole;
  {
    CountingStore c;
    for (const auto& slide : c.store.load(bytes).value()->summary.slides) ids.push_back(slide.id);
    auto drawn = deck_slide_thumbnails(source_of(bytes), "pptx-f1", ids, c.store);
    ASSERT_TRUE(drawn) << drawn.error();
    for (const auto& file : *drawn) whole.push_back(testing::read_bytes(file.value()));
  }
  ASSERT_EQ(whole.size(), colours.size());
  for (std::size_t i = 1; i < whole.size(); ++i) ASSERT_NE(whole[i], whole[0]) << "slide " << i + 1;
  // The same slide of an earlier revision of the deck.
  std::string earlier;
  {
    CountingStore c;
    std::vector<std::string> before = colours;
    before[4] = "000000";
    const std::string earlier_bytes = coloured_deck_bytes(before);
    auto drawn = deck_slide_thumbnails(source_of(earlier_bytes), "pptx-f0", std::vector<std::uint32_t>{ids[4]}, c.store);
    ASSERT_TRUE(drawn) << drawn.error();
    earlier = testing::read_bytes((*drawn)[0].value());
  }

  const auto path_of = [&](std::size_t i) {
    return templates::deck_thumb_path("pptx-f1", "slide-" + std::to_string(ids[i]), revision_id(bytes)).value();
  };
  testing::write_bytes(path_of(0), whole[0].substr(0, whole[0].size() / 2));  // cut short
  testing::write_bytes(path_of(1), "");                                       // emptied
  testing::write_bytes(path_of(2), std::string(whole[2].size(), 'x'));         // overwritten
  testing::write_bytes(path_of(3), whole[0]);                                 // another slide's
  testing::write_bytes(path_of(4), earlier);                                  // an earlier revision's
  // path_of(5) is left whole.

  CountingStore fresh;
  auto again = deck_slide_thumbnails(source_of(bytes), "pptx-f1", ids, fresh.store);
  ASSERT_TRUE(again) << again.error();
  ASSERT_EQ(again->size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE((*again)[i]) << (*again)[i].error();
    EXPECT_EQ((*again)[i].value(), path_of(i).string());
    EXPECT_TRUE(testing::read_bytes((*again)[i].value()) == whole[i]) << "slide " << i + 1;
  }
  EXPECT_EQ(fresh.renders, 5);
}

// A deck whose pictures would crowd the store out is drawn a slide at a time: the slides asked
// for share one opening of its file (the parts slides share read once), and their pictures are
// those that reading each slide alone gives.
TEST(PreviewSlideStore, DeckThumbnailsDrawnASlideAtATimeShareOneOpeningOfTheDecksFile) {
  testing::TempHome home;
  const pelnor::testing::PictureDeck pngs{.picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png"};
  const std::string bytes = pelnor::testing::picture_deck_of(
      pngs, 3, [](std::size_t k) { return pelnor::testing::unpackable_bytes(24 << 20, static_cast<std::uint32_t>(k)); },
      true);
  const std::filesystem::path file = home.app_data() / "deck.pptx";
  ASSERT_TRUE(base::write_file_atomic(file, bytes, {.create_parents = true}));
  const auto open = [&] {
    return std::shared_ptr<const base::ZipSource>(*base::ZipSource::of_file(base::open_regular_file(file)->release()));
  };
  ASSERT_TRUE(text_read_suits(*open()));
  std::vector<std::uint32_t> ids;
  const auto listed = pptx_file::pptx_slide_id_list(pptx_file::pptx_package_open(open()).value());
  ASSERT_TRUE(listed);
  for (const auto& slide : *listed) ids.push_back(slide.id);
  ASSERT_EQ(ids.size(), 3u);

  std::atomic<int> opens{0}, reads{0}, alone{0};
  const auto store_with = [&](bool shared) {
    SlideStoreSeams seams = SlideStoreSeams::standard();
    auto open_reads = seams.open_slide_reads;
    seams.open_slide_reads = [&, open_reads](std::shared_ptr<const base::ZipSource> source) {
      ++opens;
      return [&, read = open_reads(std::move(source))](std::uint64_t index) {
        ++reads;
        return read(index);
      };
    };
    if (!shared) seams.open_slide_reads = nullptr;
    auto read_slide_from = seams.read_slide_from;
    seams.read_slide_from = [&, read_slide_from](std::shared_ptr<const base::ZipSource> source, std::uint64_t index) {
      ++alone;
      return read_slide_from(std::move(source), index);
    };
    return std::make_unique<SlideStore>(std::move(seams));
  };
  const std::vector<std::uint32_t> asked = {ids[2], ids[0], 9999, ids[1]};
  auto store = store_with(true);
  auto drawn = deck_slide_thumbnails(open(), "pptx-f1", asked, *store);
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(alone, 0);
  EXPECT_EQ(store->revision_count(), 0u);
  EXPECT_EQ((*drawn)[2].error(), "the presentation has no slide with id 9999.");

  auto apart = store_with(false);
  auto each = deck_slide_thumbnails(open(), "pptx-f2", asked, *apart);
  ASSERT_TRUE(each) << each.error();
  EXPECT_EQ(alone, 3);
  for (std::size_t i : {0u, 1u, 3u}) {
    ASSERT_TRUE((*drawn)[i] && (*each)[i]) << i;
    EXPECT_NE((*drawn)[i].value(), (*each)[i].value());
    EXPECT_TRUE(testing::read_bytes((*drawn)[i].value()) == testing::read_bytes((*each)[i].value())) << "slide " << i;
  }
}

// A caller that goes away while the pictures are drawn: the slide being drawn is finished, the
// rest are left undrawn.
TEST(PreviewSlideStore, DeckThumbnailsStopBetweenSlidesOnceTheCallerIsGone) {
  testing::TempHome home;
  CountingStore c;
  std::stop_source gone;
  c.after_render = [&gone] { gone.request_stop(); };
  const std::string bytes = deck_bytes(3);
  const DeckRevisionPtr loaded = c.store.load(bytes).value();
  std::vector<std::uint32_t> ids;
  for (const auto& slide : loaded->summary.slides) ids.push_back(slide.id);
  auto drawn = deck_slide_thumbnails(source_of(bytes), "pptx-f1", ids, c.store, gone.get_token());
  ASSERT_TRUE(drawn) << drawn.error();
  ASSERT_EQ(drawn->size(), 3u);
  EXPECT_TRUE((*drawn)[0].has_value());
  EXPECT_EQ((*drawn)[1].error(), kThumbnailsStoppedText);
  EXPECT_EQ((*drawn)[2].error(), kThumbnailsStoppedText);
  EXPECT_EQ(c.renders, 1);
}


// This process's resident memory, in bytes, once the allocator has handed back what it can.
std::uint64_t resident_bytes() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// A deck of many slides with a few lines of text each, its first slide's title changed by
// `edit`: what an assistant's edits leave on disk, one revision after another.
std::string wordy_deck(int slides, int edit) {
  fx::Deck deck;
  for (int i = 0; i < slides; ++i) {
    std::string shapes;
    for (int s = 0; s < 4; ++s) {
      std::string paragraphs;
      for (int p = 0; p < 3; ++p) {
        paragraphs += "<a:p><a:r><a:rPr lang=\"en-US\" sz=\"1800\"/><a:t>Point " + std::to_string(p) + " of box " +
                      std::to_string(s) + (i == 0 ? " edit " + std::to_string(edit) : "") + "</a:t></a:r></a:p>";
      }
      shapes += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(s + 2) + "\" name=\"Box " + std::to_string(s) +
                "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"381000\" y=\"" +
                std::to_string(381000 * (s + 1)) + "\"/><a:ext cx=\"2857500\" cy=\"381000\"/></a:xfrm>"
                "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>" +
                paragraphs + "</p:txBody></p:sp>";
    }
    deck.slides.push_back(fx::tree(shapes));
  }
  return fx::zip(deck.parts());
}

// A loaded revision is charged what it holds in memory, so a deck edited and looked at again
// and again keeps only as many revisions as the budget has room for, and the process grows by
// about what the store accounts for.
TEST(PreviewSlideStore, RevisionsAreChargedWhatTheyHoldInMemoryNotTheirFilesLength) {
  constexpr int kSlides = 600;
  std::uint64_t one = 0;
  {
    SlideStore probe;
    const std::string bytes = wordy_deck(kSlides, 0);
    one = probe.load(bytes).value()->held_bytes;
    // Many times the file: the budget counts the model, not the bytes it came from.
    EXPECT_GT(one, 10 * bytes.size()) << bytes.size() << " bytes of file";
  }
  const std::uint64_t before = resident_bytes();
  // Room for two revisions and a half.
  SlideStore store(SlideStoreSeams::standard(), one * 5 / 2);
  for (int edit = 1; edit <= 6; ++edit) {
    ASSERT_TRUE(store.load(wordy_deck(kSlides, edit))) << edit;
    EXPECT_LE(store.revision_bytes(), one * 5 / 2 + one / 8) << edit;
  }
  EXPECT_EQ(store.revision_count(), 2u);
  std::uint64_t kept = 0;
  for (int edit = 5; edit <= 6; ++edit) kept += store.find(revision_id(wordy_deck(kSlides, edit)))->held_bytes;
  EXPECT_EQ(store.revision_bytes(), kept);
  const std::uint64_t grown = resident_bytes() - std::min(before, resident_bytes());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's allocator holds freed memory back and pads every block, so its resident
  // memory says nothing of what the revisions hold; there the accounting alone is checked.
  (void)grown;
#else
  // What the process holds for the store is about what it accounts for: not less than three
  // quarters of it, not more than half as much again (the allocator's slack) and a few MiB.
  EXPECT_GE(grown, kept / 4 * 3) << grown << " bytes grown, " << kept << " accounted";
  EXPECT_LE(grown, kept / 2 * 3 + (8ull << 20)) << grown << " bytes grown, " << kept << " accounted";
#endif
}

// A deck whose first slide has no picture and each later one a picture of its own: `side` x
// `side` pixels of noise, which the PNG writer cannot make smaller. `held` gets the pictures'
// bytes.
fx::Deck picture_deck(int pictures, std::uint32_t side, std::uint64_t& held) {
  fx::Deck deck;
  deck.slides.push_back(fx::tree(fx::sp(2, "<a:prstGeom prst=\"rect\"/>")));
  std::uint32_t noise = 1;
  held = 0;
  for (int i = 0; i < pictures; ++i) {
    std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
    for (auto& byte : rgba) byte = static_cast<std::uint8_t>((noise = noise * 1664525 + 1013904223) >> 24);
    const std::vector<std::uint8_t> png = base::encode_png(side, side, rgba).value();
    held += png.size();
    const std::string n = std::to_string(i + 2);
    deck.slides.push_back(fx::tree(
        "<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"Picture\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>"
        "<p:blipFill><a:blip r:embed=\"rId2\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm>"
        "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"3810000\" cy=\"3810000\"/></a:xfrm><a:prstGeom prst=\"rect\"/>"
        "</p:spPr></p:pic>"));
    deck.extra.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels",
                            fx::rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                      {"rId2", "image", "../media/image" + n + ".png"}}));
    deck.extra.emplace_back("ppt/media/image" + n + ".png", std::string(png.begin(), png.end()));
  }
  return deck;
}

// A revision's pictures are part of what it holds: they are charged with it, and the process
// holds about that much for them. A picture is decoded when a slide showing it is drawn, and
// not before.
TEST(PreviewSlideStore, ARevisionIsChargedForItsPicturesAndDecodesOnlyThoseItDraws) {
  std::uint64_t pictures = 0;
  const std::string bytes = fx::zip(picture_deck(12, 512, pictures).parts());
  const auto decodes = [] { return quarvelin::render::picture_cache_stats().decodes; };
  const std::uint64_t decoded = decodes();
  const std::uint64_t before = resident_bytes();
  SlideStore store;
  const DeckRevisionPtr deck = store.load(bytes).value();
  const std::uint64_t grown = resident_bytes() - std::min(before, resident_bytes());
  EXPECT_GE(deck->held_bytes, pictures);
  EXPECT_LE(deck->held_bytes, pictures + (1ull << 20));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Each picture is held once, not beside a second copy (resident memory as in the test above).
  EXPECT_GE(grown, deck->held_bytes / 4 * 3) << grown << " bytes grown";
  EXPECT_LE(grown, deck->held_bytes / 4 * 5 + (4ull << 20)) << grown << " bytes grown";
#else
  (void)grown;
#endif
  EXPECT_EQ(decodes(), decoded) << "the load decoded pictures";
  ASSERT_TRUE(store.render(deck->summary.id, 0, 64));
  EXPECT_EQ(decodes(), decoded) << "a slide without pictures decoded some";
  ASSERT_TRUE(store.render(deck->summary.id, 2, 64));
  EXPECT_EQ(decodes(), decoded + 1);
}

// A slide is signed by what its pictures hold (the zip directory's checksum of each): a picture
// changed in place changes its own slide's signature and no other.
TEST(PreviewSlideStore, APictureChangedInPlaceChangesOnlyItsOwnSlidesSignature) {
  std::uint64_t held = 0;
  fx::Deck deck = picture_deck(2, 16, held);
  SlideStore store;
  const auto signatures = [&store](const fx::Deck& d) {
    std::vector<std::string> out;
    for (const auto& slide : store.load(fx::zip(d.parts())).value()->summary.slides) out.push_back(slide.signature);
    return out;
  };
  const std::vector<std::string> before = signatures(deck);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(signatures(picture_deck(2, 16, held)), before);
  const std::vector<std::uint8_t> other = base::encode_png(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 200)).value();
  deck.extra.back().second.assign(other.begin(), other.end());  // the last slide's picture
  const std::vector<std::string> after = signatures(deck);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_NE(after[2], before[2]);
}

// A deck of large pictures is known by the checksums its directory gives them, with every
// other byte digested: equal decks share an id, and a change to a picture (of the same size)
// or to a slide's text gives another. The deck's file gives the id its bytes give. Bytes that
// are no archive are digested whole.
TEST(PreviewSlideStore, RevisionIdsFollowEveryPartOfADeckOfLargePictures) {
  std::uint64_t held = 0;
  const fx::Deck deck = picture_deck(2, 512, held);
  ASSERT_GT(held, 2 * kRevisionWholeBelow);
  const std::string id = revision_id(fx::zip(deck.parts()));
  testing::TempDir dir;
  const auto id_of_file = [&dir](const std::string& bytes) {
    testing::write_bytes(dir.path() / "deck.pptx", bytes);
    return revision_id(**base::ZipSource::of_file(base::open_regular_file(dir.path() / "deck.pptx")->release()));
  };
  EXPECT_EQ(id_of_file(fx::zip(deck.parts())), id);
  EXPECT_EQ(revision_id(fx::zip(picture_deck(2, 512, held).parts())), id);
  EXPECT_EQ(id.size(), 16u);
  fx::Deck picture_changed = deck;
  std::string& picture = picture_changed.extra.back().second;
  picture[picture.size() / 2] ^= 1;
  fx::Deck text_changed = deck;
  text_changed.slides[0] = fx::tree(fx::sp(2, "<a:prstGeom prst=\"ellipse\"/>"));
  EXPECT_NE(revision_id(fx::zip(picture_changed.parts())), id);
  EXPECT_NE(revision_id(fx::zip(text_changed.parts())), id);
  EXPECT_EQ(id_of_file(fx::zip(picture_changed.parts())), revision_id(fx::zip(picture_changed.parts())));
  EXPECT_EQ(id_of_file("not an archive"), revision_id("not an archive"));
  const std::string not_an_archive = "not an archive";
  const base::Sha256Digest digest = base::sha256(not_an_archive);
  EXPECT_EQ(revision_id(not_an_archive),
            base::hex_prefix(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()), 8));
}

// A read for measuring text, of the deck's bytes or of its file, gives the deck's slides and
// shapes as a whole read does, with each picture listed but none of its bytes read, and keeps
// nothing.
TEST(PreviewSlideStore, AReadForTextLeavesPicturesUnreadAndKeepsNothing) {
  std::uint64_t held = 0;
  const std::string bytes = fx::zip(picture_deck(3, 64, held).parts());
  testing::TempDir dir;
  testing::write_bytes(dir.path() / "deck.pptx", bytes);
  SlideStore store;
  const std::vector<quarvelin::model::Presentation> texts = {
      store.read_text(bytes).value(),
      store.read_text(*base::ZipSource::of_file(base::open_regular_file(dir.path() / "deck.pptx")->release())).value()};
  EXPECT_EQ(store.revision_count(), 0u);
  const quarvelin::model::Presentation whole = store.load(bytes).value()->presentation;
  for (const quarvelin::model::Presentation& text : texts) {
    ASSERT_EQ(text.slides.size(), whole.slides.size());
    for (std::size_t i = 0; i < whole.slides.size(); ++i) {
      EXPECT_EQ(text.slides[i]->shapes.size(), whole.slides[i]->shapes.size()) << i;
    }
    ASSERT_EQ(text.media.size(), 3u);
    ASSERT_EQ(whole.media.size(), 3u);
    for (std::size_t i = 0; i < text.media.size(); ++i) {
      EXPECT_EQ(text.media[i].name, whole.media[i].name);
      EXPECT_EQ(text.media[i].content_type, "image/png");
      EXPECT_TRUE(text.media[i].data->empty());
      EXPECT_FALSE(whole.media[i].data->empty());
    }
  }
}

}  // namespace
}  // namespace pelnor::slides
