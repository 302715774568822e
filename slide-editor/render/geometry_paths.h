#pragma once
// A shape's geometry as the paths drawing fills and strokes, the custom path-data grammar, and
// the transform under which a shape's text is drawn.
#include <string_view>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// Never fails: an unknown preset is drawn as "rect"; a non-finite size gives no paths and the
// text rectangle (0, 0, width, height). Custom paths are scaled into the box, even-odd filled.
geom::ShapeGeometry shape_geometry_paths(const model::Shape& shape, double width, double height);

// Tokens of path data: cut at Unicode white space and commas, empty pieces dropped.
std::vector<std::string_view> split_path_tokens(std::string_view text);
// Segments of "M x y", "L x y", "Q x1 y1 x y", "C x1 y1 x2 y2 x y" and "Z"; unusable parts are
// skipped, a command with bad numbers still consumes its tokens.
Path parse_path_data(std::string_view text);

// The text's transform: unmirrored, then turned by `angle_deg` about the box centre.
Affine shape_transform_rotate(const Affine& transform, double x0, double y0, double x1, double y1, double angle_deg);

}  // namespace quarvelin::render
