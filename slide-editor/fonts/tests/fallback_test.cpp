#include "slide-editor/fonts/fontdb/fallback.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/family.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/register.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/tests/font_fixtures.h"
#include "testing/files.h"

namespace quarvelin::fonts {
namespace {

using pelnor::testing::TempDir;
using testing::fixture_windir;
using testing::made_font_bytes;

std::unique_ptr<FontDatabase> fixture_database() { return font_database_new({fixture_windir() / "Fonts"}); }

FaceHandle fallback(FontDatabase& db, std::u32string cluster, std::vector<FaceHandle> current) {
  return font_fallback_for_text(db, cluster, current, "Regular");
}

TEST(EmojiPresentation, ClustersTable) {
  struct Case {
    const char* name;
    std::u32string cluster;
    bool emoji;
  };
  const Case cases[] = {
      {"grinning face", U"\U0001F600", true},
      {"smiling face alone", U"\u263A", false},
      {"smiling face with emoji selector", U"\u263A\uFE0F", true},
      {"smiling face with text selector", U"\u263A\uFE0E", false},
      {"default emoji with text selector", U"\U0001F600\uFE0E", false},
      {"keycap", U"#\uFE0F\u20E3", false},
      {"joiner with a pictograph", U"\U0001F468\u200D\U0001F4BB", true},
      {"joiner between latin letters", U"a\u200Db", false},
      {"selector on a latin letter", U"a\uFE0F", false},
      {"watch", U"\u231A", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cluster_wants_emoji(c.cluster), c.emoji);
  }
}

TEST(FallbackFaces, IgnorableClustersTakeTheRunFace) {
  auto db = fixture_database();
  FaceHandle carlito = font_resolve_family(*db, "Calibri", "Regular");
  EXPECT_EQ(fallback(*db, U" \u200B\t", {carlito}).get(), carlito.get());
  EXPECT_EQ(fallback(*db, U"", {carlito}).get(), carlito.get());
  EXPECT_EQ(fallback(*db, U"\u00A0", {})->family, "Inter");
  EXPECT_TRUE(cluster_covered_by(*carlito, U"\uFE0F\u200D "));
}

TEST(FallbackFaces, CoveredClustersStayWithTheirFace) {
  auto db = fixture_database();
  FaceHandle carlito = font_resolve_family(*db, "Calibri", "Regular");
  FaceHandle dejavu = font_query_with_defaults(*db, "DejaVu Sans", "Regular");
  EXPECT_EQ(fallback(*db, U"ab", {carlito, dejavu}).get(), carlito.get());
  // A circled plus Carlito lacks: the second current face.
  ASSERT_FALSE(font_face_has_char(*carlito, 0x2295));
  EXPECT_EQ(fallback(*db, U"\u2295", {carlito, dejavu}).get(), dejavu.get());
}

TEST(FallbackFaces, ScriptsGoToTheirFamilies) {
  auto db = fixture_database();
  FaceHandle carlito = font_resolve_family(*db, "Calibri", "Regular");
  struct Case {
    std::u32string cluster;
    const char* family;
  };
  const Case cases[] = {
      {U"\u0627", "Noto Naskh Arabic"},
      {U"\u05D0", "Noto Sans Hebrew"},
      {U"\u0E01", "Noto Sans Thai"},
      {U"\u0915", "Noto Sans Devanagari"},
      {U"\u4E2D", "Noto Sans CJK SC"},
      {U"\U0001F600", "Fixture Color Emoji"},
      {U"\uF041", "Symbol"},  // a symbol font's private-use character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    FaceHandle face = fallback(*db, c.cluster, {carlito});
    EXPECT_EQ(face->family, c.family);
    EXPECT_TRUE(cluster_covered_by(*face, c.cluster));
  }
}

TEST(FallbackFaces, TextPresentationAvoidsColourFaces) {
  auto db = fixture_database();
  FaceHandle carlito = font_resolve_family(*db, "Calibri", "Regular");
  // Load the colour font first, so a colour face is available for U+263A.
  ASSERT_EQ(fallback(*db, U"\u263A\uFE0F", {carlito})->family, "Fixture Color Emoji");
  for (std::u32string cluster : {std::u32string(U"\u263A\uFE0E"), std::u32string(U"#\uFE0F\u20E3")}) {
    FaceHandle face = fallback(*db, cluster, {carlito});
    EXPECT_FALSE(font_face_has_color_glyphs(*face));
    if (!cluster_covered_by(*carlito, cluster)) {
      EXPECT_TRUE(cluster_covered_by(*face, cluster));
    }
  }
  // A plain U+263A is no emoji cluster: never the colour face.
  EXPECT_FALSE(font_face_has_color_glyphs(*fallback(*db, U"\u263A", {carlito})));
}

TEST(FallbackFaces, SymbolFamiliesRankFirstAmongMonoFaces) {
  auto db = fixture_database();
  font_query_family(*db, "DejaVu Sans", "Regular");
  font_query_family(*db, "Noto Sans Symbols", "Regular");
  const std::u32string cluster = U"\u263A";  // both map it
  auto face = font_find_loaded_mono(*db, cluster);
  ASSERT_TRUE(face.has_value());
  EXPECT_EQ((*face)->family, "Noto Sans Symbols");
  EXPECT_EQ(std::get<0>(font_fallback_rank(**face)), 0u);
  EXPECT_EQ(std::get<0>(font_fallback_rank(*font_query_with_defaults(*db, "DejaVu Sans", "Regular"))), 5u);
  EXPECT_EQ(std::get<0>(font_fallback_rank(*font_query_with_defaults(*db, "Carlito", "Regular"))), 1000u);
}

TEST(FallbackFaces, LoadedSearchSkipsTheExcludedRecordAndPrefersInter) {
  auto db = font_database_new({});
  font_register_data(*db, {made_font_bytes("astral.ttf")});
  FaceHandle astral = db->faces.back();
  EXPECT_FALSE(font_find_loaded_with_char(*db, 0x1F600, astral->id).has_value());
  EXPECT_EQ(font_find_loaded_with_char(*db, 0x1F600, 0xFFFFFFFF)->get(), astral.get());
  auto inter = make_face_record(FontData::from_buffer(made_font_bytes("astral.ttf")), 0, "inter", "Regular", {});
  db->faces.push_back(*inter);
  EXPECT_EQ(font_find_loaded_with_char(*db, 0x1F600, 0xFFFFFFFF)->get(), inter->get());
  EXPECT_EQ(font_find_loaded_with_char(*db, U'A', 0xFFFFFFFF)->get(), inter->get());
}

TEST(FallbackFaces, AMissIsScannedOnce) {
  auto db = fixture_database();
  FaceHandle carlito = font_resolve_family(*db, "Calibri", "Regular");
  const char32_t unmapped = 0x10FFFD;
  EXPECT_EQ(fallback(*db, {unmapped}, {carlito}).get(), carlito.get());
  const std::uint64_t reads = db->files_read();
  EXPECT_GT(reads, 0u);
  {
    std::lock_guard lock(db->misses_lock);
    EXPECT_TRUE(db->fallback_misses.contains(unmapped));
  }
  EXPECT_EQ(fallback(*db, {unmapped}, {carlito}).get(), carlito.get());
  EXPECT_FALSE(font_load_for_char(*db, unmapped));
  EXPECT_EQ(db->files_read(), reads);
  // An emoji no colour font maps: the colour scan runs once too.
  EXPECT_FALSE(font_face_has_color_glyphs(*fallback(*db, U"\U0001F680", {carlito})));
  const std::uint64_t after_emoji = db->files_read();
  fallback(*db, U"\U0001F680", {carlito});
  EXPECT_EQ(db->files_read(), after_emoji);
}

// The font with its Windows Unicode character map relabelled a symbol map: a face whose
// coverage may hold any character, as symbol fonts' does.
std::string with_symbol_cmap(std::string font) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(font[at]) << 8 | static_cast<unsigned char>(font[at + 1]));
  };
  const auto u32 = [&](std::size_t at) { return std::uint32_t{u16(at)} << 16 | u16(at + 2); };
  for (std::size_t i = 0; i < u16(4); ++i) {
    if (font.compare(12 + 16 * i, 4, "cmap") != 0) continue;
    const std::size_t cmap = u32(12 + 16 * i + 8);
    for (std::size_t r = 0; r < u16(cmap + 2); ++r) {
      const std::size_t record = cmap + 4 + 8 * r;
      if (u16(record) == 3 && u16(record + 2) == 1) font[record + 3] = 0;
    }
  }
  return font;
}

