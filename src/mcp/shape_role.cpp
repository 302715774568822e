/*
 * Turns a role word into placeholder types; the returned views point at string literals, so they
 * stay valid after the reference is gone.
 */
#include "mcp/shape_role.h"

#include "base/text.h"

namespace pelnor::mcp {

std::vector<std::string_view> placeholder_types_for_role(const ShapeRef& ref) {
  const auto* word = std::get_if<std::string>(&ref);
  if (!word) return {};
  if (base::equals_ignore_ascii_case(*word, "title")) return {"title", "ctrTitle"};
  if (base::equals_ignore_ascii_case(*word, "subtitle")) return {"subTitle"};
  if (base::equals_ignore_ascii_case(*word, "body")) return {"body", "obj"};
  return {};
}

}  // namespace pelnor::mcp
