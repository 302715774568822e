// The whole read over built decks: the read-ending errors, sizes, slide ids, masters and
// layouts, slides and their notes.
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/pptx/read/presentation_reader.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

using fixture::Deck;
using fixture::Parts;
using fixture::rels;

// On an error this records a failure and returns an empty outcome, so a test that goes on to index
// slides should use at() or assert the size first. The outcome carries the presentation together
// with the names of skipped slides.
ReadOutcome read_ok(const Deck& deck) {
  auto out = pptx_read_package_inner(deck.build());
  EXPECT_TRUE(out) << (out ? "" : out.error().display());
  return out ? std::move(*out) : ReadOutcome{};
}

// Zips exactly the parts given, without the fixture's usual ones, so a test can leave out whatever
// it wants. Success is returned as "<read>", which lets one kind of comparison cover both results.
std::string error_of(const fixture::Parts& parts) {
  auto out = pptx_read_package_inner(fixture::bytes(fixture::zip(parts)));
  return out ? "<read>" : out.error().display();
}

TEST(ReadOrder, ReadEndingErrors) {
  base::LogCapture log;
  const std::string pres = std::string("<p:presentation") + fixture::kNs + "/>";
  // A package without the presentation part and one whose part is cut off in mid-tag give the same
  // message.
  EXPECT_EQ(error_of({{"ppt/other.xml", "<a/>"}}), "not a PPTX file: missing or unreadable ppt/presentation.xml");
  EXPECT_EQ(error_of({{"ppt/presentation.xml", "<p:presentation"}}),
            "not a PPTX file: missing or unreadable ppt/presentation.xml");
  // The relationship is followed to a part that exists and parses, but its root is p:sld, so the
  // error names that part instead of calling it missing.
  EXPECT_EQ(error_of({{"_rels/.rels", rels({{"rId1", "officeDocument", "ppt/slides/slide1.xml"}})},
                      {"ppt/slides/slide1.xml", "<p:sld/>"}}),
            "not a PPTX file: ppt/slides/slide1.xml is not a presentation part");
  // Without an officeDocument relationship the usual name is read.
  EXPECT_EQ(error_of({{"ppt/presentation.xml", pres}}), "<read>");
  // The text after the prefix comes from opening the archive, before any part is looked for.
  EXPECT_EQ(pptx_read_package_inner(fixture::bytes("PK")).error().display(), "not a PPTX file: Not a zip archive");
}