// A character no face maps is looked for in the catalogue once, also where files looked as if
// they might map it (a symbol map may map anything; the one face that maps it is the run's
// own, left aside), and the answer stays what a fresh database gives.
TEST(FallbackFaces, AnUnmappableCharacterWalksTheCatalogueOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::u32string cluster;
    bool astral_current;  // else the compiled-in face
  };
  const Case cases[] = {
      {"a symbol map", {{"symbolic.ttf", with_symbol_cmap(made_font_bytes("metrics_1000.ttf"))}}, {0x10FFFD}, false},
      {"the run's own face", {{"astral.ttf", made_font_bytes("astral.ttf")}}, {U'A', 0x10FFFD}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) pelnor::testing::write_bytes(dir.path() / name, bytes);
    const auto current_of = [&](FontDatabase& db) {
      return c.astral_current ? font_resolve_family(db, "Astral", "Regular") : font_builtin_face();
    };
    auto fresh = font_database_new({dir.path()});
    const FaceHandle want = fallback(*fresh, c.cluster, {current_of(*fresh)});
    auto db = font_database_new({dir.path()});
    const FaceHandle current = current_of(*db);
    const std::uint64_t walks = db->catalog_walks();
    EXPECT_EQ(fallback(*db, c.cluster, {current})->family, want->family);
    EXPECT_GT(db->catalog_walks(), walks);
    const std::uint64_t after_first = db->catalog_walks();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fallback(*db, c.cluster, {current})->family, want->family);
    EXPECT_EQ(db->catalog_walks(), after_first);
  }
  // The remembered misses are bounded: past the limit they are forgotten and remembered anew.
  TempDir dir;
  pelnor::testing::write_bytes(dir.path() / "symbolic.ttf", with_symbol_cmap(made_font_bytes("metrics_1000.ttf")));
  auto db = font_database_new({dir.path()});
  for (char32_t c = 0x100000; c <= 0x100000 + kFallbackMissLimit; ++c) fallback(*db, {c}, {font_builtin_face()});
  std::lock_guard lock(db->misses_lock);
  EXPECT_EQ(db->fallback_scan_misses.size(), 1u);
}

