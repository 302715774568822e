/*
 * Finds chart recipes in the built-in catalogue by id or by a plain-language query, and prints the
 * chosen one as text for an assistant. Queries and recipe texts go through the same word splitter,
 * so they can be compared word by word; a recipe earns points for whole phrases and for single
 * words. The scoring terms of the catalogue are prepared once and reused by later queries.
 * Separately, a recipe's build defaults can be merged into a caller's chart arguments, and the
 * recipe ids feed the tool schemas.
 */
#include "mcp/recipes.h"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "base/json_member.h"
#include "base/json_record.h"
#include "base/text.h"
#include "base/text_scalar.h"
#include "documents/builtin_docs.h"
#include "mcp/arg_schema.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

// Words too common to tell recipes apart. Shorter ones such as "of" need no entry, because
// is_significant drops them by length.
constexpr std::string_view kStopWords[] = {"the", "and", "for", "per", "our", "with", "over", "show", "chart"};

std::string with_spaces(std::string_view id) {
  std::string out(id);
  std::replace(out.begin(), out.end(), '-', ' ');
  return out;
}

// The length is counted in UTF-8 bytes, not characters. Expects a lower-cased word, as
// recipe_words gives it.
bool is_significant(const std::string& word) {
  return word.size() >= 3 && std::find(std::begin(kStopWords), std::end(kStopWords), word) == std::end(kStopWords);
}

void append_significant(std::vector<std::string>& out, std::string_view text) {
  for (auto& word : recipe_words(text)) {
    if (is_significant(word)) out.push_back(std::move(word));
  }
}

// True when `run` stands in `words` as whole, neighbouring words in the same order. An empty run
// never matches; otherwise a recipe without a name would earn the phrase points for every query.
bool words_contain_run(std::span<const std::string> words, std::span<const std::string> run) {
  if (run.empty() || run.size() > words.size()) return false;
  for (std::size_t start = 0; start + run.size() <= words.size(); ++start) {
    if (std::equal(run.begin(), run.end(), words.begin() + static_cast<std::ptrdiff_t>(start))) return true;
  }
  return false;
}

// What scoring needs of one recipe, prepared once per recipe: its phrases as words and its
// word pool, sorted for prefix lookups.
struct ScoringTerms {
  std::vector<std::string> id_words;
  std::vector<std::string> name_words;
  std::vector<std::vector<std::string>> keyword_words;
  std::vector<std::string> pool;
};

// Phrases keep all their words, stop words included, because they are matched as runs. The pool
// takes only significant words, since there each one counts alone.
ScoringTerms scoring_terms(const Json& recipe) {
  ScoringTerms terms;
  const std::string id = with_spaces(base::json::string_view_member(recipe, "id"));
  terms.id_words = recipe_words(id);
  terms.name_words = recipe_words(base::json::string_view_member(recipe, "name"));
  // The blanks between the fields keep the last word of one from joining the first word of the
  // next.
  append_significant(terms.pool, fmt::format("{} {} {} {}", id, base::json::string_view_member(recipe, "name"),
                                             base::json::string_view_member(recipe, "summary"),
                                             base::json::string_view_member(recipe, "useWhen")));
  if (const Json* keywords = base::json::find(recipe, {"keywords"}); keywords && keywords->is_array()) {
    for (const auto& keyword : *keywords) {
      if (!keyword.is_string()) continue;
      terms.keyword_words.push_back(recipe_words(keyword.get_ref<const std::string&>()));
      append_significant(terms.pool, keyword.get_ref<const std::string&>());
    }
  }
  // pool_matches searches by halving and needs this order; without it words would be missed.
  std::sort(terms.pool.begin(), terms.pool.end());
  terms.pool.erase(std::unique(terms.pool.begin(), terms.pool.end()), terms.pool.end());
  return terms;
}

bool pool_matches(const std::vector<std::string>& pool, const std::string& word) {
  // Words under five bytes must match exactly, as a shortened form of them would fit too many
  // others.
  if (word.size() < 5) return std::binary_search(pool.begin(), pool.end(), word);
  // Longer words also match any pool word that begins with the word less its last character
  // ("margins" finds "margin" and "marginal"); the word itself begins so too.
  const std::string_view stem = base::take_scalars(word, base::scalar_count(word) - 1);
  // In a sorted pool the words that share a beginning stand together, and the first one not less
  // than the stem heads them. Looking at that one entry is therefore enough.
  const auto it = std::lower_bound(pool.begin(), pool.end(), stem);
  return it != pool.end() && std::string_view(*it).starts_with(stem);
}

