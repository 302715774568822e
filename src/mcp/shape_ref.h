#pragma once
// How an assistant names one shape of a slide in an edit, and the small readers of shape
// arguments that the slide edits share with the tools.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json_fwd.h"
#include "base/result.h"

namespace pelnor::mcp {

// The value of a JSON integer that is not negative (written without fraction or exponent);
// nothing for any other value.
std::optional<std::uint64_t> json_whole_number(const base::json::Json& value);

// A shape by its id (the shape_id inspect_presentation lists) or by its name.
using ShapeRef = std::variant<std::uint32_t, std::string>;

// A non-negative JSON integer is an id (its low 32 bits); a string that, trimmed, is decimal
// digits with an optional "+" and fits 32 bits is an id, any other string a name (as sent).
// Errors: "shape id must be a positive integer." (another number), "shape is required: the
// shape_id (number) or name (string) from inspect_presentation." (absent, or another kind).
base::Result<ShapeRef> shape_ref_parse(const base::json::Json* value);
// `shape` when the op has that member (null included), else `shape_id`.
base::Result<ShapeRef> json_shape_ref(const base::json::Json& op);
// The member as an unsigned number when it is a non-negative JSON integer. Error: "set_cell
// needs <name>: a whole number, counted from 0 as inspect_presentation lists the cells (r0, [0]).".
base::Result<std::uint64_t> cell_index_member(const base::json::Json& op, std::string_view name);
// The preset geometry of add_shape when none is named.
std::string_view default_shape_geometry_rect();

}  // namespace pelnor::mcp
