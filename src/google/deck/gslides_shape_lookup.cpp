/*
 * Resolves the shape a caller names to its position in a slide's element tree. Both searches use
 * the same id-or-title test, and the first match in list order wins. The path search starts with
 * the top-level search and keeps its error, so group members are tried only after ids, titles and
 * role words have failed at the top level.
 */
#include "google/deck/gslides_shape_lookup.h"

#include <array>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "base/text.h"
#include "google/deck/gslides_compile_output.h"
#include "google/gslides_deck.h"

namespace pelnor::google::deck {

namespace {

std::string key_text(const mcp::ShapeRef& shape) {
  if (const auto* id = std::get_if<std::uint32_t>(&shape)) return std::to_string(*id);
  return std::get<std::string>(shape);
}

// Without the emptiness check, an empty key would match the first untitled element.
bool names(const GslidesElement& element, std::string_view key) {
  return element.object_id == key || (!element.title.empty() && element.title == key);
}

// The placeholder types a role word stands for; an empty list for any other word.
std::vector<std::string_view> role_types(std::string_view key) {
  const std::string word = base::ascii_lower(key);
  if (word == "title") return {"TITLE", "CENTERED_TITLE"};
  if (word == "subtitle") return {"SUBTITLE"};
  if (word == "body") return {"BODY"};
  return {};
}

std::string not_found(const mcp::ShapeRef& shape) {
  if (const auto* id = std::get_if<std::uint32_t>(&shape)) {
    return fmt::format("this slide has no top-level shape with id {}; inspect_presentation lists them.", *id);
  }
  return fmt::format("this slide has no top-level shape with name \"{}\"; inspect_presentation lists them.",
                     std::get<std::string>(shape));
}

// The path works as a stack: an index is pushed before its children are searched and popped when
// they fail. On success it holds just the route, such as {2, 0} for the first child of the third
// element.
bool find_nested(const std::vector<GslidesElement>& elements, std::string_view key, std::vector<std::size_t>& path) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    path.push_back(i);
    if (names(elements[i], key) || find_nested(elements[i].children, key, path)) return true;
    path.pop_back();
  }
  return false;
}

}  // namespace

base::Result<std::size_t> gslides_find_shape(const std::vector<GslidesElement>& elements, const mcp::ShapeRef& shape) {
  const std::string key = key_text(shape);
  // Ids and titles get a full pass first, so an element titled "body" wins over a BODY placeholder
  // that stands earlier.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (names(elements[i], key)) return i;
  }
  if (std::holds_alternative<std::string>(shape)) {
    const auto types = role_types(key);
    for (std::size_t i = 0; i < elements.size() && !types.empty(); ++i) {
      const auto& placeholder = elements[i].placeholder;
      if (!placeholder) continue;
      for (const auto type : types) {
        if (base::equals_ignore_ascii_case(placeholder->type, type)) return i;
      }
    }
  }
  return base::fail(not_found(shape));
}

base::Result<std::vector<std::size_t>> gslides_find_shape_path(const std::vector<GslidesElement>& elements,
                                                               const mcp::ShapeRef& shape) {
  auto top = gslides_find_shape(elements, shape);
  if (top) return std::vector<std::size_t>{*top};
  std::vector<std::size_t> path;
  if (find_nested(elements, key_text(shape), path)) return path;
  return base::fail(std::move(top).error());
}

GslidesElement& gslides_element_at_path(std::vector<GslidesElement>& elements, const std::vector<std::size_t>& path) {
  // An empty path, or an index beyond its list, throws std::out_of_range.
  GslidesElement* element = &elements.at(path.at(0));
  for (std::size_t depth = 1; depth < path.size(); ++depth) element = &element->children.at(path[depth]);
  return *element;
}

}  // namespace pelnor::google::deck
