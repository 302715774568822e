#pragma once
// Unicode properties of single scalar values, for comparing names loosely (argument names,
// enum values, search words): whether a scalar value is a letter or digit, and its full
// lower-case mapping taken alone. Kept apart from base/text.h, which nearly every file includes.
#include <string>

namespace base {

// The Alphabetic property, or general category Nd, Nl or No.
bool is_alphanumeric(char32_t c);

// Appends the full lower-case mapping of one scalar value taken alone, without context:
// U+03A3 gives U+03C3 (never the final form), U+0130 gives "i" followed by U+0307.
void append_lower_scalar(std::string& out, char32_t c);

}  // namespace base
