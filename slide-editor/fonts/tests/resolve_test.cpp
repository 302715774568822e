/*
 * Follows a requested family name to a loaded face. Name rules first turn the request into a
 * family to look for, helped by a typeface hint when there is one; then that family and its
 * aliases are looked up in the catalogue of the font folders, and the compiled-in face is the last
 * resort. Font files are read only when a family is asked for, and a family once asked for is
 * remembered even if it failed. The loading tests therefore depend on order: they scan first,
 * change the files on disk, and only then query.
 */
#include "slide-editor/fonts/fontdb/resolve.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/family.h"
#include "slide-editor/fonts/fontdb/font_class.h"
#include "slide-editor/fonts/fontdb/register.h"
#include "slide-editor/fonts/tests/font_fixtures.h"

namespace quarvelin::fonts {
namespace resolve_test {

namespace fs = std::filesystem;
using pelnor::testing::ScopedEnv;
using pelnor::testing::TempDir;
using pelnor::testing::write_bytes;
using testing::fixture_windir;
using testing::made_font_bytes;

// Makes a new database on each call, so families loaded or found missing in one test do not affect
// another.
std::unique_ptr<FontDatabase> resolve_fixture_database() { return font_database_new({fixture_windir() / "Fonts"}); }

TEST(FamilyResolution, NameRules) {
  TempDir empty;
  auto db = font_database_new({empty.path()});
  // An installed family with a code-page suffix is used unchanged.
  auto face = make_face_record(FontData::from_buffer(made_font_bytes("id1_only.ttf")), 0, "Arial CE", "Regular", {});
  db->faces.push_back(std::move(*face));
  struct Case {
    const char* requested;
    const char* resolved;
  };
  // The result is a name, not a face, so Calibri can be returned with no such font installed. A
  // name used unchanged keeps the request's own spelling (arial ce, INTER). Helv is an alias of
  // Arial while the full Helvetica stays as it is. A code-page suffix comes off only where a known
  // family remains: Arial Greek gives Arial, but Garamond CE falls to the default, and so does the
  // doubled suffix although Arial CE is loaded.
  const Case cases[] = {
      {"Calibri", "Calibri"},         {"Helv", "Arial"},
      {"HELV", "Arial"},              {"Tms Rmn", "Times New Roman"},
      {"Times New Roman Cyr", "Times New Roman"}, {"Courier New Baltic", "Courier New"},
      {"Arial Greek", "Arial"},       {"Arial Tur", "Arial"},
      {"arial ce", "arial ce"},       {"Garamond CE", "Calibri"},
      {"Wingdings", "Calibri"},       {"Segoe UI", "Calibri"},
      {"Aptos Display", "Aptos Display"}, {"Seaford Display", "Seaford Display"},
      {"Tenorite", "Tenorite"},       {"Liberation Sans", "Arial"},
      {"Liberation Serif", "Times New Roman"}, {"Helvetica", "Helvetica"},
      {"Times", "Times"},             {"INTER", "INTER"},
      {"", "Calibri"},                {"Ubuntu Light", "Ubuntu Light"},
      {"Arial CE CE", "Calibri"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    EXPECT_EQ(font_resolved_name(*db, c.requested), c.resolved);
  }
}

TEST(FamilyResolution, KindsFromTheTypefaceHint) {
  struct Case {
    const char* panose;
    int pitch_family;  // -1: none
    int charset;
    FontClass expected;
  };
  // The digits are ten bytes in hex: the first gives the kind (02 text, 03 script, 05 symbol), the
  // second the serif style, the fourth the proportion. So 020B0609 is monospaced by its 09 despite
  // the sans style 0B. In the pitch byte the high nibble is the family and the low bits the pitch:
  // 18 is 0x12, a serif family, yet the sans digits beside it win. Charset 2 outranks the family
  // nibble.
  const Case cases[] = {
      {"02040502050505030304", -1, -1, FontClass::kSerif},       // old-style serif
      {"020B0604020202020204", 18, -1, FontClass::kSans},        // the digits win over the byte
      {"020B0609020204030204", -1, -1, FontClass::kMonospace},   // monospaced proportion
      {"03010101010101010101", -1, -1, FontClass::kScript},
      {"05050102010706020507", -1, -1, FontClass::kSymbol},
      {"00000000000000000000", 18, -1, FontClass::kSerif},       // empty digits: the byte decides
      {nullptr, 0x22, -1, FontClass::kSans},
      {nullptr, 0x31, -1, FontClass::kMonospace},                // fixed pitch
      {nullptr, 0x01, -1, FontClass::kMonospace},
      {nullptr, 0x42, -1, FontClass::kScript},
      {nullptr, 0x52, -1, FontClass::kDecorative},
      {nullptr, 0x02, 2, FontClass::kSymbol},                    // no family nibble: the symbol set
      {nullptr, 0x12, 2, FontClass::kSymbol},                    // a symbol set is no text face of any kind
      {nullptr, 0x02, 0, FontClass::kUnknown},
      {nullptr, -1, -1, FontClass::kUnknown},
  };
  // A negative value means the attribute is absent, which is not the same as 0: charset 0 is
  // passed on as a real value.
  const auto byte = [](int v) { return v < 0 ? std::nullopt : std::optional<std::uint8_t>(v); };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.panose ? c.panose : "-") << " " << c.pitch_family);
    // A null pointer must not become a string_view, so the digits are wrapped only when they
    // exist.
    EXPECT_EQ(font_class_from_hint(c.panose ? std::optional<std::string_view>(c.panose) : std::nullopt,
                                   byte(c.pitch_family), byte(c.charset)),
              c.expected);
  }
  // East Asian faces are full-width: the monospaced proportion and a fixed pitch name no kind.
  const Case east_asian[] = {
      {"02020609040205080304", 0x31, 128, FontClass::kSerif},   // a Mincho face
      {"020B0609070205080204", 0x31, 128, FontClass::kSans},    // a Gothic face
      {"02000609000000000000", -1, -1, FontClass::kUnknown},    // no serif style
      {nullptr, 0x31, 128, FontClass::kUnknown},                // modern and fixed: no kind
      {nullptr, 0x11, 128, FontClass::kSerif},
      {nullptr, 0x22, 134, FontClass::kSans},
      {"03010101010101010101", 0x11, -1, FontClass::kScript},
  };
  // The same hints read differently here: 020B0609 was monospaced above and is sans now, because
  // the 09 is ignored and the serif style 0B decides. With no digits, 0x31 leaves nothing to go
  // by, while the serif and sans family nibbles still count.
  for (const auto& c : east_asian) {
    SCOPED_TRACE(::testing::Message() << (c.panose ? c.panose : "-") << " " << c.pitch_family);
    EXPECT_EQ(font_east_asian_class_from_hint(c.panose ? std::optional<std::string_view>(c.panose) : std::nullopt,
                                              byte(c.pitch_family), byte(c.charset)),
              c.expected);
  }
}

