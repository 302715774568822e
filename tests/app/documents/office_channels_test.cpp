// The office add-in channel table read from its built-in document.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "documents/office_channels.h"

using namespace pelnor::documents;

namespace pelnor {
namespace {

using base::json::Json;

TEST(OfficeChannelTable, Document) {
  // The input mixes both accepted forms: an object with named fields, whose extra keys are
  // ignored, and an array read by position as id, then origin.
  const auto table = read_office_channel_table(R"({
    "prod": {"id": "p1", "origin": "https://a.example", "displayName": "A", "idPrefix": "x",
             "manifestFile": "m.xml", "halvestromEnv": "prod", "halvestromUrl": "https://b.example"},
    "beta": ["b1", "https://c.example"],
    "prod": {"id": "p2", "origin": "https://d.example"}
  })");
  ASSERT_TRUE(table) << table.error();
  // "prod" occurs twice but gives one entry, and the later one wins, so its id is "p2".
  ASSERT_EQ(table->size(), 2u);
  EXPECT_EQ(table->begin()->first, "beta");
  EXPECT_EQ(table->at("prod"), (OfficeChannelIdentity{"p2", "https://d.example"}));
  EXPECT_EQ(table->at("beta"), (OfficeChannelIdentity{"b1", "https://c.example"}));

  EXPECT_EQ(read_office_channel_table("{\n  \"prod\": {\"id\": \"p\"}\n}").error(),
            "missing field `origin` at line 2 column 21");
  EXPECT_EQ(read_office_channel_table("[]").error(), "invalid type: sequence, expected a map at line 1 column 1");
}

}  // namespace
}  // namespace pelnor
