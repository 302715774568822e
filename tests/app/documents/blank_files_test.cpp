#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "documents/blank_files.h"

using namespace pelnor::documents;

namespace pelnor {
namespace {

struct LocalHeader {
  std::string name;
  uint16_t method = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint32_t size = 0;
};

uint16_t u16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }

// The central directory as the archive writes it, read field by field.
std::vector<LocalHeader> central_directory(const std::string& zip) {
  const size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(eocd, std::string::npos);
  std::vector<LocalHeader> out;
  size_t at = u32(zip, eocd + 16);
  for (uint16_t i = 0, n = u16(zip, eocd + 10); i < n; ++i) {
    EXPECT_EQ(u32(zip, at), 0x02014b50u);
    LocalHeader h;
    h.method = u16(zip, at + 10);
    h.dos_time = u16(zip, at + 12);
    h.dos_date = u16(zip, at + 14);
    h.size = u32(zip, at + 24);
    const uint16_t name_len = u16(zip, at + 28);
    h.name = zip.substr(at + 46, name_len);
    out.push_back(h);
    at += 46 + name_len + u16(zip, at + 30) + u16(zip, at + 32);
  }
  return out;
}

// Each entry's bytes through the archive library.
std::vector<std::string> unpacked(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  EXPECT_NE(z, nullptr);
  std::vector<std::string> out;
  for (zip_int64_t i = 0; z && i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    EXPECT_EQ(zip_fread(f, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
    zip_fclose(f);
    out.push_back(data);
  }
  if (z) zip_discard(z);
  return out;
}

struct Expected {
  const char* name;
  uint32_t size;
};

void expect_package(const std::string& zip, std::span<const BlankEntry> parts, const std::vector<Expected>& want) {
  const auto dir = central_directory(zip);
  ASSERT_EQ(dir.size(), want.size());
  const auto contents = unpacked(zip);
  ASSERT_EQ(contents.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(dir[i].name, want[i].name);
    EXPECT_EQ(dir[i].size, want[i].size);
    EXPECT_EQ(dir[i].method, 8);  // deflate
    EXPECT_EQ(dir[i].dos_time, 0);
    EXPECT_EQ(dir[i].dos_date, (1 << 5) | 1);  // 1980-01-01
    EXPECT_EQ(contents[i], parts[i].bytes);
    EXPECT_TRUE(contents[i].starts_with(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<"));
    EXPECT_EQ(contents[i].find('\n', 56), std::string::npos);  // one line after the declaration
  }
}

TEST(BlankFiles, WordDocumentPackage) {
  const std::string zip = blank_docx().value();
  expect_package(zip, blank_docx_entries(),
                 {{"[Content_Types].xml", 430}, {"_rels/.rels", 298}, {"word/document.xml", 340}});
  const std::string_view doc = blank_docx_entries()[2].bytes;
  EXPECT_NE(doc.find("<w:body><w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"), std::string::npos);
  EXPECT_NE(doc.find("w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\""), std::string::npos);
}

TEST(BlankFiles, WorkbookPackage) {
  const std::string zip = blank_xlsx().value();
  expect_package(zip, blank_xlsx_entries(),
                 {{"[Content_Types].xml", 680},
                  {"_rels/.rels", 296},
                  {"xl/workbook.xml", 284},
                  {"xl/_rels/workbook.xml.rels", 424},
                  {"xl/styles.xml", 518},
                  {"xl/worksheets/sheet1.xml", 157}});
  EXPECT_NE(blank_xlsx_entries()[2].bytes.find("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"),
            std::string::npos);
  EXPECT_NE(blank_xlsx_entries()[5].bytes.find("<sheetData/>"), std::string::npos);
}

TEST(BlankFiles, SameBytesEveryTimeWhateverTheTimeZone) {
  const std::string first = blank_xlsx().value();
  ::setenv("TZ", "Pacific/Kiritimati", 1);
  ::tzset();
  const std::string later = blank_xlsx().value();
  ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(first, later);
  EXPECT_EQ(blank_docx().value(), blank_docx().value());
}

TEST(BlankFiles, ArchiveKeepsAnyEntryListInOrder) {
  const BlankEntry entries[] = {{"z.txt", "last name first"}, {"a/empty", ""}, {"a/b.xml", "<b/>"}};
  const std::string zip = blank_files_zip(entries).value();
  const auto dir = central_directory(zip);
  ASSERT_EQ(dir.size(), 3u);
  EXPECT_EQ(dir[0].name, "z.txt");
  EXPECT_EQ(dir[1].name, "a/empty");
  EXPECT_EQ(dir[2].name, "a/b.xml");
  EXPECT_EQ(unpacked(zip), (std::vector<std::string>{"last name first", "", "<b/>"}));
  EXPECT_EQ(central_directory(blank_files_zip({}).value()).size(), 0u);
}

}  // namespace
}  // namespace pelnor