// A text of more distinct characters than the searches remember, found in a family no fallback
// list names and then in no file at all: what is remembered stays within the bound, and every
// character still takes the face that maps it.
TEST(FallbackFaces, ATextOfManyDistinctCharactersKeepsTheRememberedSearchesBounded) {
  TempDir dir;
  pelnor::testing::write_bytes(dir.path() / "wide_range.ttf", made_font_bytes("wide_range.ttf"));
  auto db = font_database_new({dir.path()});
  const char32_t first = 0x100000, mapped = 0x1100;  // the font maps [first, first + mapped)
  static_assert(mapped > kFallbackMissLimit);
  const auto remembered = [&] {
    std::lock_guard lock(db->misses_lock);
    return std::pair{db->fallback_char_families.size(), db->fallback_misses.size()};
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (char32_t c = first; c < first + mapped; ++c) {
      const FaceHandle face = fallback(*db, {c}, {font_builtin_face()});
      ASSERT_EQ(face->family, "Wide Range") << std::hex << static_cast<std::uint32_t>(c);
      ASSERT_LE(remembered().first, kFallbackMissLimit);
    }
  }
  for (char32_t c = first + mapped; c <= first + mapped + kFallbackMissLimit; ++c) {
    ASSERT_EQ(fallback(*db, {c}, {font_builtin_face()}).get(), font_builtin_face().get());
    ASSERT_LE(remembered().second, kFallbackMissLimit);
  }
  EXPECT_GT(remembered().first, 0u);
  EXPECT_GT(remembered().second, 0u);
}

