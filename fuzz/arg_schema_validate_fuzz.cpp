// Fuzzes the argument check: fuzzed JSON arguments against a fixed set of schemas with nested
// closed objects, typed and untyped arrays, enums of mixed kinds and bounds.
// Checks: nothing crashes; the check is deterministic; a fault is one sentence that starts
// with the tool name in brackets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "mcp/arg_schema.h"

namespace fuzz_arg_schema_validate_fuzz {

using base::json::Json;

// Parsed on the first call and then shared by every input, so a run pays only for the check
// itself. The third schema is itself malformed: a number among the required names, an unknown
// type, a fractional minItems and a minimum given as text. It puts the check in front of schemas
// it cannot take at face value.
const Json& schemas() {
  static const Json value = *base::json::parse(R"([
    {"type": "object", "additionalProperties": false, "required": ["chart_ref", "type"],
     "properties": {
       "chart_ref": {"type": "string"},
       "type": {"type": "string", "enum": ["clusteredBar", "stackedBar", "stackedBar100", "line", "pie"]},
       "legend": {"type": ["boolean", "null"]},
       "level": {"enum": [1, 1.5, -2, "one", null, [1], {"a": 1}]},
       "size": {"type": "number", "minimum": 1, "maximum": 4000},
       "count": {"type": "integer", "minimum": 0},
       "values": {"type": "array", "minItems": 1, "items": {"type": "number"}},
       "rows": {"type": "array", "minItems": 2, "items": {"type": "object"}},
       "series": {"type": "array", "items": {
         "type": "object", "additionalProperties": false, "required": ["name", "values"],
         "properties": {"name": {"type": "string"}, "values": {"type": "array", "items": {"type": "number"}},
                        "style": {"type": "object", "additionalProperties": false,
                                  "properties": {"color": {"type": "string"},
                                                 "width": {"type": "number", "minimum": 0}}}}}},
       "furniture": {"type": "object", "additionalProperties": false, "required": ["title"],
                     "properties": {"title": {"type": "string"}, "legend": {"type": "boolean"},
                                    "dataLabelParts": {"type": "array", "items": {"enum": ["absolute", "percentage"]}}}}
     }},
    {"type": "object", "properties": {"id": {"type": "string", "enum": ["pl-bridge", "cost-breakdown"]},
                                      "query": {"type": "string"}}},
    {"required": ["x", 3, "y"], "properties": {"x": {"type": "widget", "minItems": 2.5, "minimum": "1"}}},
    {"type": "object", "additionalProperties": false, "properties": {"labels": {}, "legendPosition": {}}}
  ])");
  return value;
}

// The target picks one of these by index; the name is what a fault must carry in its brackets.
constexpr std::string_view kTools[] = {"create_chart", "style_series", "setup_chart_type", "set_chart_furniture"};

}  // namespace fuzz_arg_schema_validate_fuzz

// The first input byte chooses the schema and the tool name, and the remaining bytes are the
// arguments. Changing the number or order of schemas or tools therefore changes what an already
// saved input exercises.
FUZZ_TARGET(arg_schema_validate_fuzz) {
  using namespace fuzz_arg_schema_validate_fuzz;
  // The selector byte has to exist before it is read. An input of exactly one byte goes on with
  // empty text.
  if (size < 1) return 0;
  const std::size_t pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto arguments = base::json::parse(text);
  // Text that does not parse is still used, as one JSON string, so the check also meets arguments
  // that are not an object.
  const Json args = arguments ? std::move(*arguments) : Json(std::string(text));
  // With four schemas and four tools, the remainder picks the schema and the quotient the tool, so
  // bytes 0 to 15 reach all 16 pairs. Byte 6 gives 6 % 4 = 2, the third schema, and 6 / 4 = 1,
  // style_series.
  const Json& schema = schemas()[pick % schemas().size()];
  const std::string_view tool = kTools[(pick / schemas().size()) % std::size(kTools)];
  // Two calls with identical inputs must agree, both on whether there is a fault and on its
  // wording.
  const auto first = pelnor::mcp::arg_schema_validate(&schema, tool, args);
  const auto again = pelnor::mcp::arg_schema_validate(&schema, tool, args);
  if (first != again) std::abort();
  // No fault is a valid outcome and has no text to test. A fault for create_chart has to begin
  // with "[create_chart] ", including the space.
  if (first && !first->starts_with("[" + std::string(tool) + "] ")) std::abort();
  // The value check on its own, with the whole input as one value.
  (void)pelnor::mcp::arg_schema_check_value(tool, "arg", schema, args);
  return 0;
}
