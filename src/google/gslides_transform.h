#pragma once
// Geometry of Google Slides page elements: Dimensions in EMU, the API's 2-D affine transform
// (reading, composing, the axis-aligned frame it gives, fitting it to a frame, writing it), and
// the sizes and frames derived from them. 12700 EMU to the point.
#include <optional>

#include "base/json_fwd.h"
#include "pptx_file/emu_frame.h"

namespace pelnor::google {

// An axis-aligned box on a page in whole EMU (x, y, width cx, height cy).
using EmuFrame = pptx_file::EmuFrame;

// An element's intrinsic size in EMU, before its transform.
struct EmuSize {
  double width = 0;
  double height = 0;
  bool operator==(const EmuSize&) const = default;
};

// Maps (x, y) of the element's own space to (scale_x·x + shear_x·y + translate_x,
// shear_y·x + scale_y·y + translate_y); translations in EMU.
struct AffineTransform {
  double scale_x = 1;
  double shear_x = 0;
  double shear_y = 0;
  double scale_y = 1;
  double translate_x = 0;
  double translate_y = 0;
  bool operator==(const AffineTransform&) const = default;
};

inline constexpr double kEmuPerPoint = 12700;

// {"magnitude", "unit"}: magnitude × 12700 when the unit is "PT", else the magnitude as EMU;
// none unless the magnitude is a number.
std::optional<double> gslides_dimension_emu(const base::json::Json* dimension);

// The transform object of an element; none gives the identity. Missing or non-numeric members
// take the identity's values; translations are points when "unit" is "PT".
AffineTransform affine_transform_from_json(const base::json::Json* transform);
// `parent` applied after `child`.
AffineTransform affine_transform_compose(const AffineTransform& parent, const AffineTransform& child);
// The box of w × h under the transform: its centre kept, its unrotated size, each rounded.
EmuFrame affine_transform_frame(const AffineTransform& transform, double width, double height);
// A transform that keeps `transform`'s rotation and puts a box of w × h onto `frame` (its
// unrotated size and centre); sizes under 1 EMU count as 1 when scaling. Carries no flip.
AffineTransform affine_transform_fit_frame(const AffineTransform& transform, double width, double height,
                                           const EmuFrame& frame);
// {"scaleX", "shearX", "shearY", "scaleY", "translateX", "translateY", "unit": "EMU"}; the
// translations rounded to whole EMU.
base::json::Json affine_transform_to_json(const AffineTransform& transform);
// atan2(shear_y, scale_x) in degrees, clockwise on the page.
double affine_transform_rotation_deg(const AffineTransform& transform);

}  // namespace pelnor::google
