/*
 * Reads the shape and cell arguments of an edit out of JSON, handing back bad input as an error
 * text. The member lookup passes a pointer to the shape parser, where null stands for an absent
 * member, so both cases share one message. Shape ids and cell indexes go through the same
 * whole-number test.
 */
#include "mcp/shape_ref.h"

#include <fmt/core.h>

#include "base/json.h"
#include "base/num.h"
#include "base/text.h"

namespace pelnor::mcp {

namespace {
using base::json::Json;

constexpr std::string_view kShapeRequired =
    "shape is required: the shape_id (number) or name (string) from inspect_presentation.";
}  // namespace

std::optional<std::uint64_t> json_whole_number(const Json& value) {
  // Unsigned comes first: a value above the int64 range would not survive the signed read below.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

base::Result<ShapeRef> shape_ref_parse(const Json* value) {
  if (!value) return base::fail(std::string(kShapeRequired));
  if (const auto n = json_whole_number(*value)) return static_cast<std::uint32_t>(*n);
  // Only negative or fractional numbers get here, such as -1 or 2.5.
  if (value->is_number()) return base::fail("shape id must be a positive integer.");
  if (!value->is_string()) return base::fail(std::string(kShapeRequired));
  const std::string& text = value->get_ref<const std::string&>();
  std::string_view digits = base::trim(text);
  // Just one plus is dropped, so "+7" is id 7 while "++7" stays a name.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  const bool all_digits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (all_digits) {
    // "4294967296" is one too large and falls through to be a name.
    if (const auto id = base::parse_u64(digits); id && *id <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(*id);
  }
  return ShapeRef{text};
}

base::Result<ShapeRef> json_shape_ref(const Json& op) {
  if (op.is_object()) {
    if (const auto it = op.find("shape"); it != op.end()) return shape_ref_parse(&*it);
    if (const auto it = op.find("shape_id"); it != op.end()) return shape_ref_parse(&*it);
  }
  return shape_ref_parse(nullptr);
}

base::Result<std::uint64_t> cell_index_member(const Json& op, std::string_view name) {
  if (op.is_object()) {
    if (const auto it = op.find(name); it != op.end()) {
      // A member of the wrong kind ends in the same error as a missing one.
      if (const auto n = json_whole_number(*it)) return *n;
    }
  }
  return base::fail(fmt::format(
      "set_cell needs {}: a whole number, counted from 0 as inspect_presentation lists the cells (r0, [0]).", name));
}

std::string_view default_shape_geometry_rect() { return "rect"; }

}  // namespace pelnor::mcp
