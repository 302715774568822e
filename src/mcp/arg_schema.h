#pragma once
// The check of a tool call's arguments against the tool's input schema, written for AI
// assistants: it stops at the first fault and returns one sentence that names the tool, the
// argument path, what was expected and what was received, with the nearest accepted name where
// one is close and a hint for mistakes that are common with the chart tools. Nothing is
// coerced or repaired.
//
// Keywords honoured: type (a name or a list of names), enum, properties, required,
// additionalProperties (only false has an effect), items, minItems, minimum, maximum. Every
// other keyword (minLength, maxLength, uniqueItems, description, ...) is ignored, and so is a
// keyword of an unexpected form (minItems 2.5, minimum "1"). Object members are visited in
// ascending byte order of their keys, which decides which of several faults is reported.
//
// The readers of loosely written values (font sizes, lengths, colours) that the slide edits
// share live here too.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"

namespace pelnor::mcp {

// ---- argument checks ----

// Nothing when the arguments pass (or when there is no schema); otherwise the message, such as
// `[create_chart] unknown argument "chartRef". Did you mean "chart_ref"? Accepted arguments: ...`.
// Null arguments count as an empty object.
std::optional<std::string> arg_schema_validate(const base::json::Json* schema, std::string_view tool,
                                               const base::json::Json& arguments);

// One value at `path` ("series[0].name") against the schema of that value, members and
// elements included.
std::optional<std::string> arg_schema_check_value(std::string_view tool, std::string_view path,
                                                  const base::json::Json& schema, const base::json::Json& value);

// Letters and digits only (Unicode Alphabetic, or a number of category Nd, Nl or No), each
// lower-cased alone: "chart_ref", "chartRef" and "Chart Ref" all give "chartref".
std::string arg_schema_normalize(std::string_view text);

// Levenshtein distance counted in Unicode scalar values.
std::size_t arg_schema_edit_distance(std::string_view a, std::string_view b);

// The candidate to suggest for `input`: the longest candidate (of at least 3 normalised
// characters) that contains the input or is contained in it, else the nearest by edit distance
// when it lies within max(2, characters / 3) of the normalised input; nothing otherwise. Ties
// keep the earlier candidate.
std::optional<std::string> arg_schema_closest_key(std::string_view input, std::span<const std::string> candidates);

// "an array", "a string", "one of string | null", "a valid value", from a schema's `type`.
std::string arg_schema_expected_text(const base::json::Json* type);
// Whether a value is of the named type; unknown names accept every value.
bool arg_schema_type_matches(std::string_view type, const base::json::Json& value);

// ` Received "<key>", which is not a recognised argument.` for the first key (ascending) of
// `object` that looks like a misspelling of `required`; the empty text when none does.
std::string arg_schema_missing_hint(std::string_view required, const base::json::Json& object);

// The hint for a known mistake with a chart tool at an argument path (exact matches only), with
// its leading blank; the empty text for every other pair.
std::string_view arg_schema_tool_hint(std::string_view tool, std::string_view path);

// Equality of JSON values in which numbers agree in written kind as well as value: 1 equals 1
// (signed or unsigned), 1 and 1.0 differ.
bool arg_schema_json_equal(const base::json::Json& a, const base::json::Json& b);

// ---- echoes ----

// How much of a caller's value a refusal repeats, in Unicode scalar values.
inline constexpr std::size_t kArgEchoScalars = 80;

// A caller's text as a refusal repeats it: the text itself when it has at most kArgEchoScalars
// scalar values, else its first kArgEchoScalars followed by "…", so that no refusal's size
// follows a bad argument's.
std::string arg_echo(std::string_view text);
// "Unknown tool: <name>", the name as arg_echo gives it: every road that is asked for a tool it
// does not know says so in these words.
std::string unknown_tool_text(std::string_view name);

// The JSON text of a caller's value, cut so: a string's text inside its quotes, any other value's
// JSON text as a whole.
std::string arg_echo_json(const base::json::Json& value);

// ---- value readers ----

// A font size in points (1 to 4000) as hundredths of a point, rounded half away from zero.
// Errors: "<name> must be a number of points", "<name> <v> is outside 1–4000 pt".
base::Result<int64_t> arg_font_size_hundredths(const base::json::Json& value, std::string_view name);

// A length in EMU: a number is pixels; a string is a number with an optional unit (px, pt, in,
// '"', cm, mm, emu, or % of `reference_emu`), blanks around it and ASCII case ignored. Rounded
// half away from zero; lengths beyond the 64-bit range give the nearest bound. Errors:
//   `<name> "<text>" is not a length; use a number of px or e.g. "2in", "72pt", "3cm", "50%".`
//   `<name>: unknown unit "<unit>"; use px, pt, in, cm, mm, emu or %.`
//   `<name> must be a number (px) or a string like "2in".`
//   `<name> is not finite`
base::Result<int64_t> arg_length_emu(const base::json::Json& value, int64_t reference_emu, std::string_view name);

// Six upper-case hex digits from "#1b7a6e", "abc" (doubled), "##ABCDEF" (every leading "#"
// goes), blanks around allowed. Error: `color "<text>" must be a hex color like #1B7A6E`.
base::Result<std::string> arg_hex_color(std::string_view text);

}  // namespace pelnor::mcp
