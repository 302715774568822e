// Fuzzes slide edit lists against a small fixture deck (two slides on two layouts, with
// placeholders, a text box, a picture and a group). The input is JSON: an array of edits, or one
// edit. Checks: nothing crashes; after each edit either it was applied (and the deck still
// writes and reopens with its slide list readable) or every part name and byte is as before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "office/slide_edits.h"
#include "pptx_file/package.h"

namespace fuzz_office_editor_edits_fuzz {

using pelnor::pptx_file::PptxPackage;

// Builds a small deck in memory and plays the input's edits on a copy of it, one after another, so
// a later edit works on what the earlier ones left. The XML helpers return text fragments that
// fixture joins into parts, and kNs goes on the root elements so that the a, r and p prefixes
// inside those fragments are bound. Before each edit bytes_of takes a snapshot; a failed edit is
// held against it, while an applied one sends the package through a write and a reopen.
constexpr std::string_view kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

std::string rel(std::string_view id, std::string_view type, std::string_view target) {
  // The arguments go in unescaped, so callers must pass text that is already valid inside an XML
  // attribute. Target is relative to the folder of the part that owns the relationships, hence the
  // ../ in those of slides, layouts and masters.
  return fmt::format("<Relationship Id=\"{}\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/{}\" "
                     "Target=\"{}\"/>",
                     id, type, target);
}
std::string rels(std::string_view body) {
  return fmt::format("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">{}"
                     "</Relationships>",
                     body);
}
std::string placeholder(int id, std::string_view name, std::string_view ph, std::string_view frame) {
  // An empty ph gives a plain text box instead of a placeholder, and an empty frame leaves spPr
  // without a position, as the slides' title and content have it. The id must be unique within the
  // part it goes into.
  return fmt::format("<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvSpPr/><p:nvPr>{}</p:nvPr></p:nvSpPr><p:spPr>{}"
                     "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" sz=\"2400\"/><a:t>Text</a:t>"
                     "</a:r></a:p></p:txBody></p:sp>",
                     id, name, ph, frame);
}

const PptxPackage& fixture() {
  // Built on the first call and kept for the life of the process; a run must copy it before
  // editing.
  static const PptxPackage deck = [] {
    PptxPackage p;
    const auto put = [&](std::string name, std::string bytes) {
      p.parts.push_back({std::move(name), std::make_shared<const std::string>(std::move(bytes))});
    };
    // In EMU, 914400 to the inch: one inch from the left, half an inch from the top, five inches
    // wide and one high.
    const std::string frame = "<a:xfrm><a:off x=\"914400\" y=\"457200\"/><a:ext cx=\"4572000\" cy=\"914400\"/></a:xfrm>";
    put("[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
        "</Types>");
    put("_rels/.rels", rels(rel("rId1", "officeDocument", "ppt/presentation.xml")));
    // rId1, rId10 and rId11 must match the ids in the presentation's relationships below, or the
    // master and the slides cannot be found.
    put("ppt/presentation.xml",
        fmt::format("<?xml version=\"1.0\"?><p:presentation {}><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                    "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId10\"/><p:sldId id=\"257\" "
                    "r:id=\"rId11\"/></p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/></p:presentation>",
                    kNs));
    put("ppt/_rels/presentation.xml.rels",
        rels(rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml") + rel("rId10", "slide", "slides/slide1.xml") +
             rel("rId11", "slide", "slides/slide2.xml")));
    put("ppt/slideMasters/slideMaster1.xml",
        fmt::format("<p:sldMaster {}><p:cSld><p:spTree>{}</p:spTree></p:cSld><p:sldLayoutIdLst><p:sldLayoutId "
                    "id=\"2147483649\" r:id=\"rId1\"/><p:sldLayoutId id=\"2147483650\" r:id=\"rId2\"/></p:sldLayoutIdLst>"
                    "<p:txStyles><p:bodyStyle><a:lvl1pPr><a:defRPr sz=\"2800\"/></a:lvl1pPr></p:bodyStyle></p:txStyles>"
                    "</p:sldMaster>",
                    kNs, placeholder(2, "Title", "<p:ph type=\"title\"/>", frame)));
    put("ppt/slideMasters/_rels/slideMaster1.xml.rels",
        rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
             rel("rId2", "slideLayout", "../slideLayouts/slideLayout2.xml")));
    // Layout 1 has a title alone, layout 2 also a content placeholder with idx 1. Slide s uses
    // layout s, so the idx 1 placeholder of slide 2 has a counterpart on its layout and that of
    // slide 1 has none.
    for (int l = 1; l <= 2; ++l) {
      put(fmt::format("ppt/slideLayouts/slideLayout{}.xml", l),
          fmt::format("<p:sldLayout {} type=\"{}\"><p:cSld name=\"{}\"><p:spTree>{}{}</p:spTree></p:cSld></p:sldLayout>", kNs,
                      l == 1 ? "title" : "obj", l == 1 ? "Title Slide" : "Title and Content",
                      placeholder(2, "Title", "<p:ph type=\"title\"/>", frame),
                      l == 2 ? placeholder(3, "Content", "<p:ph idx=\"1\"/>", frame) : ""));
      put(fmt::format("ppt/slideLayouts/_rels/slideLayout{}.xml.rels", l),
          rels(rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")));
    }
    // Its r:embed rId2 resolves only in slide 1's relationships, so both the picture and that
    // relationship are added under s == 1.
    const std::string picture =
        "<p:pic><p:nvPicPr><p:cNvPr id=\"5\" name=\"Picture 4\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
        "r:embed=\"rId2\"/></p:blipFill><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"952500\"/>"
        "</a:xfrm><a:prstGeom prst=\"rect\"/></p:spPr></p:pic>";
    const std::string group =
        "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"6\" name=\"Group 5\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>"
        "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"Inner\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp></p:grpSp>";
    // On slide 1 the shape ids run from 1 for the tree to 7 for the shape inside the group. The
    // extLst closes the tree, so a shape added by an edit belongs before it.
    for (int s = 1; s <= 2; ++s) {
      put(fmt::format("ppt/slides/slide{}.xml", s),
          fmt::format("<?xml version=\"1.0\"?><p:sld {}><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/>"
                      "<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>{}{}{}{}<p:extLst/></p:spTree></p:cSld></p:sld>",
                      kNs, placeholder(2, "Title 1", "<p:ph type=\"title\"/>", ""),
                      placeholder(3, "Content 2", "<p:ph idx=\"1\"/>", ""),
                      placeholder(4, "TextBox 3", "", frame), s == 1 ? picture + group : ""));
      put(fmt::format("ppt/slides/_rels/slide{}.xml.rels", s),
          rels(rel("rId1", "slideLayout", fmt::format("../slideLayouts/slideLayout{}.xml", s)) +
               (s == 1 ? rel("rId2", "image", "../media/image1.png") : "")));
    }
    // The length is given because the literal holds NULs: without it the string would end after
    // the 8 signature bytes. The 24 bytes are that signature, the IHDR length and type, and a
    // width and height of 2.
    put("ppt/media/image1.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x02", 24));
    return p;
  }();
  return deck;
}

// add_picture reads files by path; the fuzzer is not to wander the file system.
bool names_a_file(const base::json::Json& value) {
  // The search does not know which field names the operation, so this exact string at any depth,
  // even as slide text, drops the whole input.
  if (value.is_string()) return value.get_ref<const std::string&>() == "add_picture";
  if (value.is_array() || value.is_object()) {
    for (const auto& item : value) {
      if (names_a_file(item)) return true;
    }
  }
  return false;
}

using PartBytes = std::vector<std::pair<std::string, std::string>>;

PartBytes bytes_of(const PptxPackage& package) {
  PartBytes out;
  // Names and bytes are copied so that the snapshot does not change with the package. Parts stay
  // in package order, so a part added, removed or moved also makes two snapshots differ.
  for (const auto& part : package.parts) out.emplace_back(part.name, std::string(part.view()));
  return out;
}

}  // namespace fuzz_office_editor_edits_fuzz

