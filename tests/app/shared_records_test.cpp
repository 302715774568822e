// Readers of the shared records read from built-in documents and command arguments.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "documents/chart_settings_catalog.h"
#include "connectors/connector_kind.h"
#include "dev/dev_args.h"
#include "mcp/recipes.h"
#include "documents/office_channels.h"

namespace pelnor {
namespace {

using base::json::Json;

// Pins how JSON becomes the shared records, down to the exact words and positions of errors. Most
// tests read text directly, where an error carries its line and column; others read a Json value
// that is already parsed, where positions and repeated keys are gone. Records can be written as
// objects or as arrays in field order, and the tests cover both forms along with defaults, skipped
// keys and refusals. A change in a reader's field order or wording shows up here.
base::Result<SettingDef> read_setting(const std::string& text) { return base::json::read_text<SettingDef>(text); }

TEST(SettingDefReader, MinimalRowTakesDefaults) {
  const auto row = read_setting(R"({"id":"legend","label":"Legend","type":"enum"})");
  ASSERT_TRUE(row) << row.error();
  // Starts from a default SettingDef, so the comparison also proves that the fields missing from
  // the text kept their defaults.
  SettingDef expected;
  expected.id = "legend";
  expected.label = "Legend";
  expected.type = "enum";
  EXPECT_EQ(*row, expected);
}

TEST(SettingDefReader, FullRowAndSkippedKeys) {
  // The keys from "group" on, apart from none that the test looks at, have no part in the record:
  // they are skipped whatever their value, nested arrays and objects included.
  const auto row = read_setting(R"({
    "id": "t", "label": "T", "type": "text", "templatable": true, "min": -1, "max": null,
    "options": ["a", "b"], "aliases": {"x": "a", "y": "b", "x": "c"}, "maxLength": 40,
    "format": "hex", "allowEmpty": true, "minItems": 1, "maxItems": 3, "mcp": ["m"],
    "group": "g", "since": 2, "surfacePolicy": {"a": [1, {"b": null}]}, "bindings": [[[]]], "excludeChartTypes": []
  })");
  ASSERT_TRUE(row) << row.error();
  EXPECT_TRUE(row->templatable);
  EXPECT_EQ(row->min, -1);
  // An explicit null reads like a missing key here, though templatable and mcp refuse null in the
  // test below.
  EXPECT_FALSE(row->max);
  EXPECT_EQ(row->options, (std::vector<std::string>{"a", "b"}));
  // Keys repeated inside a map are allowed and the last one wins, so x ends as "c". A repeated
  // field of the record itself is an error.
  EXPECT_EQ(row->aliases, (std::map<std::string, std::string>{{"x", "c"}, {"y", "b"}}));
  EXPECT_EQ(row->max_length, 40u);
  EXPECT_EQ(row->format, "hex");
  EXPECT_TRUE(row->allow_empty);
  EXPECT_EQ(row->min_items, 1u);
  EXPECT_EQ(row->max_items, 3u);
  EXPECT_EQ(row->mcp, std::vector<std::string>{"m"});
}

// Columns count from 1 and point at the last character read. For "min" the opening brace and base
// take 32 characters, then the comma, the quoted key and the colon reach 39, so 1.5 ends at column
// 42. The second "label" is reported at column 41, the colon after it.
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

// The number in "invalid length" is the place of the element found missing, not the count given:
// three elements report 4, while nine and ten both report 11. The tenth and the fourteenth may be
// left out, as the rows with nine and thirteen elements show.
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
    // Success is shown as an empty string, so good and bad rows share one comparison.
    EXPECT_EQ(row ? "" : row.error(), c.message) << c.text;
  }
  // The table proves just that this row reads; here the thirteenth and fourteenth elements are
  // seen to land in max_items and mcp.
  const auto full = read_setting(R"(["i","l","t",true,1,2,null,null,5,"f",true,0,9,["m"]])");
  EXPECT_EQ(full->mcp, std::vector<std::string>{"m"});
  EXPECT_EQ(full->max_items, 9u);
}

