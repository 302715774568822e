// Finding slides by number or id, listing layouts in master order and choosing one.
#include <gtest/gtest.h>

#include "base/json.h"
#include "office/slide_lookup.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace {

using base::json::Json;
using pptx_fixture::package_of;

TEST(SlideLookup, FindsSlidesByIdBeforeNumber) {
  auto p = package_of(editor_fixture::deck(editor_fixture::spec(2)));
  // Give the second slide id 300.
  auto presentation = pptx_fixture::part_text(p, "ppt/presentation.xml");
  // Both strings are 8 characters long. The text is a copy, so the change takes effect when the
  // part is put back.
  presentation.replace(presentation.find("id=\"257\""), 8, "id=\"300\"");
  pptx_file::pptx_package_put(p, "ppt/presentation.xml", presentation);

  EXPECT_EQ(pptx_find_slide(p, std::nullopt, 300u).value().part, "ppt/slides/slide2.xml");
  // When both are given the id wins: number 1 is ignored and id 300 leads to slide 2.
  EXPECT_EQ(pptx_find_slide(p, 1u, 300u).value().number, 2u);
  EXPECT_EQ(pptx_find_slide(p, 1u, std::nullopt).value().id, 256u);
  EXPECT_EQ(pptx_find_slide(p, std::nullopt, 301u).error(), "the presentation has no slide with id 301.");
  EXPECT_EQ(pptx_find_slide(p, 3u, std::nullopt).error(), "the presentation has 2 slides; there is no slide 3.");
  EXPECT_EQ(pptx_find_slide(p, std::nullopt, std::nullopt).error(), "name the slide: slide (its number) or slide_id.");
}

TEST(SlideLookup, ListsLayoutsInMasterOrder) {
  // Layout files are numbered across masters, so the second master owns slideLayout3.xml. With the
  // order reversed it comes first, and its layout gets number 1.
  editor_fixture::DeckSpec spec;
  spec.masters = {{{"Title Slide", "title", ""}, {"Title and Content", "obj", ""}}, {{"Section Header", "secHead", ""}}};
  spec.master_order_reversed = true;
  auto p = package_of(editor_fixture::deck(spec));
  auto layouts = pptx_list_layouts(p);
  ASSERT_EQ(layouts.size(), 3u);
  EXPECT_EQ(layouts[0], (LayoutEntry{"ppt/slideLayouts/slideLayout3.xml", "Section Header", "secHead", 1, 1}));
  // The last two fields are the layout's number in the whole list and its master's place, both
  // counted from 1 in presentation order: slideLayout1.xml has 2 and 2 here.
  EXPECT_EQ(layouts[1], (LayoutEntry{"ppt/slideLayouts/slideLayout1.xml", "Title Slide", "title", 2, 2}));
  EXPECT_EQ(layouts[2].number, 3u);

  // A master without an id list follows its relationships; a missing layout is listed as "cust".
  auto master = pptx_fixture::part_text(p, "ppt/slideMasters/slideMaster1.xml");
  master.erase(master.find("<p:sldLayoutIdLst>"), master.find("</p:sldMaster>") - master.find("<p:sldLayoutIdLst>"));
  pptx_file::pptx_package_put(p, "ppt/slideMasters/slideMaster1.xml", master);
  // The master's relationship to this layout stays. Dropping the entry instead of listing it would
  // shift the numbers of any layouts after it.
  std::erase_if(p.parts, [](const auto& part) { return part.name == "ppt/slideLayouts/slideLayout2.xml"; });
  layouts = pptx_list_layouts(p);
  ASSERT_EQ(layouts.size(), 3u);
  EXPECT_EQ(layouts[2], (LayoutEntry{"ppt/slideLayouts/slideLayout2.xml", "", "cust", 3, 2}));
}

TEST(SlideLookup, ChoosesLayoutsByNameTypeOrNumber) {
  editor_fixture::DeckSpec spec;
  // Two layouts share the type secHead, which shows that a type picks the first match, Section.
  // Names and types are matched without regard to case.
  spec.masters = {{{"Title Slide", "title", ""}, {"Title and Content", "obj", ""}, {"Section", "secHead", ""},
                   {"Two", "secHead", ""}}};
  auto p = package_of(editor_fixture::deck(spec));
  const auto chosen = [&](std::string_view json) { return pptx_choose_layout(p, base::json::parse(json).value()); };
  EXPECT_EQ(chosen(R"("title and content")").value().name, "Title and Content");
  EXPECT_EQ(chosen(R"("secHead")").value().name, "Section");
  EXPECT_EQ(chosen(R"("OBJ")").value().number, 2u);
  EXPECT_EQ(chosen("2").value().name, "Title and Content");
  const std::string names = R"("Title Slide", "Title and Content", "Section", "Two")";
  // The value is shown as the JSON writer writes it.
  const std::vector<std::pair<std::string_view, std::string_view>> refused = {
      {"0", "0"},       {"-1", "-1"},     {"2.0", "2.0"}, {"1e0", "1.0"},
      {"null", "null"}, {"true", "true"}, {"[]", "[]"},   {R"("Nope")", R"("Nope")"}};
  // A number has to be a JSON integer from 1 up: 2.0 is refused although layout 2 exists. The
  // message lists the names the caller can choose from.
  for (const auto& [bad, shown] : refused) {
    EXPECT_EQ(chosen(bad).error(), fmt::format("no layout {}; this deck has {}.", shown, names)) << bad;
  }
}

TEST(SlideLookup, LayoutOfASlide) {
  // An external hyperlink comes before the layout relationship, so the lookup must go by type and
  // not take the first entry.
  auto p = package_of(editor_fixture::deck(
      {}, {{"ppt/slides/_rels/slide1.xml.rels",
            pptx_fixture::rels("<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                               "relationships/hyperlink\" Target=\"https://example.com\" TargetMode=\"External\"/>" +
                               pptx_fixture::rel("rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"))}}));
  // The relative target is resolved against the slide's folder into a package path.
  EXPECT_EQ(pptx_slide_layout(p, "ppt/slides/slide1.xml"), "ppt/slideLayouts/slideLayout2.xml");
  // Without a relationships part there is no layout to report; that is an empty result, not an
  // error.
  std::erase_if(p.parts, [](const auto& part) { return part.name == "ppt/slides/_rels/slide2.xml.rels"; });
  EXPECT_EQ(pptx_slide_layout(p, "ppt/slides/slide2.xml"), std::nullopt);
}

}  // namespace
}  // namespace pelnor::office