TEST(FallbackFaces, LaterScansReadOnlyTheFilesThatMapTheCharacter) {
  auto db = fixture_database();
  FaceHandle carlito = font_resolve_family(*db, "Calibri", "Regular");
  EXPECT_EQ(fallback(*db, {0x10FFFD}, {carlito}).get(), carlito.get());
  const std::uint64_t reads = db->files_read();
  // Another character no file maps: the first scan's coverage answers without a read.
  EXPECT_EQ(fallback(*db, {0x10FFFC}, {carlito}).get(), carlito.get());
  EXPECT_EQ(db->files_read(), reads);
  // A character one file maps is still found there.
  FaceHandle symbol = fallback(*db, U"\uF041", {carlito});
  EXPECT_EQ(symbol->family, "Symbol");
  EXPECT_GT(db->files_read(), reads);
}

TEST(FallbackFaces, ACollectionsFacesAreFoundByTheirCharacterMaps) {
  TempDir dir;
  pelnor::testing::write_bytes(dir.path() / "astral.ttc", testing::collection_of(made_font_bytes("astral.ttf"), 2, 2));
  pelnor::testing::write_bytes(dir.path() / "plain.ttf", made_font_bytes("metrics_1000.ttf"));
  auto db = font_database_new({dir.path()});
  EXPECT_FALSE(font_load_for_char(*db, 0x1F601));
  EXPECT_EQ(db->files_read(), 0u) << "no face maps it: no file read whole";
  EXPECT_TRUE(font_load_for_char(*db, 0x1F600));
  EXPECT_EQ(db->file_read_counts(), (std::map<std::filesystem::path, int>{{dir.path() / "astral.ttc", 1}}));
}

// A family of three files, two of them regular, of which one is loaded first, alone (found by
// a scan for a character, or registered on its own): later lookups in the family answer as on
// a fresh database, whose family loads take the files in path order, and each file is read once.
TEST(FallbackFaces, AFamilyLoadedInPartIsLoadedWhole) {
  TempDir dir;
  for (const char* name : {"split-bold.ttf", "split-regular.ttf", "split-regular2.ttf"}) {
    pelnor::testing::write_bytes(dir.path() / name, made_font_bytes(name));
  }
  const std::pair<const char*, std::function<void(FontDatabase&)>> firsts[] = {
      {"the character scan", [](FontDatabase& db) { font_load_for_char(db, 0xE001); }},
      {"the character scan for what only the second regular file maps",
       [](FontDatabase& db) { font_load_for_char(db, 0xE003); }},
      {"the scan for a face without colour glyphs", [](FontDatabase& db) { font_fallback_mono(db, 0xE001, U"\uE001"); }},
      {"a file registered alone",
       [](FontDatabase& db) { font_register_data(db, {made_font_bytes("split-bold.ttf")}); }},
  };
  struct Lookup {
    const char* what;
    std::function<FaceHandle(FontDatabase&)> run;
    const char* family;  // of the face a fresh database gives
  };
  const auto fallback_for = [](std::u32string cluster) {
    return [cluster](FontDatabase& db) { return fallback(db, cluster, {font_builtin_face()}); };
  };
  const Lookup lookups[] = {
      {"a character every file maps", fallback_for(U"\uE001"), "Split Sans"},
      {"a character the regular files map", fallback_for(U"\uE002"), "Split Sans"},
      {"a character only the second regular file maps", fallback_for(U"\uE003"), "Ubuntu"},
      {"the regular style", [](FontDatabase& db) { return font_query_with_defaults(db, "Split Sans", "Regular"); },
       "Split Sans"},
  };
  for (const auto& [first_what, first] : firsts) {
    for (const Lookup& lookup : lookups) {
      SCOPED_TRACE(std::string(first_what) + ", then " + lookup.what);
      auto fresh = font_database_new({dir.path()});
      const FaceHandle want = lookup.run(*fresh);
      ASSERT_EQ(want->family, lookup.family);
      auto db = font_database_new({dir.path()});
      first(*db);
      const FaceHandle got = lookup.run(*db);
      EXPECT_EQ(got->family, want->family);
      EXPECT_EQ(got->style, want->style);
      EXPECT_EQ(font_face_has_char(*got, 0xE003), font_face_has_char(*want, 0xE003)) << "the same regular file";
      for (const auto& [path, count] : db->file_read_counts()) EXPECT_EQ(count, 1) << path;
    }
  }
}

