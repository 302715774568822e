// The theme of a presentation package: accent colours, the twelve-slot scheme and the theme
// font, on small fixture packages, the built-in Blank and the shared corpus.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "base/fs.h"
#include "pptx_file/package.h"
#include "testing/pptx_fixtures.h"
#include "templates/blank_presentation.h"
#include "templates/pptx_theme_colors.h"
#include "testing/temp_home.h"

using namespace pelnor::templates;

namespace pelnor::template_test {

using testing::pptx_fixture;
using testing::PptxFixture;
namespace {

namespace fs = std::filesystem;
using Colours = std::vector<std::string>;

// Builds a complete theme for tests that damage the theme text itself. Tests that vary only the
// colours or fonts pass those fragments straight to the fixture.
std::string theme(const std::string& scheme, const std::string& fonts = "") {
  return "<a:theme xmlns:a=\"a\"><a:themeElements><a:clrScheme name=\"x\">" + scheme +
         "</a:clrScheme><a:fontScheme name=\"f\">" + fonts + "</a:fontScheme></a:themeElements></a:theme>";
}

// The value goes in unchecked and unescaped, so callers can pass malformed colours and character
// references.
std::string srgb(const std::string& slot, const std::string& value) {
  return "<a:" + slot + "><a:srgbClr val=\"" + value + "\"/></a:" + slot + ">";
}

TEST(PptxThemeColors, AccentsAndSchemeSlots) {
  std::string accents;
  // The accents run from 4472c1 to 4472c6. They differ in the last digit, so a swapped or missing
  // slot shows in the result.
  for (int i = 1; i <= 6; ++i) accents += srgb("accent" + std::to_string(i), "4472c" + std::to_string(i));
  // A system colour's val is a name, not hex digits. Only lastClr can supply the colour, and the
  // second variant leaves it out.
  const std::string with_lastclr = "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>";
  const std::string without_lastclr = "<a:dk1><a:sysClr val=\"windowText\"/></a:dk1>";
  // The values mix case and carry none, one or two leading hashes. All must come out as one hash
  // and six upper-case digits, so "##eeeeee" becomes "#EEEEEE".
  const std::string rest = srgb("lt1", "FFFFFF") + srgb("dk2", "#595959") + srgb("lt2", "##eeeeee") + accents +
                           srgb("hlink", "0097A7") + srgb("folHlink", "0097a7");
  const Colours six = {"#4472C1", "#4472C2", "#4472C3", "#4472C4", "#4472C5", "#4472C6"};
  EXPECT_EQ(pptx_theme_colors(pptx_fixture({.scheme = with_lastclr + rest})), six);
  // The scheme order is dk1, lt1, dk2, lt2, the six accents, hlink, folHlink, which puts lt2 at
  // index 3. The last two slots hold the same colour here and both are kept, since the list is not
  // reduced to distinct values.
  const auto scheme = pptx_theme_scheme(pptx_fixture({.scheme = with_lastclr + rest}));
  ASSERT_EQ(scheme.size(), 12u);
  EXPECT_EQ(scheme.front(), "#000000");
  EXPECT_EQ(scheme[3], "#EEEEEE");
  EXPECT_EQ(scheme.back(), "#0097A7");
  // A slot without a usable colour is dropped and leaves no gap. With dk1 gone, lt1 moves to the
  // front, so an index names a fixed slot only when all twelve are present.
  const auto eleven = pptx_theme_scheme(pptx_fixture({.scheme = without_lastclr + rest}));
  ASSERT_EQ(eleven.size(), 11u);
  EXPECT_EQ(eleven.front(), "#FFFFFF");
}

TEST(PptxThemeColors, UnusableColourValuesAreLeftOut) {
  // The first three values fail on length or on a non-hex digit: three digits, eight digits, and a
  // G. Accents 4 and 5 use colour kinds that yield nothing. Accent 6 is trimmed and upper-cased,
  // and its lumMod child does not alter the colour.
  const std::string scheme =
      srgb("accent1", "ABC") + srgb("accent2", "ABCDEF12") + srgb("accent3", "12345G") +
      "<a:accent4><a:schemeClr val=\"accent1\"/></a:accent4><a:accent5><a:prstClr val=\"red\"/></a:accent5>"
      "<a:accent6><a:srgbClr val=\" 0a0B0c \"><a:lumMod val=\"50000\"/></a:srgbClr></a:accent6>"
      // A later accent1 fills the slot the first one left empty; a later accent6 changes nothing.
      + srgb("accent1", "111111") + srgb("accent6", "222222");
  // Results follow slot order, not document order: accent1 is filled last in the text but comes
  // first here.
  EXPECT_EQ(pptx_theme_colors(pptx_fixture({.scheme = scheme})), (Colours{"#111111", "#0A0B0C"}));
  // The first colour inside a wanted element fills it, at any depth.
  const std::string nested = "<a:accent1><a:x><a:srgbClr val=\"222222\"/></a:x><a:srgbClr val=\"333333\"/></a:accent1>";
  EXPECT_EQ(pptx_theme_colors(pptx_fixture({.scheme = nested})), (Colours{"#222222"}));
  // An attribute whose reference cannot be unescaped counts as absent.
  EXPECT_TRUE(pptx_theme_colors(pptx_fixture({.scheme = "<a:accent1><a:srgbClr val=\"&bogus;\"/></a:accent1>"})).empty());
  // The reference stands for the digit 4, so the value becomes the six digits 44472C. Checked
  // before unescaping, it would fail on length.
  EXPECT_EQ(pptx_theme_colors(pptx_fixture({.scheme = "<a:accent1><a:srgbClr val=\"&#x34;4472C\"/></a:accent1>"})),
            (Colours{"#44472C"}));
}

TEST(PptxThemeColors, TheThemeFont) {
  struct Case {
    const char* what;
    std::string fonts;
    std::optional<std::string> font;
  };
  // One long run of a plain letter, so nothing but its length can cause the refusal.
  const std::string long_name(81, 'F');
  // Georgia as the major font marks the fallback: it appears whenever the minor font is unusable.
  // The less-than case is written as an entity, so the name is checked after unescaping. In the
  // last case only an East Asian typeface is given, and it is not used in place of the missing
  // Latin one.
  const Case cases[] = {
      {"a theme reference gives way to the major font",
       "<a:majorFont><a:latin typeface=\"Georgia\"/></a:majorFont><a:minorFont><a:latin typeface=\"+mn-lt\"/></a:minorFont>",
       "Georgia"},
      {"the minor font wins", "<a:majorFont><a:latin typeface=\"Georgia\"/></a:majorFont><a:minorFont><a:latin typeface=\" Calibri \"/></a:minorFont>",
       "Calibri"},
      {"81 bytes", "<a:majorFont><a:latin typeface=\"Georgia\"/></a:majorFont><a:minorFont><a:latin typeface=\"" + long_name + "\"/></a:minorFont>",
       "Georgia"},
      {"a less-than sign", "<a:majorFont><a:latin typeface=\"Georgia\"/></a:majorFont><a:minorFont><a:latin typeface=\"A&lt;B\"/></a:minorFont>",
       "Georgia"},
      {"both refused", "<a:majorFont><a:latin typeface=\"+mj-lt\"/></a:majorFont><a:minorFont><a:latin typeface=\"\"/></a:minorFont>",
       std::nullopt},
      {"only other scripts", "<a:minorFont><a:ea typeface=\"MS Gothic\"/></a:minorFont>", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pptx_theme_fonts(pptx_fixture({.fonts = c.fonts})), c.font) << c.what;
}

TEST(PptxThemeColors, FallbacksAndFailures) {
  const std::string one = srgb("accent1", "058DC7");
  // No theme on the master: the presentation's own theme relationship.
  EXPECT_EQ(pptx_theme_colors(pptx_fixture({.scheme = one, .master_theme = false})), (Colours{"#058DC7"}));
  // A master theme that is not UTF-8 is passed over for the same fallback, which fails too here.
  EXPECT_TRUE(pptx_theme_colors(pptx_fixture({.theme_xml = "<a:theme>\xFF</a:theme>"})).empty());
  // The byte 0xFF never occurs in UTF-8, so this theme cannot be read as text, and the font lookup
  // must give up just as the colour lookup does.
  EXPECT_EQ(pptx_theme_fonts(pptx_fixture({.theme_xml = "<a:theme>\xFF</a:theme>"})), std::nullopt);
  // Not well-formed: nothing, even though a slot was filled before the error.
  EXPECT_TRUE(pptx_theme_colors(pptx_fixture({.theme_xml = "<a:theme>" + theme(one) + "</a:them>"})).empty());
  // The minor font element is never closed, so the parse fails after the typeface X has been seen.
  // A value found before the error must not be returned.
  EXPECT_EQ(pptx_theme_fonts(pptx_fixture({.theme_xml = theme(one, "<a:minorFont><a:latin typeface=\"X\"/>")})),
            std::nullopt);
  // Bytes that are no archive give an empty list or no value, so callers need not check the
  // package first.
  EXPECT_TRUE(pptx_theme_colors("not a zip").empty());
  EXPECT_TRUE(pptx_theme_scheme("not a zip").empty());
  EXPECT_EQ(pptx_theme_fonts("not a zip"), std::nullopt);
  EXPECT_EQ(pptx_slide_count(pptx_fixture({.slides = 4})), 4u);
  // No value, rather than zero, keeps an unreadable package apart from a deck without slides.
  EXPECT_EQ(pptx_slide_count("not a zip"), std::nullopt);
}

TEST(PptxThemeColors, EveryCorpusDeckIsReadWithoutACrash) {
  const auto corpus = testing::shared_corpus_dir();
  // The corpus is optional, so its absence skips the test instead of failing it.
  if (!corpus || !fs::is_directory(*corpus / "pptx-public")) GTEST_SKIP() << "the shared corpus is not here";
  int decks = 0;
  for (const auto& entry : fs::directory_iterator(*corpus / "pptx-public")) {
    if (entry.path().extension() != ".pptx") continue;
    const auto bytes = base::read_file(entry.path(), pptx_file::kMaxDeckFileBytes);
    // A file that cannot be read within the size limit is passed over and not counted as a deck.
    if (!bytes) continue;
    const auto accents = pptx_theme_colors(*bytes);
    const auto scheme = pptx_theme_scheme(*bytes);
    (void)pptx_theme_fonts(*bytes);
    // These are upper bounds, not exact sizes, because slots without a usable colour are left out.
    EXPECT_LE(accents.size(), 6u) << entry.path();
    EXPECT_LE(scheme.size(), 12u) << entry.path();
    // One hash and six digits make seven characters.
    for (const auto& c : scheme) EXPECT_EQ(c.size(), 7u) << entry.path();
    ++decks;
  }
  // Without this, a directory with no readable deck would pass with nothing checked.
  EXPECT_GT(decks, 0);
}

TEST(BlankPresentation, TheSimpleLightThemeAndAValidPackage) {
  EXPECT_EQ(blank_theme_accents(), (Colours{"#4285F4", "#212121", "#78909C", "#FFAB40", "#0097A7", "#EEFF41"}));
  // Equal addresses show that the call returns a reference to one lasting list, not a fresh copy
  // each time.
  EXPECT_EQ(&blank_theme_accents(), &blank_theme_accents());
  const std::string_view bytes = blank_presentation_bytes();
  // Positions five to ten repeat the accent list above, which ties that list to the theme inside
  // the package. Both link slots equal accent5, so the colour appears three times.
  EXPECT_EQ(pptx_theme_scheme(bytes), (Colours{"#000000", "#FFFFFF", "#595959", "#EEEEEE", "#4285F4", "#212121",
                                               "#78909C", "#FFAB40", "#0097A7", "#EEFF41", "#0097A7", "#0097A7"}));
  EXPECT_EQ(pptx_theme_fonts(bytes), "Arial");
  const auto package = pptx_file::pptx_package_open(bytes);
  ASSERT_TRUE(package.has_value()) << package.error();
  const auto slides = pptx_file::pptx_slide_id_list(*package);
  ASSERT_TRUE(slides.has_value());
  ASSERT_EQ(slides->size(), 1u);
  // Slide ids in this format start at 256, so the only slide has the lowest one allowed.
  EXPECT_EQ(slides->front().id, 256u);
  const auto slide = pptx_file::pptx_package_text(*package, "ppt/slides/slide1.xml");
  EXPECT_NE(slide->find("type=\"title\""), std::string_view::npos);
  EXPECT_NE(slide->find("type=\"body\""), std::string_view::npos);
  const auto slide_rels = pptx_file::pptx_part_rels(*package, "ppt/slides/slide1.xml");
  // The layout is reached through the slide's first relationship, not a fixed path, so that
  // relationship must stay first.
  const auto layout = pptx_file::pptx_package_text(*package, slide_rels->front().target);
  EXPECT_NE(layout->find("name=\"TITLE_AND_BODY\""), std::string_view::npos);
  const auto theme_text = pptx_theme_part_text(*package);
  EXPECT_NE(theme_text->find("name=\"Simple Light\""), std::string_view::npos);
  EXPECT_NE(pptx_file::pptx_package_text(*package, "docProps/core.xml")->find("Untitled presentation"),
            std::string_view::npos);

  // The zip library opens the package by path here, so the bytes are written to a temporary
  // directory first.
  testing::TempDir dir;
  const auto file = dir.path() / "blank.pptx";
  ASSERT_TRUE(base::write_file_atomic(file, bytes));
  int err = 0;
  // ZIP_CHECKCONS asks libzip for stricter consistency checks, so an archive that opens normally
  // can still fail here.
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(z, nullptr) << err;
  // The exact entry count means that adding or dropping a part of the built-in package must be
  // matched here.
  EXPECT_EQ(zip_get_num_entries(z, 0), 37);
  // Discarding closes the archive and frees the handle without writing anything back.
  zip_discard(z);
}

}  // namespace
}  // namespace pelnor::template_test
