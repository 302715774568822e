#pragma once
// Finding the page element that a shape op names: by object id or non-empty title (a numeric
// selector compares as its decimal text), else, for a text, by the role words "title",
// "subtitle" and "body" against placeholder types. Only top-level elements, or (the path form)
// group members at any depth too.
#include <cstddef>
#include <vector>

#include "base/result.h"
#include "mcp/shape_ref.h"

namespace pelnor::google {
struct GslidesElement;
}

namespace pelnor::google::deck {

// The index of the element among `elements`. Errors: "this slide has no top-level shape with id
// <n>; inspect_presentation lists them." for a number, "... with name \"<text>\"; ..." for a text.
base::Result<std::size_t> gslides_find_shape(const std::vector<GslidesElement>& elements, const mcp::ShapeRef& shape);

// The indexes from the top-level list down to the element: a top-level match first (role words
// included), then a depth-first pre-order search of group members by id or title. The error is
// that of gslides_find_shape.
base::Result<std::vector<std::size_t>> gslides_find_shape_path(const std::vector<GslidesElement>& elements,
                                                               const mcp::ShapeRef& shape);

// The element a path of gslides_find_shape_path leads to; the path must come from these elements.
GslidesElement& gslides_element_at_path(std::vector<GslidesElement>& elements, const std::vector<std::size_t>& path);

}  // namespace pelnor::google::deck
