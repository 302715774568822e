#include "mcp/recipes.h"

#include "base/json_record.h"

namespace pelnor::mcp {

base::Result<std::vector<base::json::Json>> read_recipe_list(std::string_view text) {
  return base::json::read_text<std::vector<base::json::Json>>(text);
}

}  // namespace pelnor::mcp
