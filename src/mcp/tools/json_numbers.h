#pragma once
// Whole numbers in tool arguments and Hub replies, read by their JSON token: 2 is a whole
// number, 2.0 and 2e0 are not.
#include <cstdint>
#include <optional>

#include "base/json.h"

namespace pelnor::mcp::tools {

// The value when it is an integer token of at least 0 (absent, null and other types: nothing).
std::optional<std::uint64_t> json_non_negative_integer(const base::json::Json* value);

}  // namespace pelnor::mcp::tools
