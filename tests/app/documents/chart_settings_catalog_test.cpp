// Readers of the chart settings catalogue and its rows.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "documents/chart_settings_catalog.h"

using namespace pelnor::documents;

namespace pelnor {
namespace {

using base::json::Json;

base::Result<SettingDef> read_setting(const std::string& text) { return base::json::read_text<SettingDef>(text); }

TEST(SettingDefReader, MinimalRowTakesDefaults) {
  const auto row = read_setting(R"({"id":"legend","label":"Legend","type":"enum"})");
  ASSERT_TRUE(row) << row.error();
  SettingDef expected;
  expected.id = "legend";
  expected.label = "Legend";
  expected.type = "enum";
  EXPECT_EQ(*row, expected);
}

TEST(SettingDefReader, FullRowAndSkippedKeys) {
  const auto row = read_setting(R"({
    "id": "t", "label": "T", "type": "text", "templatable": true, "min": -1, "max": null,
    "options": ["a", "b"], "aliases": {"x": "a", "y": "b", "x": "c"}, "maxLength": 40,
    "format": "hex", "allowEmpty": true, "minItems": 1, "maxItems": 3, "mcp": ["m"],
    "group": "g", "since": 2, "surfacePolicy": {"a": [1, {"b": null}]}, "bindings": [[[]]], "excludeChartTypes": []
  })");
  ASSERT_TRUE(row) << row.error();
  EXPECT_TRUE(row->templatable);
  EXPECT_EQ(row->min, -1);
  EXPECT_FALSE(row->max);
  EXPECT_EQ(row->options, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(row->aliases, (std::map<std::string, std::string>{{"x", "c"}, {"y", "b"}}));
  EXPECT_EQ(row->max_length, 40u);
  EXPECT_EQ(row->format, "hex");
  EXPECT_TRUE(row->allow_empty);
  EXPECT_EQ(row->min_items, 1u);
  EXPECT_EQ(row->max_items, 3u);
  EXPECT_EQ(row->mcp, std::vector<std::string>{"m"});
}

TEST(SettingDefReader, RefusedRows) {
  const std::string base = R"("id":"i","label":"l","type":"t")";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"{" + base + R"(,"templatable":null})", "invalid type: null, expected a boolean at line 1 column 51"},
      {"{" + base + R"(,"mcp":null})", "invalid type: null, expected a sequence at line 1 column 43"},
      {"{" + base + R"(,"min":1.5})", "invalid type: floating point `1.5`, expected i64 at line 1 column 42"},
      {"{" + base + R"(,"maxLength":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 47"},
      {"{" + base + R"(,"aliases":{"a":1}})", "invalid type: integer `1`, expected a string at line 1 column 49"},
      {R"({"id":"i"})", "missing field `label` at line 1 column 10"},
      {R"({"id":"i","label":"a","type":"t","label":"b"})", "duplicate field `label` at line 1 column 41"},
      {R"("row")", R"(invalid type: string "row", expected struct SettingDef at line 1 column 5)"},
  };
  for (const auto& c : cases) {
    const auto row = read_setting(c.text);
    ASSERT_FALSE(row) << c.text;
    EXPECT_EQ(row.error(), c.message) << c.text;
  }
}

TEST(SettingDefReader, PositionalForm) {
  struct Case {
    std::string text;
    std::string message;  // empty when the row reads
  };
  const Case cases[] = {
      {R"(["i","l","t"])", "invalid length 4, expected struct SettingDef with 14 elements at line 1 column 13"},
      {R"(["i","l","t",true,1,2,null,null,5])", "invalid length 11, expected struct SettingDef with 14 elements at line 1 column 34"},
      {R"(["i","l","t",true,1,2,null,null,5,"f"])", "invalid length 11, expected struct SettingDef with 14 elements at line 1 column 38"},
      {R"(["i","l","t",true,1,2,null,null,5,"f",true,0,9])", ""},
      {R"(["i","l","t",true,1,2,null,null,5,"f",true,0,9,["m"]])", ""},
      {R"(["i","l","t",true,1,2,null,null,5,"f",true,0,9,["m"],1])", "trailing characters at line 1 column 54"},
  };
  for (const auto& c : cases) {
    const auto row = read_setting(c.text);
    EXPECT_EQ(row ? "" : row.error(), c.message) << c.text;
  }
  const auto full = read_setting(R"(["i","l","t",true,1,2,null,null,5,"f",true,0,9,["m"]])");
  EXPECT_EQ(full->mcp, std::vector<std::string>{"m"});
  EXPECT_EQ(full->max_items, 9u);
}

TEST(SettingsFileReader, Catalogue) {
  const auto empty = read_settings_file(R"({"version": 3, "surfaces": {}, "settings": [], "bindingSets": []})");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->settings.empty());
  EXPECT_EQ(read_settings_file(R"({"version": 3})").error(), "missing field `settings` at line 1 column 14");
  EXPECT_EQ(read_settings_file(R"({"settings": null})").error(),
            "invalid type: null, expected a sequence at line 1 column 17");
  EXPECT_EQ(read_settings_file(R"([])").error(),
            "invalid length 0, expected struct SettingsFile with 1 element at line 1 column 2");
  // One bad row fails the whole catalogue.
  const auto bad = read_settings_file("{\"settings\": [\n {\"id\":\"a\",\"label\":\"A\",\"type\":\"t\"},\n {\"id\":\"b\"}]}");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "missing field `label` at line 3 column 11");
}

}  // namespace
}  // namespace pelnor
