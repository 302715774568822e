#pragma once
// Chart recipes: ready-made analysis exhibits (a profit bridge, a cohort retention chart, a
// market map ...) from the built-in recipe document, found by id or by a plain-words query,
// written as texts for assistants, and offered as the enums of the get_recipe and create_chart
// schemas. The document's order is the order of the enums, of the guide and of equal scores.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"

namespace pelnor::mcp {

// The built-in recipe list: an array of recipes kept as parsed values in document order;
// the recipe code looks their keys up later.
base::Result<std::vector<base::json::Json>> read_recipe_list(std::string_view text);

// get_recipe: by `id` (trimmed, ASCII case ignored) when it is a non-blank string, else by
// `query` (the best match, then up to four more under "also_consider:"). The error texts are
// "No recipe "<id>". Recipes: <ids>." and "get_recipe needs id or query."; a query that matches
// nothing is answered, not refused.
base::Result<std::string> recipes_get(const base::json::Json& arguments);

// The text of one recipe: its head line, data shape and limits, guidance, worked example and
// the call to make. Missing fields read as empty.
std::string recipe_text(const base::json::Json& recipe);

// How well a recipe answers a query: 6 when the query names its id or name, 2 × words + 2 for
// each keyword phrase in the query, and 1 for each significant query word found among the
// recipe's own words.
uint64_t recipe_score(const base::json::Json& recipe, std::string_view query);

// The words of a text, lower-cased, split at everything but letters, digits and "&"; "walk",
// "walks" and "bridges" read as "bridge".
std::vector<std::string> recipe_words(std::string_view text);
// The same without words under 3 bytes and without the stop words.
std::vector<std::string> recipe_significant_words(std::string_view text);
// Whether the words of `phrase` stand in `query_words` one after the other.
bool recipe_phrase_in_query(std::span<const std::string> query_words, std::string_view phrase);

// "exactly 2", "2-8", "at most 1", "at least 3" or "any number", from two members of a
// recipe's `data` that count only as non-negative integers.
std::string recipe_count_range_text(const base::json::Json& data, std::string_view min_key, std::string_view max_key);

// get_recipe's input schema, and the `recipe` property of the create tools; both list every
// recipe id in document order and are built anew on each call.
base::json::Json recipe_get_input_schema();
base::json::Json recipe_property_schema();

// The chart set-up a recipe describes in its data lines and guidance (a combo's bars and line,
// the series on the secondary axis, percent or ratio axes), as create_chart's set-up sections,
// put under the call's own: the recipe's "build" entries go first, so a section the call gives
// wins member by member ("setup") or is applied after them ("axes"). The chart-type section
// counts only while the call keeps the recipe's type. Nothing changes for an id that names no
// recipe (blanks around it and ASCII case do not count) or a recipe without a build.
void recipe_apply_build(base::json::Json& arguments, std::string_view id);

// The recipes guide (Markdown), built once.
const std::string& recipes_guide_text();

}  // namespace pelnor::mcp
