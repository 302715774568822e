// The chart recipe list read from its built-in document.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/text.h"
#include "documents/builtin_docs.h"
#include "mcp/recipes.h"

using namespace pelnor::mcp;

namespace pelnor {
namespace {

using base::json::Json;

// The reader checks that the document is an array and leaves the elements alone: a number and a
// null are kept, and "b" stays ahead of "a". What reads the recipes later must therefore cope with
// odd entries.
TEST(RecipeList, Document) {
  const auto recipes = mcp::read_recipe_list(R"([{"name": "b"}, {"name": "a"}, 3, null])");
  ASSERT_TRUE(recipes) << recipes.error();
  ASSERT_EQ(recipes->size(), 4u);
  EXPECT_EQ((*recipes)[0]["name"], "b");
  EXPECT_EQ((*recipes)[3], nullptr);
  EXPECT_EQ(mcp::read_recipe_list(R"({"name": "a"})").error(), "invalid type: map, expected a sequence at line 1 column 1");
  // Column 16 is the closing bracket, counted from 1; the comma before it stands at 15.
  EXPECT_EQ(mcp::read_recipe_list(R"([{"name": "a"},])").error(), "trailing comma at line 1 column 16");
}


// The ids in the order of the built-in document, joined as the unknown-id error lists them.
// Adding, removing or moving a recipe in that document means changing this text as well as the
// count of 44 checked further down.
constexpr std::string_view kAllIds =
    "pl-bridge, revenue-bridge, pl-cascade, cash-flow-bridge, budget-variance, headcount-bridge, actual-vs-budget, "
    "actual-vs-plan-trend, cost-breakdown, opex-by-function, margin-trend, ltv-cac, cohort-retention, "
    "cohort-revenue-layers, churn-analysis, arr-bridge, net-revenue-retention, customer-segmentation, "
    "segment-profitability, customer-concentration, funnel-conversion, nps-breakdown, churn-reasons, cac-payback, "
    "market-share-trend, market-map, market-sizing, revenue-mix, market-growth, competitive-landscape, "
    "competitor-positioning, growth-share-matrix, price-benchmark, regional-split, scenario-comparison, "
    "kpi-vs-target, capacity-vs-demand, headcount-by-function, attrition-by-team, sla-performance, unit-cost-trend, "
    "workforce-mix, delivery-performance, time-to-hire";

// Returns a reference into the shared catalogue, not a copy. An unknown id marks the test as
// failed but still returns a null value with static lifetime, so the caller's reference stays
// valid and the test runs on.
const Json& recipe(std::string_view id) {
  for (const auto& r : documents::builtin_recipes()) {
    if (r["id"] == id) return r;
  }
  static const Json none;
  ADD_FAILURE() << "no recipe " << id;
  return none;
}

// Folds both outcomes into one string: an error gets a leading "!", so a single comparison checks
// the text and whether the call failed. Answers without the mark are successes, including the one
// that says no recipe matches.
std::string get(std::string_view arguments) {
  const auto r = recipes_get(Json::parse(arguments));
  return r ? *r : "!" + r.error();
}

// Collects the lines that start with the prefix, without their line breaks. A last line with no
// break after it is still read: for "a\nb" the second search finds nothing, `end` becomes 3, and
// `start` moves to 4, which ends the loop.
std::vector<std::string> lines_with(const std::string& text, std::string_view prefix) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (std::string_view(text).substr(start, end - start).starts_with(prefix)) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST(RecipeCatalogueText, TheFirstRecipeWhole) {
  // The example is written as compact JSON with its keys in alphabetical order. Its figures agree
  // with the guidance above them: 118 + 22 + 14 - 6 - 19 - 11 - 7 = 111, the closing total, and
  // 111 against 118 is the fall of about 6% that the title states.
  EXPECT_EQ(recipe_text(recipe("pl-bridge")),
            "recipe: pl-bridge \u2014 P&L bridge (finance, type waterfall)\n"
            "summary: Walk profit from one period to the next through its drivers.\n"
            "use_when: Explaining why profit or EBITDA changed between two periods, or between budget and actual, "
            "driver by driver.\n"
            "not_for: A P&L read top to bottom, revenue down to EBIT, is pl-cascade.\n"
            "data:\n"
            "  categories: Opening total first, one column per driver, closing total last\n"
            "  series[0]: Value: the opening total, each driver as a signed change, and the closing total (the last "
            "column is drawn at the running total before it, and so is a subtotal marked in setup.waterfall.totals: a "
            "cell that holds another number is named in the reply)\n"
            "  limits: categories: at least 3; series: at most 1\n"
            "guidance:\n"
            "  - Title states the net change and the largest driver.\n"
            "  - Order drivers positive first, then negative, or by size.\n"
            "  - Keep driver labels to two or three words.\n"
            "example (create_chart { recipe: \"pl-bridge\" } without data renders this): "
            "{\"categories\":[\"EBITDA FY24\",\"Price increases\",\"Volume growth\",\"Product mix\",\"Input costs\","
            "\"Wage inflation\",\"Marketing\",\"EBITDA FY25\"],\"footnote\":\"Source: illustrative data\","
            "\"series\":[{\"name\":\"\u20ac millions\",\"values\":[118,22,14,-6,-19,-11,-7,111]}],"
            "\"subtitle\":\"EBITDA bridge FY24 to FY25, \u20ac millions\","
            "\"title\":\"EBITDA fell 6% as input-cost and wage inflation outran price increases\"}\n"
            "call: create_chart { recipe: \"pl-bridge\", title, subtitle, footnote, categories, series }. Write a title "
            "that states the finding, as in the example. Annotations, axes and other sections are optional extras on "
            "top.");
  // The wording of a limit depends on which bounds are there: both give a range such as 2-8, a
  // lone minimum "at least", a lone maximum "at most", equal bounds "exactly", and none "any
  // number".
  EXPECT_EQ(lines_with(recipe_text(recipe("cost-breakdown")), "  limits:"),
            std::vector<std::string>{"  limits: categories: 2-8; series: at most 1"});
  // A recipe without a `not_for` text loses the whole line rather than showing an empty one, and
  // the data section after it must still be there. Other missing fields, as the bare recipe below
  // shows, keep their label with nothing behind it.
  const std::string no_not_for = recipe_text(recipe("cash-flow-bridge"));
  EXPECT_TRUE(lines_with(no_not_for, "not_for:").empty());
  EXPECT_EQ(lines_with(no_not_for, "data:").size(), 1u);
  // Missing fields read as empty; odd limits count only as non-negative integers.
  EXPECT_EQ(recipe_text(Json::parse(R"({"data": {"minSeries": 2, "maxSeries": 2, "minCategories": -1,
                                                 "maxCategories": 2.0, "series": ["a", 3, "b"]}})")),
            "recipe:  \u2014  (, type )\nsummary: \nuse_when: \ndata:\n  categories: \n  series[0]: a\n"
            "  series[1]: b\n  limits: categories: any number; series: exactly 2\nguidance:\n"
            "example (create_chart { recipe: \"\" } without data renders this): null\n"
            "call: create_chart { recipe: \"\", title, subtitle, footnote, categories, series }. Write a title that "
            "states the finding, as in the example. Annotations, axes and other sections are optional extras on top.");
}

TEST(RecipeCatalogueLookup, ByIdOrByQuery) {
  // An id is trimmed and compared without regard to case.
  EXPECT_EQ(get(R"({"id": " PL-Bridge "})"), recipe_text(recipe("pl-bridge")));
  // An id that is given decides alone: a near miss such as "pl-bridges" is an error, and the query
  // beside it is not used as a fallback.
  EXPECT_EQ(get(R"({"id": "pl-bridges", "query": "profit"})"),
            "!No recipe \"pl-bridges\". Recipes: " + std::string(kAllIds) + ".");
  // A blank id counts as absent, so the query is used. Only the start is compared because other
  // suggestions may follow the best recipe.
  EXPECT_TRUE(get(R"({"id": "   ", "query": "profit walk"})").starts_with(recipe_text(recipe("pl-bridge"))));
  // An id of the wrong type is treated as missing, so the reply names the two arguments instead of
  // complaining about the type.
  EXPECT_EQ(get(R"({"id": 3, "query": " "})"), "!get_recipe needs id or query.");
  EXPECT_EQ(get(R"({})"), "!get_recipe needs id or query.");
  EXPECT_EQ(get(R"({"query": " xyz "})"),
            "No recipe matches \"xyz\". Build it with create_chart from scratch, or browse halvestrom://guide/recipes.");

  // A long argument is repeated only as its first 80 characters.
  const std::string long_text = "\u00e9" + std::string(1 << 20, 'x');
  // The cut counts characters, not bytes: é takes two bytes in UTF-8 but counts once, which leaves
  // room for 79 x's. A cut at 80 bytes would keep only 78 of them.
  const std::string echoed = "\u00e9" + std::string(79, 'x') + "\u2026";
  EXPECT_EQ(get(Json{{"query", long_text}}.dump()),
            "No recipe matches \"" + echoed +
                "\". Build it with create_chart from scratch, or browse halvestrom://guide/recipes.");
  EXPECT_EQ(get(Json{{"id", long_text}}.dump()), "!No recipe \"" + echoed + "\". Recipes: " + std::string(kAllIds) + ".");

  const auto use_when = [](std::string_view id) { return recipe(id)["useWhen"].get<std::string>(); };
  // The best match is given in full and the others as one line each. They are ordered by score,
  // and equal scores keep the document's order: cash-flow-bridge has 2 points and comes first,
  // then revenue-bridge, pl-cascade and budget-variance with 1 each.
  EXPECT_EQ(get(R"({"query": "EBITDA bridge"})"),
            recipe_text(recipe("pl-bridge")) + "\nalso_consider:" +
                "\n  - cash-flow-bridge (waterfall): " + use_when("cash-flow-bridge") +
                "\n  - revenue-bridge (waterfall): " + use_when("revenue-bridge") +
                "\n  - pl-cascade (waterfall): " + use_when("pl-cascade") +
                "\n  - budget-variance (waterfall): " + use_when("budget-variance"));
}

TEST(RecipeCatalogueScore, KeywordsNamesAndWords) {
  // These scores explain the order of the suggestions in the lookup test for the same query, so a
  // change in the weights will usually show in both places.
  EXPECT_EQ(recipe_score(recipe("pl-bridge"), "EBITDA bridge"), 8u);
  EXPECT_EQ(recipe_score(recipe("cash-flow-bridge"), "EBITDA bridge"), 2u);
  for (const char* id : {"revenue-bridge", "pl-cascade", "budget-variance"})
    EXPECT_EQ(recipe_score(recipe(id), "EBITDA bridge"), 1u) << id;
  EXPECT_EQ(recipe_score(recipe("pl-bridge"), "profit walk"), 14u);
  // Words are lower-cased and lose a plural s, and "walk" is then replaced by "bridge", which is
  // how "profit walk" reaches pl-bridge. The ampersand stays inside a word, so "P&L" is not split
  // into two single letters.
  EXPECT_EQ(recipe_words("Profit WALKS, P&L bridges!"), (std::vector<std::string>{"profit", "bridge", "p&l", "bridge"}));
  // Filler such as "show", "the" and "chart" is dropped, and so is "EU"; only words that can tell
  // recipes apart are left to score.
  EXPECT_EQ(recipe_significant_words("show the P&L chart per region of EU"),
            (std::vector<std::string>{"p&l", "region"}));
  // Lower-casing goes beyond ASCII: the capital sigma at the end of a word becomes the final form,
  // and É becomes é. An underscore separates words.
  EXPECT_EQ(recipe_words("\xCE\x9F\xCE\xA3 \xC3\x89t\xC3\xA9_2024"),
            (std::vector<std::string>{"\xCE\xBF\xCF\x82", "\xC3\xA9t\xC3\xA9", "2024"}));
  // A phrase matches only as neighbouring words in the same order. "new ARR" is the second and
  // third word here, while "net arr" has "new" in between. A phrase with no words must not match,
  // or it would add points to any query.
  const std::vector<std::string> query = {"net", "new", "arr", "bridge"};
  EXPECT_TRUE(recipe_phrase_in_query(query, "new ARR"));
  EXPECT_FALSE(recipe_phrase_in_query(query, "net arr"));
  EXPECT_FALSE(recipe_phrase_in_query(query, " - "));

  // The name, a keyword and prefix matches of long words (less the whole last character).
  const Json fixture = Json::parse(R"({"id": "market-entry", "name": "Entry plan", "summary": "Marchand margins.",
                                       "useWhen": "x", "keywords": ["go to market", "fx"]})");
  EXPECT_EQ(recipe_score(fixture, "an entry plan"), 6u + 2u);  // name; "entry" and "plan" are words of the pool
  // The last character é is two bytes long and is removed whole. Dropping a single byte would
  // leave half a character at the end, and that begins no word.
  EXPECT_EQ(recipe_score(fixture, "march\xC3\xA9"), 1u);      // "march" begins "marchand"
  EXPECT_EQ(recipe_score(fixture, "marge"), 1u);               // "marg" begins "margins"
  EXPECT_EQ(recipe_score(fixture, "margin"), 1u);
  EXPECT_EQ(recipe_score(fixture, "mar"), 0u);                 // short words match only whole words
  // The keyword phrase gives 8 points and "market" one more as a single word; "go" and "to" add
  // nothing.
  EXPECT_EQ(recipe_score(fixture, "go to market"), 8u + 1u);
}