TEST(ReadOrder, SizesAndFirstSlideNumber) {
  struct Case {
    std::string xml;
    double w, h;
    uint32_t first;
  };
  // Sizes are EMU divided by 12700: 12192000 gives 960 points and 6858000 gives 540. Each side is
  // judged alone. A width of 0 falls back to 960, and so does 254000013, just over 20000 points,
  // while the 127000 beside it is still read as 10.
  const Case cases[] = {
      {"<p:sldSz cx=\"12192000\" cy=\"6858000\"/>", 960, 540, 1},
      {"<p:sldSz cx=\"0\" cy=\"6858000\"/>", 960, 540, 1},
      {"<p:sldSz cx=\"254000013\" cy=\"127000\"/>", 960, 10, 1},
      {"<p:sldSz cx=\"9144000\" cy=\"6858000\"/>", 720, 540, 1},
  };
  for (const Case& c : cases) {
    Deck deck;
    deck.presentation_extra = c.xml;
    const auto out = read_ok(deck);
    EXPECT_EQ(out.presentation.slide_width, c.w) << c.xml;
    EXPECT_EQ(out.presentation.slide_height, c.h) << c.xml;
  }
  // The number is clamped to 0 through 9999: -5 becomes 0 and 12000 becomes 9999. Text that is no
  // number, like a missing attribute, gives 1.
  for (const auto& [attr, first] : std::vector<std::pair<std::string, uint32_t>>{
           {" firstSlideNum=\"-5\"", 0}, {" firstSlideNum=\"12000\"", 9'999}, {" firstSlideNum=\"x\"", 1}, {"", 1}}) {
    Deck deck;
    // The attribute sits on the root element, out of reach of presentation_extra, so the whole
    // presentation part is replaced.
    deck.extra = {{"ppt/presentation.xml", std::string("<p:presentation") + fixture::kNs + attr + "/>"}};
    EXPECT_EQ(read_ok(deck).presentation.first_slide_number, first) << attr;
  }
}

TEST(ReadOrder, SlideIdsAndSkippedSlides) {
  base::LogCapture log;
  Deck deck;
  deck.slides = {fixture::tree(fixture::sp(7)), fixture::tree(""), fixture::tree("")};
  // The second slide's part is missing.
  fixture::Parts parts = deck.parts();
  // The part is removed after the deck has laid out its parts, so the slide list and the
  // relationships still name slide 2.
  std::erase_if(parts, [](const auto& p) { return p.first == "ppt/slides/slide2.xml"; });
  auto out = pptx_read_package_inner(fixture::bytes(fixture::zip(parts)));
  ASSERT_TRUE(out);
  const auto& p = out->presentation;
  ASSERT_EQ(p.slides.size(), 2u);
  // The counter starts at the largest shape id of the pre-read parts (7).
  EXPECT_EQ(p.slides[0]->id, 8u);
  // Ids are handed out one after another to the slides that are kept; the missing one uses up
  // none.
  EXPECT_EQ(p.slides[1]->id, 9u);
  // The number is the sldId value from the file, not the position in the result. The deck numbers
  // its entries from 256, so the third entry stays 258 after the second is dropped.
  EXPECT_EQ(p.slides[1]->number, 258u);
  EXPECT_EQ(out->skipped_slides, std::vector<std::string>{"ppt/slides/slide2.xml"});
  EXPECT_TRUE(log.contains("[quarvelin_pptx::read] pptx: slide ppt/slides/slide2.xml is missing or unreadable; skipped"));
  // Master 10, layout 11; the largest id in use is recorded.
  EXPECT_EQ(p.masters.at(0)->id, 10u);
  EXPECT_EQ(p.masters[0]->layouts.at(0).id, 11u);
  EXPECT_EQ(p.slides[0]->layout_id, 11u);
  // Ids go on past the slides to the master and its layout, and last_id must cover them so that an
  // id handed out later does not clash.
  EXPECT_GE(p.last_id, 11u);
}

// Two masters, each with one layout; slide 2 (listed twice) uses the second. Slide 1's part is
// broken XML.
Deck two_master_deck() {
  Deck deck;
  deck.slides = {fixture::tree(fixture::sp(2)), fixture::tree(fixture::sp(3) + fixture::sp(4)), fixture::tree("")};
  const std::string ns = fixture::kNs;
  // These parts take the place of the deck's own. Slide 3's relationships are left alone, and that
  // slide ends up on the first master. The slide list names rId11 at positions 1 and 3, which
  // makes slide 2 appear twice.
  deck.extra = {
      {"ppt/slides/slide1.xml", "<p:sld"},
      {"ppt/slides/_rels/slide2.xml.rels", rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"}})},
      {"ppt/presentation.xml",
       "<p:presentation" + ns +
           "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
           "<p:sldMasterId id=\"2147483650\" r:id=\"rId2\"/></p:sldMasterIdLst><p:sldIdLst>"
           "<p:sldId id=\"256\" r:id=\"rId10\"/><p:sldId id=\"257\" r:id=\"rId11\"/>"
           "<p:sldId id=\"258\" r:id=\"rId12\"/><p:sldId id=\"259\" r:id=\"rId11\"/></p:sldIdLst></p:presentation>"},
      {"ppt/_rels/presentation.xml.rels",
       rels({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
             {"rId2", "slideMaster", "slideMasters/slideMaster2.xml"},
             {"rId10", "slide", "slides/slide1.xml"},
             {"rId11", "slide", "slides/slide2.xml"},
             {"rId12", "slide", "slides/slide3.xml"}})},
      {"ppt/slideMasters/slideMaster2.xml",
       "<p:sldMaster" + ns + ">" + fixture::tree(fixture::sp(9, "", "m2")) +
           "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483651\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>"},
      {"ppt/slideMasters/_rels/slideMaster2.xml.rels", rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"}})},
      {"ppt/slideLayouts/slideLayout2.xml", "<p:sldLayout" + ns + " type=\"title\">" + fixture::tree("") + "</p:sldLayout>"},
      {"ppt/slideLayouts/_rels/slideLayout2.xml.rels", rels({{"rId1", "slideMaster", "../slideMasters/slideMaster2.xml"}})},
  };
  return deck;
}

TEST(ReadOrder, OneSlideReadsThatSlideWithItsLayoutAndMasterOnly) {
  // A one-slide read of slide 2 never looks at the broken slide 1.
  const auto bytes = two_master_deck().build();
  base::LogCapture log;
  // The index is zero-based and counts entries of the slide list, so 1 is slide 2.
  const auto one = pptx_read_presentation_slide(bytes, 1);
  ASSERT_TRUE(one) << one.error().display();
  EXPECT_FALSE(log.contains("slide1.xml")) << "the broken slide is never parsed";
  // Every list entry gets a slide, even the broken one, because parts that were not asked for are
  // not parsed. Positions therefore match the slide list, unlike in a whole read, which drops
  // slides it cannot parse.
  ASSERT_EQ(one->slides.size(), 4u);
  ASSERT_EQ(one->slides[1]->shapes.size(), 2u);
  EXPECT_EQ(one->slides[1]->shapes[1].id, 4u);
  EXPECT_TRUE(one->slides[0]->shapes.empty() && one->slides[2]->shapes.empty());
  EXPECT_EQ(one->slides[2]->number, 258u);
  // The result holds the one master that slide 2 uses. In the file it is the second, recognised
  // here by its shape name "m2".
  ASSERT_EQ(one->masters.size(), 1u);
  ASSERT_EQ(one->masters[0]->shapes.size(), 1u);
  EXPECT_EQ(one->masters[0]->shapes[0].name, "m2");
  ASSERT_EQ(one->masters[0]->layouts.size(), 1u);
  EXPECT_EQ(one->masters[0]->layouts[0].kind, model::LayoutType::kTitle);
  // Ids are given out anew by each read, so the slide's link to its layout is checked within one
  // result and not against a literal.
  EXPECT_EQ(one->slides[1]->layout_id, one->masters[0]->layouts[0].id);

  // The whole read gives slide 2 the same shapes and layout kind.
  const auto whole = pptx_read_presentation(bytes);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->slides.size(), 3u) << "the broken slide is skipped";
  // The indexes differ because the whole read skips slide 1: its slides are 2, 3, 2, while the
  // one-slide read has 1, 2, 3, 2.
  EXPECT_EQ(whole->slides[0]->shapes, one->slides[1]->shapes);

  // The second listing of a slide part is read at its own place.
  const auto again = pptx_read_presentation_slide(bytes, 3);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->slides.at(1)->shapes.empty());
  EXPECT_EQ(again->slides.at(3)->shapes.size(), 2u);

  // Past the slides: every slide listed, none read, the first master.
  const auto past = pptx_read_presentation_slide(bytes, 4);
  // An index past the end is not an error. It gives the outline of the deck with the first master
  // and no slide shapes.
  ASSERT_TRUE(past);
  EXPECT_EQ(past->slides.size(), 4u);
  EXPECT_TRUE(past->slides[1]->shapes.empty());
  EXPECT_TRUE(past->masters.at(0)->shapes.empty());
  EXPECT_EQ(pptx_read_presentation_slide(fixture::bytes("not a zip"), 0).error().kind, PptxErrorKind::NotPptx);
}

TEST(ReadOrder, TextReadOfSomeSlidesReadsThemWithTheirLayoutsAndMastersOnly) {
  const auto bytes = two_master_deck().build();
  // Builds a fresh source for each call, so no read can lean on what an earlier one opened.
  const auto source = [&] { return base::ZipSource::of_bytes(std::make_shared<const std::string>(bytes.begin(), bytes.end())); };
  const auto whole = pptx_read_presentation(bytes);
  ASSERT_TRUE(whole);
  // The capture starts after the whole read, which does parse the broken slide. Started earlier,
  // it would hold that read's warning and the check on slide1.xml below would fail.
  base::LogCapture log;
  // A leading slash is accepted here, and the later list writes "SLIDES" in capitals; both still
  // match the names resolved from the slide list.
  const std::vector<std::string> asked = {"/ppt/slides/slide2.xml"};
  const auto some = pptx_read_presentation_slides_text(source(), asked);
  ASSERT_TRUE(some) << some.error().display();
  EXPECT_FALSE(log.contains("slide1.xml")) << "the broken slide is never parsed";
  // Every slide listed, in order; both listings of slide 2 read as the whole read reads them.
  ASSERT_EQ(some->slides.size(), 4u);
  EXPECT_EQ(some->slides[2]->number, 258u);
  EXPECT_TRUE(some->slides[0]->shapes.empty() && some->slides[2]->shapes.empty());
  // The whole read has no slide 1, so its positions 0, 1, 2 correspond to 1, 2, 3 here. The
  // expected shapes come from positions 0 and 2, the two listings of slide 2.
  EXPECT_EQ(some->slides[1]->shapes, whole->slides[0]->shapes);
  EXPECT_EQ(some->slides[3]->shapes, whole->slides[2]->shapes);
  // Slide 2's master and layout alone.
  ASSERT_EQ(some->masters.size(), 1u);
  // The single master here is the deck's second one, at index 1 in the whole read.
  EXPECT_EQ(some->masters[0]->shapes, whole->masters.at(1)->shapes);
  ASSERT_EQ(some->masters[0]->layouts.size(), 1u);
  EXPECT_EQ(some->masters[0]->layouts[0].kind, model::LayoutType::kTitle);
  EXPECT_EQ(some->slides[1]->layout_id, some->masters[0]->layouts[0].id);

  // Slides of both masters: each with its own master and layout.
  const std::vector<std::string> both = {"ppt/slides/slide2.xml", "ppt/SLIDES/slide3.xml"};
  const auto two = pptx_read_presentation_slides_text(source(), both);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->masters.size(), 2u);
  EXPECT_EQ(two->slides.at(2)->shapes, whole->slides[1]->shapes);
  // Masters come in the deck's order and not in the order asked: slide 3's master is first
  // although slide 2 was named first.
  EXPECT_EQ(two->slides[2]->layout_id, two->masters[0]->layouts.at(0).id);
  EXPECT_EQ(two->slides[1]->layout_id, two->masters[1]->layouts.at(0).id);

  // A name the slide list does not hold reads no slide.
  const std::vector<std::string> none = {"ppt/slides/slide9.xml"};
  const auto nothing = pptx_read_presentation_slides_text(source(), none);
  ASSERT_TRUE(nothing);
  // An unknown name is not an error either; the outline of four slides still comes back.
  EXPECT_EQ(nothing->slides.size(), 4u);
  for (const auto& slide : nothing->slides) EXPECT_TRUE(slide->shapes.empty());
  // The archive is opened before the names matter, so a bad file fails even when no slide would
  // match.
  EXPECT_EQ(pptx_read_presentation_slides_text(base::ZipSource::of_bytes(std::make_shared<const std::string>("PK")), none)
                .error()
                .kind,
            PptxErrorKind::NotPptx);
}

// The picture of the first picture shape of a slide's tree (null when it has none).
model::MediaBytes picture_bytes(const model::Presentation& p, const std::vector<model::Shape>& shapes) {
  // Looks at the given shapes without going into groups. A picture whose media id has no entry in
  // p.media is passed over and the search goes on. The result is shared ownership of the buffer,
  // so comparing two results tells whether they are the same buffer, and comparing what they point
  // to tells whether the bytes are equal.
  for (const model::Shape& shape : shapes) {
    const auto* picture = std::get_if<model::PictureShape>(&shape.kind);
    if (!picture) continue;
    for (const model::MediaItem& m : p.media) {
      if (m.id == picture->blip.media) return m.data;
    }
  }
  return nullptr;
}

TEST(ReadOrder, SlideReadsShareOneOpeningAndLetEachSlidesOwnPicturesGo) {
  // The master has a picture; slide 1 one of its own; slides 2 and 3 share another.
  const std::string ns = fixture::kNs;
  // Each picture embeds rId2, whichever part it is in. The relationships of that part decide the
  // image, so the same markup can stand for the logo, slide 1's own picture or the shared one.
  const auto pic = [](int id, const std::string& name) {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId2\"/><a:stretch/></p:blipFill>"
           "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></a:xfrm></p:spPr></p:pic>";
  };
  const auto slide_rels = [](const std::string& image) {
    return rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}, {"rId2", "image", "../media/" + image}});
  };
  Deck deck;
  deck.master_shapes = pic(5, "logo");
  deck.slides = {fixture::tree(pic(2, "own")), fixture::tree(pic(2, "shared")), fixture::tree(pic(3, "shared"))};
  deck.extra = {
      {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
       rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}, {"rId2", "image", "../media/logo.png"}})},
      {"ppt/slides/_rels/slide1.xml.rels", slide_rels("own.png")},
      {"ppt/slides/_rels/slide2.xml.rels", slide_rels("shared.png")},
      {"ppt/slides/_rels/slide3.xml.rels", slide_rels("shared.png")},
      {"ppt/media/logo.png", "logo bytes"},
      {"ppt/media/own.png", "slide one's bytes"},
      {"ppt/media/shared.png", "bytes of slides two and three"},
  };
  const auto bytes = deck.build();
  auto reads = PptxSlideReads::open(base::ZipSource::of_bytes(std::make_shared<const std::string>(bytes.begin(), bytes.end())));
  ASSERT_TRUE(reads) << reads.error().display();

  // Holding the three presentations keeps their buffers alive. Were one freed, a later buffer
  // could take its address and the pointer comparisons below would prove nothing.
  std::vector<model::Presentation> read;
  for (std::uint64_t i = 0; i < 3; ++i) {
    auto one = reads->read(i);
    ASSERT_TRUE(one) << one.error().display();
    // As a read of the slide alone gives it.
    const auto alone = pptx_read_presentation_slide(bytes, i);
    ASSERT_TRUE(alone);
    ASSERT_EQ(one->slides.size(), 3u);
    EXPECT_EQ(one->slides[i]->shapes, alone->slides[i]->shapes) << "slide " << i;
    EXPECT_EQ(one->masters.at(0)->shapes, alone->masters.at(0)->shapes);
    // The bytes are compared here, not the pointers, since the read of the slide alone opens the
    // archive for itself and has its own buffer.
    EXPECT_EQ(*picture_bytes(*one, one->slides[i]->shapes), *picture_bytes(*alone, alone->slides[i]->shapes));
    read.push_back(std::move(*one));
  }
  // The master's picture was inflated once for every read.
  const model::MediaBytes logo = picture_bytes(read[0], read[0].masters[0]->shapes);
  ASSERT_TRUE(logo);
  // Equal pointers mean one shared buffer, which equal bytes would not show.
  EXPECT_EQ(picture_bytes(read[1], read[1].masters[0]->shapes), logo);
  EXPECT_EQ(picture_bytes(read[2], read[2].masters[0]->shapes), logo);

  // A slide's own picture goes with its read; one that a second slide asked for again stays.
  const std::weak_ptr<const std::vector<uint8_t>> own = picture_bytes(read[0], read[0].slides[0]->shapes);
  // This strong reference keeps the shared buffer's address from being reused, so the equality
  // after the next read means that the opening handed out the same buffer again.
  const model::MediaBytes shared = picture_bytes(read[2], read[2].slides[2]->shapes);
  read.clear();
  EXPECT_TRUE(own.expired());
  // Slides 2 and 3 both asked for this picture, so a further read of slide 2 finds it held and
  // does not inflate a second copy.
  auto again = reads->read(1);
  ASSERT_TRUE(again);
  EXPECT_EQ(picture_bytes(*again, again->slides[1]->shapes), shared);

  EXPECT_EQ(PptxSlideReads::open(base::ZipSource::of_bytes(std::make_shared<const std::string>("not a zip")))
                .error()
                .kind,
            PptxErrorKind::NotPptx);
}

