/*
 * Runs project_listing_text and project_find_by_name over small JSON lists written in place and
 * compares the folder or the error text that comes back. The lookup takes the whole Hub reply, an
 * object with a `projects` array, while the listing takes the array itself, so list_of wraps one
 * into the other. A failed lookup must end with the listing, so a change to the listing text also
 * changes the errors expected here.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mcp/project_lookup.h"

using namespace pelnor::mcp;

namespace {

using nlohmann::json;

json list_of(json projects) { return json{{"projects", std::move(projects)}}; }

const std::string kNoProjects = "Hub has no projects yet; the user adds one in Hub (Projects \xE2\x86\x92 New project).";

TEST(ProjectLookup, ListingText) {
  EXPECT_EQ(pelnor::mcp::project_listing_text(json::array()), kNoProjects);
  EXPECT_EQ(pelnor::mcp::project_listing_text(json::object()), kNoProjects);
  // The second entry has a number for a name and no folder: both are written as empty text and the
  // line stays. The quote inside the third name is written without a backslash.
  const json projects = json::parse(R"([{"name":"Sales","folder":"/p/sales","open":true},
                                        {"name":5},
                                        {"folder":"/p/x","name":"Q\"3"}])");
  EXPECT_EQ(pelnor::mcp::project_listing_text(projects),
            "Hub's projects (name: folder):\n- \"Sales\": /p/sales\n- \"\": \n- \"Q\"3\": /p/x");
}

TEST(ProjectLookup, FindsByExactThenCaseBlindName) {
  struct Case {
    const char* what;
    json projects;
    std::string wanted;
    std::string folder;  // empty with `error` set: an error is expected
    std::string error_start = {};
  };
  const std::string more = "More than one Hub project is called ";
  const std::string none = "No Hub project is called ";
  const json sales_pair = json::parse(R"([{"name":"Sales","folder":"/S"},{"name":"sales","folder":"/s"}])");
  // Case-blind means equal lower-case forms, not full case folding: ΟΔΟΣ becomes οδος with a final
  // sigma, so οδοσ misses it, and STRASSE becomes strasse, which is not straße.
  const Case cases[] = {
      {"exact match wins over a case-blind one", sales_pair, "sales", "/s"},
      {"two case-blind matches", sales_pair, "SALES", "", more + "\"SALES\"; pass its folder. "},
      {"single case-blind match", json::parse(R"([{"name":"Sales","folder":"/S"}])"), "sAlEs", "/S"},
      {"two exact matches", json::parse(R"([{"name":"Budget","folder":"/a"},{"name":"Budget","folder":"/b"}])"),
       "Budget", "", more + "\"Budget\"; pass its folder. "},
      {"sharp s is not ss", json::parse(R"([{"name":"Straße","folder":"/st"}])"), "STRASSE", "",
       none + "\"STRASSE\". "},
      {"final sigma matches", json::parse(R"([{"name":"ΟΔΟΣ","folder":"/o"}])"), "οδος", "/o"},
      {"medial sigma does not", json::parse(R"([{"name":"ΟΔΟΣ","folder":"/o"}])"), "οδοσ", "", none},
      {"name missing or not a string", json::parse(R"([{"folder":"/a"},{"name":7,"folder":"/b"}])"), "7", "",
       none},
      {"matching project without folder", json::parse(R"([{"name":"Plain"}])"), "Plain", ""},
      {"trailing blank in the name", json::parse(R"([{"name":"Deck ","folder":"/d"}])"), "Deck", "", none},
      {"empty list", json::array(), "Any", "", none + "\"Any\". " + kNoProjects},
  };
  for (const auto& c : cases) {
    const auto r = pelnor::mcp::project_find_by_name(list_of(c.projects), c.wanted);
    // The branch hangs on error_start, not on an empty folder: the project Plain has no folder,
    // and its lookup still succeeds with an empty string.
    if (c.error_start.empty()) {
      ASSERT_TRUE(r) << c.what << ": " << r.error();
      EXPECT_EQ(*r, c.folder) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_TRUE(r.error().starts_with(c.error_start)) << c.what << ": " << r.error();
      EXPECT_TRUE(r.error().ends_with(pelnor::mcp::project_listing_text(c.projects))) << c.what;
    }
  }
}

TEST(ProjectLookup, ListWithoutProjectsArrayIsEmpty) {
  // A missing key, a `projects` that is no array and a reply that is no object all count as an
  // empty list.
  for (const json& list : {json::object(), json{{"projects", "x"}}, json::array(), json(nullptr)}) {
    const auto r = pelnor::mcp::project_find_by_name(list, "Sales");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No Hub project is called \"Sales\". " + kNoProjects);
  }
}

}  // namespace
