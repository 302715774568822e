#pragma once
// The role words an assistant may use in place of a shape's name.
#include <string_view>
#include <vector>

#include "mcp/shape_ref.h"

namespace pelnor::mcp {

// The placeholder types a role word stands for, ASCII case ignored: "title" gives title and
// ctrTitle, "subtitle" subTitle, "body" body and obj. Any other text, and an id, gives none.
std::vector<std::string_view> placeholder_types_for_role(const ShapeRef& ref);

}  // namespace pelnor::mcp
