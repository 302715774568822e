// Small decks for the package tests: part lists with a presentation, its slides and their
// relationships, and chart pictures whose PNG carries a payload.
#pragma once

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "base/encode.h"
#include "pptx_file/package.h"
#include "tests/app/chart_png_fixture.h"
#include "testing/zip_fixtures.h"

namespace pelnor::pptx_fixture {

using Parts = std::vector<std::pair<std::string, std::string>>;

// Builds the XML text of a minimal presentation package from nested string helpers. The part
// builders wrap caller markup in a declaration and root element, deck() gathers the results as
// name and text pairs, and package_of() turns such pairs into an in-memory package. Text goes in
// unescaped throughout, so callers pass markup that is already valid XML.
inline constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr std::string_view kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// Only rels and xml have a default type here; a deck with media that needs a declared type passes
// its elements in `extra`.
inline std::string content_types(std::string_view extra = "") {
  return fmt::format(
      "{}<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>{}</Types>",
      kDecl, extra);
}

inline std::string rels(std::string_view body) {
  return fmt::format("{}<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">{}</Relationships>",
                     kDecl, body);
}

// `type` is just the last segment of the relationship URI, such as "slide". No TargetMode is
// written, so the target is a part inside the package.
inline std::string rel(std::string_view id, std::string_view type, std::string_view target) {
  return fmt::format("<Relationship Id=\"{}\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/{}\" "
                     "Target=\"{}\"/>",
                     id, type, target);
}

// A presentation whose slides are ppt/slides/slide<i>.xml with ids 256, 257, ...
inline std::string presentation(std::size_t slides) {
  std::string ids;
  // The r:id numbers must stay in step with presentation_rels(): two slides give ids 256 and 257
  // with rId10 and rId11.
  for (std::size_t i = 0; i < slides; ++i) ids += fmt::format("<p:sldId id=\"{}\" r:id=\"rId{}\"/>", 256 + i, 10 + i);
  return fmt::format("{}<p:presentation {}><p:sldIdLst>{}</p:sldIdLst></p:presentation>", kDecl, kNs, ids);
}

inline std::string presentation_rels(std::size_t slides) {
  std::string body;
  // Targets are relative to ppt/, and file numbers start at one: i = 1 gives rId11 and
  // slides/slide2.xml.
  for (std::size_t i = 0; i < slides; ++i) body += rel(fmt::format("rId{}", 10 + i), "slide", fmt::format("slides/slide{}.xml", i + 1));
  return rels(body);
}

inline std::string slide(std::string_view tree) {
  return fmt::format("{}<p:sld {}><p:cSld><p:spTree>{}</p:spTree></p:cSld></p:sld>", kDecl, kNs, tree);
}

// A p:pic with the given id, name and image relationship; `nv_pr` is the p:nvPr markup.
inline std::string picture(std::uint32_t id, std::string_view name, std::string_view embed,
                           std::string_view nv_pr = "<p:nvPr/>", std::string_view blip_fill_extra = "") {
  // `embed` has to match an Id in the slide's own relationships. Offsets and sizes are in EMU,
  // 914400 to the inch, so the picture is one inch square.
  return fmt::format(
      "<p:pic><p:nvPicPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvPicPr/>{}</p:nvPicPr>"
      "<p:blipFill><a:blip r:embed=\"{}\"/>{}<a:stretch><a:fillRect/></a:stretch></p:blipFill>"
      "<p:spPr><a:xfrm><a:off x=\"914400\" y=\"457200\"/><a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm></p:spPr></p:pic>",
      id, name, nv_pr, embed, blip_fill_extra);
}

inline std::string chart_json(std::string_view title = "Revenue") {
  // Doubled braces are fmt escapes for single ones. A quote or backslash in `title` would break
  // the JSON.
  return fmt::format(R"({{"chartType":"bar","title":"{}","seriesData":[["",2021,2022],["Sales",1,2]]}})", title);
}

// A PNG carrying the chart in its "prIv" chunk.
inline std::string chart_png(std::string_view json) {
  return testing_hub::png_with(testing_hub::png_chunk("prIv", testing_hub::codec1_payload(json)));
}
inline std::string plain_png() { return testing_hub::png_with(""); }

// A deck of `slides` slides; slide i's tree and relationships come from the callers' lists.
inline Parts deck(const std::vector<std::string>& trees, const std::vector<std::string>& slide_rels, Parts extra = {}) {
  Parts parts;
  parts.emplace_back("[Content_Types].xml", content_types());
  parts.emplace_back("_rels/.rels", rels(rel("rId1", "officeDocument", "ppt/presentation.xml")));
  parts.emplace_back("ppt/presentation.xml", presentation(trees.size()));
  parts.emplace_back("ppt/_rels/presentation.xml.rels", presentation_rels(trees.size()));
  for (std::size_t i = 0; i < trees.size(); ++i) {
    parts.emplace_back(fmt::format("ppt/slides/slide{}.xml", i + 1), slide(trees[i]));
    // `slide_rels` may be shorter than `trees`; a slide with no entry or an empty one gets no
    // relationships part, which pptx_part_rels() reads as an empty list.
    if (i < slide_rels.size() && !slide_rels[i].empty())
      parts.emplace_back(fmt::format("ppt/slides/_rels/slide{}.xml.rels", i + 1), rels(slide_rels[i]));
  }
  // Extras are appended, never merged: one that repeats a name above becomes a duplicate, which
  // lookups pass over and pptx_package_write() refuses.
  for (auto& p : extra) parts.push_back(std::move(p));
  return parts;
}

// No zip is read, so tests can hold what opening would reject, such as duplicate names.
inline pptx_file::PptxPackage package_of(const Parts& parts) {
  pptx_file::PptxPackage p;
  for (const auto& [name, bytes] : parts) p.parts.push_back({name, std::make_shared<const std::string>(bytes)});
  return p;
}

inline std::string part_text(const pptx_file::PptxPackage& p, std::string_view name) {
  auto bytes = pptx_file::pptx_package_bytes(p, name);
  // The marker lets a comparison fail with readable text instead of dereferencing an empty
  // optional.
  return bytes ? std::string(*bytes) : std::string("<missing>");
}

}  // namespace pelnor::pptx_fixture
