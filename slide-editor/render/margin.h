#pragma once
// How far a shape's outline and effects can reach beyond its frame.
#include <optional>

#include "slide-editor/model/fill.h"

namespace quarvelin::render {

// The margin in points around the w x h box: the largest of the outline's 3 x |width| + 1
// (3.25 unset; 1 for a non-finite width; 0 without a visible line fill), the outer shadow's
// blur + distance + max(|w|, |h|) x (largest |scale| - 1), the glow radius and the
// reflection's |h| + distance. Non-finite effect numbers count 0; at most 2000.
double shape_stroke_margin(const model::LineProps& line, const model::EffectList* effects, double w, double h);

}  // namespace quarvelin::render
