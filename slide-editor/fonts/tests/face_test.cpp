/*
 * Checks how font bytes become face records: first the descriptors listed for a file, with family,
 * style, index and coordinates, then the record built from one of them. The expected values cover
 * names, variable font instances, collections, weight and slant, metrics with their defaults, and
 * the refusal of damaged data. Most tests go through one helper that lists the faces of a fixture,
 * takes the first and builds its record, so a fault in listing shows up there as well. The font
 * data is made by the test fixtures, apart from the compiled-in font.
 */
#include "slide-editor/fonts/fontdb/face.h"

#include <gtest/gtest.h>

#include <cmath>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/tests/font_fixtures.h"

namespace quarvelin::fonts {
namespace {

using testing::made_font_bytes;

// Lists the faces in the fixture and builds a record for face 0 under its listed family. An empty
// style means the listed one; a given style replaces it, which lets a test pair any style name
// with the font's tables. Returns null after a failed expectation, so callers check the handle
// before using it.
FaceHandle record_of(std::string_view file, Coordinates coords = {}, std::string style = "") {
  const FontData data = FontData::from_buffer(made_font_bytes(file));
  auto descriptors = font_faces_in_data(data.bytes);
  EXPECT_FALSE(descriptors.empty()) << file;
  if (descriptors.empty()) return nullptr;
  auto face = font_face_from_data(data, 0, descriptors[0].family, style.empty() ? descriptors[0].style : style,
                                  std::move(coords));
  EXPECT_TRUE(face.has_value()) << file;
  return face ? *face : nullptr;
}

TEST(FaceRecords, CompiledInFontParses) {
  EXPECT_EQ(builtin_font_bytes().size(), 355824u);
  ASSERT_EQ(font_faces_in_data(builtin_font_bytes()).size(), 1u);
  auto face = font_face_from_data(FontData::from_static(builtin_font_bytes()), 0, "Ubuntu", "Light", {});
  ASSERT_TRUE(face.has_value());
  EXPECT_FALSE((*face)->has_color_glyphs());
  EXPECT_TRUE((*face)->location.empty());
}

TEST(FaceRecords, NamesComeFromTypographicThenLegacyIds) {
  struct Case {
    const char* file;
    FaceDescriptor descriptor;
    std::optional<std::pair<std::string, std::string>> legacy;
  };
  // Legacy names are kept only where they differ in source from the main ones: the first font has
  // typographic names as well as legacy ones, the second has legacy names alone. A font that names
  // no style is listed as Regular.
  const Case cases[] = {
      {"typo_names.ttf", {"Inter", "Semi Bold", 0, {}}, std::pair<std::string, std::string>{"Inter Semi Bold", "Regular"}},
      {"id1_only.ttf", {"Arial", "Bold", 0, {}}, std::nullopt},
      {"no_style.ttf", {"Plain Family", "Regular", 0, {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto descriptors = font_faces_in_data(made_font_bytes(c.file));
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0], c.descriptor);
    auto face = record_of(c.file);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->legacy, c.legacy);
  }
}

TEST(FaceRecords, NamedInstancesDropRepeatedNamesIgnoringCase) {
  const auto descriptors = font_faces_in_data(made_font_bytes("variable.ttf"));
  std::vector<std::string> styles;
  for (const auto& d : descriptors) styles.push_back(d.style);
  // The instances keep the font's order, and a name that comes again in other letter case is not
  // listed a second time.
  EXPECT_EQ(styles, (std::vector<std::string>{"Light", "Regular", "Bold", "Condensed"}));
  ASSERT_EQ(descriptors.size(), 4u);
  EXPECT_EQ(descriptors[3].coords,
            (Coordinates{{make_tag("wght"), 400}, {make_tag("wdth"), 75}}));
}

TEST(FaceRecords, CollectionsListTheirFirst256Faces) {
  const std::string font = made_font_bytes("id1_only.ttf");
  // 300 faces are present and claimed, so the cut at 256 comes from the limit and not from missing
  // data.
  EXPECT_EQ(font_faces_in_data(testing::collection_of(font, 300, 300)).size(), 256u);
  EXPECT_EQ(font_faces_in_data(testing::collection_of(font, 3, 3)).size(), 3u);
  // A header claiming more faces than its offset table holds: only those inside the data.
  std::string claims_many = testing::collection_of(font, 3, 3);
  // Byte 8 is the high byte of the big-endian face count in a collection's header, so the claim
  // rises to more than two billion. Listing must stop at the end of the data and not trust the
  // count.
  claims_many[8] = '\x7f';
  EXPECT_EQ(font_faces_in_data(claims_many).size(), 3u);
}

TEST(FaceRecords, CollectionsListEveryFace) {
  const auto descriptors = font_faces_in_data(made_font_bytes("pair.ttc"));
  ASSERT_EQ(descriptors.size(), 2u);
  EXPECT_EQ(descriptors[0], (FaceDescriptor{"Pair Sans", "Regular", 0, {}}));
  // Both faces share a family and a file; the index is what tells the loader which one to open.
  EXPECT_EQ(descriptors[1], (FaceDescriptor{"Pair Sans", "Bold", 1, {}}));
}

TEST(FaceRecords, WeightAndItalicFollowCoordinatesThenStyleClass) {
  struct Case {
    const char* name;
    const char* file;
    Coordinates coords;
    const char* style;
    float weight;
    bool italic;
  };
  // A wght coordinate decides the weight first: 650 wins over a class of 900. With other
  // coordinates only, the style name decides, so Condensed Bold is 700. With none, the font's
  // weight class is used. Slant follows a similar order, and a slnt as small as -0.05 counts as
  // upright.
  const Case cases[] = {
      {"wght coordinate wins over the weight class", "heavy_os2.ttf", {{make_tag("wght"), 650}}, "", 650, false},
      {"wdth alone takes the style's weight", "variable.ttf", {{make_tag("wdth"), 75}}, "Condensed Bold", 700, false},
      {"no coordinates take the weight class", "heavy_os2.ttf", {}, "", 900, false},
      {"slnt -12 is italic", "variable.ttf", {{make_tag("slnt"), -12}}, "Regular", 400, true},
      {"slnt -0.05 is upright", "variable.ttf", {{make_tag("slnt"), -0.05f}}, "Regular", 400, false},
      {"ital 0.5 is italic", "variable.ttf", {{make_tag("ital"), 0.5f}}, "Regular", 400, true},
      {"normal class with an Oblique style is italic", "oblique_name.ttf", {}, "", 400, true},
      {"italic class is italic whatever the style", "italic_os2.ttf", {}, "Regular", 400, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto face = record_of(c.file, c.coords, c.style);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->weight, c.weight);
    EXPECT_EQ(face->italic, c.italic);
    // A record made with coordinates must have no legacy names. For rows without coordinates the
    // expression is false either way, so nothing is checked there.
    EXPECT_EQ(face->legacy.has_value() && !c.coords.empty(), false);
  }
}

TEST(FaceRecords, CoordinatesAreNormalisedThroughAvar) {
  auto face = record_of("variable.ttf", {{make_tag("wght"), 650}}, "Regular");
  ASSERT_TRUE(face);
  // (650 - 400) / (900 - 400) = 0.5, which avar maps to 0.25: 4096 in 2.14.
  EXPECT_EQ(face->location, (std::vector<int>{4096, 0}));
  EXPECT_NE(face->shaping_instance(), nullptr);
  auto plain = record_of("variable.ttf");
  EXPECT_TRUE(plain->location.empty());
  // Without coordinates there is neither a location nor a shaping instance, so code that shapes
  // text must accept a null instance.
  EXPECT_EQ(plain->shaping_instance(), nullptr);
}

TEST(FaceRecords, MetricsFallBackAsStated) {
  struct Case {
    const char* file;
    double upm;
    double ascent_share;
    double underline_position, underline_thickness;
    double strikeout_position, strikeout_thickness;
  };
  // The columns are the units per em, the ascent's share of the line, then position and thickness
  // of underline and strikeout. Defaults are shares of the em: 0.1 and 0.05 for the underline,
  // 0.26 and 0.05 for the strikeout, so 1000 units give 260 and 50. An ascent share of 0.81 is the
  // default when the Windows metrics are too large for the em.
  const Case cases[] = {
      // usWinAscent 1900 + usWinDescent 500 = 2400 <= 1.5 * 2048: 1900 / 2400.
      {"metrics_2048.ttf", 2048, 1900.0 / 2400.0, 100, 50, 300, 50},
      // The same values exceed 1.5 * 1000.
      {"metrics_1000.ttf", 1000, 0.81, 100, 50, 300, 50},
      // usWinAscent 0: hhea 750 / 250 of the metrics.
      {"win_zero.ttf", 1000, 0.75, 100, 50, 300, 50},
      // Thickness 0 and strikeout offset 0 give the defaults.
      {"decor_zero.ttf", 1000, 900.0 / 1150.0, 100, 50, 260, 50},
      // A head that states 0 units per em: 1, and every default scaled by it.
      {"upm_zero.ttf", 1, 0.81, 0.1, 0.05, 0.26, 0.05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto face = record_of(c.file);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->units_per_em, c.upm);
    EXPECT_NEAR(face->ascent_share, c.ascent_share, 1e-9);
    EXPECT_DOUBLE_EQ(face->underline_position, c.underline_position);
    EXPECT_DOUBLE_EQ(face->underline_thickness, c.underline_thickness);
    EXPECT_DOUBLE_EQ(face->strikeout_position, c.strikeout_position);
    EXPECT_DOUBLE_EQ(face->strikeout_thickness, c.strikeout_thickness);
  }
}

TEST(FaceRecords, KeepsTheFontsOwnValues) {
  auto face = record_of("metrics_2048.ttf");
  ASSERT_TRUE(face);
  EXPECT_EQ(face->raw.win_ascent, 1900);
  EXPECT_EQ(face->raw.win_descent, 500);
  EXPECT_EQ(face->raw.cap_height, 700);
  EXPECT_EQ(face->ascent, 800);
  EXPECT_EQ(face->descent, 200);
  EXPECT_EQ(face->cap_height, 700);
  EXPECT_EQ(face->x_height, 500);
  // The stated pair keeps the font's sign, negative below the baseline, while underline_position
  // in the record is the same distance as a positive number.
  EXPECT_EQ(face->stated.underline, (std::pair<double, double>{-100, 50}));
  EXPECT_EQ(face->stated.strikeout, (std::pair<double, double>{300, 50}));
  auto zero = record_of("decor_zero.ttf");
  // The stated thickness stays 0 even though the record draws with the default of 50, so the two
  // can be told apart.
  EXPECT_EQ(zero->stated.underline, (std::pair<double, double>{-100, 0}));
  // 96 bytes is the length of an OS/2 table of version 2, the first version with x-height and cap
  // height.
  EXPECT_GE(face->raw.os2_length, 96u);
  EXPECT_EQ(font_face_data(*face).size(), made_font_bytes("metrics_2048.ttf").size());
}

TEST(FaceRecords, BytesThatAreNotAFontGiveNothing) {
  const std::string font = made_font_bytes("id1_only.ttf");
  // The cuts leave no data, the version tag alone, a header with no table records, a directory
  // broken inside its second record, and a file missing its later half.
  for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{12}, std::size_t{40}, font.size() / 2}) {
    SCOPED_TRACE(cut);
    const std::string bytes = font.substr(0, cut);
    EXPECT_TRUE(font_faces_in_data(bytes).empty());
    EXPECT_FALSE(font_face_from_data(FontData::from_buffer(bytes), 0, "Arial", "Bold", {}).has_value());
  }
  EXPECT_TRUE(font_faces_in_data("wOFF and then some bytes").empty());
  // The file holds a single font, so index 1 is out of range and gives no record.
  EXPECT_FALSE(font_face_from_data(FontData::from_buffer(font), 1, "Arial", "Bold", {}).has_value());
  // A table directory that parses but holds no glyphs for the engine: no record.
  const std::string names_only = testing::sfnt_of({{"name", testing::name_table_of({{1, "Bare"}})}});
  EXPECT_EQ(font_faces_in_data(names_only).size(), 1u);
  EXPECT_FALSE(font_face_from_data(FontData::from_buffer(names_only), 0, "Bare", "Regular", {}).has_value());
}