// A deck whose file gives a read error while it opens is a failed read on every road that reads it
// from its file, never a file that is not a deck.
TEST(ReadOrder, AReadErrorOfTheFileIsAFailedReadNotAFileThatIsNoDeck) {
  Deck deck;
  deck.slides = {"<p:cSld/>"};
  const std::vector<uint8_t> built = deck.build();
  const auto bytes = std::make_shared<const std::string>(built.begin(), built.end());
  // The callback returns 0 on success and an errno value on failure. It refuses a read that ends
  // within the last 64 bytes, where a zip keeps its end record: in a file of 1000 bytes a read
  // ending at 936 works and one ending at 937 gives EIO. It holds the lambda's reference to bytes,
  // which must outlive the source.
  const auto failing = base::ZipSource::of_reads(bytes->size(), [&](std::uint64_t offset, std::size_t n, char* out) {
    if (offset + n + 64 > bytes->size()) return EIO;  // the directory's end
    std::copy_n(bytes->data() + offset, n, out);
    return 0;
  });
  // The message is the system's text for EIO. Comparing whole errors checks the text along with
  // the kind.
  const PptxError unreadable{PptxErrorKind::Unreadable, "Input/output error"};
  EXPECT_EQ(pptx_read_presentation_text(failing).error(), unreadable);
  EXPECT_EQ(pptx_read_presentation_slide(failing, 0).error(), unreadable);
  // Even an empty list of slides has to open the file, so the read error shows here too.
  EXPECT_EQ(pptx_read_presentation_slides_text(failing, std::vector<std::string>{}).error(), unreadable);
  EXPECT_EQ(PptxSlideReads::open(failing).error(), unreadable);
  EXPECT_EQ(unreadable.display(), "could not read the file: Input/output error");
}

