/*
 * Pins the preset catalogue as data: row order, categories, labels, default adjust values,
 * exact-name lookup and the set of presets that use miter joins. Most checks compare against
 * literals written here, so adding, moving or renaming a row means updating them together with the
 * table. The last test instead parses the standard's preset definitions from a shared corpus and
 * compares the defaults row by row, and it skips itself when the corpus or the file is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/geom/tests/geom_test_util.h"
#include "testing/temp_home.h"

namespace quarvelin::geom {
namespace {

TEST(Catalogue, RowsInOrderWithCategoriesAndLabels) {
  const auto rows = preset_catalogue();
  ASSERT_EQ(rows.size(), 183u);
  EXPECT_EQ(rows[0].name, "line");
  EXPECT_EQ(rows[6].name, "rect");  // row 7
  EXPECT_EQ(rows[15].name, "textBox");
  EXPECT_EQ(rows[182].name, "actionButtonBlank");
  // Categories run 0 to 8 with the given row counts.
  const int counts[9] = {6, 9, 53, 31, 6, 29, 21, 16, 12};
  // The index runs on across the categories. The counts add up to 183, the size asserted above, so
  // it stays inside the table: category 0 takes rows 0 to 5, and "rect" at index 6 opens category
  // 1.
  std::size_t at = 0;
  for (int cat = 0; cat < 9; ++cat)
    for (int i = 0; i < counts[cat]; ++i, ++at) EXPECT_EQ(rows[at].category, cat) << rows[at].name;
  const auto* no_smoking = preset_catalogue_find("noSmoking");
  ASSERT_TRUE(no_smoking);
  EXPECT_EQ(no_smoking->label, "\"Not Allowed\" Symbol");
  // The two quotation marks belong to the label: 13 characters for the quoted part, a space, and 6
  // for the last word.
  EXPECT_EQ(no_smoking->label.size(), 20u);
  EXPECT_EQ(preset_catalogue_find("curvedConnector3")->label, "Connector: Curved");
}

// Comparing addresses requires the lookup to return the table's own row, and the table to keep one
// storage across calls. Case, trailing blanks and the empty name all count as misses.
TEST(Catalogue, LookupIsExact) {
  EXPECT_EQ(preset_catalogue_find("rect"), &preset_catalogue()[6]);
  for (const char* miss : {"Rect", "rect ", "", "bentConnector4", "curvedConnector2"})
    EXPECT_EQ(preset_catalogue_find(miss), nullptr) << miss;
}

TEST(Catalogue, DefaultsOfTheCheckList) {
  struct Row {
    const char* name;
    std::vector<double> defaults;
  };
  const std::vector<double> line3 = {18750, -8333, 18750, -16667, 100000, -16667, 112963, -8333};
  const Row rows[] = {
      {"blockArc", {10800000, 0, 25000}},
      {"pie", {0, 16200000}},
      {"chord", {2700000, 16200000}},
      {"arc", {16200000, 0}},
      {"circularArrow", {12500, 1142319, 20457681, 10800000, 12500}},
      {"leftCircularArrow", {12500, -1142319, 1142319, 10800000, 12500}},
      {"leftRightCircularArrow", {12500, 1142319, 20457681, 11942319, 12500}},
      {"mathNotEqual", {23520, 6600000, 11760}},
      {"uturnArrow", {25000, 25000, 25000, 43750, 75000}},
      {"wedgeRectCallout", {-20833, 62500}},
      {"wedgeEllipseCallout", {-20833, 62500}},
      {"cloudCallout", {-20833, 62500}},
      {"wedgeRoundRectCallout", {-20833, 62500, 16667}},
      {"borderCallout1", {18750, -8333, 112500, -38333}},
      {"borderCallout3", line3},
      {"accentCallout3", line3},
      {"callout3", line3},
      {"accentBorderCallout3", line3},
      {"hexagon", {25000}},
      {"star5", {19098}},
      {"star6", {28868}},
      {"star7", {34601}},
      {"star10", {42533}},
      {"pentagon", {}},
      {"heptagon", {}},
      {"decagon", {}},
      {"textBox", {}},
      {"roundRect", {16667}},
      {"bentConnector3", {50000}},
  };
  for (const auto& r : rows) {
    const auto* row = preset_catalogue_find(r.name);
    ASSERT_TRUE(row) << r.name;
    const auto d = row->defaults.span();
    // Comparing whole vectors checks the number and order of values too, so a preset listed with
    // {} must have no defaults at all.
    EXPECT_EQ(std::vector<double>(d.begin(), d.end()), r.defaults) << r.name;
  }
}

TEST(Catalogue, MiterJoinSet) {
  for (const char* yes : {"plus", "star5", "star32", "upArrow", "chevron", "mathNotEqual", "ellipseRibbon2",
                          "leftRightArrowCallout", "actionButtonHome", "actionButtonX", "actionButtonBlank"})
    EXPECT_TRUE(preset_uses_miter_join(yes)) << yes;
  // "actionButto" is one character short of the 12-character prefix that matches, so it must fail.
  for (const char* no : {"actionButto", "", "star4", "star7", "leftArrow",
                         "leftRightArrow", "rightArrowCallout", "upArrowCallout", "downArrowCallout", "Plus",
                         "rect"})
    EXPECT_FALSE(preset_uses_miter_join(no)) << no;
  EXPECT_TRUE(preset_uses_miter_join("actionButton"));  // the prefix alone has 12 characters
}

// The standard's preset definitions, read in place: name -> avLst values
// (without the shape factors hf and vf). One preset element per two-space
// indented line, its guides on lines of their own.
std::map<std::string, std::vector<double>> standard_defaults(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::map<std::string, std::vector<double>> out;
  std::string line, current;
  bool in_av = false;
  const std::regex preset(R"(^  <([A-Za-z0-9]+)>\s*$)");
  // The raw string needs its own delimiter because the pattern itself contains a parenthesis
  // followed by a quote, which would end a plain one. Only guides with a constant integer value
  // match.
  const std::regex gd(R"re(<gd name="([A-Za-z0-9]+)" fmla="val (-?[0-9]+)")re");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, preset)) {
      current = m[1].str();
      // Creates the entry even when no guide follows, so a preset without adjust values is found
      // later with an empty list instead of counting as absent.
      out[current];
      in_av = false;
    } else if (line.find("<avLst") != std::string::npos) {
      // A self-closing avLst has no end tag, so it must not open the list, or guides further down
      // in the same preset would be taken for defaults.
      in_av = line.find("/>") == std::string::npos;
    } else if (line.find("</avLst>") != std::string::npos) {
      in_av = false;
    } else if (in_av && std::regex_search(line, m, gd)) {
      if (m[1].str() != "hf" && m[1].str() != "vf") out[current].push_back(std::stod(m[2].str()));
    }
  }
  return out;
}

TEST(Catalogue, DefaultsEqualTheStandardDefinitions) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus) GTEST_SKIP() << "shared corpus not found beside the checkout";
  const auto file = *corpus / "ecma-376" / "presetShapeDefinitions.xml";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "standard preset definitions not found at " << file;
  const auto standard = standard_defaults(file);
  // Guards against a file that could not be opened or whose layout the line patterns no longer
  // match, since either would leave the map nearly empty.
  ASSERT_GE(standard.size(), 180u);
  for (const auto& row : preset_catalogue()) {
    // Left out of the comparison with the standard; its empty default list is pinned in the check
    // list above.
    if (row.name == "textBox") continue;
    const auto it = standard.find(std::string(row.name));
    ASSERT_NE(it, standard.end()) << row.name;
    const auto d = row.defaults.span();
    EXPECT_EQ(std::vector<double>(d.begin(), d.end()), it->second) << row.name;
  }
}

}  // namespace
}  // namespace quarvelin::geom
