/*
 * Fills a font database from bytes in memory and checks which face a family and style then pick.
 * Faces enter through font_register_data or as hand-made records pushed into faces, and
 * font_select_style or font_variation_face picks among them. A new database already holds the
 * compiled-in face, so its totals are one above what a test adds. Load order matters as well,
 * because it settles ties between equally good matches.
 */
#include "slide-editor/fonts/fontdb/register.h"

#include <gtest/gtest.h>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/family.h"
#include "slide-editor/fonts/tests/font_fixtures.h"

namespace quarvelin::fonts {
namespace {

using testing::made_font_bytes;

std::vector<std::string> buffers(std::initializer_list<const char*> files) {
  std::vector<std::string> out;
  for (const char* f : files) out.push_back(made_font_bytes(f));
  return out;
}

// The return value counts faces added, not buffers given, and a buffer that is no font adds 0
// without failing the call. The total runs from 1 through 2, 3 and 4 to 5; pair.ttc brings only
// its Regular face, since the Bold one came from another file.
TEST(FaceRegistration, SkipsFacesAlreadyLoaded) {
  auto db = font_database_new({});
  EXPECT_EQ(font_register_data(*db, buffers({"id1_only.ttf"})), 1u);
  EXPECT_EQ(font_register_data(*db, buffers({"id1_only.ttf"})), 0u);
  EXPECT_EQ(db->faces.size(), 2u);
  // Two buffers holding one face: added and counted once.
  EXPECT_EQ(font_register_data(*db, buffers({"oblique_name.ttf", "oblique_name.ttf"})), 1u);
  // A collection whose Bold face is loaded already.
  EXPECT_EQ(font_register_data(*db, buffers({"pair-bold.ttf"})), 1u);
  EXPECT_EQ(font_register_data(*db, buffers({"pair.ttc"})), 1u);
  EXPECT_EQ(font_register_data(*db, {std::string("not a font at all")}), 0u);
  EXPECT_EQ(db->faces.size(), 5u);
}

TEST(VariationFaces, StylesWithBraces) {
  auto db = font_database_new({});
  ASSERT_EQ(font_register_data(*db, buffers({"variable.ttf", "id1_only.ttf"})), 5u);
  struct Case {
    const char* family;
    const char* style;
    std::optional<float> weight;  // nothing: no face
    Coordinates coords;
  };
  const std::uint32_t wght = make_tag("wght");
  const std::uint32_t wdth = make_tag("wdth");
  // Axes the braces leave out keep the named style's value: Regular supplies wght 400 and wdth
  // 100, Condensed supplies wdth 75, so Condensed{wght:300} ends at 300 and 75. A repeated axis
  // takes its last value, and spaces and surplus closing braces are tolerated. Empty braces, a
  // trailing comma, a missing value, a two-letter tag or a number that is not finite reject the
  // whole request.
  const Case cases[] = {
      {"Vary Sans", "Regular{wght:700}", 700, {{wght, 700}, {wdth, 100}}},
      {"Vary Sans", "Regular{wght:700,wght:300}", 300, {{wght, 300}, {wdth, 100}}},
      {"Vary Sans", "Regular{wght:700}}}", 700, {{wght, 700}, {wdth, 100}}},
      {"Vary Sans", "Condensed{wght:300}", 300, {{wght, 300}, {wdth, 75}}},
      {"Vary Sans", "Regular{ wdth : 60 }", 400, {{wght, 400}, {wdth, 60}}},
      {"Vary Sans", "Regular{}", std::nullopt, {}},
      {"Vary Sans", "Regular{wght:700,}", std::nullopt, {}},
      {"Vary Sans", "Regular{wght}", std::nullopt, {}},
      {"Vary Sans", "Regular{wg:700}", std::nullopt, {}},
      {"Vary Sans", "Regular{wght:bold}", std::nullopt, {}},
      {"Vary Sans", "Regular{wght:nan}", std::nullopt, {}},
      {"Vary Sans", "Regular{wght:inf}", std::nullopt, {}},
      {"Vary Sans", "Regular{wght:-infinity}", std::nullopt, {}},
      {"No Such Family", "Regular{wght:700}", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    auto face = font_select_style(*db, c.family, c.style);
    ASSERT_EQ(face.has_value(), c.weight.has_value());
    if (!face) continue;
    // The face carries the requested text, braces included, as its style, which lets the same
    // request find it again.
    EXPECT_EQ((*face)->style, c.style);
    EXPECT_EQ((*face)->weight, *c.weight);
    EXPECT_EQ((*face)->coords, c.coords);
    EXPECT_FALSE((*face)->legacy.has_value());
  }
}

TEST(VariationFaces, TheSameTextFindsTheSameFace) {
  auto db = font_database_new({});
  font_register_data(*db, buffers({"variable.ttf", "id1_only.ttf"}));
  auto first = font_variation_face(*db, "Vary Sans", "Regular{wght:700}");
  ASSERT_TRUE(first.has_value());
  const std::size_t count = db->faces.size();
  EXPECT_EQ(font_variation_face(*db, "vary sans", "Regular{wght:700}")->get(), first->get());
  EXPECT_EQ(db->faces.size(), count);
  // The exact test is case-sensitive: another face.
  auto other = font_variation_face(*db, "Vary Sans", "regular{wght:700}");
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->get(), first->get());
  // A static family ignores the coordinates and gives its face unchanged.
  auto plain = font_variation_face(*db, "Arial", "Bold{wght:300}");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ((*plain)->style, "Bold");
}

// Without an exact key the lowest cost wins, and a wrong slant outweighs 300 units of weight: for
// Italic, Regular has the right weight but is upright, so Bold Italic is taken although it is 300
// away. For Bold, both faces are 300 away and the slant decides. Whatever counts as 400, so Light
// at distance 100 beats Black at 500.
TEST(StyleMatching, ExactKeyThenWeightAndSlantDistance) {
  struct Face {
    const char* style;
    float weight;
    bool italic;
  };
  struct Case {
    const char* name;
    std::vector<Face> faces;
    const char* request;
    const char* expected;
  };
  const Case cases[] = {
      {"exact key wins over a closer weight", {{"Bold", 700, false}, {"SemiBold", 650, false}}, "Semi Bold", "SemiBold"},
      {"Bold from Regular and Italic", {{"Regular", 400, false}, {"Italic", 400, true}}, "Bold", "Regular"},
      {"Italic from Regular and Bold Italic", {{"Regular", 400, false}, {"Bold Italic", 700, true}}, "Italic",
       "Bold Italic"},
      {"equal costs: first loaded", {{"Book", 400, false}, {"Text", 400, false}}, "Medium", "Book"},
      {"no keyword: 400 upright", {{"Light", 300, false}, {"Black", 900, false}}, "Whatever", "Light"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = font_database_new({});
    const FontData data = FontData::from_buffer(made_font_bytes("id1_only.ttf"));
    for (const auto& f : c.faces) {
      auto face = make_face_record(data, 0, "Family", f.style, {});
      ASSERT_TRUE(face.has_value());
      (*face)->weight = f.weight;
      (*face)->italic = f.italic;
      (*face)->legacy.reset();
      // Pushed directly, so the records keep the order of the case; Book and Text are equally far
      // from Medium and only that order separates them.
      db->faces.push_back(std::move(*face));
    }
    auto chosen = font_select_style(*db, "FAMILY", c.request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ((*chosen)->style, c.expected);
  }
}

TEST(StyleMatching, LegacyFamilyNames) {
  auto db = font_database_new({});
  const FontData data = FontData::from_buffer(made_font_bytes("id1_only.ttf"));
  auto light = make_face_record(data, 0, "Segoe UI", "Light", {});
  (*light)->weight = 300;
  (*light)->legacy = std::pair<std::string, std::string>{"Segoe UI Light", "Regular"};
  db->faces.push_back(std::move(*light));
  auto chosen = font_select_style(*db, "Segoe UI Light", "Bold");
  ASSERT_TRUE(chosen.has_value());
  // The face is found by its legacy family but comes back under its own style, neither the
  // requested Bold nor the legacy Regular.
  EXPECT_EQ((*chosen)->style, "Light");
  EXPECT_TRUE(font_family_loaded(*db, "segoe ui light"));
  EXPECT_FALSE(font_select_style(*db, "Segoe", "Bold").has_value());
  // The compiled-in face answers to its legacy name too.
  EXPECT_TRUE(font_family_loaded(*db, "Ubuntu Light"));
}

}  // namespace
}  // namespace quarvelin::fonts
