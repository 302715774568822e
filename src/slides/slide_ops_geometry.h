#pragma once
// The geometry of slide edits: lengths of an op turned into EMU frames against the slide size,
// new pictures sized with their aspect ratio kept, and frames described in pixels (9525 EMU to
// the pixel, 96 per inch) for the replies to AI clients.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "pptx_file/emu_frame.h"
#include "slides/slide_ops.h"

namespace pelnor::slides {

// The frame of a shape: the one EMU box type that the package readers and the Google deck model
// use too.
using ShapeFrameEmu = pptx_file::EmuFrame;

// A picture's own size in EMU (its pixels × 9525).
struct NaturalSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

inline constexpr std::int64_t kEmuPerPixel = 9525;

// The given x, y, width and height over the current frame; x and width are percentages of the
// slide width, y and height of its height. Errors: those of the length reader, "width and
// height must be positive.".
base::Result<ShapeFrameEmu> shape_geometry_apply(const ShapeGeometryArgs& args, const ShapeFrameEmu& current,
                                                 std::int64_t slide_width, std::int64_t slide_height);
// A new picture: a missing width or height follows the natural aspect ratio (half the slide
// without a natural size); with neither, the natural size shrunk to fit the slide; centred when
// no position is given.
base::Result<ShapeFrameEmu> shape_size_keep_aspect(const ShapeGeometryArgs& args, std::optional<NaturalSize> natural,
                                                   std::int64_t slide_width, std::int64_t slide_height);
// {"height", "width", "x", "y"} in px to one decimal, as floats.
base::json::Json shape_frame_px_json(const ShapeFrameEmu& frame);
// "x 0.0 y 10.0 w 96.0 h 48.0 px".
std::string shape_frame_text(const ShapeFrameEmu& frame);

}  // namespace pelnor::slides