// A query holding the id or the name gives 6 points, once even if both match. Each keyword phrase
// found adds 2 per word plus 2, and each significant query word in the pool adds 1. For "revenue
// bridge", a recipe with that name and the keyword "bridge" gets 6 + 4 + 2 = 12.
uint64_t score_terms(const ScoringTerms& terms, std::span<const std::string> query_words,
                     std::span<const std::string> query_significant) {
  uint64_t score = 0;
  if (words_contain_run(query_words, terms.id_words) || words_contain_run(query_words, terms.name_words)) score = 6;
  for (const auto& keyword : terms.keyword_words) {
    if (words_contain_run(query_words, keyword)) score += 2 * keyword.size() + 2;
  }
  // Query words are not made unique, so a repeated word counts each time.
  for (const auto& word : query_significant) {
    if (pool_matches(terms.pool, word)) ++score;
  }
  return score;
}

const Json& catalogue() { return documents::builtin_recipes(); }

// The built-in recipes with their scoring terms, prepared on first use.
struct PreparedRecipe {
  // Points into the built-in catalogue, which must stay in place as long as the prepared list is
  // used.
  const Json* recipe;
  ScoringTerms terms;
};

// The scoring terms depend on the recipe alone, so one preparation serves every query.
const std::vector<PreparedRecipe>& prepared_catalogue() {
  static documents::FirstUse<std::vector<PreparedRecipe>> value([] {
    std::vector<PreparedRecipe> out;
    for (const auto& recipe : catalogue()) out.push_back({&recipe, scoring_terms(recipe)});
    return out;
  });
  return value.get();
}

Json recipe_id_enum() {
  Json ids = Json::array();
  for (const auto& recipe : catalogue()) {
    if (const Json* id = base::json::find(recipe, {"id"}); id && id->is_string()) ids.push_back(*id);
  }
  return ids;
}

std::string all_ids_text() {
  std::string out;
  for (const auto& id : recipe_id_enum()) {
    if (!out.empty()) out += ", ";
    out += id.get_ref<const std::string&>();
  }
  return out;
}

// Reads a count that may be stored as signed or unsigned. A negative number, a fraction or a value
// of another type is treated like a missing one, so no limit is printed for it.
std::optional<uint64_t> count_member(const Json& data, std::string_view key) {
  const Json* value = base::json::find(data, {key});
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  if (value->is_number_integer() && value->get<int64_t>() >= 0) return static_cast<uint64_t>(value->get<int64_t>());
  return std::nullopt;
}

// The recipe an id names (blanks around it and ASCII case do not count), if any.
const Json* recipe_by_id(std::string_view id) {
  // Only the given id is lower-cased, so a catalogue id with a capital letter could not be found.
  const std::string wanted = base::ascii_lower(base::trim(id));
  for (const Json& recipe : catalogue()) {
    if (base::json::string_view_member(recipe, "id") == wanted) return &recipe;
  }
  return nullptr;
}

}  // namespace

// Changes `arguments` in place, with the recipe's build as the base and the caller's values on
// top. An unknown id, a recipe without a build object or arguments that are not an object leave
// everything as it was.
void recipe_apply_build(Json& arguments, std::string_view id) {
  if (!arguments.is_object()) return;
  const Json* recipe = recipe_by_id(id);
  const Json* build = recipe ? base::json::member(*recipe, "build") : nullptr;
  if (!build || !build->is_object()) return;
  const Json* type = base::json::member(arguments, "type");
  // The setup applies when the caller names no type or the recipe's own. With another type it is
  // left out, while the axes below are still added.
  const bool own_type = !type || !type->is_string() ||
                        type->get_ref<const std::string&>() == base::json::string_view_member(*recipe, "type");
  if (const Json* setup = base::json::member(*build, "setup"); setup && setup->is_object() && own_type) {
    Json merged = *setup;
    if (const Json* asked = base::json::member(arguments, "setup"); asked && asked->is_object()) {
      // Merges one level deep. A recipe section {"x": 1, "y": 2} and the caller's {"y": 3} give
      // {"x": 1, "y": 3}; a nested object inside a section is replaced whole, and so is a section
      // that is not an object on both sides.
      for (const auto& [section, value] : asked->items()) {
        if (value.is_object() && merged.contains(section) && merged[section].is_object()) merged[section].update(value);
        else merged[section] = value;
      }
    }
    arguments["setup"] = std::move(merged);
  }
  // Axes are joined, not merged: the recipe's entries come first and the caller's follow, with no
  // check for duplicates.
  if (const Json* axes = base::json::member(*build, "axes"); axes && axes->is_array()) {
    Json merged = *axes;
    if (const Json* asked = base::json::member(arguments, "axes"); asked && asked->is_array())
      for (const Json& entry : *asked) merged.push_back(entry);
    arguments["axes"] = std::move(merged);
  }
}

