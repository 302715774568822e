// The written content of the built-in recipes: every recipe has its own texts, and its worked
// example fits the data shape the recipe asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "documents/builtin_docs.h"

using namespace pelnor::documents;

namespace pelnor {
namespace {

using base::json::Json;

std::string text_of(const Json& recipe, const char* key) {
  const auto it = recipe.find(key);
  return it != recipe.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every string a recipe carries, with where it sits, for phrase checks.
void collect_strings(const Json& value, const std::string& where, std::vector<std::pair<std::string, std::string>>& out) {
  if (value.is_string()) {
    out.emplace_back(where, value.get<std::string>());
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) collect_strings(*it, where + "." + it.key(), out);
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) collect_strings(value[i], where + "[" + std::to_string(i) + "]", out);
  }
}

TEST(RecipesText, EveryRecipeHasItsOwnWords) {
  // Stock phrases of placeholder content: none may survive in a shipped recipe.
  const std::string_view stock[] = {
      "exhibit that answers a single business question",
      "The question is about the",
      "numbers are at hand per category",
      "Title states the finding, not the topic.",
      "Keep category labels short.",
      "Highlight the one value the title refers to.",
      "the largest item drives the result",
      "Illustrative figures",
      "Item 1",
      "Series 1",
      "One category per item on the horizontal axis",
      "Values per category",
  };
  // The same written field in two recipes means one of them was not written for its purpose
  // (data descriptions such as "Periods in time order" may repeat).
  std::map<std::string, std::map<std::string, std::string>> seen;  // field -> text -> first id
  for (const Json& recipe : builtin_recipes()) {
    const std::string id = text_of(recipe, "id");
    const std::map<std::string, std::string> fields = {
        {"summary", text_of(recipe, "summary")},
        {"useWhen", text_of(recipe, "useWhen")},
        {"guidance", recipe["guidance"].dump()},
        {"example", recipe["example"].dump()},
    };
    for (const auto& [field, text] : fields) {
      EXPECT_GE(text.size(), 10u) << id << " " << field;
      const auto [first, fresh] = seen[field].emplace(text, id);
      EXPECT_TRUE(fresh) << id << " repeats the " << field << " of " << first->second;
    }
    for (const char* sentence : {"summary", "useWhen"}) {
      EXPECT_TRUE(text_of(recipe, sentence).ends_with('.')) << id << " " << sentence;
    }
    std::vector<std::pair<std::string, std::string>> strings;
    collect_strings(recipe, id, strings);
    for (const auto& [where, text] : strings) {
      for (std::string_view phrase : stock) EXPECT_EQ(text.find(phrase), std::string::npos) << where << ": " << text;
    }
  }
}

TEST(RecipesText, ExamplesFitTheirDataShape) {
  for (const Json& recipe : builtin_recipes()) {
    const std::string id = text_of(recipe, "id");
    const Json& data = recipe["data"];
    ASSERT_TRUE(data["series"].is_array()) << id;
    EXPECT_GE(data["series"].size(), 1u) << id;
    EXPECT_LE(data["series"].size(), 3u) << id;
    EXPECT_GE(recipe["guidance"].size(), 1u) << id;
    EXPECT_LE(recipe["guidance"].size(), 3u) << id;

    const Json& example = recipe["example"];
    for (const char* key : {"title", "subtitle", "footnote"}) {
      EXPECT_FALSE(text_of(example, key).empty()) << id << " example." << key;
    }
    const std::size_t categories = example["categories"].size();
    const std::size_t series = example["series"].size();
    auto within = [&](std::size_t n, const char* min, const char* max) {
      return n >= data.value(min, std::size_t{0}) && n <= data.value(max, std::size_t{1000});
    };
    EXPECT_TRUE(within(categories, "minCategories", "maxCategories")) << id << ": " << categories << " categories";
    EXPECT_TRUE(within(series, "minSeries", "maxSeries")) << id << ": " << series << " series";
    for (const Json& s : example["series"]) {
      EXPECT_TRUE(s["name"].is_string()) << id;
      EXPECT_EQ(s["values"].size(), categories) << id << " series " << s["name"];
      for (const Json& v : s["values"]) EXPECT_TRUE(v.is_number()) << id;
    }
  }
}

TEST(RecipesText, WaterfallExamplesAddUp) {
  // Each column after the first is either a change or a total; a total equals the running sum
  // of what came before it, and the closing column is a total.
  int waterfalls = 0;
  for (const Json& recipe : builtin_recipes()) {
    if (text_of(recipe, "type") != "waterfall") continue;
    ++waterfalls;
    const std::string id = text_of(recipe, "id");
    const Json& values = recipe["example"]["series"][0]["values"];
    ASSERT_GE(values.size(), 3u) << id;
    double running = values[0].get<double>();
    int changes = 0;
    bool closed = false;
    for (std::size_t i = 1; i < values.size(); ++i) {
      const double v = values[i].get<double>();
      closed = std::fabs(v - running) < 1e-6;
      if (!closed) {
        running += v;
        ++changes;
      }
    }
    EXPECT_TRUE(closed) << id << ": the closing column is not the opening plus the changes (" << running << ")";
    EXPECT_GE(changes, 2) << id;
  }
  EXPECT_EQ(waterfalls, 7);
}

}  // namespace
}  // namespace pelnor
