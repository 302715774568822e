#include "documents/blank_files.h"

#include <zip.h>

#include <array>
#include <memory>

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

// 1980-01-01 00:00:00 in MS-DOS form: the earliest time an entry can carry. Set as DOS fields
// directly so the local time zone cannot shift it.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
struct ArchiveDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

std::string zip_failure(zip_error_t* error) {
  std::string why = zip_error_strerror(error);
  zip_error_fini(error);
  return "could not build the archive: " + why;
}

}  // namespace

std::span<const BlankEntry> blank_docx_entries() { return kDocx; }
std::span<const BlankEntry> blank_xlsx_entries() { return kXlsx; }

base::Result<std::string> blank_files_zip(std::span<const BlankEntry> entries) {
  // The archive library writes nothing for an empty archive; the format's answer is a lone
  // end-of-central-directory record.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) return base::fail(zip_failure(&error));
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!archive) return base::fail(zip_failure(&error));
  // The archive takes the source over; keep it alive past zip_close to read the result.
  zip_source_keep(buffer.get());

  for (const BlankEntry& entry : entries) {
    zip_source_t* data = zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
    if (!data) return base::fail("could not build the archive: " + std::string(zip_strerror(archive.get())));
    const std::string name(entry.name);
    const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      return base::fail("could not build the archive: " + std::string(zip_strerror(archive.get())));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive.get(), at, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_dostime(archive.get(), at, kDosTime, kDosDate, 0) != 0) {
      return base::fail("could not build the archive: " + std::string(zip_strerror(archive.get())));
    }
  }
  if (zip_close(archive.get()) != 0) {
    return base::fail("could not build the archive: " + std::string(zip_strerror(archive.get())));
  }
  archive.release();  // closed: nothing left to discard

  zip_source_t* src = buffer.get();
  if (zip_source_open(src) != 0) return base::fail("could not read the archive back");
  std::string out;
  char chunk[4096];
  for (;;) {
    const zip_int64_t n = zip_source_read(src, chunk, sizeof chunk);
    if (n < 0) {
      zip_source_close(src);
      return base::fail("could not read the archive back");
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  zip_source_close(src);
  return out;
}

base::Result<std::string> blank_docx() { return blank_files_zip(kDocx); }
base::Result<std::string> blank_xlsx() { return blank_files_zip(kXlsx); }

}  // namespace pelnor::documents
