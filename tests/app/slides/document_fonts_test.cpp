// The fonts a Word-type document names and the installed files of those families: the name
// sources of each format, the limits, and the file budget of one reply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/test/fake_clock.h"
#include "projects/recent_files.h"
#include "slides/document_fonts.h"
#include "slides/font_files.h"
#include "testing/files.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"

namespace pelnor::slides {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Where the Linux package fonts-liberation2 puts its files; the fixture below skips its tests when
// they are absent.
const fs::path kLiberation = "/usr/share/fonts/truetype/liberation2";
const Names kSerifFiles = {"LiberationSerif-Bold.ttf", "LiberationSerif-BoldItalic.ttf", "LiberationSerif-Italic.ttf",
                           "LiberationSerif-Regular.ttf"};

// Zips pairs of member name and content. The ODT test uses it too, as both formats are zip files.
std::string docx(const std::vector<std::pair<std::string, std::string>>& parts) { return testing::zip_from_parts(parts); }

// The names follow the order of the parts: font table, theme, styles. The second calibri is a
// repeat in another case, the theme reference +mj-lt and the empty typeface give nothing, and
// w:hAnsi is not read as a source of names.
TEST(PreviewDocumentFonts, DocxNamesComeFromTheFontTableThemeAndStylesInOrder) {
  const std::string bytes = docx({{"word/fontTable.xml", R"(<w:fonts><w:font w:name="Calibri"/><w:font w:name="calibri"/></w:fonts>)"},
                                  {"word/theme/theme1.xml", R"(<a:latin typeface="+mj-lt"/><a:latin typeface="Calibri Light"/><a:ea typeface=""/>)"},
                                  {"word/styles.xml", R"(<w:rFonts w:ascii="Arial &amp; Co" w:hAnsi="Ignored"/>)"}});
  EXPECT_EQ(document_font_names("/d/Memo.DOCX", bytes), (Names{"Calibri", "Calibri Light", "Arial & Co"}));
  // The extension decides how the bytes are read: the same zip named .doc gives no names, and a
  // .docx that is no zip gives an empty list rather than an error.
  EXPECT_EQ(document_font_names("/d/memo.doc", bytes), Names{});
  EXPECT_EQ(document_font_names("/d/memo.docx", "not a zip"), Names{});
  // A member that is not UTF-8 gives nothing; the others still count.
  const std::string mixed = docx({{"word/fontTable.xml", "<w:font w:name=\"Bad\xFF\"/>"}, {"word/styles.xml", R"(w:ascii="Good")"}});
  EXPECT_EQ(document_font_names("/d/m.docx", mixed), Names{"Good"});
}

// Only &amp; is decoded, so a value wrapped in &apos; keeps its entities and counts as a different
// name from the one in plain apostrophes. The attribute is matched as plain text, which is why
// xsvg:font-family yields Tail.
TEST(PreviewDocumentFonts, OdtValuesKeepEverythingButAmpAndOuterApostrophes) {
  const std::string bytes = docx({{"styles.xml", R"(<style:font-face svg:font-family="'Liberation Serif'"/>)"},
                                  {"content.xml", R"(<x svg:font-family="&apos;Liberation Serif&apos;"/><y xsvg:font-family="Tail"/>)"}});
  EXPECT_EQ(document_font_names("/d/a.odt", bytes), (Names{"Liberation Serif", "&apos;Liberation Serif&apos;", "Tail"}));
}

TEST(PreviewDocumentFonts, RtfFontTablesArePiecesOfPlainWords) {
  const std::string rtf =
      R"({\rtf1{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1{\*\panose 020b0604020202020204}Arial Narrow;}{\f2 'Quoted';}})"
      R"({\colortbl;\red0\green0\blue0;}{\stylesheet{\s1 Heading One;}}})";
  // Arial Narrow is found although a nested panose group stands before it, and the colour table
  // gives nothing. Heading One comes from the style sheet, so text after the font table can land
  // in the list too.
  EXPECT_EQ(document_font_names("/d/a.rtf", rtf), (Names{"Arial", "Arial Narrow", "Quoted", "Heading One"}));
  EXPECT_EQ(document_font_names("/d/a.rtf", R"({\rtf1 no table})"), Names{});
  std::string many = "{\\rtf1{\\fonttbl";
  for (int i = 0; i < 60; ++i) many += "{\\f" + std::to_string(i) + " Font" + std::to_string(i) + ";}";
  const Names got = document_font_names("/d/many.rtf", many);
  ASSERT_EQ(got.size(), kMaxFontNames);  // 48 pieces read, 24 names kept
  EXPECT_EQ(got.front(), "Font0");
  EXPECT_EQ(got.back(), "Font23");

  std::string table = "<w:fonts>";
  for (int i = 0; i < 30; ++i) table += "<w:font w:name=\"Face " + std::to_string(i) + "\"/>";
  // The same limit holds for the zip formats: 30 distinct faces are cut to 24.
  EXPECT_EQ(document_font_names("/d/x.docx", docx({{"word/fontTable.xml", table + "</w:fonts>"}})).size(), 24u);
}

TEST(PreviewDocumentFonts, NamesAreCleanedAndKeptOnceWhateverTheirCase) {
  Names list;
  // Spaces are trimmed both outside and inside the apostrophes, as ' Gill Sans ' shows. Candidates
  // with nothing left are dropped, and of two spellings that differ in case the first one stays.
  for (const char* candidate : {"  'Segoe UI'  ", "SEGOE UI", "''", "   ", "' Gill Sans '", "Arial"}) font_names_add(list, candidate);
  EXPECT_EQ(list, (Names{"Segoe UI", "Gill Sans", "Arial"}));
  Names values;
  // The search text includes the opening quote, so a value runs from there to the next quote; the
  // last one has no closing quote and is dropped.
  xml_attribute_values_add(R"(a w:name="One" w:name="Two &amp;&amp; Three" w:name="unterminated)", "w:name=\"", values);
  EXPECT_EQ(values, (Names{"One", "Two && Three"}));
  EXPECT_EQ(zip_part_text(docx({{"a.xml", "text"}}), "a.xml"), "text");
  // A member that is not in the zip gives nullopt, which a caller can tell from an empty text.
  EXPECT_EQ(zip_part_text(docx({{"a.xml", "text"}}), "b.xml"), std::nullopt);
}

class PreviewInstalledFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so the bodies can read the font files
    // without checking for them.
    if (!fs::exists(kLiberation / kSerifFiles[0])) GTEST_SKIP() << "fonts-liberation2 is not installed (scripts/setup.sh)";
    home_.env().set("HOME", home_.home().string());
  }
  static std::string font(const std::string& name) { return testing::read_bytes(kLiberation / name); }
  testing::TempHome home_;
};

TEST_F(PreviewInstalledFonts, BothWindowsFoldersGiveAFamilysFilesOnce) {
  const fs::path windir = home_.home() / "Windows", local = home_.home() / "Local";
  for (const fs::path& folder : {windir / "Fonts", local / "Microsoft/Windows/Fonts"}) {
    fs::create_directories(folder);
    for (const auto& f : kSerifFiles) fs::copy_file(kLiberation / f, folder / f);
    // A font of another family in the same folder, which must not come back for Liberation Serif.
    fs::copy_file(kLiberation / "LiberationSans-Regular.ttf", folder / "LiberationSans-Regular.ttf");
  }
  // Never read: too large to be taken at all.
  {
    std::ofstream sparse(windir / "Fonts" / "liberationserif-x.ttf");
  }
  // Growing the empty file to 50 MiB fills it with zeros. Its name begins like the family's, so
  // its size is what has to keep it out.
  fs::resize_file(windir / "Fonts" / "liberationserif-x.ttf", 50ull << 20);
  home_.env().set("WINDIR", windir.string());
  home_.env().set("LOCALAPPDATA", local.string());
  EXPECT_EQ(document_font_folders(), (std::vector<fs::path>{windir.string() + "/Fonts",
                                                            local.string() + "/Microsoft/Windows/Fonts"}));
  const auto files = installed_font_files({"Liberation Serif", "Nonexistent Family", "+mj-lt"}, document_font_folders());
  // Compared as multisets of file contents: the order is free, but a file returned once from each
  // folder would show up as a duplicate.
  std::multiset<std::string> got(files.begin(), files.end()), want;
  for (const auto& f : kSerifFiles) want.insert(font(f));
  EXPECT_EQ(got, want);
  home_.env().unset("WINDIR");
  EXPECT_NE(document_font_folders().front(), windir / "Fonts");
}

