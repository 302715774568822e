// The chart-settings catalogue as the chart defaults read it, and the normalisation of styles.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/json.h"
#include "documents/builtin_docs.h"
#include "templates/chart_style.h"

namespace pelnor::chart_defaults_test {
namespace {

using base::json::Json;
using templates::chart_setting_lookup;
using templates::chart_template_style_normalize;
using templates::is_hex_color;

// Compares the settings catalogue with a table written out here, then runs
// chart_template_style_normalize on single values, whole objects and nested layouts and compares
// the JSON it returns. The limits in the table explain the later results: title.size has the range
// 8 to 48, so 100 comes back as 48. A value that cannot be brought to its setting's form raises no
// error; its key is simply absent from the result. The tests share no state and can run in any
// order.
struct Row {
  std::string id, type;
  // Compared as optionals, so {} in the table demands that the catalogue row has no bound; it does
  // not mean "not checked".
  std::optional<int64_t> min, max;
  // Counted in characters, not bytes: font.family has 80 here, and the normalisation test keeps an
  // 80-character text that takes 81 bytes.
  std::optional<uint64_t> max_length;
  // Decides what happens to blank text: number.prefix, with true, keeps "" and "  " as they are,
  // while font.family, with false, drops "   ".
  bool allow_empty = false;
  // A text row without the format is merely cut to its length: title.color turns "#12345678" into
  // "#123456", whereas chart.background, with "color", drops what is not a colour.
  std::optional<std::string> format;
  // Too few and too many are treated differently: an empty palette is dropped, one of 13 colours
  // is cut to 12.
  std::optional<uint64_t> min_items, max_items;
  // A name, a colon and a slash-separated path. Rows may share an entry, as the four format
  // settings share the one from format_numbers, so an entry does not lead back to a single
  // setting.
  std::vector<std::string> mcp;
};


TEST(ChartDefaultsCatalogue, RowsAreTheTwentySixSettingsInOrder) {
  const std::string hs = "apply_house_style:/properties/";
  const std::string fur = "set_chart_furniture:/properties/";
  const std::string ax = "configure_axes:/properties/axes/items/properties/";
  const std::string num = "format_numbers:/properties/";
  const std::string lay = "set_layout:/properties/";
  const std::vector<Row> expected = {
      {"font.family", "string", {}, {}, 80, false, {}, {}, {}, {hs + "fontFamily"}},
      {"title.size", "integer", 8, 48, {}, false, {}, {}, {}, {hs + "title/properties/fontSize"}},
      {"title.color", "string", {}, {}, 7, false, {}, {}, {}, {hs + "title/properties/fontColor"}},
      {"title.visible", "boolean", {}, {}, {}, false, {}, {}, {}, {hs + "title/properties/visible"}},
      {"subtitle.visible", "boolean", {}, {}, {}, false, {}, {}, {}, {hs + "subtitle/properties/visible"}},
      {"subtitle.size", "integer", 8, 48, {}, false, {}, {}, {}, {hs + "subtitle/properties/fontSize"}},
      {"subtitle.color", "string", {}, {}, 7, false, {}, {}, {}, {hs + "subtitle/properties/fontColor"}},
      {"palette", "colorList", {}, {}, {}, false, {}, 1, 12, {hs + "palette"}},
      {"legend.visible", "boolean", {}, {}, {}, false, {}, {}, {}, {fur + "legend"}},
      {"legend.position", "enum", {}, {}, {}, false, {}, {}, {}, {fur + "legendPosition"}},
      {"dataLabels.visible", "boolean", {}, {}, {}, false, {}, {}, {}, {fur + "dataLabels"}},
      {"dataLabels.format", "string", {}, {}, 32, false, {}, {}, {}, {num + "format"}},
      {"totals.visible", "boolean", {}, {}, {}, false, {}, {}, {}, {fur + "totals"}},
      {"totals.format", "string", {}, {}, 32, false, {}, {}, {}, {num + "format"}},
      {"axis.format", "string", {}, {}, 32, false, {}, {}, {}, {num + "format"}},
      {"gridlines.visible", "boolean", {}, {}, {}, false, {}, {}, {}, {ax + "gridlines"}},
      {"gridlines.style", "string", {}, {}, 16, false, {}, {}, {}, {ax + "gridlineStyle"}},
      {"axis.range.visible", "boolean", {}, {}, {}, false, {}, {}, {}, {ax + "visible"}},
      {"axis.range.tickMarks", "boolean", {}, {}, {}, false, {}, {}, {}, {ax + "tickMarks"}},
      {"axis.domain.tickMarks", "boolean", {}, {}, {}, false, {}, {}, {}, {ax + "tickMarks"}},
      {"number.prefix", "string", {}, {}, 8, true, {}, {}, {}, {num + "prefix"}},
      {"number.postfix", "string", {}, {}, 8, true, {}, {}, {}, {num + "postfix"}},
      {"number.decimals", "integer", 0, 10, {}, false, {}, {}, {}, {num + "decimals"}},
      {"number.format", "string", {}, {}, 29, true, {}, {}, {}, {num + "format"}},
      {"layout.aspect", "enum", {}, {}, {}, false, {}, {}, {}, {lay + "aspectPreset"}},
      {"chart.background", "string", {}, {}, {}, false, "color", {}, {}, {lay + "backgroundColor"}},
  };
  const auto& rows = documents::chart_settings_policy().settings;
  // Stops the test on a length mismatch, because the loop indexes expected by the position in
  // rows.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const Row& want = expected[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(row.id, want.id);
    EXPECT_EQ(row.type, want.type);
    // Not a field of Row, since the same value is required of each setting.
    EXPECT_TRUE(row.templatable);
    EXPECT_EQ(row.min, want.min);
    EXPECT_EQ(row.max, want.max);
    EXPECT_EQ(row.max_length, want.max_length);
    EXPECT_EQ(row.allow_empty, want.allow_empty);
    EXPECT_EQ(row.format, want.format);
    EXPECT_EQ(row.min_items, want.min_items);
    EXPECT_EQ(row.max_items, want.max_items);
    EXPECT_EQ(row.mcp, want.mcp);
    // Options and aliases are held against these two enum rows and must be missing everywhere
    // else, so a new enum setting needs a branch of its own here besides its line in the table.
    if (row.id == "legend.position") {
      EXPECT_EQ(*row.options, (std::vector<std::string>{"topLeft", "topCenter", "topRight", "bottomLeft", "bottomCenter",
                                                        "bottomRight", "leftTop", "leftCenter", "leftBottom", "rightTop",
                                                        "rightCenter", "rightBottom", "free"}));
      // Each alias leads to a full option, and the sides differ: top and bottom go to the centre,
      // left and right to the upper end.
      EXPECT_EQ(*row.aliases, (std::map<std::string, std::string>{
                                  {"top", "topCenter"}, {"bottom", "bottomCenter"}, {"left", "leftTop"}, {"right", "rightTop"}}));
    } else if (row.id == "layout.aspect") {
      EXPECT_EQ(*row.options, (std::vector<std::string>{"16:9", "4:3", "square", "slide", "wide"}));
      EXPECT_FALSE(row.aliases.has_value());
    } else {
      EXPECT_FALSE(row.options.has_value());
      EXPECT_FALSE(row.aliases.has_value());
    }
  }
}

TEST(ChartDefaultsCatalogue, LookupMatchesIdsExactly) {
  // A fatal check, since the next line dereferences the result.
  ASSERT_NE(chart_setting_lookup("font.family"), nullptr);
  EXPECT_EQ(chart_setting_lookup("font.family")->label, "Font");
  EXPECT_EQ(chart_setting_lookup("chart.background")->format, "color");
  // Near misses: other capitals, a trailing blank, the nested layout's name for the font, nothing
  // at all, and the name of a nested group. The key is neither trimmed nor folded before it is
  // compared.
  for (const char* key : {"Font.Family", "font.family ", "fontFamily", "", "house_style"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(chart_setting_lookup(key), nullptr);
  }
}

TEST(ChartDefaultsNormalize, NonObjectsGiveTheEmptyObject) {
  // The string "palette" is a setting's id, yet as a bare value it is no key and gives {} like the
  // rest.
  for (const Json& input : {Json(nullptr), Json(3), Json::array({1}), Json("palette"), Json(true)}) {
    EXPECT_EQ(chart_template_style_normalize(input), Json::object()) << input.dump();
  }
}

TEST(ChartDefaultsNormalize, ValuesTakeTheirCatalogueForm) {
  // Two-byte characters at both ends make a count of bytes visible: a cut at 80 bytes would also
  // lose an "a".
  const std::string a81 = "\xc3\xa9" + std::string(79, 'a') + "\xc3\xbc";  // 81 characters, 83 bytes
  // Takes off the two bytes of the last character, which leaves 80 characters in 81 bytes.
  const std::string a80 = a81.substr(0, a81.size() - 2);
  struct Case {
    const char* key;
    Json in;
    std::optional<Json> out;  // nothing: dropped
  };
  // Read as a signed number this would be -1 and end at the lower bound 0; the expected 10 shows
  // that it is treated as a large positive value.
  const uint64_t u64_max = std::numeric_limits<uint64_t>::max();
  // Halves round up here (12.5 to 13, 2.5 to 3) and finite numbers outside the range move to the
  // nearer bound. Numeric text is trimmed and may have a fraction or exponent, so ".5e2" is 50 and
  // becomes 48, but "1e400" overflows a double and is dropped. Booleans and enums are not
  // converted or trimmed. One bad colour drops the whole palette. The literal with Unicode white
  // space is split because a hex escape would otherwise take in the digits "20".
  const std::vector<Case> cases = {
      // integers
      {"title.size", 12.5, 13},
      {"title.size", "  20 ", 20},
      {"title.size", "\xe2\x80\x83" "20\xc2\xa0", 20},  // Unicode white space around
      {"title.size", 100, 48},
      {"title.size", 3, 8},
      {"title.size", "7.5", 8},
      {"title.size", "1e1", 10},
      {"title.size", "abc", std::nullopt},
      {"title.size", "", std::nullopt},
      {"title.size", "   ", std::nullopt},
      {"title.size", true, std::nullopt},
      {"title.size", "1e400", std::nullopt},
      {"title.size", "inf", std::nullopt},
      {"title.size", "NaN", std::nullopt},
      {"title.size", "0x10", std::nullopt},
      {"title.size", "+20", std::nullopt},
      {"title.size", "-20", 8},
      {"title.size", ".5e2", 48},
      {"number.decimals", -0.4, 0},
      {"number.decimals", 2.5, 3},
      {"number.decimals", u64_max, 10},
      {"number.decimals", -1e300, 0},
      {"number.decimals", 1e300, 10},
      {"number.decimals", int64_t{-5}, 0},
      // booleans
      {"legend.visible", true, true},
      {"legend.visible", "true", std::nullopt},
      {"legend.visible", 1, std::nullopt},
      // enums
      {"legend.position", "top", "topCenter"},
      {"legend.position", "free", "free"},
      {"legend.position", "Top", std::nullopt},
      {"legend.position", " top", std::nullopt},
      {"legend.position", 1, std::nullopt},
      {"layout.aspect", "4:3", "4:3"},
      {"layout.aspect", "top", std::nullopt},
      // texts
      {"font.family", "  Inter  ", "Inter"},
      {"font.family", "   ", std::nullopt},
      {"font.family", a81, a80},
      {"font.family", a80, a80},
      {"font.family", 5, std::nullopt},
      {"number.prefix", "  ", "  "},
      {"number.prefix", "", ""},
      {"number.prefix", "EUR 1234567", "EUR 1234"},
      {"title.color", "#12345678", "#123456"},
      // colours
      {"chart.background", "a1b2c3", "#a1b2c3"},
      {"chart.background", " #A1b2C3 ", "#A1b2C3"},
      {"chart.background", "TRANSPA", "transparent"},
      {"chart.background", "Transparent", "transparent"},
      {"chart.background", "a1b2c", std::nullopt},
      {"chart.background", "##a1b2c3", std::nullopt},
      {"chart.background", "red", std::nullopt},
      {"chart.background", "", std::nullopt},
      // colour lists
      {"palette", Json::array({"a1b2c3", " #FFFFFF"}), Json::array({"#a1b2c3", "#FFFFFF"})},
      {"palette", Json::array(), std::nullopt},
      {"palette", Json::array({"a1b2c3", "blue"}), std::nullopt},
      {"palette", Json::array({"a1b2c3", 5}), std::nullopt},
      {"palette", "a1b2c3", std::nullopt},
      // not in the catalogue
      {"Font.Family", "Inter", std::nullopt},
      {"colour", "red", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.in.dump());
    // Each case stands alone in its object, so a dropped value must leave exactly {}.
    const Json out = chart_template_style_normalize(Json{{c.key, c.in}});
    if (c.out) {
      // The inner parentheses keep the macro from splitting its arguments at the comma between the
      // braces.
      EXPECT_EQ(out, (Json{{c.key, *c.out}}));
    } else {
      EXPECT_EQ(out, Json::object());
    }
  }

  Json thirteen = Json::array();
  // The digit starts again after ten entries: index 10 holds 000000, index 11 holds 000001 and
  // index 12 holds 000002.
  for (int i = 0; i < 13; ++i) thirteen.push_back(std::string("00000") + std::to_string(i % 10));
  const Json twelve = chart_template_style_normalize(Json{{"palette", thirteen}})["palette"];
  ASSERT_EQ(twelve.size(), 12u);
  // Shows that the end of the list is cut; had the first entry gone instead, this would be
  // #000002.
  EXPECT_EQ(twelve[11], "#000001");
}

TEST(ChartDefaultsNormalize, OutputIsSortedAndInputUnchanged) {
  // The keys are deliberately out of order, and "extra" is not in the catalogue.
  const Json input = Json::parse(R"({"title.size": 20, "font.family": "Inter", "extra": 1, "chart.background": "fff000"})");
  const Json copy = input;
  const Json out = chart_template_style_normalize(input);
  // Compared as written text, because the order of the members is the point here.
  EXPECT_EQ(base::json::write(out), R"({"chart.background":"#fff000","font.family":"Inter","title.size":20})");
  EXPECT_EQ(input, copy);
}

TEST(ChartDefaultsNormalize, NestedLayoutIsFlattenedAndWins) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  };
  // Nested values replace flat ones first and are brought to form afterwards. That is why a nested
  // null hides a flat true and is then dropped itself, leaving {}, and why nested decimals of 2.5
  // still become 3. A group without the member, or an empty one, leaves the flat value alone. Of
  // several axes the first that has gridlines counts, even if it is false; of several number
  // formats just the first is read.
  const Case cases[] = {
      {"nested palette wins over the flat one",
       R"({"house_style": {"fontFamily": "Inter", "palette": ["112233"]}, "palette": ["445566"]})",
       R"({"font.family": "Inter", "palette": ["#112233"]})"},
      {"flat palette stays without a nested one", R"({"house_style": {"fontFamily": "Inter"}, "palette": ["445566"]})",
       R"({"font.family": "Inter", "palette": ["#445566"]})"},
      {"furniture", R"({"furniture": {"legend": true, "legendPosition": "bottom", "dataLabels": false}})",
       R"({"legend.visible": true, "legend.position": "bottomCenter", "dataLabels.visible": false})"},
      {"first axis with gridlines", R"({"axes": [{"title": "x"}, {"gridlines": false}, {"gridlines": true}]})",
       R"({"gridlines.visible": false})"},
      {"axes as an object", R"({"axes": {"gridlines": true}})", R"({})"},
      {"first number format only",
       R"({"number_formats": [{"prefix": "$", "decimals": 2.5}, {"postfix": "%"}]})",
       R"({"number.prefix": "$", "number.decimals": 3})"},
      {"empty number formats", R"({"number_formats": [], "number.prefix": "$"})", R"({"number.prefix": "$"})"},
      {"unknown members vanish", R"({"layout": {"aspectPreset": "4:3"}, "colour": "red"})",
       R"({"layout.aspect": "4:3"})"},
      {"a nested null hides the flat value", R"({"furniture": {"legend": null}, "legend.visible": true})", R"({})"},
      {"flat members beside the nested layout", R"({"layout": {}, "title.size": 30})", R"({"title.size": 30})"},
      {"flat unknown members vanish too", R"({"colour": "red", "font.family": "Inter"})", R"({"font.family": "Inter"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are parsed, so the order in which the expected text lists its members does not
    // matter.
    EXPECT_EQ(chart_template_style_normalize(Json::parse(c.in)), Json::parse(c.out));
  }
}

TEST(ChartDefaultsNormalize, HexColourTest) {
  // At most one # and six hex digits of either case, with white space allowed around them.
  for (const char* yes : {"a1b2c3", "#A1B2C3", "  #abcdef\t", "000000"}) EXPECT_TRUE(is_hex_color(yes)) << yes;
  // The last one has white space inside, which trimming at the ends does not remove.
  for (const char* no : {"", "#", "abcde", "abcdefa", "##abcdef", "ghijkl", "#abc def"}) EXPECT_FALSE(is_hex_color(no)) << no;
}

}  // namespace
}  // namespace pelnor::chart_defaults_test
