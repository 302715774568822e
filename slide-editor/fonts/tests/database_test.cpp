/*
 * Checks the state of a new database, the glyph outline cache, the queries on a single face, and
 * the parsing of feature settings and direction runs. Most faces here are built straight from
 * fixture bytes and passed to the queries beside a database that never registered them; the
 * outline cache works for them all the same, because it goes by record. Cache tests compare handle
 * addresses to tell a cached path from an equal one built again, and count entries under the
 * database's lock. The parsers are run over tables of input and expected result.
 */
#include "slide-editor/fonts/fontdb/database.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/register.h"
#include "slide-editor/fonts/tests/font_fixtures.h"

namespace quarvelin::fonts {
namespace {

using testing::made_font_bytes;

// Makes a record under the fixed name Made Regular, whatever names the bytes carry, and adds it to
// no database. Bytes that give no face fail the expectation and yield a null handle; an ASSERT
// cannot be used in a function that returns a value.
FaceHandle made_face(std::string_view file) {
  auto face = font_face_from_data(FontData::from_buffer(made_font_bytes(file)), 0, "Made", "Regular", {});
  EXPECT_TRUE(face.has_value()) << file;
  return face ? *face : nullptr;
}

std::size_t cache_size(FontDatabase& db) {
  std::lock_guard lock(db.outline_lock);
  return db.outline_cache.size();
}

// Creating a database reads no folder: the path is kept as given, even though it does not exist,
// while the catalogue stays empty and scanned stays false.
TEST(FontDatabase, ANewDatabaseHoldsOnlyTheCompiledInFace) {
  auto db = font_database_new({"/nonexistent-font-folder"});
  ASSERT_EQ(db->faces.size(), 1u);
  const FontFace& face = *db->faces[0];
  EXPECT_EQ(face.family, "Ubuntu");
  EXPECT_EQ(face.style, "Light");
  EXPECT_EQ(face.index, 0u);
  EXPECT_TRUE(face.coords.empty());
  EXPECT_EQ(face.legacy, (std::pair<std::string, std::string>{"Ubuntu Light", "Regular"}));
  EXPECT_EQ(face.weight, 200);  // the compiled-in font's own weight class
  EXPECT_TRUE(db->catalog.empty());
  EXPECT_FALSE(db->scanned);
  EXPECT_EQ(db->directories, (std::vector<std::filesystem::path>{"/nonexistent-font-folder"}));
}

// The last-resort face has the same family and legacy names as the first face of a new database,
// but its style is Regular where that one says Light.
TEST(FontDatabase, LastResortFaceIsOneHandleNamedUbuntuRegular) {
  FaceHandle a = font_builtin_face();
  FaceHandle b = font_builtin_face();
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->family, "Ubuntu");
  EXPECT_EQ(a->style, "Regular");
  EXPECT_EQ(a->legacy, (std::pair<std::string, std::string>{"Ubuntu Light", "Regular"}));
  EXPECT_TRUE(font_face_has_char(*a, U'A'));
}

TEST(GlyphOutline, YIsNegatedAndPathsAreCachedPerRecord) {
  auto db = font_database_new({});
  FaceHandle face = made_face("id1_only.ttf");
  const std::uint32_t glyph = font_face_glyph_for_char(*face, U'A');
  ASSERT_NE(glyph, 0u);
  GlyphPathHandle path = font_glyph_outline(*db, *face, glyph);
  ASSERT_FALSE(path->empty());
  EXPECT_EQ(path->front().kind, PathElement::Kind::kMoveTo);
  EXPECT_EQ(path->back().kind, PathElement::Kind::kClose);
  // The square's corner (100, 700) in the font.
  bool corner = false;
  // The font's y axis points up and the path's points down, so (100, 700) becomes (100, -700).
  // Close elements are left out because they have no point to compare.
  for (const auto& e : *path) corner = corner || (e.kind != PathElement::Kind::kClose && e.p[0] == PathPoint{100, -700});
  EXPECT_TRUE(corner);

  EXPECT_EQ(font_glyph_outline(*db, *face, glyph).get(), path.get());

  // The space has no contours: an empty path, cached like any other.
  const std::uint32_t space = font_face_glyph_for_char(*face, U' ');
  GlyphPathHandle empty = font_glyph_outline(*db, *face, space);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(font_glyph_outline(*db, *face, space).get(), empty.get());

  // Another record of the same bytes has another id and its own entries.
  FaceHandle twin = made_face("id1_only.ttf");
  EXPECT_NE(twin->id, face->id);
  GlyphPathHandle twin_path = font_glyph_outline(*db, *twin, glyph);
  EXPECT_NE(twin_path.get(), path.get());
  EXPECT_EQ(*twin_path, *path);
  // One entry for the letter and one for the space of the first record, and one for the letter of
  // its twin. The repeated requests added none.
  EXPECT_EQ(cache_size(*db), 3u);
}

TEST(GlyphOutline, CacheIsEmptiedAtItsLimit) {
  auto db = font_database_new({});
  FaceHandle face = made_face("id1_only.ttf");
  // Glyph ids beyond the font give cached empty paths: a cheap way to fill the cache.
  for (std::uint32_t g = 0; g < kOutlineCacheLimit; ++g) font_glyph_outline(*db, *face, g);
  // Ids 0 to kOutlineCacheLimit - 1 fill the cache exactly; reaching the limit does not yet empty
  // it.
  EXPECT_EQ(cache_size(*db), kOutlineCacheLimit);
  font_glyph_outline(*db, *face, 0);  // a hit leaves it as it is
  EXPECT_EQ(cache_size(*db), kOutlineCacheLimit);
  // The first new id past the limit drops all entries before its own is stored, so one remains.
  // Handles that callers still hold are separate from the cache's count.
  font_glyph_outline(*db, *face, kOutlineCacheLimit);
  EXPECT_EQ(cache_size(*db), 1u);
}

TEST(FaceQueries, CoverageGlyphsAndAdvances) {
  FaceHandle face = made_face("astral.ttf");
  EXPECT_TRUE(font_face_has_char(*face, U'A'));
  // Coverage is a bitmap of 64-bit words. For 0x41, which is 65, the word is 65 >> 6 = 1 and the
  // bit is 65 & 63 = 1.
  EXPECT_TRUE((face->bmp_coverage()[0x41 >> 6] >> (0x41 & 63)) & 1);
  EXPECT_FALSE(font_face_has_char(*face, U'B'));
  // Above the BMP: answered through the character map.
  EXPECT_TRUE(font_face_has_char(*face, 0x1F600));
  EXPECT_FALSE(font_face_has_char(*face, 0x1F601));
  EXPECT_EQ(font_face_glyph_for_char(*face, 0x1F601), 0u);
  const std::uint32_t glyph = font_face_glyph_for_char(*face, U'A');
  EXPECT_EQ(font_face_glyph_advance(*face, glyph), 600);
  EXPECT_EQ(font_face_glyph_advance(*face, 60000), 500);  // no such glyph: half an em
  EXPECT_FALSE(font_face_has_color_glyphs(*face));
  EXPECT_TRUE(font_face_location(*face).empty());
  EXPECT_TRUE(font_face_font_ref(*face).has_value());
  EXPECT_TRUE(font_face_shaper_ref(*face).has_value());
}

TEST(FaceQueries, ColourTablesAreSeen) {
  auto bytes = pelnor::testing::read_bytes(testing::fixture_windir() / "Fonts/FixtureColorEmoji.ttf");
  auto face = font_face_from_data(FontData::from_buffer(bytes), 0, "Fixture Color Emoji", "Regular", {});
  ASSERT_TRUE(face.has_value());
  EXPECT_TRUE(font_face_has_color_glyphs(**face));
  EXPECT_TRUE(font_face_has_char(**face, 0x1F600));
}

TEST(FeatureSettings, ParseTable) {
  struct Case {
    const char* text;
    std::optional<FontFeature> feature;
  };
  // A leading minus gives the value 0, a plus or no sign gives 1, and the range 0 to 0xFFFFFFFF
  // applies the feature to the whole text. What follows the sign must be a tag of exactly four
  // characters, so ker, ligat and kern=0 are refused.
  const Case cases[] = {
      {"-kern", FontFeature{make_tag("kern"), 0, 0, 0xFFFFFFFF}},
      {"+liga", FontFeature{make_tag("liga"), 1, 0, 0xFFFFFFFF}},
      {"smcp", FontFeature{make_tag("smcp"), 1, 0, 0xFFFFFFFF}},
      {"kern=0", std::nullopt},
      {"-ker", std::nullopt},
      {"", std::nullopt},
      {"+ligat", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(font_feature_parse(c.text), c.feature);
  }
}

TEST(DirectionRuns, SplitTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<DirectionRun> runs;
  };
  // Runs are start, end and right-to-left, counted in UTF-8 bytes: the Latin text and its space
  // take 4 bytes and three Hebrew letters 6, hence 4 to 10. Neutral characters stay with the run
  // before them, while digits and spaces at the start join the first letters that have a
  // direction. Empty text still gives one run, from 0 to 0.
  const Case cases[] = {
      {"latin, space, hebrew", "abc \u05D0\u05D1\u05D2", {{0, 4, false}, {4, 10, true}}},
      {"digits only", "123", {{0, 3, false}}},
      {"arabic then !", "\u0645\u0631\u062D\u0628\u0627!", {{0, 11, true}}},
      {"digits then arabic", "12 \u0645\u0631", {{0, 7, true}}},
      {"empty", "", {{0, 0, false}}},
      {"hebrew, neutral, latin", "\u05D0 . x", {{0, 5, true}, {5, 6, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_direction_runs(c.text), c.runs);
  }
}

}  // namespace
}  // namespace quarvelin::fonts