// Where two installed families both cover a cluster, the one chosen must not depend on which of
// them earlier text loaded: each search answers as a fresh database does, after the later
// family in path order was loaded by a run set in it.
TEST(FallbackFaces, SearchesAnswerAsAFreshDatabaseWhateverWasLoadedBefore) {
  TempDir dir;
  for (const char* name : {"early-colour.ttf", "late-colour.ttf", "early-text.ttf", "late-text.ttf", "part-one.ttf",
                           "a-part-two.ttf"}) {
    pelnor::testing::write_bytes(dir.path() / name, made_font_bytes(name));
  }
  struct Case {
    const char* what;
    std::u32string cluster;
    const char* current;  // the run's family, or the compiled-in face
    const char* loaded_first;
    const char* family;  // of the face a fresh database gives
  };
  const Case cases[] = {
      {"a colour face for an emoji", U"\U0001F600", nullptr, "Late Colour", "Early Colour"},
      {"a face without colour glyphs for text presentation", U"\uE011\uFE0E", nullptr, "Late Text", "Early Text"},
      {"a face covering a script cluster", U"\u0627", nullptr, "Late Text", "Early Text"},
      {"a face covering the whole cluster", U"\uE012\uE013", "Part One", "Late Text", "Early Text"},
      {"a cluster too long to be remembered", std::u32string(40, U'\uE013').insert(0, 1, U'\uE012'), "Part One",
       "Late Text", "Early Text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = [&](FontDatabase& db) {
      std::vector<FaceHandle> current{font_builtin_face()};
      if (c.current) current = {font_query_with_defaults(db, c.current, "Regular")};
      return fallback(db, c.cluster, current);
    };
    auto fresh = font_database_new({dir.path()});
    const FaceHandle want = run(*fresh);
    EXPECT_EQ(want->family, c.family);
    auto db = font_database_new({dir.path()});
    ASSERT_EQ(font_query_with_defaults(*db, c.loaded_first, "Regular")->family, c.loaded_first);
    EXPECT_EQ(run(*db)->family, want->family);
    EXPECT_EQ(run(*db)->family, want->family) << "asked again";
  }
}

TEST(FallbackFaces, AnEmptyTreeEndsInTheCompiledInFace) {
  TempDir empty;
  auto db = font_database_new({empty.path()});
  FaceHandle face = font_resolve_family(*db, "Calibri", "Regular");
  EXPECT_EQ(face->family, "Ubuntu");
  EXPECT_EQ(fallback(*db, U"\u0627", {face}).get(), face.get());
  EXPECT_EQ(fallback(*db, U"\U0001F600", {})->family, "Ubuntu");
}

}  // namespace
}  // namespace quarvelin::fonts
