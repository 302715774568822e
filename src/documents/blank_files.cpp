#include "documents/blank_files.h"

#include <array>
#include <memory>
#include <vector>

#include "base/zip.h"

namespace pelnor::documents {
namespace {

#define XML_DECL "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
#define CT_DEFAULTS                                                                                \
  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>" \
  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
#define NS_CT "http://schemas.openxmlformats.org/package/2006/content-types"
#define NS_PKG_RELS "http://schemas.openxmlformats.org/package/2006/relationships"
#define NS_DOC_RELS "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
#define NS_W "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
#define NS_SML "http://schemas.openxmlformats.org/spreadsheetml/2006/main"

constexpr std::array<BlankEntry, 3> kDocx{{
    {"[Content_Types].xml",
     XML_DECL "<Types xmlns=\"" NS_CT "\">" CT_DEFAULTS
              "<Override PartName=\"/word/document.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
              "</Types>"},
    {"_rels/.rels",
     XML_DECL "<Relationships xmlns=\"" NS_PKG_RELS "\">"
              "<Relationship Id=\"rId1\" Type=\"" NS_DOC_RELS "/officeDocument\" Target=\"word/document.xml\"/>"
              "</Relationships>"},
    {"word/document.xml",
     XML_DECL "<w:document xmlns:w=\"" NS_W "\"><w:body><w:p/><w:sectPr>"
              "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
              "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
              "w:footer=\"708\" w:gutter=\"0\"/>"
              "</w:sectPr></w:body></w:document>"},
}};

constexpr std::array<BlankEntry, 6> kXlsx{{
    {"[Content_Types].xml",
     XML_DECL "<Types xmlns=\"" NS_CT "\">" CT_DEFAULTS
              "<Override PartName=\"/xl/workbook.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
              "<Override PartName=\"/xl/styles.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
              "</Types>"},
    {"_rels/.rels",
     XML_DECL "<Relationships xmlns=\"" NS_PKG_RELS "\">"
              "<Relationship Id=\"rId1\" Type=\"" NS_DOC_RELS "/officeDocument\" Target=\"xl/workbook.xml\"/>"
              "</Relationships>"},
    {"xl/workbook.xml",
     XML_DECL "<workbook xmlns=\"" NS_SML "\" xmlns:r=\"" NS_DOC_RELS "\">"
              "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     XML_DECL "<Relationships xmlns=\"" NS_PKG_RELS "\">"
              "<Relationship Id=\"rId1\" Type=\"" NS_DOC_RELS "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"" NS_DOC_RELS "/styles\" Target=\"styles.xml\"/>"
              "</Relationships>"},
    {"xl/styles.xml",
     XML_DECL "<styleSheet xmlns=\"" NS_SML "\">"
              "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
              "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
              "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
              "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
              "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
              "</styleSheet>"},
    {"xl/worksheets/sheet1.xml", XML_DECL "<worksheet xmlns=\"" NS_SML "\"><sheetData/></worksheet>"},
}};

#undef XML_DECL
#undef CT_DEFAULTS
#undef NS_CT
#undef NS_PKG_RELS
#undef NS_DOC_RELS
#undef NS_W
#undef NS_SML

}  // namespace

std::span<const BlankEntry> blank_docx_entries() { return kDocx; }
std::span<const BlankEntry> blank_xlsx_entries() { return kXlsx; }

base::Result<std::string> blank_files_zip(std::span<const BlankEntry> entries) {
  std::vector<base::ZipWriteEntry> out;
  out.reserve(entries.size());
  for (const BlankEntry& entry : entries) out.push_back({entry.name, entry.bytes});
  return base::zip_write_deterministic(out);
}

base::Result<std::string> blank_docx() { return blank_files_zip(kDocx); }
base::Result<std::string> blank_xlsx() { return blank_files_zip(kXlsx); }

}  // namespace pelnor::documents