// Each read of one opening gives what a read of that slide alone gives: every slide's id, the
// slides its links jump to, the theme (kept from the read before only when it took no id and
// named no picture) and the media, whichever slides the package lacks.
TEST(ReadOrder, SlideReadsOfOneOpeningGiveTheIdsLinksAndThemeOfReadsAlone) {
  const std::string ns = fixture::kNs;
  // The link's target is not in the markup: rJump is looked up in the relationships of whichever
  // slide holds the shape, so this one string serves all four slides.
  const std::string jump =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"jump\"><a:hlinkClick r:id=\"rJump\" "
      "action=\"ppaction://hlinksldjump\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";
  // The background fill is the part that varies. A plain colour needs no media, while a picture
  // fill makes the theme name a media item, which takes an id.
  const auto theme = [&](const std::string& background) {
    return "<a:theme" + ns + " name=\"T\"><a:themeElements><a:clrScheme name=\"c\"><a:dk1><a:srgbClr val=\"000000\"/>"
           "</a:dk1></a:clrScheme><a:fmtScheme name=\"f\"><a:fillStyleLst><a:solidFill><a:srgbClr val=\"FF0000\"/>"
           "</a:solidFill></a:fillStyleLst><a:bgFillStyleLst>" + background +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
  };
  // The two themes take the two paths for a theme between reads: the plain one may be kept, the
  // one with a picture may not.
  for (const bool picture_theme : {false, true}) {
    SCOPED_TRACE(picture_theme ? "a theme with a picture" : "a plain theme");
    Deck deck;
    deck.slides = {fixture::tree(jump), fixture::tree(jump), fixture::tree(jump), fixture::tree(jump)};
    deck.extra = {
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
         rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}, {"rId2", "theme", "../theme/theme1.xml"}})},
        {"ppt/theme/theme1.xml", theme(picture_theme ? "<a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill>"
                                                     : "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>")},
        {"ppt/theme/_rels/theme1.xml.rels", rels({{"rId1", "image", "../media/paper.png"}})},
        {"ppt/media/paper.png", "paper bytes"},
    };
    // Slides 1 to 3 jump to slide 4, and slide 4 jumps to slide 1, so no slide links to itself.
    // Each read thus needs the id of a slide other than the one it reads.
    for (int n = 1; n <= 4; ++n) {
      deck.extra.emplace_back("ppt/slides/_rels/slide" + std::to_string(n) + ".xml.rels",
                              rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                    {"rJump", "slide", n == 4 ? "slide1.xml" : "slide4.xml"}}));
    }
    Parts parts = deck.parts();
    // With slide 2 gone the results have three slides, and index 1 is slide3.xml and index 2
    // slide4.xml.
    std::erase_if(parts, [](const auto& part) { return part.first == "ppt/slides/slide2.xml"; });  // listed, absent
    const std::vector<uint8_t> bytes = fixture::bytes(fixture::zip(parts));
    base::LogCapture log;
    auto reads =
        PptxSlideReads::open(base::ZipSource::of_bytes(std::make_shared<const std::string>(bytes.begin(), bytes.end())));
    ASSERT_TRUE(reads);
    // The order goes forward, back to the start and then over slides already read, so a read is
    // tried after different predecessors and anything carried over wrongly from one of them would
    // show.
    for (std::uint64_t i : {0u, 1u, 2u, 0u, 2u, 1u}) {
      const auto one = reads->read(i);
      const auto alone = pptx_read_presentation_slide(bytes, i);
      ASSERT_TRUE(one && alone) << "slide " << i;
      ASSERT_EQ(one->slides.size(), 3u);
      // The ids of all slides are compared, including those not read, because links point at them.
      for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(one->slides[k]->id, alone->slides[k]->id) << i << " " << k;
      EXPECT_EQ(one->slides[i]->shapes, alone->slides[i]->shapes) << "slide " << i;
      EXPECT_TRUE(one->slides[i]->shapes.at(0).click_link.has_value());
      EXPECT_EQ(one->masters.at(0)->theme, alone->masters.at(0)->theme) << "slide " << i;
      EXPECT_EQ(one->media.size(), alone->media.size()) << "slide " << i;
      // The picture theme must give its one media item on every pass. A theme reused from an
      // earlier read without its media would leave the count at 0.
      EXPECT_EQ(one->media.size(), picture_theme ? 1u : 0u) << "slide " << i;
    }
  }
}