TEST(RecipeCatalogueSchemas, EnumsInDocumentOrder) {
  std::string ids;
  for (const auto& r : documents::builtin_recipes()) ids += (ids.empty() ? "\"" : ",\"") + r["id"].get<std::string>() + "\"";
  // The schema is compared as written text, not as a value, so the compact form and the order of
  // the keys are checked too. The ids must stay in document order; sorting them would break this.
  EXPECT_EQ(base::json::write(recipe_get_input_schema()),
            "{\"additionalProperties\":false,\"properties\":{\"id\":{\"description\":\"Recipe id: returns its data "
            "shape, headline guidance and worked example.\",\"enum\":[" + ids + "],\"type\":\"string\"},"
            "\"query\":{\"description\":\"What the chart should show, in plain words (\\\"monthly churn\\\", "
            "\\\"EBITDA bridge\\\", \\\"customers by segment\\\"). Returns the best-matching recipes.\","
            "\"type\":\"string\"}},\"type\":\"object\"}");
  const Json property = recipe_property_schema();
  const std::string description = property["description"].get<std::string>();
  // The description is pasted in unescaped, which works only while it holds no quote, backslash or
  // control character.
  EXPECT_EQ(base::json::write(property),
            "{\"description\":\"" + description + "\",\"enum\":[" + ids + "],\"type\":\"string\"}");
  EXPECT_EQ(description,
            "Build a ready-made analysis exhibit (bridge, cohort, churn, segmentation, market map, \u2026) instead of "
            "styling from scratch: type, labels, highlights, callouts and the organization's brand colors come from "
            "the recipe. Pass your categories/series (shape: get_recipe), plus title/subtitle/footnote; omit data to "
            "get the worked example. Any styling section you add is applied on top. Find one with get_recipe { query "
            "} or halvestrom://guide/recipes.");
  // Counts Unicode characters, so the ellipsis in the text is one and not its three UTF-8 bytes.
  EXPECT_EQ(base::scalar_count(description), 443u);
  EXPECT_EQ(property["enum"].size(), 44u);
}