base::Result<std::vector<Json>> read_recipe_list(std::string_view text) {
  return base::json::read_text<std::vector<Json>>(text);
}

// Splits lower-cased text at everything but letters, digits and "&", so "P&L" stays the single
// word "p&l". "Price-Volume walk" gives "price", "volume", "bridge". Words keep their order and
// may repeat.
std::vector<std::string> recipe_words(std::string_view text) {
  const std::string lower = base::to_lower(text);
  std::vector<std::string> words;
  std::string current;
  std::size_t i = 0;
  // The extra round at i == lower.size() acts as a separator and stores a word that runs up to the
  // end of the text.
  while (i <= lower.size()) {
    bool keep = false;
    std::size_t length = 1;
    if (i < lower.size()) {
      const auto d = base::decode_utf8_at(lower, i);
      length = d.length;
      keep = d.scalar == U'&' || base::is_alphanumeric(d.scalar);
    }
    if (keep) {
      current.append(lower, i, length);
    } else if (!current.empty()) {
      // These synonyms become one word in queries and recipes alike, so a query for a "walk" finds
      // a bridge recipe.
      if (current == "walk" || current == "walks" || current == "bridges") current = "bridge";
      words.push_back(std::move(current));
      // A moved-from string has unspecified content, so it must be emptied before the next word is
      // gathered.
      current.clear();
    }
    i += length;
  }
  return words;
}

std::vector<std::string> recipe_significant_words(std::string_view text) {
  std::vector<std::string> out;
  append_significant(out, text);
  return out;
}

bool recipe_phrase_in_query(std::span<const std::string> query_words, std::string_view phrase) {
  return words_contain_run(query_words, recipe_words(phrase));
}

// Prepares the recipe's terms on each call, so it also works for a recipe outside the catalogue;
// recipes_get uses the prepared ones with the same scoring.
uint64_t recipe_score(const Json& recipe, std::string_view query) {
  const auto words = recipe_words(query);
  const auto significant = recipe_significant_words(query);
  return score_terms(scoring_terms(recipe), words, significant);
}

// Limits 3 and 8 give "3-8", and 4 and 4 give "exactly 4". A single limit gives "at least" or "at
// most".
std::string recipe_count_range_text(const Json& data, std::string_view min_key, std::string_view max_key) {
  const auto min = count_member(data, min_key);
  const auto max = count_member(data, max_key);
  if (min && max) return *min == *max ? fmt::format("exactly {}", *min) : fmt::format("{}-{}", *min, *max);
  if (max) return fmt::format("at most {}", *max);
  if (min) return fmt::format("at least {}", *min);
  return "any number";
}

// Missing text members print as empty, and list entries that are not strings are skipped.
std::string recipe_text(const Json& recipe) {
  const std::string_view id = base::json::string_view_member(recipe, "id");
  std::string out =
      fmt::format("recipe: {} \u2014 {} ({}, type {})\nsummary: {}\nuse_when: {}", id,
                  base::json::string_view_member(recipe, "name"), base::json::string_view_member(recipe, "category"),
                  base::json::string_view_member(recipe, "type"), base::json::string_view_member(recipe, "summary"),
                  base::json::string_view_member(recipe, "useWhen"));
  if (const Json* not_for = base::json::find(recipe, {"notFor"}); not_for && not_for->is_string())
    out += fmt::format("\nnot_for: {}", not_for->get_ref<const std::string&>());
  // Stands in for a missing data member. It is static so that the reference stays valid, and its
  // missing limits read "any number".
  static const Json kNoData = Json::object();
  const Json* data_member = base::json::find(recipe, {"data"});
  const Json& data = data_member ? *data_member : kNoData;
  out += fmt::format("\ndata:\n  categories: {}", base::json::string_view_member(data, "categories"));
  if (const Json* series = base::json::find(data, {"series"}); series && series->is_array()) {
    std::size_t index = 0;  // counts the texts only
    for (const auto& s : *series) {
      if (s.is_string()) out += fmt::format("\n  series[{}]: {}", index++, s.get_ref<const std::string&>());
    }
  }
  out += fmt::format("\n  limits: categories: {}; series: {}", recipe_count_range_text(data, "minCategories", "maxCategories"),
                     recipe_count_range_text(data, "minSeries", "maxSeries"));
  out += "\nguidance:";
  if (const Json* guidance = base::json::find(recipe, {"guidance"}); guidance && guidance->is_array()) {
    for (const auto& g : *guidance) {
      if (g.is_string()) out += fmt::format("\n  - {}", g.get_ref<const std::string&>());
    }
  }
  const Json* example = base::json::find(recipe, {"example"});
  out += fmt::format("\nexample (create_chart {{ recipe: \"{}\" }} without data renders this): {}", id,
                     example ? base::json::write(*example) : std::string("null"));
  // Doubled braces are fmt's escape for a single one; only the plain {} takes the id.
  out += fmt::format(
      "\ncall: create_chart {{ recipe: \"{}\", title, subtitle, footnote, categories, series }}. Write a title that "
      "states the finding, as in the example. Annotations, axes and other sections are optional extras on top.",
      id);
  return out;
}

