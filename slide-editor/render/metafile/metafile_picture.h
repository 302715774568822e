#pragma once
// Metafile pictures rasterised on a canvas of their own: the items that playback gives (fills
// and strokes, bitmaps, pattern brushes, text records laid out with the system's fonts) drawn
// in order, then read back as straight RGBA.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/image.h"
#include "slide-editor/fonts/fontdb/face.h"
#include "slide-editor/fonts/text/types.h"
#include "slide-editor/metafile/drawing.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// The pixel size a picture of width x height renders at for size class N: the longer side
// 16 for N <= 16, else min(N, 8192); none for a size that is not finite and positive.
std::optional<std::pair<std::uint32_t, std::uint32_t>> metafile_pixel_size(float width, float height,
                                                                          std::uint32_t size_class);

// The pixel size for size class N that still covers `cover` (the size the picture is drawn at
// on the device): the longer side the smallest that makes both sides at least the cover's,
// at most the class's and at least 16. A 0 x 0 cover gives the class's size.
std::optional<std::pair<std::uint32_t, std::uint32_t>> metafile_cover_size(float width, float height,
                                                                          std::uint32_t size_class,
                                                                          base::ImageSize cover);

// None when the bytes do not parse or the picture has no usable size. With a cover, the
// picture is drawn at the size that covers it (metafile_cover_size), not at its class's.
std::optional<base::Image> render_metafile_picture(std::span<const std::uint8_t> bytes, std::uint32_t size_class,
                                                   base::ImageSize cover = {});

// The same for a parsed drawing; `play` gives the canvas commands for the destination
// rectangle (the playback of the metafile library unless a caller supplies its own).
using MetafilePlayer = std::function<std::vector<metafile::CanvasCommand>(const metafile::MetafileDrawing&,
                                                                          const std::array<double, 4>&)>;
std::optional<base::Image> render_metafile_drawing(metafile::MetafileDrawing drawing, std::uint32_t size_class,
                                                   const MetafilePlayer& play = {}, base::ImageSize cover = {});

// One optional pixmap per item position (the bitmaps are moved out of the drawing).
std::vector<PixmapPtr> metafile_bitmaps_to_pixmaps(metafile::MetafileDrawing& drawing);

struct BrushEntry {
  PixmapPtr pixmap;
  PaintColor average;
};
using BrushCache = std::unordered_map<const metafile::PatternPaint*, BrushEntry>;

// The alpha-weighted average colour of straight RGBA pixels; transparent black when all
// alpha is 0.
PaintColor metafile_average_color(std::span<const std::uint8_t> rgba);
// Premultiplied to straight, in place: C = min(255, (C x 255 + A / 2) / A) for A in 1..254.
void metafile_unpremultiply(std::vector<std::uint8_t>& rgba);

// The drawers of the four command kinds; each draws nothing when the item it names is not of
// the expected kind. Clips are pushed by the caller (draw_metafile_command).
void draw_metafile_fill_stroke(RenderCanvas& canvas, const metafile::PathCommand& command);
void draw_metafile_bitmap(RenderCanvas& canvas, const metafile::ImageCommand& command,
                          std::span<const PixmapPtr> pixmaps);
void fill_metafile_brush(RenderCanvas& canvas, const metafile::PatternFillCommand& command,
                         const metafile::MetafileDrawing& drawing, BrushCache& cache);
void draw_metafile_text_item(RenderCanvas& canvas, const metafile::TextCommand& command,
                             const metafile::MetafileDrawing& drawing);
// One command with its clip path (always the non-zero rule: overlapping clip rectangles
// give their union).
void draw_metafile_command(RenderCanvas& canvas, const metafile::CanvasCommand& command,
                           const metafile::MetafileDrawing& drawing, std::span<const PixmapPtr> pixmaps,
                           BrushCache& cache);

// One text record under the transform from text space (origin at the reference point, x
// along the baseline, y down) to canvas pixels.
void draw_metafile_text(RenderCanvas& canvas, const metafile::MetafileText& text, const Affine& transform);

// The shaped glyphs of a text in one face, per direction run, right-to-left runs put back
// in cluster order.
std::vector<fonts::ShapedGlyph> shape_text_runs(const fonts::FontFace& face, std::string_view text);

// The face style a record asks for.
std::string_view metafile_text_style(std::uint16_t weight, bool italic);

}  // namespace quarvelin::render