TEST(RecipeCatalogueGuide, IsTheBuiltInGuide) {
  // Compares addresses: the guide must be the built-in string itself, not a copy with the same
  // text.
  EXPECT_EQ(&recipes_guide_text(), &documents::builtin_recipes_markdown());
  EXPECT_EQ(lines_with(recipes_guide_text(), "- **pl-bridge**"),
            std::vector<std::string>{
                "- **pl-bridge** (waterfall) \u2014 Walk profit from one period to the next through its drivers. Use "
                "when: Explaining why profit or EBITDA changed between two periods, or between budget and actual, "
                "driver by driver."});
}

TEST(RecipeCatalogueLookup, ConcurrentFirstUseSharesOneCatalogue) {
  std::vector<std::thread> threads;
  // Both vectors get their full size before a thread starts, and each thread writes only its own
  // slot, so the writes need no lock and no element moves. The index is captured by value because
  // the loop goes on changing `i` while the threads run.
  std::vector<std::string> answers(8);
  std::vector<const Json*> catalogues(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      catalogues[i] = &documents::builtin_recipes();
      answers[i] = get(R"({"query": "monthly churn rate by cohort"})");
    });
  }
  // The slots may be read only after all threads are joined. Equal addresses then show that every
  // thread got the same catalogue object, even if several asked for it at once.
  for (auto& t : threads) t.join();
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(catalogues[i], catalogues[0]);
    EXPECT_EQ(answers[i], answers[0]);
  }
  EXPECT_TRUE(answers[0].starts_with("recipe: "));
}

}  // namespace
}  // namespace pelnor
