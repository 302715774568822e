// The argument check that every tool call runs, on a 50 KB create_chart-shaped call against a
// schema of about the same size, and a recipe query of five words.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "mcp/arg_schema.h"
#include "mcp/recipes.h"

namespace mcp_helpers_bench {
namespace {

using base::json::Json;

// A closed object schema like create_chart's: chart data properties, an enum of chart types,
// and many styling sections, each a closed object of typed, bounded and enumerated fields.
const Json& schema() {
  static const Json value = [] {
    Json section_fields = Json::object();
    // The remainder cycles through four kinds of field, so each kind occurs three times: field 5
    // gives 5 % 4 = 1 and becomes an enumerated string, as do fields 1 and 9. arguments() relies
    // on this numbering when it picks a value for each field, so a change here needs a matching
    // change there.
    for (int f = 0; f < 12; ++f) {
      const std::string name = "field_" + std::to_string(f);
      switch (f % 4) {
        case 0: section_fields[name] = {{"type", "number"}, {"minimum", 0}, {"maximum", 1000}}; break;
        case 1: section_fields[name] = {{"type", "string"}, {"enum", {"left", "right", "top", "bottom", "none"}}}; break;
        case 2: section_fields[name] = {{"type", "boolean"}, {"description", "Shows or hides this part of the chart."}}; break;
        default: section_fields[name] = {{"type", "array"}, {"items", {{"type", "string"}}}}; break;
      }
    }
    // The names and types here must keep covering what arguments() sends. Objects are closed at
    // the top level, in each series item and in each section, so a property added only to the
    // arguments would count as unknown.
    Json properties = {
        {"chart_ref", {{"type", "string"}}},
        {"type", {{"type", "string"}, {"enum", {"clusteredBar", "stackedBar", "stackedBar100", "line", "stackedArea",
                                                "stackedArea100", "pie", "donut", "scatter", "bubble", "waterfall",
                                                "mekko", "barMekko", "combo"}}}},
        {"title", {{"type", "string"}}},
        {"categories", {{"type", "array"}, {"minItems", 1}, {"items", {{"type", "string"}}}}},
        {"series",
         {{"type", "array"},
          {"minItems", 1},
          {"items",
           {{"type", "object"},
            {"additionalProperties", false},
            {"required", {"name", "values"}},
            {"properties",
             {{"name", {{"type", "string"}}},
              {"values", {{"type", "array"}, {"items", {{"type", "number"}}}}},
              {"color", {{"type", "string"}}}}}}}}},
    };
    // Every section gets its own copy of the same twelve fields, which makes 50 * 12 = 600 field
    // schemas and accounts for most of the schema's size.
    for (int s = 0; s < 50; ++s) {
      properties["section_" + std::to_string(s)] = {
          {"type", "object"},
          {"additionalProperties", false},
          {"description", "Styling section applied after the chart is built; unset fields keep the defaults."},
          {"properties", section_fields}};
    }
    // Only `type` is required, so the arguments may leave out `chart_ref` and half of each
    // section's fields.
    return Json{{"type", "object"}, {"additionalProperties", false}, {"required", {"type"}}, {"properties", properties}};
  }();
  return value;
}

// Builds a call that satisfies schema() in full, once, on first use. The benchmark is meant to
// time a check that passes, so every value has to stay within the types, bounds and enums given
// there.
const Json& arguments() {
  static const Json value = [] {
    Json categories = Json::array();
    for (int c = 0; c < 200; ++c) categories.push_back("Category " + std::to_string(c));
    Json series = Json::array();
    for (int s = 0; s < 12; ++s) {
      Json values = Json::array();
      // The product is taken before the remainder, so the values jump about instead of rising
      // steadily: c = 30 gives 1110 % 1000 = 110, then 110 / 7.0, about 15.71. Most are therefore
      // long fractions, which adds to the size of the argument text.
      for (int c = 0; c < 200; ++c) values.push_back(static_cast<double>(c * 37 % 1000) / 7.0);
      series.push_back({{"name", "Series " + std::to_string(s)}, {"values", values}, {"color", "#1B7A6E"}});
    }
    Json args = {{"type", "stackedBar"}, {"title", "Revenue by region"}, {"categories", categories}, {"series", series}};
    for (int s = 0; s < 50; ++s) {
      // Six of the twelve fields are set, covering all four kinds: 12.5 and 3 lie within 0 to
      // 1000, and "left" and "none" are both in the enum.
      args["section_" + std::to_string(s)] = {{"field_0", 12.5}, {"field_1", "left"}, {"field_2", true},
                                              {"field_3", {"a", "b"}}, {"field_4", 3}, {"field_5", "none"}};
    }
    return args;
  }();
  return value;
}

void BM_ArgSchemaValidate(benchmark::State& state) {
  const Json& s = schema();
  const Json& a = arguments();
  // Both sizes are measured before the loop, so the serialising is not timed, and they show
  // whether an edit to either builder has moved the two texts away from a similar size.
  state.counters["schema_bytes"] = static_cast<double>(base::json::write(s).size());
  state.counters["argument_bytes"] = static_cast<double>(base::json::write(a).size());
  for (auto _ : state) {
    // A returned fault means the arguments were rejected. The run is then marked as an error, so a
    // mismatch between schema() and arguments() cannot pass for a valid timing.
    auto fault = pelnor::mcp::arg_schema_validate(&s, "create_chart", a);
    if (fault) state.SkipWithError(fault->c_str());
    benchmark::DoNotOptimize(fault);
  }
}
BENCHMARK(BM_ArgSchemaValidate)->Unit(benchmark::kMicrosecond);

void BM_RecipesGet(benchmark::State& state) {
  const Json query = {{"query", "monthly churn by customer cohort"}};
  (void)pelnor::mcp::recipes_get(query);  // the catalogue is prepared on first use
  for (auto _ : state) {
    // The result is destroyed in each iteration, so its release is part of the measured time; the
    // query object is built once, outside it.
    auto text = pelnor::mcp::recipes_get(query);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RecipesGet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mcp_helpers_bench
