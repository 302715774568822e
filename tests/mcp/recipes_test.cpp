// The chart recipe list read from its built-in document.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "mcp/recipes.h"

using namespace pelnor::mcp;

namespace pelnor {
namespace {

using base::json::Json;

TEST(RecipeList, Document) {
  const auto recipes = mcp::read_recipe_list(R"([{"name": "b"}, {"name": "a"}, 3, null])");
  ASSERT_TRUE(recipes) << recipes.error();
  ASSERT_EQ(recipes->size(), 4u);
  EXPECT_EQ((*recipes)[0]["name"], "b");
  EXPECT_EQ((*recipes)[3], nullptr);
  EXPECT_EQ(mcp::read_recipe_list(R"({"name": "a"})").error(), "invalid type: map, expected a sequence at line 1 column 1");
  EXPECT_EQ(mcp::read_recipe_list(R"([{"name": "a"},])").error(), "trailing comma at line 1 column 16");
}

}  // namespace
}  // namespace pelnor