// A slide part that one read of an opening finds damaged is left out of the reads after it: the
// slides' ids, and the links that jump to them, are those that reads alone of the deck without
// that part give.
TEST(ReadOrder, ASlideFoundDamagedLeavesTheLaterReadsOfOneOpeningTheIdsOfTheDeckWithoutIt) {
  // The name is a parameter because "damage here" has to be found later in the raw archive bytes.
  const auto jump = [](const std::string& name) {
    return fixture::tree("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"" + name + "\"><a:hlinkClick r:id=\"rJump\" "
                         "action=\"ppaction://hlinksldjump\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>");
  };
  Deck deck;
  deck.slides = {jump("to three"), jump("damage here"), jump("to one")};
  // Each pair is a slide and the slide it jumps to: 1 to 3, 2 to 1, 3 to 1. Neither remaining
  // slide links to the one that will be damaged.
  for (const auto& [n, to] : {std::pair{1, 3}, {2, 1}, {3, 1}}) {
    deck.extra.emplace_back("ppt/slides/_rels/slide" + std::to_string(n) + ".xml.rels",
                            rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                  {"rJump", "slide", "slide" + std::to_string(to) + ".xml"}}));
  }
  const Parts parts = deck.parts();
  std::vector<base::ZipWriteEntry> entries;
  // The flag is set for slide 2 alone and stores it uncompressed, so its text stands literally in
  // the archive and can be searched for.
  for (const auto& [name, text] : parts) entries.push_back({name, text, name == "ppt/slides/slide2.xml"});
  std::string archive = base::zip_write_deterministic(entries).value();
  const size_t at = archive.find("damage here");
  ASSERT_NE(at, std::string::npos);
  // One byte is replaced by another, so every length and offset in the archive still holds and the
  // directory opens normally. The damage shows first when the slide's own data is read.
  archive[at] = 'D';  // the stored bytes no longer match their CRC
  // The reference deck is the same set of parts without slide 2, as the later reads are expected
  // to see it.
  Parts without = parts;
  std::erase_if(without, [](const auto& part) { return part.first == "ppt/slides/slide2.xml"; });
  const std::vector<uint8_t> without_bytes = fixture::bytes(fixture::zip(without));

  base::LogCapture log;
  auto reads = PptxSlideReads::open(base::ZipSource::of_bytes(std::make_shared<const std::string>(archive)));
  ASSERT_TRUE(reads);
  const auto first = reads->read(0);
  ASSERT_TRUE(first);
  // Slide 1 is read before anyone has touched slide 2, so the damaged slide is still listed.
  EXPECT_EQ(first->slides.size(), 3u);
  const auto damaged = reads->read(1);
  // Reading the damaged slide is not an error: the result comes back with that slide already left
  // out.
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->slides.size(), 2u);
  // From here index 1 means slide3.xml, since the damaged slide no longer takes a place. Slide 1
  // is read again because its link goes to slide 3, whose id was different while three slides were
  // listed.
  for (std::uint64_t i : {0u, 1u, 0u}) {
    const auto one = reads->read(i);
    const auto alone = pptx_read_presentation_slide(without_bytes, i);
    ASSERT_TRUE(one && alone) << "slide " << i;
    ASSERT_EQ(one->slides.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(one->slides[k]->id, alone->slides[k]->id) << i << " " << k;
    ASSERT_TRUE(one->slides[i]->shapes.at(0).click_link.has_value()) << "slide " << i;
    EXPECT_EQ(one->slides[i]->shapes, alone->slides[i]->shapes) << "slide " << i;
  }
}