TEST_F(PreviewInstalledFonts, TheReplyBudgetSkipsAFileTooLargeButTakesASmallerOne) {
  const std::string regular = font("LiberationSerif-Regular.ttf");
  // Writes the real regular face followed by zeros up to the wanted size, so the file still starts
  // as a proper font.
  const auto padded = [&](const fs::path& folder, const std::string& name, std::uint64_t size) {
    fs::create_directories(folder);
    std::string bytes = regular;
    bytes.resize(size, '\0');
    testing::write_bytes(folder / name, bytes);
  };
  const fs::path many = home_.home() / "many", big = home_.home() / "big", small = home_.home() / "small";
  // The added i makes each size different, so no two files are equal and none can be dropped as a
  // duplicate.
  for (int i = 0; i < 11; ++i) padded(many, "liberationserif-" + std::to_string(i) + ".ttf", (10ull << 20) + i);
  padded(big, "liberationserif-big.ttf", 15ull << 20);
  padded(small, "liberationserif-small.ttf", 5ull << 20);
  // The eleven files come to 110 MiB and 55 bytes. The 15 MiB file would make 125 MiB and is
  // passed over, yet the search goes on and takes the 5 MiB one, for about 115 MiB in all.
  const auto files = installed_font_files({"Liberation Serif"}, {many, big, small});
  ASSERT_EQ(files.size(), 12u);
  EXPECT_EQ(files.back().size(), 5ull << 20);
  for (const auto& f : files) EXPECT_NE(f.size(), 15ull << 20);
}

TEST_F(PreviewInstalledFonts, TheCommandAnswersCountedFilesOrItsTexts) {
  base::FakeClock clock;
  projects::PresentationsState state(clock);
  // Resolved first, because the ids are hashes of the path text and the error messages are
  // compared with it; a link in the temporary path could otherwise make them differ.
  const fs::path root = fs::canonical(home_.home());
  const auto add = [&](const std::string& name, const std::string& bytes) {
    testing::write_bytes(root / name, bytes);
    const std::string id = projects::sha256_hex((root / name).string());
    projects::recent_add_path((*state.lock())->recent, id, (root / name).string(), 1);
    return id;
  };
  const std::string doc = add("old.doc", "anything");
  const std::string deck = add("deck.pptx", "x");
  const std::string memo = add("memo.docx", docx({{"word/fontTable.xml", R"(<w:font w:name="Liberation Serif"/>)"}}));
  fs::create_directories(root / "win" / "Fonts");
  // Only the regular face is copied, so the reply for the memo holds exactly one file.
  fs::copy_file(kLiberation / "LiberationSerif-Regular.ttf", root / "win" / "Fonts" / "LiberationSerif-Regular.ttf");
  home_.env().set("WINDIR", (root / "win").string());
  home_.env().unset("LOCALAPPDATA");

  // The id is accepted with or without its prefix. A .doc gives no names, so the answer is a count
  // of zero in four bytes, not an error.
  EXPECT_EQ(document_fonts("pptx-file:" + doc, state).value(), std::string(4, '\0'));
  EXPECT_EQ(document_fonts(doc, state).value(), std::string(4, '\0'));
  EXPECT_EQ(document_fonts(deck, state).error(), (root / "deck.pptx").string() + " is not a document.");
  EXPECT_EQ(document_fonts("missing", state).error(), "That file is no longer in Recent files.");
  const std::string reply = document_fonts(memo, state).value();
  const std::string regular = font("LiberationSerif-Regular.ttf");
  EXPECT_EQ(reply, font_reply_body({regular}));
  ASSERT_EQ(reply.size(), 8 + regular.size());
  // The count is one, lowest byte first. The explicit length 4 is needed because a string built
  // from the bare literal would end at the first zero byte.
  EXPECT_EQ(reply.substr(0, 4), std::string("\x01\0\0\0", 4));
  fs::remove(root / "memo.docx");
  // The entry is still in the recent list, so the id is found and the read fails. Only the start
  // of the message is compared, as the reason after it depends on the system.
  EXPECT_EQ(document_fonts(memo, state).error().rfind("Could not read " + (root / "memo.docx").string() + ": ", 0), 0u);
}

}  // namespace
}  // namespace pelnor::slides
