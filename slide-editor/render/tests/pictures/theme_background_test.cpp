// A theme's background picture, reached by every slide through its master's bgRef (and its
// layout's, repeating it), is decoded once for the deck: the picture cache knows the picture by
// its bytes, so the slides after the first find it decoded, whether they share one read of the
// deck or each comes from a read of its own (as slide pictures are drawn after an edit).
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/tests/package_fixture.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/tools/render_deck.h"
#include "testing/image_fixtures.h"

namespace quarvelin::render {
namespace {

namespace fixture = pptx::fixture;

TEST(ThemeBackgroundPicture, IsDecodedOncePerDeck) {
  for (const bool layout_repeats : {false, true}) {
    for (const bool read_alone : {false, true}) {
      SCOPED_TRACE(std::string(layout_repeats ? "the layout repeats the bgRef" : "the master's bgRef") +
                   (read_alone ? ", each slide read alone" : ", one read"));
      fixture::Deck deck;
      deck.slides.assign(3, fixture::tree(""));
      const std::string ns = fixture::kNs;
      const auto png = pelnor::testing::png_file(pelnor::testing::two_colour_image(64, 48, 0xFF0000FFu, 0xFFFF0000u));
      deck.extra = {
          {"ppt/slideMasters/slideMaster1.xml",
           "<p:sldMaster" + ns + "><p:cSld><p:bg><p:bgRef idx=\"1003\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>"
           "<p:spTree/></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
           "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
           "hlink=\"hlink\" folHlink=\"folHlink\"/>"
           "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>"},
          {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
           fixture::rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                          {"rId2", "theme", "../theme/theme1.xml"}})},
          {"ppt/theme/theme1.xml",
           "<a:theme" + ns + " name=\"T\"><a:themeElements><a:fmtScheme name=\"F\"><a:bgFillStyleLst>"
           "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
           "<a:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>"
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>"},
          {"ppt/theme/_rels/theme1.xml.rels", fixture::rels({{"rId1", "image", "../media/image1.png"}})},
          {"ppt/media/image1.png", std::string(png.begin(), png.end())},
      };
      if (layout_repeats) {
        deck.extra.emplace_back("ppt/slideLayouts/slideLayout1.xml",
                                "<p:sldLayout" + ns + " type=\"blank\"><p:cSld><p:bg><p:bgRef idx=\"1003\">"
                                "<a:schemeClr val=\"bg1\"/></p:bgRef></p:bg><p:spTree/></p:cSld></p:sldLayout>");
      }
      const auto bytes = deck.build();
      auto whole = package_deck_reader()(bytes);
      ASSERT_TRUE(whole) << whole.error();
      ASSERT_EQ(whole->slides.size(), 3u);

      picture_cache_clear();
      const std::uint64_t before = picture_cache_stats().decodes;
      // The middle slide at another width, so its ground is drawn rather than copied from the last
      // one's pixels: the picture comes from the cache at that width too (the same size class).
      for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        auto alone = read_alone ? package_slide_reader()(bytes, i) : std::expected<model::Presentation, std::string>{};
        if (read_alone) {
          ASSERT_TRUE(alone) << alone.error();
        }
        const model::Presentation* presentation = read_alone ? &*alone : &*whole;
        SlideRenderOptions options;
        options.scale = (i == 1 ? 300 : 320) / presentation->slide_width;
        const RenderedSlide slide = render_slide_rgba(*presentation, read_alone ? 0 : i, options);
        ASSERT_FALSE(slide.failed);
        // The picture is drawn: its left half red, its right half blue.
        const auto at = [&](std::uint32_t x) {
          return &slide.pixels[(std::size_t{slide.height / 2} * slide.width + x) * 4];
        };
        EXPECT_GT(at(slide.width / 4)[0], 200);
        EXPECT_LT(at(slide.width / 4)[2], 50);
        EXPECT_GT(at(slide.width * 3 / 4)[2], 200);
        EXPECT_LT(at(slide.width * 3 / 4)[0], 50);
      }
      EXPECT_EQ(picture_cache_stats().decodes - before, 1u);
    }
  }
}

}  // namespace
}  // namespace quarvelin::render