TEST(ReadOrder, EverySlideReadOfOneOpeningMayInflateWhatAReadOfItAloneMay) {
  // Flat pictures packed at a thousand to one: the three together inflate past what one opening
  // of the small file may inflate, each alone does not.
  Deck deck;
  Parts media;
  // Together the pictures inflate to 190 MiB. A limit counted over the whole opening would run out
  // along the way, whereas one counted anew for each read lets every picture through.
  const std::vector<std::size_t> mib = {40, 100, 50};
  for (std::size_t i = 0; i < mib.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    deck.slides.push_back(fixture::tree(
        "<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"flat\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
        "<a:blip r:embed=\"rId2\"/><a:stretch/></p:blipFill><p:spPr/></p:pic>"));
    deck.extra.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels",
                            rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                  {"rId2", "image", "../media/flat" + n + ".bmp"}}));
    // Shifting by 20 turns MiB into bytes, so 40 becomes 41,943,040. A run of zero bytes deflates
    // to very little, which keeps the archive small.
    deck.extra.emplace_back("ppt/media/flat" + n + ".bmp", std::string(mib[i] << 20, '\0'));
  }
  const auto bytes = deck.build();
  // Lets the 190 MiB of plain picture data go before the reads allocate their own.
  deck.extra.clear();
  // The test rests on the archive being small next to what it inflates to; this fails early if the
  // pictures were packed badly.
  ASSERT_LT(bytes.size(), std::size_t{8} << 20);
  auto reads = PptxSlideReads::open(base::ZipSource::of_bytes(std::make_shared<const std::string>(bytes.begin(), bytes.end())));
  ASSERT_TRUE(reads);
  for (std::uint64_t i = 0; i < mib.size(); ++i) {
    const auto one = reads->read(i);
    ASSERT_TRUE(one);
    const model::MediaBytes picture = picture_bytes(*one, one->slides[i]->shapes);
    ASSERT_TRUE(picture) << "slide " << i;
    // The full size is checked, so a picture cut short at a limit would fail as well as one left
    // out.
    EXPECT_EQ(picture->size(), mib[i] << 20) << "slide " << i;
  }
}

