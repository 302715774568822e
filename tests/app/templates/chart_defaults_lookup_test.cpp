// Resolving a set of chart defaults by id or name: the user's own sets, then the shared sets of
// the sharing cache (by id only).
#include <gtest/gtest.h>

#include "chart_defaults_fixture.h"
#include "sharing/sharing_cache.h"
#include "templates/chart_defaults_lookup.h"

namespace pelnor::chart_defaults_test {
namespace {

class ChartDefaultsLookup : public ChartDefaultsFixture {
 protected:
  void SetUp() override {
    ChartDefaultsFixture::SetUp();
    set_shared_chart_defaults_finder(sharing::sharing_find_remote_set);
    ChartTemplatesStore store = chart_templates_store_empty();
    store.templates = {set("id-brand", " Brand ", Json{{"title.size", 20}}), set("id-report", "Report", Json{{"title.size", 30}}),
                       set("\xc3\x89t\xc3\xa9", "Id of a third", Json{{"title.size", 40}})};
    put_store(store);
    // A project's own set and an organisation set in the sharing cache; the project's "dup" and
    // the organisation's "org" carry styles in the nested layout.
    sharing::Cache cache;
    sharing::ProjectSets project;
    project.project_id = "hp-1";
    project.sets = {Json{{"id", "shared-1"}, {"name", "Shared"}, {"style", Json{{"furniture", Json{{"legendPosition", "top"}}}}}},
                    Json{{"id", "report"}, {"name", "Lower-case id"}, {"style", Json{{"title.size", 11}}}}};
    project.organization_sets = {Json{{"id", "org"}, {"name", "Org"}}};
    cache.project_sets = {project};
    ASSERT_TRUE(sharing::sharing_cache_write(cache).has_value());
  }
  void TearDown() override {
    set_shared_chart_defaults_finder(nullptr);
    ChartDefaultsFixture::TearDown();
  }
  Json look(std::optional<std::string_view> ref) {
    auto style = chart_defaults_lookup(app(), ref);
    EXPECT_TRUE(style.has_value()) << style.error();
    return style.value_or(Json());
  }
};

TEST_F(ChartDefaultsLookup, ResolvesOwnSetsByIdOrNameThenSharedById) {
  struct Case {
    std::optional<std::string_view> ref;
    Json style;
  };
  const Case cases[] = {
      {std::nullopt, Json{{"title.size", 20}}},
      {"", Json{{"title.size", 20}}},
      {"   ", Json{{"title.size", 20}}},
      {" brand ", Json{{"title.size", 20}}},
      {"BRAND", Json{{"title.size", 20}}},
      {"id-report", Json{{"title.size", 30}}},
      {"  id-report\t", Json{{"title.size", 30}}},
      // "report" is a shared set's id and the name of an own set: the own set wins.
      {"report", Json{{"title.size", 30}}},
      {"shared-1", Json{{"legend.position", "topCenter"}}},  // normalised
      {"org", Json::object()},                                 // found, without a style
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ref.value_or("(none)")));
    EXPECT_EQ(look(c.ref), c.style);
  }
}

TEST_F(ChartDefaultsLookup, FirstMatchInListOrderWins) {
  // The second set's id is the first set's name.
  ChartTemplatesStore store = chart_templates_store_empty();
  store.templates = {set("x", "second", Json{{"title.size", 10}}), set("second", "Other", Json{{"title.size", 12}})};
  put_store(store);
  EXPECT_EQ(look("second"), (Json{{"title.size", 10}}));
}

TEST_F(ChartDefaultsLookup, NotFoundListsTheNames) {
  struct Case {
    std::string_view ref;
    std::string error;
  };
  const Case cases[] = {
      {"  Nope ", "No chart template \"Nope\". Hub has \" Brand \", \"Report\", \"Id of a third\"."},
      {"Shared", "No chart template \"Shared\". Hub has \" Brand \", \"Report\", \"Id of a third\"."},  // shared by name
      {"SHARED-1", "No chart template \"SHARED-1\". Hub has \" Brand \", \"Report\", \"Id of a third\"."},
      {"\xc3\xa9t\xc3\xa9", "No chart template \"\xc3\xa9t\xc3\xa9\". Hub has \" Brand \", \"Report\", \"Id of a third\"."},
  };
  for (const Case& c : cases) {
    auto style = chart_defaults_lookup(app(), c.ref);
    ASSERT_FALSE(style.has_value());
    EXPECT_EQ(style.error(), c.error);
  }
  // Ids compare exactly: the accented id matches only as written.
  EXPECT_EQ(look("\xc3\x89t\xc3\xa9"), (Json{{"title.size", 40}}));
}

TEST_F(ChartDefaultsLookup, NoSetsAndAnUnreadableCache) {
  put_store(chart_templates_store_empty());
  EXPECT_EQ(look(std::nullopt), Json::object());
  EXPECT_EQ(look(" "), Json::object());
  write(home_.app_data() / "sharing.json", "{broken");
  auto missing = chart_defaults_lookup(app(), "shared-1");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No chart template \"shared-1\". Hub has no chart templates.");
}

}  // namespace
}  // namespace pelnor::chart_defaults_test
