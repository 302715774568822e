// Builds the blank presentation built into the program: 16:9, one slide (empty title and body
// placeholders on TITLE_AND_BODY) with its notes page, one slide master with 11 named layouts, a
// notes master, the Simple Light theme in Arial, and the title "Untitled presentation".
//   pelnor_blank_pptx_gen <out.pptx>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/zip.h"

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Starts with a blank so that it can be put straight after an element name.
const std::string kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// Common start of the relationship types; rel() appends the last word, such as "slide". The core
// properties relationship has a different start and is therefore written out in full in main.
const std::string kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Ends in a dot, so a part adds only its own ending, such as "slide+xml".
const std::string kCt = "application/vnd.openxmlformats-officedocument.presentationml.";

// Each pair is the layout's type attribute and its visible name. The position sets the file number
// and relationship id: entry 0 becomes slideLayout1.xml and rId1. Moving an entry means changing
// kSlideLayout as well, and adding one also means changing the loop bound and the theme's rId12 in
// main.
const char* const kLayouts[11][2] = {
    {"title", "TITLE"},         {"secHead", "SECTION_HEADER"},
    {"obj", "TITLE_AND_BODY"},  {"twoColTx", "TITLE_AND_TWO_COLUMNS"},
    {"titleOnly", "TITLE_ONLY"}, {"cust", "ONE_COLUMN_TEXT"},
    {"cust", "MAIN_POINT"},     {"cust", "SECTION_TITLE_AND_DESCRIPTION"},
    {"cust", "CAPTION_ONLY"},   {"cust", "BIG_NUMBER"},
    {"blank", "BLANK"},
};
// The slide's layout (TITLE_AND_BODY), 1-based.
constexpr int kSlideLayout = 3;

std::string rels(const std::string& body) {
  return kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}
// The target is relative to the folder of the part that owns the relationships, hence the "../" in
// most of them. The arguments are not escaped, so they must not contain XML special characters.
std::string rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelType + type + "\" Target=\"" + target + "\"/>";
}

// A shape tree with no shapes. It has to begin with exactly "<p:cSld>", because main cuts those 8
// characters off to put in an opening tag with a name; the same holds for kTitleAndBody.
const std::string kTree =
    "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr/></p:spTree></p:cSld>";
// An empty placeholder shape.
std::string placeholder(int id, const std::string& name, const std::string& ph) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
         "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + ph +
         "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en\"/></a:p>"
         "</p:txBody></p:sp>";
}
// The group itself has id 1, so the shapes take 2 and 3 to stay unique within the tree. The slide
// and its layout both use this string, which keeps the placeholder types and the body's idx the
// same in both, as matching a slide's placeholder to its layout's requires.
const std::string kTitleAndBody =
    "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
    placeholder(2, "Title 1", "<p:ph type=\"title\"/>") + placeholder(3, "Body 2", "<p:ph type=\"body\" idx=\"1\"/>") +
    "</p:spTree></p:cSld>";
// Connects the colour roles used by slides to the theme's colour names. Both the slide master and
// the notes master need one.
const std::string kMap =
    "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
    "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>";