TEST(ReadOrder, CounterStartsAndSlideLists) {
  Deck none;
  none.slides = {fixture::tree("")};
  // None of the three parts has a shape tree, so there is no shape id to start from. The first
  // slide then gets 2: the counter stands at 1 and each new id is one higher.
  none.extra = {{"ppt/slides/slide1.xml", std::string("<p:sld") + fixture::kNs + "/>"},
                {"ppt/slideMasters/slideMaster1.xml", std::string("<p:sldMaster") + fixture::kNs + "/>"},
                {"ppt/slideLayouts/slideLayout1.xml", std::string("<p:sldLayout") + fixture::kNs + "/>"}};
  EXPECT_EQ(read_ok(none).presentation.slides.at(0)->id, 2u);

  Deck huge;
  // The id 1,073,741,824, which is 2 to the power of 30, is too large to count towards the start.
  // The next largest, 40, decides, and the slide gets 41.
  huge.slides = {fixture::tree(fixture::sp(1'073'741'824) + fixture::sp(40))};
  EXPECT_EQ(read_ok(huge).presentation.slides.at(0)->id, 41u);

  // 10,005 sldId entries (all naming one slide) give 10,000 slides; a part listed twice
  // gives two slides with two ids.
  std::string ids;
  for (int i = 0; i < 10'005; ++i) ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId10\"/>";
  Deck many;
  many.slides = {fixture::tree("")};
  many.extra = {{"ppt/presentation.xml",
                 std::string("<p:presentation") + fixture::kNs +
                     "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                     "<p:sldIdLst>" + ids + "</p:sldIdLst></p:presentation>"}};
  const auto out = read_ok(many);
  // The five entries past the limit are dropped and the read still succeeds.
  ASSERT_EQ(out.presentation.slides.size(), 10'000u);
  EXPECT_NE(out.presentation.slides[0]->id, out.presentation.slides[1]->id);
}

TEST(ReadOrder, DefaultMasterWhenNoneReads) {
  base::LogCapture log;
  Deck deck;
  fixture::Parts parts = deck.parts();
  // The presentation still names the master, so the reader first reports it as missing and then,
  // with none left, falls back to a default one.
  std::erase_if(parts, [](const auto& p) { return p.first == "ppt/slideMasters/slideMaster1.xml"; });
  auto out = pptx_read_package_inner(fixture::bytes(fixture::zip(parts)));
  ASSERT_TRUE(out);
  EXPECT_TRUE(log.contains("pptx: master ppt/slideMasters/slideMaster1.xml missing; skipped"));
  EXPECT_TRUE(log.contains("pptx: no readable slide master; using a default one"));
  ASSERT_EQ(out->presentation.masters.size(), 1u);
  // The default master brings layouts of its own, so slides still have one to refer to.
  EXPECT_FALSE(out->presentation.masters[0]->layouts.empty());
  EXPECT_GE(out->presentation.last_id, 201u);
}

TEST(ReadOrder, MastersLayoutsAndBackgrounds) {
  Deck deck;
  deck.slides = {fixture::tree("")};
  const std::string ns = fixture::kNs;
  // The cases are spread over the parts: the master's layout list names one layout while its
  // relationships name two, one of them twice, and the theme's colour scheme holds three entries
  // that cannot be taken as plain colours.
  deck.extra = {
      {"ppt/slideMasters/slideMaster1.xml",
       "<p:sldMaster" + ns + " preserve=\"1\"><p:cSld><p:bg><p:bgRef idx=\"1002\"><a:schemeClr val=\"accent2\"/>"
       "</p:bgRef></p:bg><p:spTree/></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\"/>"
       "<p:sldLayoutIdLst><p:sldLayoutId id=\"1\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
       "<p:extLst><p:ext uri=\"{X}\"><a:b r:id=\"rId9\"/></p:ext></p:extLst></p:sldMaster>"},
      {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
       rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
             {"rId2", "slideLayout", "../slideLayouts/slideLayout1.xml"},
             {"rId3", "slideLayout", "../slideLayouts/slideLayout2.xml"},
             {"rId4", "theme", "../theme/theme1.xml"}})},
      {"ppt/slideLayouts/slideLayout2.xml",
       "<p:sldLayout" + ns + " showMasterSp=\"0\"><p:cSld name=\"Two\"><p:bg><p:bgPr><a:effectLst/></p:bgPr></p:bg>"
       "<p:spTree/></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"
       "<p:extLst><p:ext uri=\"{Y}\"><a:k/></p:ext></p:extLst></p:sldLayout>"},
      {"ppt/theme/theme1.xml",
       "<a:theme" + ns + " name=\"Office\"><a:themeElements><a:clrScheme name=\"C\"><a:accent1><a:srgbClr val=\"FF0000\">"
       "<a:lumMod val=\"50000\"/></a:srgbClr></a:accent1><a:dk2><a:schemeClr val=\"tx1\"/></a:dk2>"
       "<a:hlink><a:prstClr val=\"nonsense\"/></a:hlink></a:clrScheme></a:themeElements></a:theme>"},
  };
  const auto out = read_ok(deck);
  const auto& master = *out.presentation.masters.at(0);
  // The master part carries no name, so the theme's name is used.
  EXPECT_EQ(master.name, "Office");
  EXPECT_TRUE(master.preserve);
  // Slot 4 is accent1, and its lumMod is ignored, leaving pure red. Slot 2 is dk2, which refers to
  // another scheme colour and so keeps the default theme's value. Slot 10 is hlink, whose unknown
  // preset name gives opaque black.
  EXPECT_EQ(master.theme.color_scheme.colors[4], model::rgba(255, 0, 0));
  EXPECT_EQ(master.theme.color_scheme.colors[2], model::theme_default().color_scheme.colors[2]);
  EXPECT_EQ(master.theme.color_scheme.colors[10], model::kOpaqueBlack);
  EXPECT_FALSE(master.extension_xml);  // it refers to a relationship
  EXPECT_EQ(master.background, model::Background(model::BackgroundRef{1002, model::Color::scheme(model::SchemeSlot::kAccent2)}));
  // Layouts are taken from the relationships and not just from the layout list: slideLayout2 is
  // kept though the list omits it, and slideLayout1 appears once though two relationships name it.
  ASSERT_EQ(master.layouts.size(), 2u);
  const auto& two = master.layouts[1];
  EXPECT_EQ(master.layouts[0].kind, model::LayoutType::kBlank);
  // The second layout has no type attribute and reads as kOther.
  EXPECT_EQ(two.kind, model::LayoutType::kOther);
  EXPECT_EQ(two.name, "Two");
  EXPECT_FALSE(two.show_master_shapes);
  // masterClrMapping means that the master's map is used as it is, so no override is stored.
  EXPECT_FALSE(two.color_map_override);
  // The bgPr element holds an effect list but no fill, which reads as an explicit NoFill and not
  // as an absent background.
  EXPECT_EQ(two.background, model::Background(model::BackgroundFill{model::NoFill{}}));
  ASSERT_TRUE(two.extension_xml);
  // The prefixes a and p are declared on the layout's root. The kept fragment gets its own
  // declarations so that it still parses once taken out of that part.
  EXPECT_EQ(*two.extension_xml, "<p:ext uri=\"{Y}\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                                " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><a:k/></p:ext>");
}

TEST(ReadOrder, SlidesAndNotes) {
  const std::string ns = fixture::kNs;
  // The second argument is the whole text body, so an empty string makes a shape with no txBody at
  // all, which differs from a body holding an empty paragraph.
  auto notes_sp = [](const std::string& ph, const std::string& text) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"n\"/><p:cNvSpPr/><p:nvPr>" + ph + "</p:nvPr></p:nvSpPr>" + text +
           "</p:sp>";
  };
  // Each body carries a list style with a margin, so the test can see whether it is dropped. Empty
  // text gives a paragraph without runs.
  auto body = [](const std::string& t) {
    return "<p:txBody><a:bodyPr/><a:lstStyle><a:lvl1pPr marL=\"10\"/></a:lstStyle><a:p>" +
           (t.empty() ? std::string() : "<a:r><a:t>" + t + "</a:t></a:r>") + "</a:p></p:txBody>";
  };
  Deck deck;
  deck.slides = {fixture::tree(""), fixture::tree(""), fixture::tree("")};
  // Slide 1's notes have an image placeholder, a body placeholder without a txBody and an untyped
  // one with text. Slide 2's notes have a body placeholder with an empty paragraph before one with
  // text. Slide 2's relationships also leave out the layout.
  deck.extra = {
      {"ppt/slides/slide1.xml", "<p:sld" + ns + " show=\"0\">" + fixture::tree("") + "</p:sld>"},
      {"ppt/slides/_rels/slide1.xml.rels",
       rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}, {"rId2", "notesSlide", "../notesSlides/n1.xml"}})},
      {"ppt/notesSlides/n1.xml",
       "<p:notes" + ns + ">" +
           fixture::tree(notes_sp("<p:ph type=\"sldImg\"/>", body("image")) + notes_sp("<p:ph type=\"body\"/>", "") +
                         notes_sp("<p:ph idx=\"1\"/>", body("Speak up"))) +
           "</p:notes>"},
      {"ppt/slides/slide2.xml", "<p:sld" + ns + " show=\"true\">" + fixture::tree("") + "</p:sld>"},
      {"ppt/slides/_rels/slide2.xml.rels", rels({{"rId2", "notesSlide", "../notesSlides/n2.xml"}})},
      {"ppt/notesSlides/n2.xml",
       "<p:notes" + ns + ">" + fixture::tree(notes_sp("<p:ph type=\"body\"/>", body("")) + notes_sp("<p:ph/>", body("later"))) +
           "</p:notes>"},
  };
  const auto out = read_ok(deck);
  const auto& slides = out.presentation.slides;
  ASSERT_EQ(slides.size(), 3u);
  // show="0" hides a slide; "true" and a missing attribute both leave it visible.
  EXPECT_TRUE(slides[0]->hidden);
  EXPECT_FALSE(slides[1]->hidden);
  EXPECT_FALSE(slides[2]->hidden);
  ASSERT_EQ(slides[0]->notes.paragraphs.size(), 1u);
  // The notes keep their paragraphs but not the shape's list style: the margin of 10 is gone and
  // the default style stands in its place.
  EXPECT_EQ(slides[0]->notes.list_style, model::ListStyle{});
  EXPECT_FALSE(model::text_body_is_empty(slides[0]->notes));
  // The first body placeholder is empty: no notes, though a later one has text.
  EXPECT_TRUE(model::text_body_is_empty(slides[1]->notes));
  // Slide 2 has no layout relationship: the first layout of the first master.
  EXPECT_EQ(slides[1]->layout_id, out.presentation.masters[0]->layouts[0].id);
}

}  // namespace
}  // namespace quarvelin::pptx
