// Built-in documents: the recipes guide, the add-in channels and the first-use holder.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "documents/builtin_docs.h"

using namespace pelnor::documents;

namespace pelnor {
namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    out.emplace_back(text.substr(start, end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return out;
}

TEST(RecipesMarkdown, BuiltInGuide) {
  const std::string& guide = builtin_recipes_markdown();
  EXPECT_EQ(&guide, &builtin_recipes_markdown());
  EXPECT_EQ(guide, recipes_markdown(builtin_recipes()));
  EXPECT_EQ(builtin_recipes().size(), 44u);
  const std::size_t first_heading = guide.find("\n## ");
  EXPECT_EQ(first_heading, 865u);  // the whole introduction, its last line feed included
  EXPECT_TRUE(guide.starts_with("# Analysis recipes\n\n"));
  // Headings and the number of recipe lines under each.
  std::vector<std::pair<std::string, int>> sections;
  for (const auto& line : lines_of(guide.substr(first_heading + 1))) {
    if (line.starts_with("## ")) sections.emplace_back(line.substr(3), 0);
    else if (line.starts_with("- **")) ++sections.back().second;
  }
  EXPECT_EQ(sections, (std::vector<std::pair<std::string, int>>{
                          {"Finance", 12}, {"Customers", 12}, {"Market and strategy", 11}, {"Operations and people", 9}}));
  EXPECT_NE(guide.find("\n## Finance\n\n- **pl-bridge** (waterfall) \xe2\x80\x94 Walk profit from one period to the next "
                       "through its drivers. Use when: Explaining why profit or EBITDA changed between two periods, or "
                       "between budget and actual, driver by driver.\n"),
            std::string::npos);
  EXPECT_TRUE(guide.ends_with(" Use when: " + builtin_recipes().back()["useWhen"].get<std::string>() + "\n"));
}

TEST(RecipesMarkdown, OddFieldsAndCategories) {
  const auto recipes = base::json::parse(R"([
    {"id": "a", "category": "market", "type": 3, "summary": "S.", "useWhen": null},
    {"id": "b", "category": "Market", "type": "pie", "summary": "x", "useWhen": "y"},
    {"id": "c", "category": "other", "type": "pie", "summary": "x", "useWhen": "y"},
    7
  ])").value();
  const std::string md = recipes_markdown(recipes);
  EXPECT_TRUE(md.ends_with("\n## Finance\n\n\n## Customers\n\n\n## Market and strategy\n\n"
                           "- **a** () \xe2\x80\x94 S. Use when: \n\n## Operations and people\n\n"))
      << md;
}

TEST(PptxChannels, OrderedByKeyAndFoundByOriginInAnyCase) {
  const auto& channels = builtin_pptx_channels();
  std::vector<std::string> keys;
  for (const auto& [k, v] : channels) {
    keys.push_back(k);
    EXPECT_EQ(v.id.size(), 36u) << k;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"acceptance", "local", "production"}));
  const std::string prod = channels.at("production").origin;
  std::string shouted = prod;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(office_channel_for_origin(channels, shouted), "production");
  EXPECT_EQ(office_channel_for_origin(channels, "https://localhost:3000"), "local");
  EXPECT_EQ(office_channel_for_origin(channels, prod + "/"), std::nullopt);
}

TEST(ChartSettingsPolicy, TwentySixRowsInOrder) {
  const auto& rows = chart_settings_policy().settings;
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(rows.front().id, "font.family");
  EXPECT_EQ(rows.back().id, "chart.background");
  EXPECT_EQ(rows[1].min, 8);
  EXPECT_EQ(rows[1].max, 48);
  const auto& position = rows[9];
  EXPECT_EQ(position.id, "legend.position");
  EXPECT_EQ(position.options->size(), 13u);
  EXPECT_EQ(position.aliases->at("left"), "leftTop");
  EXPECT_EQ(rows[7].mcp, std::vector<std::string>{"apply_house_style:/properties/palette"});
  for (const auto& r : rows) EXPECT_TRUE(r.templatable) << r.id;
}

TEST(ProjectTools, SkeletonNamesTheThirtyTools) {
  const auto& doc = builtin_project_tools();
  EXPECT_EQ(doc["tools"].size() + doc["office_tools"].size() + doc["workspace_tools"].size(), 30u);
  EXPECT_EQ(doc["tools"].front()["name"], "get_project_settings");
  EXPECT_EQ(doc["workspace_tools"].back()["name"], "write_markdown");
  EXPECT_TRUE(doc["editor_tools"].is_object());
}

TEST(FirstUse, EightThreadsBuildOnce) {
  std::atomic<int> builds = 0;
  FirstUse<std::string> value([&] {
    ++builds;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::string("built");
  });
  std::vector<std::thread> threads;
  std::atomic<int> same = 0;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      if (value.get() == "built") ++same;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(same, 8);
}

TEST(FirstUse, ABrokenDocumentExitsWithItsMessage) {
  EXPECT_EXIT(
      {
        FirstUse<base::json::Json> broken([] {
          auto parsed = base::json::parse("[{");
          if (!parsed) builtin_document_failed("recipes.json is valid JSON", parsed.error());
          return *parsed;
        });
        broken.get();
      },
      ::testing::ExitedWithCode(101), "recipes.json is valid JSON: ");
}

}  // namespace
}  // namespace pelnor
