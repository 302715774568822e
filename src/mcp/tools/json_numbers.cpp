/*
 * Reads a JSON value as an unsigned 64-bit integer, testing the unsigned form first so that values
 * above the signed maximum survive.
 */
#include "mcp/tools/json_numbers.h"

namespace pelnor::mcp::tools {

std::optional<std::uint64_t> json_non_negative_integer(const base::json::Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const std::int64_t v = value->get<std::int64_t>();
    if (v >= 0) return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

}  // namespace pelnor::mcp::tools
