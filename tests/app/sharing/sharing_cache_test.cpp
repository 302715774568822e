/*
 * Checks the stored text of the sharing cache and the functions that answer from it. The first two
 * tests work on text alone: sharing_cache_from_text parses it and sharing_cache_to_text prints it.
 * The fixture tests put chosen bytes in sharing.json and then ask the reading functions, so no
 * sync has a part in the answers. The last test takes the write path and makes it fail.
 */
#include <gtest/gtest.h>

#include "base/test/log_capture.h"
#include "sharing_fixture.h"

namespace pelnor::sharing_test {
namespace {

// The stored form: declared order for the cache's own keys, byte order inside the service's
// objects, values kept exactly (integers, floats, unicode, nesting).
TEST(SharingCacheText, GoldenRoundTrip) {
  // The input is out of order on purpose: spaces come first, object keys are unsorted and one
  // top-level key is unknown. 18446744073709551615 is 2^64 - 1, which fits neither a signed 64-bit
  // integer nor a double exactly, so a number type that is too narrow shows up in the output.
  const std::string input =
      R"({"spaces":[{"type":"project","name":"Plan","id":"hp-1","can_edit":true}],"unknown":[1],)"
      R"("projects":[{"name":"Pl\u00e4n","id":"hp-1","z":1.5,"a":[18446744073709551615,-3,{"y":null,"b":"x"}]}],)"
      R"("project_sets":[{"sets":[{"style":{"k":2,"c":1},"id":"s1"}],"can_edit":true,"project_id":"hp-1"}]})";
  // The unknown key is gone, and the absent default_id and organization_sets are written out as
  // null and []. In the project set, project_id precedes can_edit because that is the declared
  // order; in the style, c precedes k by byte order.
  const std::string golden = R"({
  "projects": [
    {
      "a": [
        18446744073709551615,
        -3,
        {
          "b": "x",
          "y": null
        }
      ],
      "id": "hp-1",
      "name": "Plän",
      "z": 1.5
    }
  ],
  "project_sets": [
    {
      "project_id": "hp-1",
      "default_id": null,
      "can_edit": true,
      "sets": [
        {
          "id": "s1",
          "style": {
            "c": 1,
            "k": 2
          }
        }
      ],
      "organization_sets": []
    }
  ],
  "spaces": [
    {
      "can_edit": true,
      "id": "hp-1",
      "name": "Plan",
      "type": "project"
    }
  ]
})";
  auto cache = sharing_cache_from_text(input);
  ASSERT_TRUE(cache.has_value()) << cache.error();
  EXPECT_EQ(sharing_cache_to_text(*cache), golden);
  // Reading the printed text must give an equal Cache, so printing loses nothing that the first
  // parse kept.
  auto again = sharing_cache_from_text(golden);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(*again, *cache);
  EXPECT_EQ(sharing_cache_to_text(Cache{}), "{\n  \"projects\": [],\n  \"project_sets\": [],\n  \"spaces\": []\n}");
}

TEST(SharingCacheText, WhatMakesTheFileUnreadable) {
  // An absent list reads as empty, but an explicit null is an error. default_id accepts null,
  // can_edit does not. A repeated key is refused at the cache's own levels.
  struct Case {
    std::string text;
    bool readable;
  } cases[] = {
      {"{}", true},
      {" {\"projects\": []}\n", true},
      {R"({"project_sets":[{"project_id":"p"}]})", true},  // can_edit defaults to false
      {R"({"project_sets":[{"project_id":"p","default_id":null}]})", true},
      {R"({"projects": null})", false},
      {R"({"project_sets":[{"can_edit":true}]})", false},  // no project_id
      {R"({"project_sets":[{"project_id":"p","can_edit":"true"}]})", false},
      {R"({"project_sets":[{"project_id":"p","can_edit":null}]})", false},
      {R"({"projects":[],"projects":[]})", false},
      {R"({"project_sets":[{"project_id":"p","project_id":"q"}]})", false},
      {R"({"projects":[{"id":"a","id":"b"}]})", true},  // inside the service's objects: kept as read
      {"{} x", false},
      {"[", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sharing_cache_from_text(c.text).has_value(), c.readable) << c.text;
  auto sets = sharing_cache_from_text(R"({"project_sets":[{"project_id":"p"}]})");
  EXPECT_FALSE(sets->project_sets.at(0).can_edit);
}

class SharingCache : public SharingFixture {
 protected:
  // The ASSERT returns from put alone: after a failed write the test is marked failed but its body
  // runs on.
  void put(std::string_view text) {
    ASSERT_TRUE(base::write_file_atomic(home_.app_data() / "sharing.json", text, {.create_parents = true}));
  }
};

TEST_F(SharingCache, NoFileIsTheEmptyCache) {
  const Json expected{{"projects", Json::array()},
                      {"registration_available", true},
                      {"signed_in", true},
                      {"spaces", Json::array()},
                      {"sync_failed", false}};
  EXPECT_EQ(sharing_state(app()), expected);
  EXPECT_TRUE(sharing_spaces_list().empty());
  EXPECT_FALSE(sharing_find_remote_set("s1"));
  // An unreadable file reads as empty too, said once per failure however often it is read,
  // and it is left in place.
  base::LogCapture log;
  put(R"({"projects": null})");
  EXPECT_EQ(sharing_cache_read(), Cache{});
  EXPECT_EQ(sharing_cache_read(), Cache{});
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("the sharing cache is unreadable and is treated as empty")) << log.lines().at(0);
  put(R"({"projects": 5})");
  EXPECT_EQ(sharing_cache_read(), Cache{});
  // The two reads of the first bad text gave one line; new bytes that fail as well count as a new
  // failure and bring the total to 2.
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(*base::read_file(home_.app_data() / "sharing.json", 100), R"({"projects": 5})");
}