std::string theme(const std::string& name) {
  auto srgb = [](const char* k, const char* v) {
    return std::string("<a:") + k + "><a:srgbClr val=\"" + v + "\"/></a:" + k + ">";
  };
  const std::string font = "<a:latin typeface=\"Arial\"/><a:ea typeface=\"Arial\"/><a:cs typeface=\"Arial\"/>";
  const std::string fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  // Line widths are in EMU, 12700 to the point, so 6350 is half a point.
  const std::string line = "<a:ln w=\"6350\">" + fill + "</a:ln>";
  // The format scheme needs at least three entries in each of its four style lists, which is why
  // the same fill, line and empty effect are repeated.
  return kDecl + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"" + name +
         "\"><a:themeElements><a:clrScheme name=\"Simple Light\">" +
         srgb("dk1", "000000") + srgb("lt1", "FFFFFF") + srgb("dk2", "595959") + srgb("lt2", "EEEEEE") +
         srgb("accent1", "4285F4") + srgb("accent2", "212121") + srgb("accent3", "78909C") + srgb("accent4", "FFAB40") +
         srgb("accent5", "0097A7") + srgb("accent6", "EEFF41") + srgb("hlink", "0097A7") + srgb("folHlink", "0097A7") +
         "</a:clrScheme><a:fontScheme name=\"Simple Light\"><a:majorFont>" + font + "</a:majorFont><a:minorFont>" + font +
         "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Simple Light\"><a:fillStyleLst>" + fill + fill + fill +
         "</a:fillStyleLst><a:lnStyleLst>" + line + line + line +
         "</a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/>"
         "</a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>" +
         fill + fill + fill + "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pelnor_blank_pptx_gen <out.pptx>\n");
    return 1;
  }
  // A deque, because the content types part can be written only after all the others are known and
  // yet goes in at the front.
  std::deque<std::pair<std::string, std::string>> parts;
  std::string overrides;
  // Stores a part and, if it has a content type of its own, notes it for the content types list.
  // Relationship parts pass no type and are covered by the default for the "rels" extension.
  auto add = [&](const std::string& name, std::string xml, const std::string& type = "") {
    if (!type.empty()) overrides += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
    parts.emplace_back(name, std::move(xml));
  };
  add("_rels/.rels",
      rels(rel("rId1", "officeDocument", "ppt/presentation.xml") +
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
           "core-properties\" Target=\"docProps/core.xml\"/>"));
  add("docProps/core.xml",
      kDecl + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
              " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Untitled presentation</dc:title>"
              "</cp:coreProperties>",
      "application/vnd.openxmlformats-package.core-properties+xml");
  // The relationship ids used here must agree with the relationships part added next: rId1 the
  // slide master, rId2 the slide, rId3 the notes master. The slide size is in EMU at 914400 to the
  // inch, so it is 10 by 5.625 inches, which is 16:9.
  add("ppt/presentation.xml",
      kDecl + "<p:presentation" + kNs +
          "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
          "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId3\"/></p:notesMasterIdLst>"
          "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>"
          "<p:sldSz cx=\"9144000\" cy=\"5143500\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>",
      kCt + "presentation.main+xml");
  add("ppt/_rels/presentation.xml.rels",
      rels(rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml") + rel("rId2", "slide", "slides/slide1.xml") +
           rel("rId3", "notesMaster", "notesMasters/notesMaster1.xml") + rel("rId4", "theme", "theme/theme1.xml")));
  // Filled side by side in the loop and used by the master after it, so that each layout's entry
  // in the master's list and its relationship carry the same rId.
  std::string layout_ids, master_rels;
  for (int i = 0; i < 11; ++i) {
    const std::string n = std::to_string(i + 1);
    // The plain opening tag is cut off and replaced by one that carries the layout's name. Only
    // the layout numbered kSlideLayout gets the title and body placeholders; the other ten have
    // empty trees.
    add("ppt/slideLayouts/slideLayout" + n + ".xml",
        kDecl + "<p:sldLayout" + kNs + " type=\"" + kLayouts[i][0] + "\" preserve=\"1\"><p:cSld name=\"" +
            kLayouts[i][1] + "\">" + (i + 1 == kSlideLayout ? kTitleAndBody : kTree).substr(8) +
            "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>",
        kCt + "slideLayout+xml");
    add("ppt/slideLayouts/_rels/slideLayout" + n + ".xml.rels",
        rels(rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")));
    // Layout ids continue after the master's 2147483648, as masters and layouts must not share an
    // id: they run from 2147483649 to 2147483659. The unsigned literal matters, since these values
    // do not fit in a signed 32-bit int.
    layout_ids += "<p:sldLayoutId id=\"" + std::to_string(2147483649u + i) + "\" r:id=\"rId" + n + "\"/>";
    master_rels += rel("rId" + n, "slideLayout", "../slideLayouts/slideLayout" + n + ".xml");
  }
  add("ppt/slideMasters/slideMaster1.xml",
      kDecl + "<p:sldMaster" + kNs + ">" + kTree + kMap + "<p:sldLayoutIdLst>" + layout_ids +
          "</p:sldLayoutIdLst></p:sldMaster>",
      kCt + "slideMaster+xml");
  // The eleven layouts take rId1 to rId11, so the theme gets the next free id.
  add("ppt/slideMasters/_rels/slideMaster1.xml.rels", rels(master_rels + rel("rId12", "theme", "../theme/theme1.xml")));
  add("ppt/slides/slide1.xml",
      kDecl + "<p:sld" + kNs + ">" + kTitleAndBody + "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>",
      kCt + "slide+xml");
  add("ppt/slides/_rels/slide1.xml.rels",
      rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout" + std::to_string(kSlideLayout) + ".xml") +
                                               rel("rId2", "notesSlide", "../notesSlides/notesSlide1.xml")));
  add("ppt/notesSlides/notesSlide1.xml", kDecl + "<p:notes" + kNs + ">" + kTree + "</p:notes>", kCt + "notesSlide+xml");
  // The notes page and the slide refer to each other; the slide's own relationships hold the other
  // half of the pair.
  add("ppt/notesSlides/_rels/notesSlide1.xml.rels", rels(rel("rId1", "notesMaster", "../notesMasters/notesMaster1.xml") +
                                                         rel("rId2", "slide", "../slides/slide1.xml")));
  add("ppt/notesMasters/notesMaster1.xml", kDecl + "<p:notesMaster" + kNs + ">" + kTree + kMap + "</p:notesMaster>",
      kCt + "notesMaster+xml");
  add("ppt/notesMasters/_rels/notesMaster1.xml.rels", rels(rel("rId1", "theme", "../theme/theme2.xml")));
  add("ppt/theme/theme1.xml", theme("Simple Light"), "application/vnd.openxmlformats-officedocument.theme+xml");
  // The notes master has a theme part of its own with the same content, so the two masters do not
  // share one part.
  add("ppt/theme/theme2.xml", theme("Simple Light"), "application/vnd.openxmlformats-officedocument.theme+xml");
  // Built last because only now does the list of overrides hold every typed part, and put first
  // because readers of the package by convention look for it there.
  parts.emplace_front("[Content_Types].xml",
                      kDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                          overrides + "</Types>");
  // The writer gives every entry the same fixed time, so the file is the same from build to
  // build and from one time zone to another.
  std::vector<base::ZipWriteEntry> entries;
  for (const auto& [name, xml] : parts) entries.push_back({name, xml});
  const auto zip = base::zip_write_deterministic(entries);
  // Returning here leaves the output path untouched, as the file is written only once the whole
  // archive has been built in memory.
  if (!zip) {
    std::fprintf(stderr, "pelnor_blank_pptx_gen: %s\n", zip.error().c_str());
    return 1;
  }
  if (const auto written = base::write_file_atomic(argv[1], *zip); !written) {
    std::fprintf(stderr, "pelnor_blank_pptx_gen: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
