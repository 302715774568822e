/*
 * Turns the sizes and transforms of Slides JSON into EMU numbers and moves between a transform and
 * a page frame. An element's transform is read, composed with its parent's where there is one, and
 * reduced to a rounded frame; fitting goes the other way, from a wanted frame to a transform that
 * can be written back as JSON. The functions share no state, and the arithmetic stays in doubles
 * until a frame or the JSON is made.
 */
#include "google/gslides_transform.h"

#include <cmath>
#include <numbers>

#include "base/json.h"
#include "base/num.h"
#include "google/gslides_json_read.h"

namespace pelnor::google {

using base::json::Json;

namespace {

// The cast saturates because converting a double outside the int64 range directly is undefined
// behaviour.
std::int64_t round_emu(double v) { return base::saturating_cast<std::int64_t>(base::round_half_away(v)); }

double number_or(const Json& object, std::string_view key, double fallback) {
  const Json* value = base::json::find(object, {key});
  return value != nullptr && value->is_number() ? value->get<double>() : fallback;
}

}  // namespace

// A magnitude of 10 gives 127000 with unit "PT" and stays 10 with another unit or none.
std::optional<double> gslides_dimension_emu(const Json* dimension) {
  if (dimension == nullptr) return std::nullopt;
  const Json* magnitude = base::json::find(*dimension, {"magnitude"});
  if (magnitude == nullptr || !magnitude->is_number()) return std::nullopt;
  const double value = magnitude->get<double>();
  const std::string* unit = json_text_at(*dimension, {"unit"});
  return unit != nullptr && *unit == "PT" ? value * kEmuPerPoint : value;
}

AffineTransform affine_transform_from_json(const Json* transform) {
  AffineTransform t;
  if (transform == nullptr) return t;
  t.scale_x = number_or(*transform, "scaleX", 1);
  t.shear_x = number_or(*transform, "shearX", 0);
  t.shear_y = number_or(*transform, "shearY", 0);
  t.scale_y = number_or(*transform, "scaleY", 1);
  t.translate_x = number_or(*transform, "translateX", 0);
  t.translate_y = number_or(*transform, "translateY", 0);
  const std::string* unit = json_text_at(*transform, {"unit"});
  // Scales and shears are plain ratios, so the unit touches the translations alone: 1.5 PT becomes
  // 19050.
  if (unit != nullptr && *unit == "PT") {
    t.translate_x *= kEmuPerPoint;
    t.translate_y *= kEmuPerPoint;
  }
  return t;
}

// The matrix product p·c, so the order matters: a parent with scale 2 and translation 100 over a
// child translated by 10 gives 120, the swapped order 110.
AffineTransform affine_transform_compose(const AffineTransform& p, const AffineTransform& c) {
  AffineTransform r;
  r.scale_x = p.scale_x * c.scale_x + p.shear_x * c.shear_y;
  r.shear_x = p.scale_x * c.shear_x + p.shear_x * c.scale_y;
  r.shear_y = p.shear_y * c.scale_x + p.scale_y * c.shear_y;
  r.scale_y = p.shear_y * c.shear_x + p.scale_y * c.scale_y;
  r.translate_x = p.scale_x * c.translate_x + p.shear_x * c.translate_y + p.translate_x;
  r.translate_y = p.shear_y * c.translate_x + p.scale_y * c.translate_y + p.translate_y;
  return r;
}

// The lengths of the matrix columns are the scales without rotation. A quarter turn (shear_y 1,
// shear_x -1, scales 0) of a 200 × 100 box has its centre at (-50, 100) and gives the frame (-150,
// 50, 200, 100).
EmuFrame affine_transform_frame(const AffineTransform& t, double w, double h) {
  const double sx = std::hypot(t.scale_x, t.shear_y);
  const double sy = std::hypot(t.shear_x, t.scale_y);
  const double cx = (t.scale_x * w + t.shear_x * h) / 2 + t.translate_x;
  const double cy = (t.shear_y * w + t.scale_y * h) / 2 + t.translate_y;
  return EmuFrame{round_emu(cx - sx * w / 2), round_emu(cy - sy * h / 2), round_emu(sx * w), round_emu(sy * h)};
}

AffineTransform affine_transform_fit_frame(const AffineTransform& t, double w, double h, const EmuFrame& frame) {
  const double theta = std::atan2(t.shear_y, t.scale_x);
  const double s = std::sin(theta);
  const double c = std::cos(theta);
  // The floor of 1 keeps a line of zero width or height from dividing by zero.
  const double kx = static_cast<double>(frame.cx) / base::nan_max(w, 1);
  const double ky = static_cast<double>(frame.cy) / base::nan_max(h, 1);
  AffineTransform r;
  r.scale_x = c * kx;
  r.shear_x = -s * ky;
  r.shear_y = s * kx;
  r.scale_y = c * ky;
  // Solved so that the box's centre lands on the frame's centre, which holds for a rotated box
  // too.
  r.translate_x = static_cast<double>(frame.x) + static_cast<double>(frame.cx) / 2 - (r.scale_x * w + r.shear_x * h) / 2;
  r.translate_y = static_cast<double>(frame.y) + static_cast<double>(frame.cy) / 2 - (r.shear_y * w + r.scale_y * h) / 2;
  return r;
}

Json affine_transform_to_json(const AffineTransform& t) {
  return Json{{"scaleX", t.scale_x},
              {"shearX", t.shear_x},
              {"shearY", t.shear_y},
              {"scaleY", t.scale_y},
              {"translateX", round_emu(t.translate_x)},
              {"translateY", round_emu(t.translate_y)},
              {"unit", "EMU"}};
}

double affine_transform_rotation_deg(const AffineTransform& t) {
  return std::atan2(t.shear_y, t.scale_x) * 180.0 / std::numbers::pi;
}

}  // namespace pelnor::google
