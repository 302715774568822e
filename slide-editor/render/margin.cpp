/*
 * The outline and each effect are measured on their own and the widest reach wins, so a shadow and
 * a glow on one shape are not added together.
 */
#include "slide-editor/render/margin.h"

#include <algorithm>
#include <cmath>

namespace quarvelin::render {

double shape_stroke_margin(const model::LineProps& line, const model::EffectList* effects, double w, double h) {
  auto fin = [](double v) { return std::isfinite(v) ? std::abs(v) : 0.0; };
  double margin = 0;
  if (line.fill && !std::holds_alternative<model::NoFill>(*line.fill)) {
    if (!line.width) {
      margin = 3.25;
    } else if (!std::isfinite(*line.width)) {
      margin = 1;
    } else {
      margin = std::max(3 * std::abs(*line.width) + 1, 0.0);
    }
  }
  if (effects != nullptr) {
    if (const auto& s = effects->outer_shadow) {
      // Scales 1.5 and 0.8 give a growth of 0.5; sizes of 1 or less add nothing, and a mirrored
      // shadow counts by its size alone.
      const double grow = std::max(std::max(fin(s->scale_x), fin(s->scale_y)) - 1, 0.0);
      margin = std::max(margin, fin(s->blur_radius) + fin(s->distance) + std::max(fin(w), fin(h)) * grow);
    }
    if (effects->glow) margin = std::max(margin, fin(effects->glow->radius));
    if (effects->reflection) margin = std::max(margin, fin(h) + fin(effects->reflection->distance));
  }
  return std::min(margin, 2000.0);
}

}  // namespace quarvelin::render
