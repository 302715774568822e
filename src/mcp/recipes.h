#pragma once
// The built-in recipe list: an array of recipes kept as parsed values in document order;
// the recipe code looks their keys up later.
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::mcp {

base::Result<std::vector<base::json::Json>> read_recipe_list(std::string_view text);

}  // namespace pelnor::mcp
