#pragma once
// The text frames of a diagram's drawing: each shape's txXfrm either widens the shape's text
// insets, when it lies inside the shape's text rectangle, or carries the text off into a new
// unfilled, unoutlined text shape placed at that frame.
#include <optional>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"

namespace quarvelin::pptx {

// Insets a body takes when it states none.
inline constexpr double kDefaultInsetX = 7.2;
inline constexpr double kDefaultInsetY = 3.6;

// The shapes read from a drawing's spTree (or grpSp), with every txXfrm applied; groups
// deeper than the shape tree's nesting limit are returned unchanged.
std::vector<model::Shape> smartart_apply_text_frames(ReadContext& ctx, ShapeTreeState& state,
                                                     const PptxXmlElement& tree, std::vector<model::Shape> shapes,
                                                     unsigned depth);
// Applies one text frame to a shape: its insets, or the new text shape it gave its text to.
std::optional<model::Shape> smartart_split_text_frame(ReadContext& ctx, ShapeTreeState& state, model::Shape& shape,
                                                      const model::Xfrm& text_frame);
// The text rectangle of a geometry on a w x h frame; the whole frame for custom geometry
// and when nothing can be built.
geom::TextRect geometry_text_rect(const model::Geometry& geometry, double w, double h);

}  // namespace quarvelin::pptx
