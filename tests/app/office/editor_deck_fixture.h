// Decks for the editor's tests: the package fixtures' slides with masters, layouts, sections
// and custom shows, and placeholders with frames and text sizes.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::editor_fixture {

using pptx_fixture::Parts;
using pptx_fixture::kDecl;
using pptx_fixture::kNs;
using pptx_fixture::rel;
using pptx_fixture::rels;

// A placeholder shape; `type` empty leaves the ph without type, `idx` empty without idx.
inline std::string placeholder(std::uint32_t id, std::string_view name, std::string_view type, std::string_view idx,
                               std::string_view frame = "", std::string_view body = "") {
  // The element is left open so that the attributes can be appended one at a time; a placeholder
  // with no type and idx "1" ends up with the idx attribute alone. Arguments go into the markup
  // unescaped, so a name has to be valid inside an XML attribute already.
  std::string ph = "<p:ph";
  if (!type.empty()) ph += fmt::format(" type=\"{}\"", type);
  if (!idx.empty()) ph += fmt::format(" idx=\"{}\"", idx);
  ph += "/>";
  // An empty frame still writes the shape properties element, only without a transform, so the
  // slide's shape states no position and a reader has to take it from the matching layout or
  // master placeholder. An empty body writes no text body at all.
  std::string sp_pr = frame.empty() ? "<p:spPr/>" : fmt::format("<p:spPr>{}</p:spPr>", frame);
  return fmt::format("<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvSpPr/><p:nvPr>{}</p:nvPr></p:nvSpPr>{}{}</p:sp>",
                     id, name, ph, sp_pr, body);
}

// All four numbers are EMU, 914400 to the inch and 9525 to the pixel at 96 dpi, so an x of 381000
// is 40 px.
inline std::string xfrm(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy) {
  return fmt::format("<a:xfrm><a:off x=\"{}\" y=\"{}\"/><a:ext cx=\"{}\" cy=\"{}\"/></a:xfrm>", x, y, cx, cy);
}

// A text box 300 × 40 px at (40, y) holding four 18pt lines, with the body properties given.
inline std::string four_line_box(std::uint32_t id, std::string_view name, std::int64_t y, std::string_view body_pr) {
  // Each line is its own paragraph with the size on its run, so no inherited list style can change
  // it. Four lines at 18pt make 72pt, which is 96 px before any line spacing: more than twice the
  // 40 px frame, so the text spills unless body_pr shrinks it.
  std::string paragraphs;
  for (int i = 1; i <= 4; ++i)
    paragraphs += fmt::format("<a:p><a:r><a:rPr lang=\"en-US\" sz=\"1800\"/><a:t>Line {}</a:t></a:r></a:p>", i);
  // Unlike xfrm, y comes in pixels and is scaled here: y = 100 becomes 952500 EMU. The fixed width
  // 2857500 is 300 px and the height 381000 is 40 px.
  return fmt::format(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>{}"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody>{}<a:lstStyle/>{}</p:txBody></p:sp>",
      id, name, xfrm(381000, y * 9525, 2857500, 381000), body_pr, paragraphs);
}

// A text body whose first list level has the size (hundredths of a point).
inline std::string sized_body(int sz) {
  // The size sits in the body's own list style and the single paragraph is empty, so the result
  // carries a size to inherit but no text. An sz of 4000 stands for 40pt.
  return fmt::format("<p:txBody><a:bodyPr/><a:lstStyle><a:lvl1pPr><a:defRPr sz=\"{}\"/></a:lvl1pPr></a:lstStyle><a:p/></p:txBody>", sz);
}

inline std::string layout_part(std::string_view name, std::string_view type, std::string_view tree) {
  // The attribute brings its own leading space because the format string below puts it straight
  // after the namespaces. An empty type leaves it out altogether.
  const std::string type_attr = type.empty() ? "" : fmt::format(" type=\"{}\"", type);
  return fmt::format("{}<p:sldLayout {}{}><p:cSld name=\"{}\"><p:spTree>{}</p:spTree></p:cSld></p:sldLayout>", kDecl, kNs,
                     type_attr, name, tree);
}

// One layout as layout_part writes it: tree is the markup placed inside the shape tree, and an
// empty one gives a layout without placeholders.
struct Layout {
  std::string name;
  std::string type;
  std::string tree;
};

// What deck() builds from. The outer vector of masters has one entry per slide master, the inner
// one that master's layouts in order; the default is a single master with two layouts.
struct DeckSpec {
  std::size_t slides = 3;
  std::vector<std::vector<Layout>> masters = {{{"Title Slide", "title", ""}, {"Title and Content", "obj", ""}}};
  std::string presentation_extra;  // markup after sldIdLst (sldSz, custShowLst, extLst ...)
  // Reverses only the order in which the presentation lists its masters. Part names, ids and
  // relationship ids stay as they are, so a test can tell list order from part numbering.
  bool master_order_reversed = false;
  std::string slide_tree;  // the shapes of every slide; empty gives each one shape named after it
};