FUZZ_TARGET(office_editor_edits_fuzz) {
  using namespace fuzz_office_editor_edits_fuzz;
  auto parsed = base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed || names_a_file(*parsed)) return 0;
  std::vector<base::json::Json> edits;
  if (parsed->is_array()) {
    edits.assign(parsed->begin(), parsed->end());
  } else {
    edits.push_back(std::move(*parsed));
  }
  // Each edit costs a snapshot and, when applied, a write and a reopen of the whole deck; the cap
  // keeps a long list from making a run slow.
  if (edits.size() > 16) edits.resize(16);
  // Each run starts from its own copy, so a crash depends on its input alone and not on the edits
  // of earlier runs.
  pelnor::pptx_file::PptxPackage package = fixture();  // other targets' files bring a PptxPackage too
  for (const auto& edit : edits) {
    const PartBytes before = bytes_of(package);
    // One edit per call ties outcome.failed to that edit, and so to the snapshot taken just before
    // it.
    const auto outcome = pelnor::office::pptx_apply_slide_edits(package, {edit});
    if (outcome.failed != 0) {
      if (bytes_of(package) != before) std::abort();
      // The package has just been found unchanged, so writing and reopening it again would show
      // nothing new.
      continue;
    }
    const auto written = pelnor::pptx_file::pptx_package_write(package);
    if (!written) std::abort();
    const auto reopened = pelnor::pptx_file::pptx_package_open(*written);
    if (!reopened || !pelnor::pptx_file::pptx_slide_id_list(*reopened)) std::abort();
  }
  return 0;
}
