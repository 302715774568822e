/*
 * Turns the optional lengths of an op into an EMU frame by two paths: shape_geometry_apply starts
 * from an existing frame, shape_size_keep_aspect from a picture's natural size. Both pass sent
 * lengths to arg_length_emu with the slide side they are measured against, stop at the first
 * failure and refuse a size that is not positive. The arithmetic is on integers, except for the
 * fit to the slide, which uses doubles. Finished frames are rounded to pixels when they are
 * described.
 */
#include "slides/slide_ops_geometry.h"

#include <algorithm>
#include <limits>

#include <fmt/core.h>

#include "base/num.h"
#include "mcp/arg_schema.h"

namespace pelnor::slides {

namespace {

base::Result<std::int64_t> length_or(const std::optional<Json>& value, std::int64_t base_emu, std::string_view name,
                                     std::int64_t fallback) {
  if (!value) return fallback;
  return mcp::arg_length_emu(*value, base_emu, name);
}

// a × b ÷ c exactly in 128 bits, truncated toward zero and saturated to 64 bits (c > 0).
std::int64_t mul_div(std::int64_t a, std::int64_t b, std::int64_t c) {
  const __int128 q = static_cast<__int128>(a) * b / c;
  if (q > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (q < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(q);
}

// (a − b) ÷ 2 without overflow, truncated toward zero.
std::int64_t half_difference(std::int64_t a, std::int64_t b) {
  // Halving brings any difference of two 64-bit values back into 64-bit range, so no saturation is
  // needed. The result is negative when b is larger.
  const __int128 d = (static_cast<__int128>(a) - b) / 2;
  return static_cast<std::int64_t>(d);
}

double px_one_decimal(std::int64_t emu) {
  // + 0.0 turns a negative zero into zero.
  return base::round_half_away(static_cast<double>(emu) / kEmuPerPixel * 10) / 10 + 0.0;
}

base::Status positive(std::int64_t cx, std::int64_t cy) {
  if (cx <= 0 || cy <= 0) return base::fail("width and height must be positive.");
  return {};
}

}  // namespace

base::Result<ShapeFrameEmu> shape_geometry_apply(const ShapeGeometryArgs& args, const ShapeFrameEmu& current,
                                                 std::int64_t slide_width, std::int64_t slide_height) {
  ShapeFrameEmu frame;
  frame.x = BASE_TRY(length_or(args.x, slide_width, "x", current.x));
  frame.y = BASE_TRY(length_or(args.y, slide_height, "y", current.y));
  frame.cx = BASE_TRY(length_or(args.width, slide_width, "width", current.cx));
  frame.cy = BASE_TRY(length_or(args.height, slide_height, "height", current.cy));
  BASE_TRY_VOID(positive(frame.cx, frame.cy));
  return frame;
}

base::Result<ShapeFrameEmu> shape_size_keep_aspect(const ShapeGeometryArgs& args, std::optional<NaturalSize> natural,
                                                   std::int64_t slide_width, std::int64_t slide_height) {
  const std::int64_t nw = natural ? natural->width : slide_width / 2;
  const std::int64_t nh = natural ? natural->height : slide_height / 2;
  ShapeFrameEmu frame;
  if (args.width) {
    frame.cx = BASE_TRY(mcp::arg_length_emu(*args.width, slide_width, "width"));
    if (args.height) {
      frame.cy = BASE_TRY(mcp::arg_length_emu(*args.height, slide_height, "height"));
    } else {
      // With a natural size of 200 × 100 px and a width of 100 px, the height is 100 × 100 ÷ 200 =
      // 50 px. The lower bound of 1 prevents division by zero.
      frame.cy = mul_div(nh, frame.cx, std::max<std::int64_t>(nw, 1));
    }
  } else if (args.height) {
    frame.cy = BASE_TRY(mcp::arg_length_emu(*args.height, slide_height, "height"));
    frame.cx = mul_div(nw, frame.cy, std::max<std::int64_t>(nh, 1));
  } else {
    const double by_width = static_cast<double>(slide_width) / static_cast<double>(nw);
    const double by_height = static_cast<double>(slide_height) / static_cast<double>(nh);
    // The smaller ratio makes both sides fit, and the cap of 1 keeps small pictures from being
    // enlarged. On a 960 × 540 px slide, a 1920 × 540 px picture has ratios 0.5 and 1, so it
    // becomes 960 × 270 px.
    double s = base::nan_min(base::nan_min(by_width, by_height), 1.0);
    if (std::isnan(s)) s = 1;
    frame.cx = base::saturating_cast<std::int64_t>(static_cast<double>(nw) * s);
    frame.cy = base::saturating_cast<std::int64_t>(static_cast<double>(nh) * s);
  }
  BASE_TRY_VOID(positive(frame.cx, frame.cy));
  // The size must be settled first, because the default position centres it: 270 px high on a 540
  // px slide gives y = 135 px. A picture larger than the slide gets a negative offset and
  // overhangs both sides equally.
  frame.x = BASE_TRY(length_or(args.x, slide_width, "x", half_difference(slide_width, frame.cx)));
  frame.y = BASE_TRY(length_or(args.y, slide_height, "y", half_difference(slide_height, frame.cy)));
  return frame;
}

base::json::Json shape_frame_px_json(const ShapeFrameEmu& frame) {
  base::json::Json out = base::json::Json::object();
  out["x"] = px_one_decimal(frame.x);
  out["y"] = px_one_decimal(frame.y);
  out["width"] = px_one_decimal(frame.cx);
  out["height"] = px_one_decimal(frame.cy);
  return out;
}

std::string shape_frame_text(const ShapeFrameEmu& frame) {
  return fmt::format("x {} y {} w {} h {} px", base::json::format_float(px_one_decimal(frame.x)),
                     base::json::format_float(px_one_decimal(frame.y)),
                     base::json::format_float(px_one_decimal(frame.cx)),
                     base::json::format_float(px_one_decimal(frame.cy)));
}

}  // namespace pelnor::slides