TEST(FamilyResolution, MissingScriptTypefacesTakeAnInstalledFaceOfTheirKindForTheScript) {
  // The fixture tree has Noto Naskh Arabic, Noto Sans Arabic and Hebrew and Liberation Serif
  // and Mono (which also hold Hebrew), but no serif Hebrew face and no East Asian serif face.
  auto db = resolve_fixture_database();
  struct Case {
    FontClass font_class;
    const char* script;
    const char* kin;  // empty: none
  };
  // A face must fit both the kind and the script, and only installed ones are named. Script tags
  // match in any case (hebr), an empty script asks for the kind alone, and an unknown kind finds
  // nothing even where Hebrew faces exist.
  const Case cases[] = {
      {FontClass::kSerif, "Arab", "Noto Naskh Arabic"},
      {FontClass::kSans, "Arab", "Noto Sans Arabic"},
      {FontClass::kSans, "hebr", "Noto Sans Hebrew"},
      {FontClass::kSerif, "Hebr", "Liberation Serif"},  // the kind's faces draw Hebrew too
      {FontClass::kMonospace, "Hebr", "Liberation Mono"},
      {FontClass::kMonospace, "Arab", ""},  // latin monospaced faces do not draw Arabic
      {FontClass::kSerif, "Hira", ""},
      {FontClass::kUnknown, "Hebr", ""},
      {FontClass::kSymbol, "Thai", ""},
      {FontClass::kSerif, "", "Liberation Serif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.script << " " << static_cast<int>(c.font_class));
    EXPECT_EQ(font_script_kin(*db, c.font_class, c.script), c.kin);
  }
  // This list is looked up without a database, so it names a family the fixture tree does not
  // hold.
  EXPECT_EQ(font_class_script_families(FontClass::kSerif, "Kana"), (std::vector<std::string_view>{"Noto Serif CJK JP"}));
}

TEST(FamilyResolution, MissingFamiliesTakeLookAlikesThenTheirKind) {
  // The fixture tree has Liberation Serif and Mono, DejaVu Sans and Carlito, but no Verdana,
  // Palatino or script face.
  auto db = resolve_fixture_database();
  struct Case {
    const char* requested;
    FontClass font_class;
    const char* resolved;
  };
  // The order shows in the pairs. Verdana gets its look-alike without any hint; Palatino Linotype
  // has none installed, so the serif hint leads to Liberation Serif and no hint leads to the
  // default. An installed name and the Helv alias both win over a hint that disagrees with them.
  const Case cases[] = {
      {"Verdana", FontClass::kUnknown, "DejaVu Sans"},  // widths close to the named family
      {"Lucida Sans Unicode", FontClass::kSans, "DejaVu Sans"},
      {"Palatino Linotype", FontClass::kSerif, "Liberation Serif"},  // no clone installed: its kind
      {"Some Typewriter", FontClass::kMonospace, "Liberation Mono"},
      {"Some Grotesk", FontClass::kSans, "Calibri"},  // the default already is a sans face
      {"Some Brush", FontClass::kScript, "Calibri"},  // no script face installed
      {"Palatino Linotype", FontClass::kUnknown, "Calibri"},  // no word on the kind: the default
      {"Carlito", FontClass::kSerif, "Carlito"},  // an installed family is used as named
      {"Helv", FontClass::kSerif, "Arial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    EXPECT_EQ(font_resolved_name(*db, c.requested, c.font_class), c.resolved);
  }
  EXPECT_EQ(font_resolve_family(*db, "Palatino Linotype", "Bold", FontClass::kSerif)->family, "Liberation Serif");
  EXPECT_EQ(font_metric_substitutes("PALATINO"), (std::vector<std::string_view>{"P052", "TeX Gyre Pagella"}));
}

TEST(FamilyResolution, AliasesAreExactAfterLowerCasing) {
  EXPECT_EQ(font_family_aliases("Calibri Light"),
            (std::vector<std::string_view>{"Carlito", "Liberation Sans", "Arial", "Inter"}));
  // A known family at the start of the name is not enough; the whole name must match.
  EXPECT_TRUE(font_family_aliases("Calibri Bold").empty());
  EXPECT_EQ(font_family_aliases("APTOS DISPLAY"),
            (std::vector<std::string_view>{"Inter", "Helvetica Neue", "Arial", "Liberation Sans"}));
  EXPECT_EQ(font_family_aliases("roboto"), (std::vector<std::string_view>{"Inter"}));
}

TEST(FamilyResolution, FixtureTreeSubstitutes) {
  auto db = resolve_fixture_database();
  struct Case {
    const char* family;
    const char* style;
    const char* face_family;
    const char* face_style;
  };
  // Two steps are chained here: Tms Rmn becomes Times New Roman by the name rules, whose alias is
  // Liberation Serif; Garamond CE becomes Calibri and then Carlito. SemiBold finds the style Semi
  // Bold because the space does not count. Wingdings is used as named, as this tree holds it,
  // unlike the empty folder of the name rules test.
  const Case cases[] = {
      {"Calibri", "Bold", "Carlito", "Bold"},
      {"Calibri", "Bold Italic", "Carlito", "Bold Italic"},
      {"Cambria", "Regular", "Caladea", "Regular"},
      {"Helv", "Regular", "Liberation Sans", "Regular"},
      {"Arial CE", "Bold", "Liberation Sans", "Bold"},
      {"Tms Rmn", "Regular", "Liberation Serif", "Regular"},
      {"Segoe UI", "Regular", "Carlito", "Regular"},
      {"Garamond CE", "Regular", "Carlito", "Regular"},
      {"", "Regular", "Carlito", "Regular"},
      {"Aptos Display", "SemiBold", "Inter", "Semi Bold"},
      {"Liberation Sans", "Regular", "Liberation Sans", "Regular"},
      {"Helvetica", "Bold", "Liberation Sans", "Bold"},
      {"Courier New", "Regular", "Liberation Mono", "Regular"},
      {"wingdings", "Regular", "Wingdings", "Regular"},
      {"DejaVu Sans", "Bold", "DejaVu Sans", "Bold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.style);
    FaceHandle face = font_resolve_family(*db, c.family, c.style);
    EXPECT_EQ(face->family, c.face_family);
    EXPECT_EQ(face->style, c.face_style);
  }
}

TEST(FamilyResolution, QueryOrderOnAnEmptySystem) {
  TempDir empty;
  auto db = font_database_new({empty.path()});
  FaceHandle face = font_resolve_family(*db, "Calibri", "Bold");
  EXPECT_EQ(face.get(), db->faces.front().get());  // the compiled-in Ubuntu face
  // Names are recorded in lower case. They are sorted before comparing, so this checks which
  // families were tried and not in what order.
  std::vector<std::string> requested(db->requested_families.begin(), db->requested_families.end());
  std::sort(requested.begin(), requested.end());
  EXPECT_EQ(requested, (std::vector<std::string>{"arial", "calibri", "carlito", "dejavu sans", "helvetica neue",
                                                 "inter", "liberation sans", "segoe ui"}));
  EXPECT_EQ(font_resolve_family(*db, "Nothing At All", "Regular").get(), db->faces.front().get());
}

TEST(FamilyResolution, ProcessWideDatabaseUsesWindir) {
  ScopedEnv env;
  // This must come before the first font_database() call in the process: the database is made
  // once, and later calls return the same object.
  testing::use_font_windir(env, fixture_windir());
  FontDatabase& db = font_database();
  EXPECT_EQ(&db, &font_database());
  EXPECT_EQ(db.directories, (std::vector<fs::path>{fixture_windir() / "Fonts"}));
  EXPECT_EQ(font_resolve_family(db, "Calibri", "Bold")->family, "Carlito");
}

TEST(FamilyLoading, AFamilyIsReadOncePerName) {
  TempDir dir;
  write_bytes(dir.path() / "arial.ttf", made_font_bytes("id1_only.ttf"));
  auto db = font_database_new({dir.path()});
  auto first = font_query_family(*db, "ARIAL", "Bold");
  ASSERT_TRUE(first.has_value());
  auto second = font_query_family(*db, "arial", "Regular");
  ASSERT_TRUE(second.has_value());
  // Both requests end at the one Bold face, since the family has no other, and the second is
  // answered without reading the file again.
  EXPECT_EQ(first->get(), second->get());
  EXPECT_EQ(db->files_read(), 1u);
  EXPECT_TRUE(font_family_known(*db, "Arial"));
  EXPECT_FALSE(font_family_known(*db, "Arial Black"));
}

TEST(FamilyLoading, FilesThatGrewPastTheLimitAreNotRetried) {
  TempDir dir;
  write_bytes(dir.path() / "arial.ttf", made_font_bytes("id1_only.ttf"));
  auto db = font_database_new({dir.path()});
  // The scan has to run while the file is still small enough. Scanned after the resize, the file
  // would not enter the catalogue, and the query would fail for another reason than the one
  // tested.
  font_catalog_ensure(*db);
  ASSERT_EQ(db->catalog.size(), 1u);
  fs::resize_file(dir.path() / "arial.ttf", kMaxFontFileSize + 1);  // sparse
  EXPECT_FALSE(font_query_family(*db, "Arial", "Bold").has_value());
  write_bytes(dir.path() / "arial.ttf", made_font_bytes("id1_only.ttf"));
  // The file is good again, yet the query still fails, because the first failure is remembered for
  // the family. The count of 0 shows the oversized file was turned away before its contents were
  // read.
  EXPECT_FALSE(font_query_family(*db, "Arial", "Bold").has_value());
  EXPECT_EQ(db->files_read(), 0u);
}

TEST(FamilyLoading, FilesSwappedForLinksOrPipesAfterTheScanAreSkipped) {
  TempDir dir;
  TempDir elsewhere;
  write_bytes(dir.path() / "arial.ttf", made_font_bytes("id1_only.ttf"));
  write_bytes(dir.path() / "pair.ttf", made_font_bytes("pair-regular.ttf"));
  write_bytes(elsewhere.path() / "real.ttf", made_font_bytes("id1_only.ttf"));
  auto db = font_database_new({dir.path()});
  font_catalog_ensure(*db);
  ASSERT_EQ(db->catalog.size(), 2u);
  fs::remove(dir.path() / "arial.ttf");
  // The link leads to a valid font, so nothing but its being a link can make the query fail.
  fs::create_symlink(elsewhere.path() / "real.ttf", dir.path() / "arial.ttf");
  fs::remove(dir.path() / "pair.ttf");
  ASSERT_EQ(::mkfifo((dir.path() / "pair.ttf").c_str(), 0600), 0);  // would block a plain open
  EXPECT_FALSE(font_query_family(*db, "Arial", "Bold").has_value());
  EXPECT_FALSE(font_query_family(*db, "Pair Sans", "Regular").has_value());
  EXPECT_EQ(db->files_read(), 0u);
}

TEST(FamilyLoading, LoadingOffersEveryFaceOfTheFiles) {
  TempDir dir;
  write_bytes(dir.path() / "pair.ttc", made_font_bytes("pair.ttc"));
  auto db = font_database_new({dir.path()});
  // font_family_load is called with load_lock held by the caller. The guard is declared after db
  // and so releases the lock before the database is destroyed.
  std::lock_guard load(db->load_lock);
  EXPECT_TRUE(font_family_load(*db, "pair sans"));
  // Asking for one family brings in both faces of the collection, next to the compiled-in one.
  EXPECT_EQ(db->faces.size(), 3u);
  EXPECT_FALSE(font_family_load(*db, "Missing"));
}

}  // namespace resolve_test
}  // namespace quarvelin::fonts
