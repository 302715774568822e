/*
 * Builds the package parts as strings from one options struct and passes the list to
 * zip_from_parts. The parts form a chain of relationships: the package root leads to
 * ppt/presentation.xml, which leads to the slide master and the slides, and the theme hangs off
 * either the master or the presentation. Option strings go into the XML unescaped, so they must
 * already be written as XML text.
 */
#pragma once
// Small presentation packages for tests: a number of slides, a theme with the
// given colour scheme and fonts, and optionally the template content type.
#include <string>
#include <utility>
#include <vector>

#include "testing/zip_fixtures.h"

namespace pelnor::testing {

struct PptxFixture {
  int slides = 1;
  bool template_type = false;  // the .potx main content type
  // The inside of <a:clrScheme>.
  std::string scheme =
      "<a:dk1><a:srgbClr val=\"111111\"/></a:dk1><a:accent1><a:srgbClr val=\"4472c4\"/></a:accent1>"
      "<a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>";
  // The inside of <a:fontScheme>.
  std::string fonts = "<a:majorFont><a:latin typeface=\"Georgia\"/></a:majorFont>";
  // When false the theme hangs off ppt/presentation.xml only.
  bool master_theme = true;
  // scheme and fonts have no effect then. The text is stored as it stands, so a test can pass
  // broken XML too.
  std::string theme_xml = "";  // replaces the whole theme part when set
};

inline std::string pptx_fixture(const PptxFixture& f = {}) {
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string rels_head = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const auto rel = [&](const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + rel_ns + "/" + type + "\" Target=\"" + target + "\"/>";
  };
  const std::string main_type = f.template_type
                                    ? "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml"
                                    : "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
  // rId1 is the master and rId2 is left for the theme, so slide relationships start at rId11 and
  // collide with neither.
  std::string slide_ids, pres_rels = rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml");
  std::vector<std::pair<std::string, std::string>> parts;
  parts.emplace_back("[Content_Types].xml",
                     "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" + main_type + "\"/></Types>");
  parts.emplace_back("_rels/.rels", rels_head + rel("rId1", "officeDocument", "ppt/presentation.xml") + "</Relationships>");
  for (int i = 1; i <= f.slides; ++i) {
    const std::string n = std::to_string(i);
    // For i = 1 this gives id 256 and rId11, for i = 2 id 257 and rId12. PresentationML wants
    // slide ids of 256 or more, hence the 255. The r:id must equal the relationship id added next.
    // With slides at 0 or below the list stays empty.
    slide_ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + std::to_string(10 + i) + "\"/>";
    pres_rels += rel("rId" + std::to_string(10 + i), "slide", "slides/slide" + n + ".xml");
    parts.emplace_back("ppt/slides/slide" + n + ".xml", "<p:sld xmlns:p=\"p\"/>");
  }
  if (!f.master_theme) pres_rels += rel("rId2", "theme", "theme/theme1.xml");
  parts.emplace_back("ppt/presentation.xml",
                     "<p:presentation xmlns:p=\"p\" xmlns:r=\"r\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                     "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>" + slide_ids + "</p:sldIdLst></p:presentation>");
  parts.emplace_back("ppt/_rels/presentation.xml.rels", rels_head + pres_rels + "</Relationships>");
  parts.emplace_back("ppt/slideMasters/slideMaster1.xml", "<p:sldMaster xmlns:p=\"p\"/>");
  // Targets resolve against the folder of the part that owns them, so the master needs ../theme
  // where the presentation uses theme/. When the flag is off the master gets no .rels part at all.
  if (f.master_theme)
    parts.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                       rels_head + rel("rId1", "theme", "../theme/theme1.xml") + "</Relationships>");
  parts.emplace_back("ppt/theme/theme1.xml",
                     !f.theme_xml.empty() ? f.theme_xml
                                          : "<a:theme xmlns:a=\"a\"><a:themeElements><a:clrScheme name=\"x\">" + f.scheme +
                                                "</a:clrScheme><a:fontScheme name=\"f\">" + f.fonts +
                                                "</a:fontScheme></a:themeElements></a:theme>");
  // No relationship names this part, and its bytes do not decode as an image.
  parts.emplace_back("ppt/media/image1.png", "not really a picture");
  return zip_from_parts(parts);
}

}  // namespace pelnor::testing
