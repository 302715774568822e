// Shared PowerPoint templates as the account service lists them, the share record kept with each
// and the labels of sharing spaces.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "templates/shared_file.h"
#include "templates/template_space.h"

using namespace pelnor::templates;

namespace pelnor::templates {
namespace {

// A parse failure is recorded with EXPECT, since ASSERT can only be used in a function that
// returns void. The null returned then lets the caller carry on, and the error text is only read
// when there is one.
base::json::Json parsed(std::string_view text) {
  auto value = base::json::parse(text);
  EXPECT_TRUE(value.has_value()) << value.error();
  return value.value_or(nullptr);
}

// Three of the twelve entries in template arrays survive: "t-1", the id of exactly 64 letters and
// "T9". The kind must be "pptx" in lower case, and the id must be a text of 1 to 64 characters;
// slashes, dots and underscores rule it out. The second space holds an object where the array
// belongs and so adds nothing.
TEST(SharedTemplates, ListsOnlyPptxTemplatesWithUsableIds) {
  const std::string id64(64, 'a');
  const auto spaces = parsed(R"([
    {"type":"project","id":"hp-1","name":"Sales","templates":[
      {"kind":"pptx","id":"t-1","name":"Deck","can_edit":true,"version":4,"guide_version":2,
       "file":{"sha256":"ab","version":7},"extra":1},
      {"kind":"PPTX","id":"t-2"},
      {"kind":"gslides","id":"t-3"},
      {"kind":"pptx","id":""},
      {"kind":"pptx","id":"a/b"},
      {"kind":"pptx","id":".."},
      {"kind":"pptx","id":"t_4"},
      {"kind":"pptx","id":")" + id64 + R"(b"},
      {"kind":"pptx","id":")" + id64 + R"("},
      {"kind":"pptx","id":7},
      "not an object"]},
    {"type":"organization","id":"org","name":3,"templates":{"kind":"pptx","id":"x"}},
    {"type":7,"templates":[
      {"kind":"pptx","id":"T9","name":5,"can_edit":"true","version":-1,"guide_version":1.5,
       "file":{"sha256":5,"version":"7"}}]}
  ])");
  const auto listed = shared_templates_from_json(spaces);
  // ASSERT stops the test here, because the lines below index into the list.
  ASSERT_EQ(listed.size(), 3u);

  // The two versions must not be swapped: 4 is the template's own, 7 comes from inside "file", and
  // 2 is the guide's.
  EXPECT_EQ(listed[0], (SharedPptxTemplate{"t-1", "Deck", {{"project", "hp-1", "Sales"}, true, 4, "ab", 7, 2, {}}}));
  EXPECT_EQ(listed[1].id, id64);
  // An entry with just a kind and an id still takes over the whole space it was listed in.
  EXPECT_EQ(listed[1].shared_file, (SharedFile{{"project", "hp-1", "Sales"}, false, 0, "", 0, 0, {}}));
  // Wrong kinds fall back to empty texts, false and 0, in the space as well.
  EXPECT_EQ(listed[2], (SharedPptxTemplate{"T9", "", {{"", "", ""}, false, 0, "", 0, 0, {}}}));

  // An object is not searched for a list inside it, so the list has to be unwrapped before this
  // call.
  EXPECT_TRUE(shared_templates_from_json(parsed(R"({"data":[]})")).empty());
  EXPECT_TRUE(shared_templates_from_json(nullptr).empty());
}

TEST(SharedTemplates, ShareRecordKeepsItsKeyOrderInEveryForm) {
  SharedFile file{{"project", "hp-1", "Sales"}, true, 3, "ab12", 9, 2, {}};
  // The key "unsynced_copy" is left out while the record has none, and the keys follow the order
  // of the fields, not the alphabet.
  EXPECT_EQ(shared_file_to_text(file),
            R"({"space":{"type":"project","id":"hp-1","name":"Sales"},"can_edit":true,"version":3,)"
            R"("sha256":"ab12","file_version":9,"guide_version":2})");
  EXPECT_EQ(shared_file_to_json(file).dump(), shared_file_to_text(file));

  file.unsynced_copy = "/t/x.unsynced-5.pptx";
  EXPECT_EQ(shared_file_to_text(file, base::json::Style::pretty),
            "{\n"
            "  \"space\": {\n"
            "    \"type\": \"project\",\n"
            "    \"id\": \"hp-1\",\n"
            "    \"name\": \"Sales\"\n"
            "  },\n"
            "  \"can_edit\": true,\n"
            "  \"version\": 3,\n"
            "  \"sha256\": \"ab12\",\n"
            "  \"file_version\": 9,\n"
            "  \"guide_version\": 2,\n"
            "  \"unsynced_copy\": \"/t/x.unsynced-5.pptx\"\n"
            "}");
  EXPECT_EQ(shared_file_from_text(shared_file_to_text(file, base::json::Style::pretty)), file);

  // Unknown keys are skipped at both levels, and sha256, file_version and guide_version may be
  // missing. The space may not: its absence is reported at the closing brace, the 13th character
  // of the text below.
  const auto extra = shared_file_from_text(
      R"({"later":[1,{"a":2}],"space":{"type":"organization","id":"o","name":"Org","x":1},"can_edit":false,"version":5})");
  ASSERT_TRUE(extra.has_value()) << extra.error();
  EXPECT_EQ(*extra, (SharedFile{{"organization", "o", "Org"}, false, 5, "", 0, 0, {}}));
  EXPECT_EQ(shared_file_from_text(R"({"version":1})").error(), "missing field `space` at line 1 column 13");
}

// The type is compared exactly, so "Project" counts as unknown. Every type here other than the two
// known ones gives "Personal", and the space's own name is then dropped.
TEST(SharedTemplates, SpaceLabels) {
  struct Case {
    TemplateSpace space;
    std::string label;
  };
  const Case cases[] = {
      {{"project", "hp-1", "Sales"}, "Sales"},
      {{"organization", "o", "Acme"}, "Organization (Acme)"},
      {{"Project", "hp-1", "Sales"}, "Personal"},
      {{"personal", "me", "Mine"}, "Personal"},
      {{"", "", ""}, "Personal"},
  };
  for (const auto& c : cases) EXPECT_EQ(template_space_label(c.space), c.label) << c.space.type;
}

}  // namespace
}  // namespace pelnor::templates