TEST_F(SharingCache, StateSpacesAndRemoteSets) {
  const std::string linked = add_local("Local plan", "hp-1");
  put(R"({
    "projects": [{"id": "hp-1", "name": "Plan"}, {"id": "hp-2"}, null, 7, {"id": 5}],
    "project_sets": [
      {"project_id": "hp-1", "default_id": "s1", "can_edit": true,
       "sets": [{"id": "s1", "name": "Brand", "style": {"n": 1}, "extra": true}, {"id": "dup", "style": "own"}],
       "organization_sets": [{"id": "dup", "style": "org"}, {"id": "o1"}]},
      {"project_id": "hp-1", "sets": [{"id": "ignored"}]},
      {"project_id": "hp-3", "sets": [{"id": "dup", "style": "later"}]}
    ],
    "spaces": [
      {"type": "project", "id": "hp-1", "name": "Plan", "can_edit": true},
      {"type": "project", "id": "hp-2", "name": "Two", "can_edit": "true"},
      {"type": "organization", "id": "org", "name": "Org", "can_edit": true},
      {"type": "project", "id": "hp-4", "name": "Four"}
    ]})");
  sync_failed = true;
  registration_unavailable = true;
  const Json state = sharing_state(app());
  // The null entry turns into an object with a null workspace_id, 7 passes through unchanged, and
  // the numeric id 5 matches no local project. Of the two project_sets for hp-1 the first wins, so
  // "ignored" is absent. Sets are cut down to id, name and thumbnail.
  EXPECT_EQ(state["projects"], Json::parse(R"([
    {"id": "hp-1", "name": "Plan", "workspace_id": ")" + linked + R"(",
     "chart_defaults": {"default_id": "s1", "can_edit": true,
                        "sets": [{"id": "s1", "name": "Brand", "thumbnail": null},
                                 {"id": "dup", "name": null, "thumbnail": null}]}},
    {"id": "hp-2", "workspace_id": null},
    {"workspace_id": null},
    7,
    {"id": 5, "workspace_id": null}
  ])"));
  EXPECT_EQ(state["spaces"].size(), 4u);
  EXPECT_FALSE(state["registration_available"]);
  EXPECT_TRUE(state["sync_failed"]);

  // The state shows the four spaces as stored, while this list wants type "project" and a can_edit
  // that is the boolean true. The string "true", the organization and the missing can_edit drop
  // one space each, leaving hp-1.
  const auto spaces = sharing_spaces_list();
  ASSERT_EQ(spaces.size(), 1u);
  EXPECT_EQ(spaces[0]["id"], "hp-1");

  EXPECT_EQ(sharing_find_remote_set("s1"), (Json{{"n", 1}}));
  EXPECT_EQ(sharing_find_remote_set("dup"), Json("own"));  // own sets first, then the first project
  // A set without a style yields a JSON null, which differs from the empty result for "S1" below,
  // where the case of the id does not match.
  EXPECT_EQ(sharing_find_remote_set("o1"), Json(nullptr));  // found, without a style
  EXPECT_FALSE(sharing_find_remote_set("S1"));
}

TEST_F(SharingCache, WriteFailureKeepsTheFile) {
  // The app data folder cannot be made: a file stands in its place.
  std::filesystem::remove_all(home_.app_data());
  ASSERT_TRUE(base::write_file_atomic(home_.app_data(), "x"));
  auto written = sharing_cache_write(Cache{});
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().starts_with("Could not store shared projects: ")) << written.error();
}

}  // namespace
}  // namespace pelnor::sharing_test
