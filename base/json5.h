#pragma once
// JSON5 reading: the lenient mode of base/json for configuration files that people edit by hand.
//
// Accepted beyond JSON (https://spec.json5.org):
//  - comments (`// ...` to the end of the line, `/* ... */`) wherever white space may stand;
//  - white space: JSON's four, plus vertical tab, form feed, U+00A0, U+FEFF (a byte order mark
//    included), U+2028, U+2029 and every other space separator (Zs);
//  - one trailing comma after the last item of an array or member of an object;
//  - member names written as ECMAScript identifiers (`$`, `_`, letters, `\uXXXX` escapes);
//  - strings in single quotes; the escapes \' \v \0 \xHH, an escaped line end (a line
//    continuation, which adds nothing), and any other escaped character standing for itself;
//  - numbers with a leading `+`, a leading or trailing decimal point, hexadecimal integers
//    (`0x1F`), `Infinity` and `NaN` with either sign.
// The result is a `base::json::Json` as `parse` gives it: integers without fraction or exponent
// stay integers (non-negative ones unsigned), everything else is a float; a float too large for
// a double is an infinity, as JSON5 reads it; a member given twice keeps the later value;
// nesting is limited to kMaxDepth. Strings must be valid UTF-8 and may not hold a lone surrogate.
//
// Failures read like those of `parse` ("expected value at line 3 column 7": lines count line
// feeds, the column counts bytes and names the offending byte), with these texts besides:
//   "unterminated comment"        "expected member name"
//   "line break in string"        "invalid identifier"
#include <string_view>

#include "base/json.h"

namespace base::json {

Result<Json> parse_json5(std::string_view text);

}  // namespace base::json