TEST(StyleText, KeysWeightsAndSlant) {
  struct Case {
    const char* style;
    const char* key;
    float weight;
    bool italic;
  };
  // The key is the style in lower case without spaces, hyphens or underscores, so three spellings
  // of Semi Bold agree. Weight comes from words within the key, with the longer match first:
  // Ultra_Light is 200, not the 300 of a plain light. It counts as italic only when it is the
  // whole style, so Bold It stays upright, and Demi alone adds no weight.
  const Case cases[] = {
      {"Semi Bold", "semibold", 600, false},   {"Semi-Bold", "semibold", 600, false},
      {"SemiBold", "semibold", 600, false},    {"Bold Italic", "bolditalic", 700, true},
      {"Bold It", "boldit", 700, false},       {"It", "it", 400, true},
      {"Semi Light", "semilight", 300, false}, {"Demi", "demi", 400, false},
      {"ExtraBlack", "extrablack", 900, false}, {"Ultra_Light", "ultralight", 200, false},
      {"Hairline Oblique", "hairlineoblique", 100, true}, {"", "", 400, false},
      {"ΣΕΜΙ", "σεμι", 400, false},  // each letter alone: no final sigma
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(style_key(c.style), c.key);
    EXPECT_EQ(style_weight(c.style), c.weight);
    EXPECT_EQ(style_is_italic(c.style), c.italic);
  }
}

TEST(FaceRecords, IdsAreUniquePerRecord) {
  auto a = record_of("id1_only.ttf");
  auto b = record_of("id1_only.ttf");
  ASSERT_TRUE(a && b);
  // Outlines are cached by record, so two records with one id would be given each other's paths,
  // even when their coordinates differ.
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(a->id, 0u);
}

}  // namespace
}  // namespace quarvelin::fonts
