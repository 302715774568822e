// Kept raw parts: which relationships select a part, which names are refused,
// and the order of a kept part, its dependents and its relationship part.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/read/raw_parts.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

// Unlike fixture::rels, this takes the full relationship type and a target mode, and an empty mode
// leaves the TargetMode attribute out. Each Id is built from the length of the text so far, which
// grows with every entry, so ids within one list differ. Values are written unescaped, so they
// must be fit for an XML attribute as they stand.
std::string rels_of(const std::vector<std::tuple<std::string, std::string, std::string>>& list) {
  std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [type, target, mode] : list) {
    out += "<Relationship Id=\"r" + std::to_string(out.size()) + "\" Type=\"" + type + "\" Target=\"" + target + "\"" +
           (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/>";
  }
  return out + "</Relationships>";
}

const std::string kOffice = std::string(fixture::kRel) + "officeDocument";
const std::string kCustom(kRelTypeCustomProperties);
const std::string kXml(kRelTypeCustomXml);
const std::string kLabels(kRelTypeClassificationLabels);

// The relationship types are the published texts, written out.
TEST(RawParts, RelationshipTypesArePinned) {
  // The other tests build their input from these same constants, so a changed value would pass
  // there unnoticed; this comparison with literal text catches it.
  EXPECT_EQ(kRelTypeCustomProperties,
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties");
  EXPECT_EQ(kRelTypeCustomXml, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml");
  EXPECT_EQ(kRelTypeClassificationLabels,
            "http://schemas.microsoft.com/office/2020/02/relationships/classificationlabels");
}

TEST(RawParts, KeptNames) {
  // The refused names cover an empty name, a path with a parent step, anything under ppt/, and the
  // parts with a fixed role in the package. "PPT/x.xml" and "DocProps/Core.xml" show that the
  // comparison ignores letter case.
  struct Case {
    std::string_view name;
    bool kept;
  } cases[] = {{"docProps/custom.xml", true}, {"customXml/item1.xml", true}, {"", false},
               {"a/../b.xml", false},         {"ppt/custom.xml", false},     {"PPT/x.xml", false},
               {"docProps/app.xml", false},   {"DocProps/Core.xml", false},  {"[Content_Types].xml", false}};
  for (const Case& c : cases) EXPECT_EQ(opc_is_kept_raw_part(c.name), c.kept) << c.name;
}

TEST(RawParts, SourcesOrderAndRefusals) {
  // The package is filled in memory without a zip. The presentation part itself is not added,
  // because the collector works from its name and its relationship part.
  OpcPackage package;
  auto add = [&](std::string_view name, std::string text) { package.add(name, fixture::bytes(text)); };
  add("[Content_Types].xml",
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/docProps/custom.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/></Types>");
  // Relationships of the package itself. Custom properties and labels are accepted from this
  // source and customXml is not. The last entry spells its mode in capitals and must still count
  // as external.
  add("_rels/.rels", rels_of({{kOffice, "ppt/presentation.xml", ""},
                              {kCustom, "docProps/custom.xml", ""},
                              {kCustom, "Docprops/Custom.xml", ""},   // the same part again: kept once
                              {kCustom, "docProps/core.xml", ""},     // never kept
                              {kXml, "customXml/item9.xml", ""},      // wrong type for this source
                              {kLabels, "docMetadata/LabelInfo.xml", ""},
                              {kCustom, "http://example.com/x.xml", "EXTERNAL"}}));
  add("docProps/custom.xml", "<Properties/>");
  add("docProps/core.xml", "<cp:coreProperties/>");
  add("docMetadata/LabelInfo.xml", "<labelList/>");
  add("customXml/item9.xml", "<nine/>");
  // These targets resolve against ppt/, the folder of the presentation part:
  // "../customXml/item1.xml" becomes customXml/item1.xml, while "customXml/inside.xml" becomes
  // ppt/customXml/inside.xml and is refused for its folder.
  add("ppt/_rels/presentation.xml.rels", rels_of({{kXml, "../customXml/item1.xml", ""},
                                                  {kXml, "customXml/inside.xml", ""},   // resolves into ppt/
                                                  {kCustom, "../docProps/custom.xml", ""},  // wrong source
                                                  {kXml, "../customXml/item2.bin", ""}}));
  add("customXml/item1.xml", "<item/>");
  // A selected part brings along what its own relationships name. The external target has no part
  // in the package and adds nothing to the result.
  add("customXml/_rels/item1.xml.rels",
      rels_of({{std::string(fixture::kRel) + "customXmlProps", "itemProps1.xml", ""},
               {std::string(fixture::kRel) + "customXmlProps", "http://example.com/p.xml", "External"}}));
  add("customXml/itemProps1.xml", "<props/>");
  add("ppt/customXml/inside.xml", "<inside/>");
  package.add("customXml/item2.bin", {0x1f, 0x8b, 0xff, 0xfe});  // not UTF-8

  const auto parts = pptx_collect_raw_parts(package, "ppt/presentation.xml");
  std::vector<std::string> names;
  for (const auto& p : parts) names.push_back(p.part_name);
  // Parts selected by the package come first, in list order, then those selected by the
  // presentation. For item1 the order is the part, its dependent itemProps1.xml, then its
  // relationship part. The first two parts have no relationship part, so nothing follows them. The
  // .bin item is left out because its bytes are not UTF-8.
  EXPECT_EQ(names, (std::vector<std::string>{"docProps/custom.xml", "docMetadata/LabelInfo.xml", "customXml/item1.xml",
                                             "customXml/itemProps1.xml", "customXml/_rels/item1.xml.rels"}));
  // The name comparison above does not stop the test when it fails, so this assertion guards the
  // indexing below.
  ASSERT_EQ(parts.size(), 5u);
  // The Override for this part name wins over the Default for the xml extension.
  EXPECT_EQ(parts[0].content_type, "application/vnd.openxmlformats-officedocument.custom-properties+xml");
  EXPECT_EQ(parts[0].text, "<Properties/>");
  EXPECT_EQ(parts[0].relationship_type, kCustom);
  // Source 1 marks a part selected by the package's relationships, 0 one selected by the
  // presentation's.
  EXPECT_EQ(parts[0].source, 1);
  EXPECT_EQ(parts[1].relationship_type, kLabels);
  EXPECT_EQ(parts[2].relationship_type, kXml);
  EXPECT_EQ(parts[2].source, 0);
  // A dependent is reached through item1 and not selected directly, so its relationship type is
  // empty. Its content type still comes from the xml Default; the .rels part below matches no
  // Default or Override and gets an empty one.
  EXPECT_EQ(parts[3].relationship_type, "");
  EXPECT_EQ(parts[3].content_type, "application/xml");
  EXPECT_EQ(parts[4].content_type, "");
}

TEST(RawParts, FourHundredSelectedPartsAtMost) {
  OpcPackage package;
  std::vector<std::tuple<std::string, std::string, std::string>> list;
  // All 405 names are distinct and acceptable, so neither duplicates nor refusals shorten the list
  // and the limit alone decides the size.
  for (int i = 0; i < 405; ++i) {
    const std::string name = "customXml/item" + std::to_string(i) + ".xml";
    list.emplace_back(kXml, "../" + name, "");
    package.add(name, fixture::bytes("<i/>"));
  }
  package.add("ppt/_rels/presentation.xml.rels", fixture::bytes(rels_of(list)));
  EXPECT_EQ(pptx_collect_raw_parts(package, "ppt/presentation.xml").size(), kMaxRawParts);
}

TEST(RawParts, ReadIntoThePresentation) {
  fixture::Deck deck;
  deck.slides = {fixture::tree("")};
  // An extra entry takes the place of the deck's own part of that name, so this root list names
  // the presentation as well as the custom properties.
  deck.extra = {{"_rels/.rels", rels_of({{kOffice, "ppt/presentation.xml", ""}, {kCustom, "docProps/custom.xml", ""}})},
                {"docProps/custom.xml", "<Properties/>"}};
  auto p = pptx_read_presentation(deck.build());
  ASSERT_TRUE(p);
  ASSERT_EQ(p->raw_parts.size(), 1u);
  EXPECT_EQ(p->raw_parts[0].part_name, "docProps/custom.xml");
  EXPECT_EQ(p->raw_parts[0].source, 1);
}

}  // namespace
}  // namespace quarvelin::pptx