// A non-blank id decides alone: if it is unknown the call fails, even when a query was given too.
// A blank id, or one that is not a string, falls through to the query.
base::Result<std::string> recipes_get(const Json& arguments) {
  if (const Json* id = base::json::find(arguments, {"id"}); id && id->is_string()) {
    const std::string& given = id->get_ref<const std::string&>();
    if (!base::trim(given).empty()) {
      if (const Json* recipe = recipe_by_id(given)) return recipe_text(*recipe);
      return base::fail(
          fmt::format("No recipe \"{}\". Recipes: {}.", arg_echo(given), all_ids_text()));
    }
  }
  if (const Json* query_member = base::json::find(arguments, {"query"}); query_member && query_member->is_string()) {
    const std::string_view query = base::trim(query_member->get_ref<const std::string&>());
    if (!query.empty()) {
      const auto words = recipe_words(query);
      const auto significant = recipe_significant_words(query);
      std::vector<std::pair<uint64_t, const Json*>> scored;
      for (const auto& prepared : prepared_catalogue()) {
        const uint64_t score = score_terms(prepared.terms, words, significant);
        if (score > 0) scored.emplace_back(score, prepared.recipe);
      }
      // No match is a successful answer that names the next step, unlike an unknown id, which is
      // an error.
      if (scored.empty())
        return fmt::format(
            "No recipe matches \"{}\". Build it with create_chart from scratch, or browse halvestrom://guide/recipes.",
            arg_echo(query));
      // The stable sort keeps catalogue order among equal scores, so the earlier recipe wins a tie
      // and the answer is repeatable.
      std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      std::string out = recipe_text(*scored.front().second);
      if (scored.size() > 1) {
        out += "\nalso_consider:";
        // Index 0 is the recipe already printed in full; at most four runners-up follow.
        for (std::size_t i = 1; i < scored.size() && i <= 4; ++i) {
          const Json& r = *scored[i].second;
          out += fmt::format("\n  - {} ({}): {}", base::json::string_view_member(r, "id"),
                             base::json::string_view_member(r, "type"), base::json::string_view_member(r, "useWhen"));
        }
      }
      return out;
    }
  }
  return base::fail("get_recipe needs id or query.");
}

// Neither property is marked as required, because either one will do; recipes_get itself refuses a
// call with neither.
Json recipe_get_input_schema() {
  Json id = {
      {"type", "string"},
      {"enum", recipe_id_enum()},
      {"description", "Recipe id: returns its data shape, headline guidance and worked example."},
  };
  Json query = {
      {"type", "string"},
      {"description",
       "What the chart should show, in plain words (\"monthly churn\", \"EBITDA bridge\", \"customers by segment\"). "
       "Returns the best-matching recipes."},
  };
  return Json{{"type", "object"}, {"additionalProperties", false}, {"properties", {{"id", id}, {"query", query}}}};
}

// Takes its enum from the same catalogue as get_recipe, so both tools offer the same ids.
Json recipe_property_schema() {
  return Json{
      {"type", "string"},
      {"enum", recipe_id_enum()},
      {"description",
       "Build a ready-made analysis exhibit (bridge, cohort, churn, segmentation, market map, \u2026) instead of "
       "styling from scratch: type, labels, highlights, callouts and the organization's brand colors come from the "
       "recipe. Pass your categories/series (shape: get_recipe), plus title/subtitle/footnote; omit data to get the "
       "worked example. Any styling section you add is applied on top. Find one with get_recipe { query } or "
       "halvestrom://guide/recipes."},
  };
}

const std::string& recipes_guide_text() { return documents::builtin_recipes_markdown(); }

}  // namespace pelnor::mcp
