// Package bookkeeping around edits: parts read and written as trees, the slide size, parts
// copied and removed with their content types, relationships added, reused and removed.
#include <gtest/gtest.h>

#include "office/ooxml_names.h"
#include "office/package_edit.h"
#include "office/part_name.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace {

using pptx_fixture::package_of;
using pptx_fixture::part_text;

// These tests run the package editing functions on small in-memory presentations and check the
// returned value or error text together with the parts left behind. Each test builds its own
// package from the deck fixture, so no package is shared between tests. Inside a test the calls
// edit one package in sequence, and later expectations rely on earlier edits, such as a
// relationship that must exist before it is reused and then removed. Many results are compared as
// exact text, so a change in attribute order or error wording shows up here.
constexpr std::string_view kSlideType = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";

bool has_part(const PptxPackage& p, std::string_view name) { return pptx_file::pptx_package_bytes(p, name).has_value(); }

// Consumers compare these strings character by character. kRelTypePrefix ends in a slash because a
// short type such as "image" is appended to it, while kRelationshipsNs has no slash because it is
// a complete namespace name. kPackageRelationshipsNs is the namespace of the relationships parts
// themselves.
TEST(EditorPackage, NamesAndUrisWrittenIntoNewMarkup) {
  EXPECT_EQ(kRelTypePrefix, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
  EXPECT_EQ(kPackageRelationshipsNs, "http://schemas.openxmlformats.org/package/2006/relationships");
  EXPECT_EQ(kPresentationNs, "http://schemas.openxmlformats.org/presentationml/2006/main");
  EXPECT_EQ(kDrawingNs, "http://schemas.openxmlformats.org/drawingml/2006/main");
  EXPECT_EQ(kRelationshipsNs, "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  EXPECT_EQ(kXmlDeclaration, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
}

TEST(EditorPackage, SplitsPartNames) {
  struct Case {
    std::string name, stem, extension;
  };
  // The extension starts at the last dot, and trailing ASCII digits are then dropped from what
  // precedes it. For "a.b/c7.tar.gz" the split leaves "a.b/c7.tar", which ends in a letter, so the
  // 7 stays. "12.png" loses its whole stem, and a name without a dot still loses its number.
  const Case cases[] = {
      {"ppt/slides/slide12.xml", "ppt/slides/slide", ".xml"},
      {"/ppt/media/image3.png", "/ppt/media/image", ".png"},
      {"ppt/media/image3", "ppt/media/image", ""},
      {"a.b/c7.tar.gz", "a.b/c7.tar", ".gz"},
      {"chart.xml.rels", "chart.xml", ".rels"},
      {"12.png", "", ".png"},
      {"img\u0663.png", "img\u0663", ".png"},  // a non-ASCII digit stops the removal
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(part_name_split(c.name), (PartNameParts{c.stem, c.extension})) << c.name;
}

TEST(EditorPackage, ReadsAndWritesPartsAsTrees) {
  auto p = package_of(editor_fixture::deck({}));
  auto doc = pptx_read_xml_part(p, "ppt/slides/slide1.xml").value();
  pptx_write_xml_part(p, "ppt/slides/slide9.xml", doc);
  // Reading and writing back an unedited tree must reproduce the slide's text exactly.
  EXPECT_EQ(part_text(p, "ppt/slides/slide9.xml"), part_text(p, "ppt/slides/slide1.xml"));
  EXPECT_EQ(pptx_read_xml_part(p, "ppt/none.xml").error(), "the package has no ppt/none.xml");
  pptx_file::pptx_package_put(p, "ppt/bad.xml", std::string("<a><b></a>"));
  // The offset counts from zero and points at the offending end tag: <a> fills bytes 0 to 2, <b>
  // bytes 3 to 5, and </a> begins at 6.
  EXPECT_EQ(pptx_read_xml_part(p, "ppt/bad.xml").error(), "ppt/bad.xml: XML error at byte 6: end tag </a> does not close <b>");
  // 0xE9 is a complete letter in Latin-1, but in UTF-8 it opens a three-byte sequence, which the
  // following "<" breaks. The encoding failure has its own message, without a byte offset.
  pptx_file::pptx_package_put(p, "ppt/latin1.xml", std::string("<a>\xE9</a>"));
  EXPECT_EQ(pptx_read_xml_part(p, "ppt/latin1.xml").error(), "ppt/latin1.xml is not UTF-8");
}

// The function returns a plain size and has no error path, so a missing element, an unreadable
// number and a missing presentation part all end in the 12192000 by 6858000 default.
TEST(EditorPackage, SlideSizeFallsBackToTheDefault) {
  const auto with = [](std::string_view extra) {
    editor_fixture::DeckSpec spec;
    spec.presentation_extra = std::string(extra);
    return package_of(editor_fixture::deck(spec));
  };
  EXPECT_EQ(pptx_slide_size(with("<p:sldSz cx=\"9144000\" cy=\"6858000\"/>")), (SlideSize{9144000, 6858000}));
  EXPECT_EQ(pptx_slide_size(with("")), (SlideSize{12192000, 6858000}));
  EXPECT_EQ(pptx_slide_size(with("<p:sldSz cx=\"abc\" cy=\"6858000\"/>")), (SlideSize{12192000, 6858000}));
  auto none = with("");
  std::erase_if(none.parts, [](const auto& part) { return part.name == "ppt/presentation.xml"; });
  EXPECT_EQ(pptx_slide_size(none), (SlideSize{12192000, 6858000}));
}

TEST(EditorPackage, CopiesAPartWithItsRelationshipsAndContentType) {
  // The Override spells the part name in different case and with a leading slash, yet it must
  // still be found for ppt/slides/slide3.xml. The entry added for the copy uses the new part's own
  // spelling.
  const std::string types = pptx_fixture::content_types(fmt::format(
      "<Override PartName=\"/PPT/Slides/Slide3.XML\" ContentType=\"{}\"/>", kSlideType));
  auto p = package_of(editor_fixture::deck({}, {{"[Content_Types].xml", types}}));
  EXPECT_EQ(pptx_copy_part(p, "ppt/slides/slide3.xml").value(), "ppt/slides/slide4.xml");
  EXPECT_EQ(part_text(p, "ppt/slides/slide4.xml"), part_text(p, "ppt/slides/slide3.xml"));
  // The relationships can be copied word for word because relative targets resolve from the source
  // part's folder, and the copy stays in that folder.
  EXPECT_EQ(part_text(p, "ppt/slides/_rels/slide4.xml.rels"), part_text(p, "ppt/slides/_rels/slide3.xml.rels"));
  EXPECT_NE(part_text(p, "[Content_Types].xml")
                .find(fmt::format("<Override PartName=\"/ppt/slides/slide4.xml\" ContentType=\"{}\"/>", kSlideType)),
            std::string::npos);
  // Without an Override nothing is added to the content types.
  const std::string before = part_text(p, "[Content_Types].xml");
  // Copying layout 1 yields layout 3, so the new number is not simply the source number plus one.
  EXPECT_EQ(pptx_copy_part(p, "ppt/slideLayouts/slideLayout1.xml").value(), "ppt/slideLayouts/slideLayout3.xml");
  EXPECT_EQ(part_text(p, "[Content_Types].xml"), before);
  EXPECT_EQ(pptx_copy_part(p, "ppt/slides/slide99.xml").error(), "the package has no ppt/slides/slide99.xml");
}

TEST(EditorPackage, ImageDefaults) {
  auto p = package_of(editor_fixture::deck({}));
  // The extension is lowered before it is written, and "jpg" maps to the media type image/jpeg.
  ASSERT_TRUE(pptx_ensure_image_default(p, "JPG").has_value());
  EXPECT_NE(part_text(p, "[Content_Types].xml").find("<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"),
            std::string::npos);
  EXPECT_EQ(pptx_ensure_image_default(p, "webp").error(),
            "images of type .webp are not supported; use png, jpg, gif, bmp, svg or tiff.");
  EXPECT_EQ(pptx_ensure_image_default(p, "").error(), "images of type . are not supported; use png, jpg, gif, bmp, svg or tiff.");
}

TEST(EditorPackage, RelationshipsAddedOnceAndRemoved) {
  auto p = package_of(editor_fixture::deck({}));
  // The target is passed as a package path but stored relative to the slide's folder: from
  // ppt/slides, ppt/media/image3.png becomes ../media/image3.png. The short type "image" is
  // expanded to the full URI.
  const std::string id = pptx_add_relationship(p, "ppt/slides/slide2.xml", "image", "ppt/media/image3.png").value();
  EXPECT_EQ(id, "rId2");
  const std::string rels = part_text(p, "ppt/slides/_rels/slide2.xml.rels");
  EXPECT_NE(rels.find("<Relationship Id=\"rId2\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                      "Target=\"../media/image3.png\"/>"),
            std::string::npos);
  // The same source, type and target give back the existing id and leave the relationships text
  // unchanged, so repeated inserts do not pile up duplicate entries.
  EXPECT_EQ(pptx_add_relationship(p, "ppt/slides/slide2.xml", "image", "ppt/media/image3.png").value(), "rId2");
  EXPECT_EQ(part_text(p, "ppt/slides/_rels/slide2.xml.rels"), rels);

  // A part without a relationships part gets a new one holding the entry.
  EXPECT_EQ(pptx_add_relationship(p, "ppt/slides/slide9.xml", "slideLayout", "ppt/slideLayouts/slideLayout1.xml").value(), "rId1");
  EXPECT_EQ(part_text(p, "ppt/slides/_rels/slide9.xml.rels"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout\" "
            "Target=\"../slideLayouts/slideLayout1.xml\"/></Relationships>");

  ASSERT_TRUE(pptx_remove_relationship(p, "ppt/slides/slide2.xml", "rId2").has_value());
  EXPECT_EQ(part_text(p, "ppt/slides/_rels/slide2.xml.rels").find("rId2"), std::string::npos);
  const auto parts_before = p.parts.size();
  // Removing from a part that has no relationships counts as success, and the unchanged part count
  // shows that no empty relationships part is created on the way.
  ASSERT_TRUE(pptx_remove_relationship(p, "ppt/none.xml", "rId1").has_value());
  EXPECT_EQ(p.parts.size(), parts_before);
}

// Starting afresh over a damaged relationships part would lose the entries it still holds and
// break the ids the slide refers to. The add must therefore fail, name the relationships part in
// the error and leave its text as it was.
TEST(EditorPackage, UnreadableRelationshipsAreNeverAddedTo) {
  auto p = package_of(editor_fixture::deck({}));
  pptx_file::pptx_package_put(p, "ppt/slides/_rels/slide1.xml.rels", std::string("<Relationships><Relationship Id=\"rId1\""));
  const auto added = pptx_add_relationship(p, "ppt/slides/slide1.xml", "image", "ppt/media/image1.png");
  ASSERT_FALSE(added.has_value());
  EXPECT_TRUE(added.error().starts_with("ppt/slides/_rels/slide1.xml.rels: ")) << added.error();
  EXPECT_EQ(part_text(p, "ppt/slides/_rels/slide1.xml.rels"), "<Relationships><Relationship Id=\"rId1\"");
  // The byte 0xFF never occurs in UTF-8, so this input stops at the encoding check, before any XML
  // parsing.
  pptx_file::pptx_package_put(p, "ppt/slides/_rels/slide2.xml.rels", std::string("\xFF"));
  EXPECT_EQ(pptx_add_relationship(p, "ppt/slides/slide2.xml", "image", "ppt/media/image1.png").error(),
            "ppt/slides/_rels/slide2.xml.rels is not UTF-8");
}

TEST(EditorPackage, RemovesAPartWithItsRelationshipsAndOverride) {
  const std::string types = pptx_fixture::content_types(
      fmt::format("<Override PartName=\"/ppt/slides/slide2.xml\" ContentType=\"{}\"/>", kSlideType));
  auto p = package_of(editor_fixture::deck({}, {{"[Content_Types].xml", types}}));
  pptx_remove_part(p, "ppt/slides/slide2.xml");
  EXPECT_FALSE(has_part(p, "ppt/slides/slide2.xml"));
  EXPECT_FALSE(has_part(p, "ppt/slides/_rels/slide2.xml.rels"));
  // Equality with the fixture's content types without the extra entry shows that only the one
  // Override went and the surrounding text survived.
  EXPECT_EQ(part_text(p, "[Content_Types].xml"), pptx_fixture::content_types());
  // Without an Override the content types are not rewritten at all.
  const auto bytes_before = p.parts.front().bytes;
  pptx_remove_part(p, "ppt/slides/slide3.xml");
  // The comparison reads the first part of the package, so it depends on the fixture placing
  // [Content_Types].xml there.
  EXPECT_EQ(p.parts.front().bytes, bytes_before);
  EXPECT_FALSE(has_part(p, "ppt/slides/slide3.xml"));
}

}  // namespace
}  // namespace pelnor::office
