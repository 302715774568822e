// Records whose keys stand in their container's object: template sharing and connector prefs.
#include <gtest/gtest.h>

#include <string>

#include "connectors/connector_prefs.h"
#include "templates/template_sharing.h"

using namespace pelnor::connectors;
using namespace pelnor::templates;

namespace pelnor {
namespace {

// Stand-ins for the containers that hold these records.
struct TemplateRecord {
  std::string id;
  // Read from the same JSON object as the id, not from a nested "shared" object.
  templates::Shared shared;
};
struct ConnectorRecord {
  std::string name;
  connectors::ConnectorPrefs prefs;
};

// Flattening lets the shared record pick its keys out of the template's own object, next to "id".
// The description is static, so it is built on the first call and reused by later ones.
base::Result<TemplateRecord> json_read(base::json::Source& in, base::json::Tag<TemplateRecord>) {
  static const auto record = base::json::Record<TemplateRecord>("SlideTemplate")
                                 .required("id", &TemplateRecord::id)
                                 .flatten(&TemplateRecord::shared, templates::shared_record());
  return record.read(in);
}

// Works like the reader above, with the connector preferences flattened beside "name".
base::Result<ConnectorRecord> json_read(base::json::Source& in, base::json::Tag<ConnectorRecord>) {
  static const auto record = base::json::Record<ConnectorRecord>("StoredConnector")
                                 .required("name", &ConnectorRecord::name)
                                 .flatten(&ConnectorRecord::prefs, connectors::connector_prefs_record());
  return record.read(in);
}

TEST(TemplateSharing, ReadsBesideTheTemplatesKeys) {
  using templates::Shared;
  using templates::TemplateSpace;
  const TemplateSpace team{"team", "t1", "Team"};
  // Starts from the defaults and sets just the space, so the comparison also fails if an unrelated
  // field loses its default.
  Shared in_team;
  in_team.space = team;
  Shared all_set;
  all_set.can_edit = false;
  all_set.version = 3;
  all_set.guide_version = 4;
  all_set.inherited_chart_defaults_id = "cd";
  struct Case {
    std::string text;
    Shared shared;
  };
  // An unknown key such as "title" is passed over, and a null space or chart defaults id reads as
  // not set. A space may be an object with extra keys or an array in the order type, id, name, and
  // the shared keys may come before "id".
  const Case cases[] = {
      {R"({"id":"x","title":"kept aside"})", Shared{}},
      {R"({"id":"x","space":null})", Shared{}},
      {R"({"space":{"type":"team","id":"t1","name":"Team","extra":[1]},"id":"x"})", in_team},
      {R"({"id":"x","space":["team","t1","Team"]})", in_team},
      {R"({"id":"x","version":3,"guide_version":4,"can_edit":false,"inherited_chart_defaults_id":"cd"})",
       all_set},
      {R"({"id":"x","inherited_chart_defaults_id":null})", Shared{}},
  };
  for (const auto& c : cases) {
    const auto t = base::json::read_text<TemplateRecord>(c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error();
    EXPECT_EQ(t->id, "x");
    EXPECT_EQ(t->shared, c.shared) << c.text;
    // Reads the same text again from a parsed value, since both sources must give the same record.
    const auto v = base::json::read_value<TemplateRecord>(base::json::Json::parse(c.text));
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->shared, c.shared) << c.text;
  }
}

TEST(TemplateSharing, Refused) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Each column is the length of the whole text: the shared keys are judged once the outer object
  // has ended, so the position is its closing brace and not the bad value. For example,
  // {"id":"x","version":-1} has 23 characters and reports column 23. Unlike a null space, a null
  // version is refused, and so is 3.0, although it is a whole number.
  const Case cases[] = {
      {R"({"id":"x","space":{"type":"team","id":"t1"}})", "missing field `name` at line 1 column 44"},
      {R"({"id":"x","version":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 23"},
      {R"({"id":"x","version":"3"})", R"(invalid type: string "3", expected u64 at line 1 column 24)"},
      {R"({"id":"x","version":null})", "invalid type: null, expected u64 at line 1 column 25"},
      {R"({"id":"x","version":3.0})", "invalid type: floating point `3.0`, expected u64 at line 1 column 24"},
      {R"({"id":"x","can_edit":1})", "invalid type: integer `1`, expected a boolean at line 1 column 23"},
      {R"({"id":"x","space":["team","t1"]})",
       "invalid length 2, expected struct TemplateSpace with 3 elements at line 1 column 32"},
      {R"({"id":"x","space":["team","t1","T","x"]})",
       "invalid length 4, expected fewer elements in array at line 1 column 40"},
      {R"({"id":"x","space":"team"})", R"(invalid type: string "team", expected struct TemplateSpace at line 1 column 25)"},
      {R"({"id":"x","version":1,"version":1})", "duplicate field `version` at line 1 column 34"},
  };
  // The message is compared whole, so its wording and its position are both fixed by this table.
  for (const auto& c : cases) {
    const auto t = base::json::read_text<TemplateRecord>(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error(), c.message) << c.text;
  }
}

TEST(ConnectorPrefs, ReadsBesideTheConnectorsKeys) {
  using connectors::ConnectorPrefs;
  // The url belongs to neither part of the record and is ignored. With no preference keys present,
  // the connector counts as enabled.
  const auto plain = base::json::read_text<ConnectorRecord>(R"({"name":"n","url":"https://x.example"})");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->prefs, ConnectorPrefs{});
  EXPECT_TRUE(plain->prefs.enabled);

  // Preference keys stand on both sides of "name", so reading must not depend on their order.
  const auto set = base::json::read_text<ConnectorRecord>(
      R"({"enabled":false,"name":"n","disabled_tools":[],"always_allow":["a","b"]})");
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(set->prefs, (ConnectorPrefs{false, {}, {"a", "b"}}));

  // A null list is an error, not an empty list.
  EXPECT_EQ(base::json::read_text<ConnectorRecord>(R"({"name":"n","disabled_tools":null})").error(),
            "invalid type: null, expected a sequence at line 1 column 34");
  EXPECT_EQ(base::json::read_text<ConnectorRecord>(R"({"name":"n","enabled":true,"enabled":false})").error(),
            "duplicate field `enabled` at line 1 column 43");
  // A value that is already parsed has no text position, so the message ends without line and
  // column.
  EXPECT_EQ(base::json::read_value<ConnectorRecord>(base::json::Json::parse(R"({"name":"n","enabled":"yes"})")).error(),
            R"(invalid type: string "yes", expected a boolean)");
}

}  // namespace
}  // namespace pelnor
