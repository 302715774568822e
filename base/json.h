#pragma once
// JSON values, and our own reader and writer of JSON text.
//
// Values: `base::json::Json` keeps object keys sorted by bytes (objects built at run time);
// `base::json::OrderedJson` keeps the order of insertion (records with a declared order).
//
// Reading (`parse`, `parse_ordered`):
//  - whitespace between tokens is only space, tab, line feed and carriage return;
//  - an integer without fraction or exponent is kept as an integer: negative ones as i64,
//    non-negative ones as u64; an integer beyond the 64-bit ranges becomes a float;
//    anything with a fraction or an exponent is a float;
//  - arrays and objects nest at most `kMaxDepth` levels;
//  - a key given twice in one object keeps the later value (record readers, see
//    base/json_record.h, see the repetition instead);
//  - strings must be valid UTF-8; escapes are decoded, surrogate pairs joined.
// A failure is one of the fixed texts below followed by " at line L column C": lines count
// from 1, the column counts bytes from 1 within the line and names the offending byte (at
// the end of the text, the last byte).
//
//   "EOF while parsing a value"      "EOF while parsing a list"
//   "EOF while parsing an object"    "EOF while parsing a string"
//   "expected value"                 "expected `:`"
//   "expected `,` or `]`"            "expected `,` or `}`"
//   "key must be a string"           "invalid escape"
//   "invalid number"                 "number out of range"
//   "control character (\u0000-\u001F) found while parsing a string"
//   "invalid unicode code point"     "lone leading surrogate in hex escape"
//   "trailing comma"                 "trailing characters"
//   "recursion limit exceeded"
//
// Record readers (base/json_record.h) add "missing field `x`", "duplicate field `x`",
// "invalid type: FOUND, expected WHAT", "invalid value: FOUND, expected WHAT",
// "invalid length N, expected WHAT" and "unknown variant `x`, expected ...".
// FOUND is `found_description`: string "abc", integer `5`, floating point `1.5`,
// boolean `true`, null, sequence, map.
//
// Writing (`write`): compact, or pretty with 2 spaces and ": "; empty arrays and objects as
// "[]" and "{}"; no trailing newline. Floats in the shortest form that reads back the same,
// with ".0" on whole values, and as a plain exponent ("1e20", "1.5e-7") when the decimal
// point would stand more than 16 digits right or 5 places left of the first digit. Strings
// escape `"`, `\` and control characters (\n \r \t \b \f, the others as \u00xx) and nothing
// else. Writing never fails: bytes of strings and keys that are not UTF-8 are written lossily
// (each maximal invalid subpart as U+FFFD), NaN and infinities as null (JSON has neither), and
// binary values, which our code never builds, as the list of their bytes.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_fwd.h"
#include "base/result.h"

namespace base::json {

inline constexpr int kMaxDepth = 128;

Result<Json> parse(std::string_view text);
Result<OrderedJson> parse_ordered(std::string_view text);

// Choices of one read; the defaults are those of `parse` above.
struct ParseOptions {
  // The first complete value is the result; the bytes after it are not examined (request
  // bodies, where only the leading document counts).
  bool first_value_only = false;
  // Arrays and objects may nest this many levels (the outermost counting as one); one more
  // fails with "recursion limit exceeded". At most kMaxDepth.
  int max_depth = kMaxDepth;
};
Result<Json> parse(std::string_view text, const ParseOptions& options);

enum class Style { compact, pretty };
std::string write(const Json& value, Style style = Style::compact);
std::string write(const OrderedJson& value, Style style = Style::compact);

// The number text the writer uses ("1.0", "0.001", "1e20", "-1.5e-7"); v must be finite.
std::string format_float(double v);
// Appends `text` as a JSON string literal, quotes included.
void append_quoted(std::string& out, std::string_view text);

// What the record readers call the value they found, as in "invalid type: FOUND, ...".
std::string found_description(const Json& value);
std::string found_description(const OrderedJson& value);
std::string describe_string(std::string_view text);  // string "abc"
std::string describe_integer(int64_t v);              // integer `-5`
std::string describe_unsigned(uint64_t v);            // integer `5`
std::string describe_float(double v);                 // floating point `1.5`
std::string describe_bool(bool v);                    // boolean `true`

// Reading members of replies whose shape is not guaranteed: the value at keys[0], then
// keys[1] inside it, and so on, through objects only. Nothing when a key is missing or a value
// on the way is not an object; an empty key list gives the value itself.
const Json* find(const Json& value, std::initializer_list<std::string_view> keys);
const OrderedJson* find(const OrderedJson& value, std::initializer_list<std::string_view> keys);
// The text at the keys; empty when it is missing or not a string.
std::string text_or_empty(const Json& value, std::initializer_list<std::string_view> keys);
// The non-negative integer at the keys, signed or unsigned (values built in code hold small
// numbers as signed ones); 0 when it is missing, negative, a float or not a number.
uint64_t unsigned_or_zero(const Json& value, std::initializer_list<std::string_view> keys);

}  // namespace base::json