TEST(SettingsFileReader, Catalogue) {
  // The other keys of the catalogue are skipped; "settings" must be there, but its list may be
  // empty.
  const auto empty = read_settings_file(R"({"version": 3, "surfaces": {}, "settings": [], "bindingSets": []})");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->settings.empty());
  EXPECT_EQ(read_settings_file(R"({"version": 3})").error(), "missing field `settings` at line 1 column 14");
  EXPECT_EQ(read_settings_file(R"({"settings": null})").error(),
            "invalid type: null, expected a sequence at line 1 column 17");
  // An array is taken as the positional form, so an empty one is short of its one element and not
  // of the wrong type.
  EXPECT_EQ(read_settings_file(R"([])").error(),
            "invalid length 0, expected struct SettingsFile with 1 element at line 1 column 2");
  // One bad row fails the whole catalogue.
  const auto bad = read_settings_file("{\"settings\": [\n {\"id\":\"a\",\"label\":\"A\",\"type\":\"t\"},\n {\"id\":\"b\"}]}");
  ASSERT_FALSE(bad);
  // Lines are counted in the text: the row {"id":"b"} stands on the third, where the leading space
  // is column 1 and the row's closing brace column 11.
  EXPECT_EQ(bad.error(), "missing field `label` at line 3 column 11");
}

// The second "prod" replaces the first as a whole, and "beta" uses the positional form with id
// before origin. Keys such as displayName and manifestFile are skipped.
TEST(OfficeChannelTable, Document) {
  const auto table = read_office_channel_table(R"({
    "prod": {"id": "p1", "origin": "https://a.example", "displayName": "A", "idPrefix": "x",
             "manifestFile": "m.xml", "halvestromEnv": "prod", "halvestromUrl": "https://b.example"},
    "beta": ["b1", "https://c.example"],
    "prod": {"id": "p2", "origin": "https://d.example"}
  })");
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->size(), 2u);
  // "beta" comes first although the text starts with "prod", so the table does not keep the order
  // of the document.
  EXPECT_EQ(table->begin()->first, "beta");
  EXPECT_EQ(table->at("prod"), (OfficeChannelIdentity{"p2", "https://d.example"}));
  EXPECT_EQ(table->at("beta"), (OfficeChannelIdentity{"b1", "https://c.example"}));

  EXPECT_EQ(read_office_channel_table("{\n  \"prod\": {\"id\": \"p\"}\n}").error(),
            "missing field `origin` at line 2 column 21");
  EXPECT_EQ(read_office_channel_table("[]").error(), "invalid type: sequence, expected a map at line 1 column 1");
}

// Just the outer array is checked. Its items stay raw Json, so a number and a null pass through
// and code that uses a recipe must check its shape.
TEST(RecipeList, Document) {
  const auto recipes = mcp::read_recipe_list(R"([{"name": "b"}, {"name": "a"}, 3, null])");
  ASSERT_TRUE(recipes) << recipes.error();
  ASSERT_EQ(recipes->size(), 4u);
  EXPECT_EQ((*recipes)[0]["name"], "b");
  EXPECT_EQ((*recipes)[3], nullptr);
  EXPECT_EQ(mcp::read_recipe_list(R"({"name": "a"})").error(), "invalid type: map, expected a sequence at line 1 column 1");
  // Column 16 is the closing bracket, the place where the comma turns out to have nothing after
  // it.
  EXPECT_EQ(mcp::read_recipe_list(R"([{"name": "a"},])").error(), "trailing comma at line 1 column 16");
}

