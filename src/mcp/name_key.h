#pragma once
// The comparison key of a name: its letters and digits only, each lower-cased ("Segoe UI" and
// "segoe-ui" both give "segoeui").
#include <string>
#include <string_view>

namespace pelnor::mcp {

// Unicode alphabetic and numeric characters, each by its full lower-case mapping, in order;
// everything else is dropped.
std::string name_key(std::string_view text);

}  // namespace pelnor::mcp