// Keeps the default masters and slide tree; callers that need others assign those fields on the
// returned value before passing it to deck().
inline DeckSpec spec(std::size_t slides, std::string presentation_extra = "") {
  DeckSpec s;
  s.slides = slides;
  s.presentation_extra = std::move(presentation_extra);
  return s;
}

// Slides ppt/slides/slide<i>.xml (ids 256 + i - 1, relationships rId10 + i - 1), each using the
// first layout; layouts numbered across masters as ppt/slideLayouts/slideLayout<n>.xml.
inline Parts deck(const DeckSpec& spec, Parts extra = {}) {
  // Parts are built in full from the spec first and the extras are laid over them last, so an
  // extra can override whatever is generated here.
  Parts parts;
  parts.emplace_back("[Content_Types].xml",
                     pptx_fixture::content_types(
                         "<Override PartName=\"/ppt/presentation.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"));
  parts.emplace_back("_rels/.rels", rels(rel("rId1", "officeDocument", "ppt/presentation.xml")));
  std::string master_ids;
  std::string presentation_rels;
  // With two masters reversed, m = 0 gives shown = 1, so id 2147483649 with rId2 is listed first
  // and 2147483648 with rId1 second. Master ids start at 2147483648, the lowest value the format
  // allows for them.
  for (std::size_t m = 0; m < spec.masters.size(); ++m) {
    const std::size_t shown = spec.master_order_reversed ? spec.masters.size() - 1 - m : m;
    master_ids += fmt::format("<p:sldMasterId id=\"{}\" r:id=\"rId{}\"/>", 2147483648u + shown, 1 + shown);
  }
  // Relationships always follow part order, whatever order the list above has: rId1 is
  // slideMaster1.xml. Slides start at rId10 in the same relationships part, so a spec can hold at
  // most nine masters before the ids collide.
  for (std::size_t m = 0; m < spec.masters.size(); ++m) {
    presentation_rels += rel(fmt::format("rId{}", 1 + m), "slideMaster", fmt::format("slideMasters/slideMaster{}.xml", m + 1));
  }
  std::string slide_ids;
  for (std::size_t i = 0; i < spec.slides; ++i) {
    // Slide ids start at 256, the lowest the format allows. The third slide, i = 2, gets id 258,
    // rId12 and slides/slide3.xml.
    slide_ids += fmt::format("<p:sldId id=\"{}\" r:id=\"rId{}\"/>", 256 + i, 10 + i);
    presentation_rels += rel(fmt::format("rId{}", 10 + i), "slide", fmt::format("slides/slide{}.xml", i + 1));
  }
  // The extra markup comes after the slide list because the schema fixes the order of the
  // presentation's children; size, custom shows, default text style and extensions all belong
  // behind it.
  parts.emplace_back("ppt/presentation.xml",
                     fmt::format("{}<p:presentation {}><p:sldMasterIdLst>{}</p:sldMasterIdLst><p:sldIdLst>{}</p:sldIdLst>{}"
                                 "</p:presentation>",
                                 kDecl, kNs, master_ids, slide_ids, spec.presentation_extra));
  parts.emplace_back("ppt/_rels/presentation.xml.rels", rels(presentation_rels));
  // Runs on across masters, while relationship ids restart for each one. With two layouts on the
  // first master, the second master's first layout is slideLayout3.xml but rId1 in
  // slideMaster2.xml.rels.
  std::size_t layout_number = 0;
  for (std::size_t m = 0; m < spec.masters.size(); ++m) {
    std::string layout_ids;
    std::string master_rels;
    for (std::size_t l = 0; l < spec.masters[m].size(); ++l) {
      ++layout_number;
      const auto& layout = spec.masters[m][l];
      // Numbered by the running count so that no two masters share a layout id. The first is
      // 2147483701, clear of the master ids that count up from 2147483648.
      layout_ids += fmt::format("<p:sldLayoutId id=\"{}\" r:id=\"rId{}\"/>", 2147483700u + layout_number, l + 1);
      master_rels += rel(fmt::format("rId{}", l + 1), "slideLayout", fmt::format("../slideLayouts/slideLayout{}.xml", layout_number));
      parts.emplace_back(fmt::format("ppt/slideLayouts/slideLayout{}.xml", layout_number),
                         layout_part(layout.name, layout.type, layout.tree));
      // The link back from a layout to the master that owns it; inheritance from slide to layout
      // to master is followed through this relationship.
      parts.emplace_back(fmt::format("ppt/slideLayouts/_rels/slideLayout{}.xml.rels", layout_number),
                         rels(rel("rId1", "slideMaster", fmt::format("../slideMasters/slideMaster{}.xml", m + 1))));
    }
    // Generated masters have an empty shape tree and no text styles. A test that needs either
    // replaces the whole part through extra, and its replacement must then list the layout ids
    // again itself.
    parts.emplace_back(fmt::format("ppt/slideMasters/slideMaster{}.xml", m + 1),
                       fmt::format("{}<p:sldMaster {}><p:cSld><p:spTree/></p:cSld><p:sldLayoutIdLst>{}</p:sldLayoutIdLst>"
                                   "</p:sldMaster>",
                                   kDecl, kNs, layout_ids));
    parts.emplace_back(fmt::format("ppt/slideMasters/_rels/slideMaster{}.xml.rels", m + 1), rels(master_rels));
  }
  for (std::size_t i = 0; i < spec.slides; ++i) {
    const std::string name = fmt::format("ppt/slides/slide{}.xml", i + 1);
    parts.emplace_back(name, pptx_fixture::slide(
                                 !spec.slide_tree.empty()
                                     ? spec.slide_tree
                                     : fmt::format("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Slide {}\"/><p:cNvSpPr/><p:nvPr/>"
                                                   "</p:nvSpPr><p:spPr/></p:sp>",
                                                   i + 1)));
    // Every slide points at slideLayout1.xml, so the spec needs at least one layout. A slide meant
    // for another layout needs its relationships part replaced through extra.
    parts.emplace_back(fmt::format("ppt/slides/_rels/slide{}.xml.rels", i + 1),
                       rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")));
  }
  // An extra with a known name replaces that part's content whole and keeps its place; nothing is
  // merged, so a replaced relationships part must repeat the links it still needs. A new name is
  // appended, and a later extra of the same name then overwrites it. Parts cannot be removed this
  // way: empty content leaves an empty part.
  for (auto& p : extra) {
    bool replaced = false;
    for (auto& existing : parts) {
      if (existing.first == p.first) {
        existing.second = p.second;
        replaced = true;
      }
    }
    if (!replaced) parts.push_back(std::move(p));
  }
  return parts;
}

// The parts that put on slide `number` a bar chart "Regions" (shape 4) of `names` categories
// ("Region number 0" ...) on a 400 × 300 px frame: 80 of them are more than its axis draws.
// `labels` goes into the bar group after its series (a dLbls element, say).
inline Parts bar_chart_slide(std::size_t number, std::size_t names, const std::string& labels = "") {
  // Categories and values are built in one loop so that both caches hold the same indexes. The
  // values cycle through 3 to 7: point 4 has 7 and point 5 has 3 again.
  std::string cats, vals;
  for (std::size_t i = 0; i < names; ++i) {
    cats += fmt::format("<c:pt idx=\"{}\"><c:v>Region number {}</c:v></c:pt>", i, i);
    vals += fmt::format("<c:pt idx=\"{}\"><c:v>{}</c:v></c:pt>", i, 3 + i % 5);
  }
  // The returned parts include no workbook, so the cached points are the chart's only data and
  // both point counts must equal names. Labels are inserted between the series and the axis ids,
  // where the schema expects them. The two axes refer to each other by ids 1 and 2, which the bar
  // group repeats.
  const std::string chart = fmt::format(
      "{}<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" {}><c:chart>"
      "<c:autoTitleDeleted val=\"1\"/><c:plotArea><c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"clustered\"/>"
      "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:tx><c:v>Sales</c:v></c:tx>"
      "<c:cat><c:strRef><c:f>Sheet1!$A$2</c:f><c:strCache><c:ptCount val=\"{}\"/>{}</c:strCache></c:strRef></c:cat>"
      "<c:val><c:numRef><c:f>Sheet1!$B$2</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"{}\"/>{}"
      "</c:numCache></c:numRef></c:val></c:ser>{}<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"
      "<c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:axPos val=\"l\"/>"
      "<c:crossAx val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation val=\"minMax\"/>"
      "</c:scaling><c:axPos val=\"b\"/><c:crossAx val=\"1\"/></c:valAx></c:plotArea></c:chart></c:chartSpace>",
      kDecl, kNs, names, cats, names, vals, labels);
  // The frame starts at 48 px from the left and top. Its size of 5080000 by 3810000 EMU is 400 by
  // 300 points, about 533 by 400 px. The rId2 here has to match the chart relationship returned
  // below.
  const std::string frame =
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Regions\"/><p:cNvGraphicFramePr/><p:nvPr/>"
      "</p:nvGraphicFramePr><p:xfrm><a:off x=\"457200\" y=\"457200\"/><a:ext cx=\"5080000\" cy=\"3810000\"/></p:xfrm>"
      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
      "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId2\"/></a:graphicData>"
      "</a:graphic></p:graphicFrame>";
  // Meant as extras for deck(): the first two replace the slide and its relationships, so the
  // layout link is repeated, and the chart part is added. number should be one of the deck's
  // slides, counted from 1. The chart part takes the same number, so charts on several slides do
  // not overwrite each other.
  return {
      {fmt::format("ppt/slides/slide{}.xml", number), pptx_fixture::slide(frame)},
      {fmt::format("ppt/slides/_rels/slide{}.xml.rels", number),
       rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
            rel("rId2", "chart", fmt::format("../charts/chart{}.xml", number)))},
      {fmt::format("ppt/charts/chart{}.xml", number), chart},
  };
}

}  // namespace pelnor::editor_fixture