// A variant may be a plain string or an object with the variant as key and null as value. Names
// match exactly: neither other letter case nor a leading space is accepted.
TEST(ConnectorKindReader, VariantNames) {
  using connectors::ConnectorAuthKind;
  using connectors::ConnectorKind;
  EXPECT_EQ(*base::json::read_text<ConnectorKind>(R"("http")"), ConnectorKind::http);
  EXPECT_EQ(*base::json::read_text<ConnectorKind>(R"( { "stdio" : null } )"), ConnectorKind::stdio);
  EXPECT_EQ(*base::json::read_text<ConnectorAuthKind>(R"("oauth")"), ConnectorAuthKind::oauth);
  EXPECT_EQ(*base::json::read_value<ConnectorKind>(Json::parse(R"({"http":null})")), ConnectorKind::http);
  struct Case {
    std::string text;
    std::string message;
  };
  const Case kind_cases[] = {
      {R"("HTTP")", "unknown variant `HTTP`, expected `http` or `stdio` at line 1 column 6"},
      {R"(" http")", "unknown variant ` http`, expected `http` or `stdio` at line 1 column 7"},
      {R"(1)", "invalid type: integer `1`, expected variant identifier at line 1 column 1"},
      {R"({"http":true})", "invalid type: boolean `true`, expected null at line 1 column 12"},
  };
  for (const auto& c : kind_cases) EXPECT_EQ(base::json::read_text<ConnectorKind>(c.text).error(), c.message) << c.text;
  EXPECT_EQ(base::json::read_text<ConnectorAuthKind>(R"("basic")").error(),
            "unknown variant `basic`, expected one of `none`, `header`, `oauth` at line 1 column 7");
  EXPECT_EQ(connectors::connector_kind_name(ConnectorKind::stdio), "stdio");
  EXPECT_EQ(connectors::connector_auth_kind_name(ConnectorAuthKind::header), "header");
}

TEST(DevArgs, TextArguments) {
  const Json args = Json::parse(R"({"name": "x", "count": 5, "none": null})");
  EXPECT_EQ(*dev_arg_str(args, "name"), "x");
  // A number, a null and a missing key are treated alike: the required form gives the same message
  // and the optional form gives nothing, without turning 5 into "5".
  for (const char* key : {"count", "none", "missing"}) {
    EXPECT_EQ(dev_arg_str(args, key).error(), std::string(key) + " is required.");
    EXPECT_FALSE(dev_arg_opt_str(args, key));
  }
  // An array that contains the word "name" has no such key, so the argument counts as missing and
  // not as an error of type.
  EXPECT_EQ(dev_arg_str(Json::array({"name"}), "name").error(), "name is required.");
  EXPECT_EQ(dev_arg_opt_str(args, "name"), "x");
}

// Arguments without a usable "space" key, or with null, mean that no space was given, which is a
// success. A value that is there but malformed is an error, with "space: " in front and no
// position, since the Json was parsed before.
TEST(DevArgs, SpaceArgument) {
  struct Case {
    std::string args;
    std::string result;  // "type/id", "absent" or the message
  };
  const Case cases[] = {
      {R"({})", "absent"},
      {R"({"space": null})", "absent"},
      {R"("not an object")", "absent"},
      {R"({"space": {"id": "s1", "type": "team", "extra": 1}})", "team/s1"},
      {R"({"space": ["team", "s1"]})", "team/s1"},
      {R"({"space": {}})", "space: missing field `type`"},
      {R"({"space": {"type": "team"}})", "space: missing field `id`"},
      {R"({"space": "team"})", R"(space: invalid type: string "team", expected struct SpaceRef)"},
      {R"({"space": {"type": "team", "id": 7}})", "space: invalid type: integer `7`, expected a string"},
      {R"({"space": ["team", "s1", "x"]})", "space: invalid length 3, expected fewer elements in array"},
      {R"({"space": ["team"]})", "space: invalid length 1, expected struct SpaceRef with 2 elements"},
      {R"({"space": ["team", 1]})", "space: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    const auto space = space_ref_from_json(Json::parse(c.args));
    // Three outcomes are told apart in this order: a failed result, a success holding no space,
    // and a space. The outer result has to be checked before it is dereferenced.
    const std::string shown = !space ? space.error() : *space ? (*space)->type + "/" + (*space)->id : "absent";
    EXPECT_EQ(shown, c.result) << c.args;
  }
}

// Needs the text reader, because parsing to a Json value first leaves a single "type". A third
// array element also reads differently here: "trailing characters" in text, "invalid length 3" in
// a parsed value.
TEST(SpaceRefReader, DuplicateKeysShowInText) {
  EXPECT_EQ(base::json::read_text<SpaceRef>(R"({"type":"a","id":"b","type":"a"})").error(),
            "duplicate field `type` at line 1 column 28");
  EXPECT_EQ(base::json::read_text<SpaceRef>(R"(["a","b","c"])").error(), "trailing characters at line 1 column 10");
}

}  // namespace
}  // namespace pelnor
