#pragma once
// Decks that hold one picture on their one slide, built in code: a whole package (master,
// layout, theme, slide) whose picture part is stored or deflated as a test asks, and flat
// uncompressed pictures such as programs paste them (mostly one colour, so that they pack at
// a thousand to one or more).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/zip_fixtures.h"

namespace pelnor::testing {

// A 24-bit bottom-up BMP of w x h pixels, all white but for a black square of a tenth of the
// width in the top left corner (so that a drawing of it can be told from a blank one).
inline std::string flat_bmp(std::uint32_t w, std::uint32_t h) {
  const std::uint32_t row = (w * 3 + 3) / 4 * 4;
  const std::uint32_t bits = row * h;
  std::string b;
  b.reserve(54 + static_cast<std::size_t>(bits));
  const auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  const auto le16 = [&](std::uint16_t v) {
    b += static_cast<char>(v);
    b += static_cast<char>(v >> 8);
  };
  b += "BM";
  le32(54 + bits);
  le32(0);
  le32(54);
  le32(40);
  le32(w);
  le32(h);
  le16(1);
  le16(24);
  le32(0);
  le32(bits);
  le32(2835);
  le32(2835);
  le32(0);
  le32(0);
  const std::uint32_t square = w / 10;
  for (std::uint32_t y = h; y-- > 0;) {  // bottom-up: the last row written is the top one
    std::string line(row, '\xff');
    if (y < square) std::fill_n(line.begin(), square * 3, '\0');
    b += line;
  }
  return b;
}

// A 2048 x 1536 flat BMP: 9,437,238 bytes that deflate to about 9 KB.
inline std::string flat_bmp_9mb() { return flat_bmp(2048, 1536); }

struct PictureDeck {
  std::string picture;                         // the picture part's bytes
  std::string part = "ppt/media/image1.bmp";   // its name
  std::string content_type = "image/bmp";      // the Default for its extension
  bool stored = true;                          // else deflated
  std::string shape_name = "Picture 3";        // the p:pic's name; its id is 4
};

// The package: [Content_Types].xml, the package and presentation relationships, a 16:9
// presentation of one slide with its master, layout and theme, and the slide's picture
// filling its left half.
// Slides, each with a picture of its own (`picture(k)` for slide k, counted from 1; named
// ppt/media/image<k> with the extension of d.part) and, with `text`, a text box "Text 2" ahead
// of it: d.picture is then not read.
inline std::string picture_deck_of(const PictureDeck& d, std::size_t slides, std::string (*picture)(std::size_t),
                                   bool text);

inline std::string picture_deck(const PictureDeck& d) { return picture_deck_of(d, 1, nullptr, false); }

// Bytes that do not pack, as a photograph's: n bytes of a fixed pseudo-random sequence.
inline std::string unpackable_bytes(std::size_t n, std::uint32_t seed) {
  std::string out(n, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

inline std::string picture_deck_of(const PictureDeck& d, std::size_t slides, std::string (*picture)(std::size_t),
                                   bool text) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string ns = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                         "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  const auto rels = [&](const std::vector<std::pair<std::string, std::string>>& list) {
    std::string out = decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int n = 1;
    for (const auto& [type, target] : list)
      out += "<Relationship Id=\"rId" + std::to_string(n++) +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type + "\" Target=\"" +
             target + "\"/>";
    return out + "</Relationships>";
  };
  const std::string ext = d.part.substr(d.part.rfind('.') + 1);
  const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
  const std::string tree = "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                           "</p:nvGrpSpPr><p:grpSpPr/>";
  std::string slide_overrides, slide_ids, slide_rels;
  for (std::size_t k = 1; k <= slides; ++k) {
    slide_overrides += "<Override PartName=\"/ppt/slides/slide" + std::to_string(k) + ".xml\" ContentType=\"" + pml +
                       "slide+xml\"/>";
    slide_ids += "<p:sldId id=\"" + std::to_string(255 + k) + "\" r:id=\"rId" + std::to_string(k + 1) + "\"/>";
    slide_rels += "<Relationship Id=\"rId" + std::to_string(k + 1) +
                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" Target=\"slides/slide" +
                  std::to_string(k) + ".xml\"/>";
  }
  std::vector<ZipFixtureEntry> entries;
  const auto add = [&](std::string name, std::string data) {
    entries.push_back({.name = std::move(name), .data = std::move(data), .deflate = true});
  };
  add("[Content_Types].xml",
      decl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Default Extension=\"" + ext + "\" ContentType=\"" + d.content_type + "\"/>"
             "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" + pml + "presentation.main+xml\"/>"
             + slide_overrides +
             "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"" + pml + "slideLayout+xml\"/>"
             "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"" + pml + "slideMaster+xml\"/>"
             "<Override PartName=\"/ppt/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
             "</Types>");
  add("_rels/.rels", rels({{"officeDocument", "ppt/presentation.xml"}}));
  add("ppt/presentation.xml",
      decl + "<p:presentation " + ns + "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
             "</p:sldMasterIdLst><p:sldIdLst>" + slide_ids + "</p:sldIdLst>"
             "<p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>");
  {
    std::string presentation_rels = rels({{"slideMaster", "slideMasters/slideMaster1.xml"}});
    presentation_rels.insert(presentation_rels.rfind("</Relationships>"),
                             slide_rels + "<Relationship Id=\"rId" + std::to_string(slides + 2) +
                                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
                                 "Target=\"theme/theme1.xml\"/>");
    add("ppt/_rels/presentation.xml.rels", presentation_rels);
  }
  add("ppt/slideMasters/slideMaster1.xml",
      decl + "<p:sldMaster " + ns + ">" + tree + "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" "
             "tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" "
             "accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
             "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>");
  add("ppt/slideMasters/_rels/slideMaster1.xml.rels",
      rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"theme", "../theme/theme1.xml"}}));
  add("ppt/slideLayouts/slideLayout1.xml",
      decl + "<p:sldLayout " + ns + " type=\"blank\">" + tree + "</p:spTree></p:cSld></p:sldLayout>");
  add("ppt/slideLayouts/_rels/slideLayout1.xml.rels", rels({{"slideMaster", "../slideMasters/slideMaster1.xml"}}));
  std::string scheme;
  for (const char* name : {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
                           "hlink", "folHlink"}) {
    const bool dark = std::string_view(name).starts_with("dk");
    scheme += std::string("<a:") + name + "><a:srgbClr val=\"" + (dark ? "000000" : "FFFFFF") + "\"/></a:" + name + ">";
  }
  add("ppt/theme/theme1.xml",
      decl + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
             "<a:clrScheme name=\"T\">" + scheme + "</a:clrScheme><a:fontScheme name=\"T\"><a:majorFont>"
             "<a:latin typeface=\"Arial\"/></a:majorFont><a:minorFont><a:latin typeface=\"Arial\"/></a:minorFont>"
             "</a:fontScheme><a:fmtScheme name=\"T\"/></a:themeElements></a:theme>");
  const std::string text_box =
      text ? "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Text 2\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
             "<p:spPr><a:xfrm><a:off x=\"6096000\" y=\"0\"/><a:ext cx=\"6096000\" cy=\"914400\"/></a:xfrm>"
             "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r>"
             "<a:rPr lang=\"en-US\" sz=\"2400\"/><a:t>Caption</a:t></a:r></a:p></p:txBody></p:sp>"
           : "";
  for (std::size_t k = 1; k <= slides; ++k) {
    const std::string slide = "ppt/slides/slide" + std::to_string(k) + ".xml";
    const std::string part = slides == 1 ? d.part : "ppt/media/image" + std::to_string(k) + "." + ext;
    add(slide,
        decl + "<p:sld " + ns + ">" + tree + text_box + "<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"" + d.shape_name +
            "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
            "<p:blipFill><a:blip r:embed=\"rId2\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>"
            "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"6096000\" cy=\"6858000\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree></p:cSld></p:sld>");
    add("ppt/slides/_rels/slide" + std::to_string(k) + ".xml.rels",
        rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"image", "../" + part.substr(part.find('/') + 1)}}));
    entries.push_back({.name = part, .data = picture ? picture(k) : d.picture, .deflate = !d.stored});
  }
  return zip_fixture_bytes(entries);
}

}  // namespace pelnor::testing
