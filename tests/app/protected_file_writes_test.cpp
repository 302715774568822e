// Every road that replaces a file the user names leaves one Hub may not replace (here: no write
// bit, which binds the superuser too) as it is, with the words update_presentation gives: the
// office editors' saves, the chart window's saves and exports, the Markdown save and the
// developer tools' writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "base/encode.h"
#include "base/json.h"
#include "base/test/fake_clock.h"
#include "dev/dev_file_tools.h"
#include "documents/document_save.h"
#include "office/office_saves.h"
#include "testing/files.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/pptx_file/deck_fixture.h"
#include "windows/chart_save.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
namespace fx = pptx_fixture;
using base::json::Json;
using testing::read_bytes;
using testing::write_bytes;

// Runs eleven ways of writing a file through one table: each row brings the file's old contents
// and a lambda that calls the road and turns its result into text. The loop writes the old file,
// takes away its write bits and expects a refusal that changes neither bytes, mode nor folder. It
// then gives the owner's write bit back and expects the same call to succeed, so a road that
// refuses everything fails too. deck, docx and zip_from_parts build small packages whose old and
// new forms differ, which the final comparison depends on.
std::string deck(std::string_view title) {
  return testing::zip_from_parts(fx::deck({fmt::format("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"{}\"/></p:nvSpPr></p:sp>", title)}, {}));
}

std::string docx(std::string_view body) {
  return testing::zip_from_parts({{"[Content_Types].xml", fx::content_types()},
                                  {"word/document.xml", fmt::format("<w:document><w:body>{}</w:body></w:document>", body)}});
}

// Folds success and failure into one string, so roads with different result types fit the same
// table. A success reads "(ok)", which can't be mistaken for the refusal text.
template <typename T>
std::string outcome(const base::Result<T>& r) {
  return r ? std::string("(ok)") : r.error();
}

// Sorted because directory_iterator gives entries in no fixed order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProtectedFileWrites, EveryRoadLeavesAReadOnlyFileAsItIsAndSaysSo) {
  testing::TempDir dir;
  base::FakeClock clock{1'800'000'000'000};
  // Lies beside the road folders and not in them, so names_in sees just what a road leaves next to
  // its file.
  const fs::path backups = dir.path() / "backups";
  // Both chart picture roads take this base64 text of a PNG with a prIv chunk; the drawing road
  // takes its SVG as plain text.
  const std::string chart64 =
      base::base64_encode(testing_hub::png_with(testing_hub::png_chunk("prIv", testing_hub::codec1_payload(R"({"k":1})"))));
  // A new road needs contents in original that differ from what write puts there, or the last
  // check of the loop fails.
  struct Road {
    const char* name;
    std::string file;      // the file the road replaces, in its own folder
    std::string original;  // what it holds, mode 0444
    // Called twice for each road, first on the protected file and then on the writable one, so it
    // must not use up what it captures.
    std::function<std::string(const fs::path& file)> write;
  };
  const Road roads[] = {
      {"workbook save", "Book.xlsx", testing::zip_from_parts({{"[Content_Types].xml", "old"}}),
       [&](const fs::path& file) {
         return outcome(office::office_save_xlsx(file, backups, testing::zip_from_parts({{"[Content_Types].xml", "new"}}), clock));
       }},
      {"deck save", "Deck.pptx", deck("old"),
       [&](const fs::path& file) {
         return outcome(office::office_save_pptx(file, std::nullopt, backups, deck("new"), clock));
       }},
      {"deck save to its copy", "Deck (edited).pptx", deck("old"),
       [&](const fs::path& file) {
         // The deck named first, Deck.pptx, is not created in the folder; the protected file is
         // the copy passed second. The refusal must therefore name the copy.
         return outcome(office::office_save_pptx(file.parent_path() / "Deck.pptx", file, backups, deck("new"), clock));
       }},
      {"document save", "Doc.docx", docx("<w:p/>"),
       [&](const fs::path& file) {
         return outcome(office::office_save_docx(file, std::nullopt, backups, docx("<w:p/><w:p/>"), clock));
       }},
      {"document save to its copy", "Doc (edited).docx", docx("<w:p/>"),
       [&](const fs::path& file) {
         return outcome(office::office_save_docx(file.parent_path() / "Doc.docx", file, backups, docx("<w:p/><w:p/>"), clock));
       }},
      {"chart picture save", "chart.png", "an older picture",
       [&](const fs::path& file) { return outcome(windows::write_chart_png(chart64, file.string())); }},
      {"chart picture export", "export.png", "an older picture",
       [&](const fs::path& file) { return outcome(windows::export_chart_png(chart64, file.string())); }},
      {"chart drawing export", "export.svg", "<svg>older</svg>",
       [&](const fs::path& file) { return outcome(windows::export_chart_svg("<svg/>", file.string())); }},
      {"Markdown save", "notes.md", "# older\n",
       [&](const fs::path& file) { return outcome(documents::markdown_text_save(file, "# newer\n")); }},
      {"developer write_file", "main.cpp", "int main() {}\n",
       [&](const fs::path& file) { return outcome(dev::dev_write_file(file, Json{{"content", "int x;\n"}})); }},
      {"developer edit_file", "util.cpp", "int main() {}\n",
       [&](const fs::path& file) {
         return outcome(dev::dev_edit_file(file, Json{{"old", "main"}, {"new", "start"}}));
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    // One folder for each road, named after it, so leftovers of one road can't show up in the
    // listing of another.
    const fs::path folder = dir.path() / road.name;
    fs::create_directories(folder);
    const fs::path file = folder / road.file;
    write_bytes(file, road.original);
    // The mode is changed after write_bytes, since the file has to be filled while it can still be
    // written.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(road.write(file), file.string() + " is read-only; nothing was written.");
    // Compared inside EXPECT_TRUE so that a failure prints "replaced" and not the bytes of two zip
    // packages.
    EXPECT_TRUE(read_bytes(file) == road.original) << "replaced";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits, so a road that loosened the
    // mode and left it so is caught even when the bytes are unchanged.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{road.file});  // no temporary, no copy beside it

    // The same call on the file made writable replaces it.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_EQ(road.write(file), "(ok)");
    EXPECT_FALSE(read_bytes(file) == road.original) << "not replaced";
  }
}

}  // namespace
}  // namespace pelnor
