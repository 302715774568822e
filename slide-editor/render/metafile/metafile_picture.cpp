/*
 * Draws a parsed metafile into straight RGBA pixels. The pixel size is settled first, then the
 * bitmaps become pixmaps, the drawing is played into a list of canvas commands in output pixels,
 * and these are drawn in order on one canvas. Commands name their bitmaps, patterns and texts by
 * index into the drawing's items, so the drawing and the pixmap list must stay aligned and alive
 * until the last command. Canvas state carries over from one call to the next, which is why each
 * command starts and ends with the identity transform. Text takes the longest path: choice of
 * faces, shaping, fitting to the recorded widths, alignment, then filled outlines.
 */
#include "slide-editor/render/metafile/metafile_picture.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/fallback.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/text/shaping.h"
#include "slide-editor/fonts/text/symbols.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/images/picture.h"
#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render {

namespace {

using geom::PathSegment;
using metafile::CanvasPath;
using metafile::CanvasPathElement;

// Bounds the canvas whatever the class asks for: class 32768 is drawn at 8192, so the pixels take
// at most 8192 x 8192 x 4 bytes, 256 MiB.
constexpr std::uint32_t kMaxMetafileSide = 8192;

Path to_path(const CanvasPath& in) {
  Path out;
  out.reserve(in.size());
  for (const auto& e : in) {
    const Point p0{e.points[0][0], e.points[0][1]}, p1{e.points[1][0], e.points[1][1]},
        p2{e.points[2][0], e.points[2][1]};
    switch (e.kind) {
      case CanvasPathElement::Kind::move_to: out.push_back(PathSegment::move_to(p0)); break;
      case CanvasPathElement::Kind::line_to: out.push_back(PathSegment::line_to(p0)); break;
      case CanvasPathElement::Kind::quad_to: out.push_back(PathSegment::quad_to(p0, p1)); break;
      case CanvasPathElement::Kind::cubic_to: out.push_back(PathSegment::cubic_to(p0, p1, p2)); break;
      case CanvasPathElement::Kind::close: out.push_back(PathSegment::close()); break;
    }
  }
  return out;
}

PaintColor rgba8(const metafile::Color& c) {
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

Affine affine6(const metafile::Affine6& m) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }

StrokeSettings metafile_picture_round_stroke(double width) {
  return StrokeSettings{.width = width,
                        .join = LineJoin::round,
                        .miter_limit = 4,
                        .start_cap = LineCap::round,
                        .end_cap = LineCap::round};
}

// A glyph in the text's own space, before T: the baseline is at y = 0 and y grows downward. `face`
// is borrowed from the handles in `faces`, which live as long as the glyph list; `char_index`
// leads back to the per-character tables of scales and pen positions.
struct PlacedMetafileGlyph {
  const fonts::FontFace* face = nullptr;
  double x = 0, y = 0;
  std::uint32_t glyph = 0;
  std::size_t char_index = 0;
};

}  // namespace

// The longer side becomes the size class, held between 16 and 8192, and the other follows in
// proportion: 300 x 200 in class 1024 gives 1024 x 683. A side never falls below 1, so a hairline
// picture still has pixels.
std::optional<std::pair<std::uint32_t, std::uint32_t>> metafile_pixel_size(float width, float height,
                                                                          std::uint32_t size_class) {
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return std::nullopt;
  const double L = size_class <= 16 ? 16.0 : static_cast<double>(std::min(size_class, kMaxMetafileSide));
  const double s = L / std::max<double>(width, height);
  const auto side = [&](float v) {
    const double r = std::round(static_cast<double>(v) * s);
    return static_cast<std::uint32_t>(std::clamp(std::isnan(r) ? 1.0 : r, 1.0, double(kMaxMetafileSide)));
  };
  return std::pair{side(width), side(height)};
}

// Finds the smallest proportional size that covers `cover` on both sides, and never goes above the
// class size. A 200 x 100 picture in class 1024 with a cover of 300 x 200 needs factors 1.5 and 2;
// the larger makes the longer side 400, so it is drawn at 400 x 200.
std::optional<std::pair<std::uint32_t, std::uint32_t>> metafile_cover_size(float width, float height,
                                                                          std::uint32_t size_class,
                                                                          base::ImageSize cover) {
  const auto full = metafile_pixel_size(width, height, size_class);
  if (!full || cover.width == 0 || cover.height == 0) return full;
  const double longer = std::max<double>(width, height);
  // The small subtraction keeps rounding noise from costing a pixel: 400.0000000001 stays 400
  // instead of becoming 401.
  const double needed = std::ceil(longer * std::max(cover.width / static_cast<double>(width),
                                                    cover.height / static_cast<double>(height)) - 1e-9);
  const std::uint32_t class_side = std::max(full->first, full->second);
  if (!(needed < class_side)) return full;
  return metafile_pixel_size(width, height, static_cast<std::uint32_t>(std::max(needed, 16.0)));
}

// Keeps one slot for each item, null where there is no usable bitmap, so that a command's item
// index fits both lists. The drawing is not const because the pixels are taken from its items.
std::vector<PixmapPtr> metafile_bitmaps_to_pixmaps(metafile::MetafileDrawing& drawing) {
  std::vector<PixmapPtr> out;
  out.reserve(drawing.items.size());
  for (auto& item : drawing.items) {
    const auto bitmap = metafile::bitmap_take_rgba(item);
    out.push_back(bitmap ? pixmap_from_rgba(bitmap->width, bitmap->height, bitmap->pixels) : nullptr);
  }
  return out;
}

// Colours are weighted by alpha, so transparent pixels do not darken the result: one opaque red
// pixel beside a clear one averages to full red at alpha 127 of 255.
PaintColor metafile_average_color(std::span<const std::uint8_t> rgba) {
  const std::uint64_t n = rgba.size() / 4;
  std::uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t a = rgba[i * 4 + 3];
    sa += a;
    sr += rgba[i * 4] * a;
    sg += rgba[i * 4 + 1] * a;
    sb += rgba[i * 4 + 2] * a;
  }
  // With no alpha at all the divisions by `sa` below would be by zero.
  if (sa == 0 || n == 0) return {0, 0, 0, 0};
  return {static_cast<float>((sr / sa) / 255.0), static_cast<float>((sg / sa) / 255.0),
          static_cast<float>((sb / sa) / 255.0), static_cast<float>((sa / n) / 255.0)};
}

// Alpha 0 is skipped because it cannot be divided by, and 255 because nothing would change.
// Otherwise the division rounds: 64 at alpha 128 becomes (16320 + 64) / 128 = 128. The cap at 255
// matters when a colour byte exceeds its alpha and the quotient would not fit a byte.
void metafile_unpremultiply(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + k] * 255u + a / 2) / a));
  }
}

void draw_metafile_fill_stroke(RenderCanvas& canvas, const metafile::PathCommand& command) {
  const Path path = to_path(command.path);
  if (command.fill) {
    canvas_set_solid_paint(canvas, rgba8(*command.fill));
    canvas_set_fill_rule(canvas, command.even_odd ? FillRule::even_odd : FillRule::non_zero);
    canvas_fill_path(canvas, path);
  }
  // Stroked after the fill, so the whole width of the line shows over the fill's edge.
  if (command.stroke) {
    canvas_set_solid_paint(canvas, rgba8(command.stroke->first));
    // The path is already in output pixels, so the minimum of 1 keeps a zero-width or very thin
    // pen visible at one pixel.
    canvas_set_stroke(canvas, metafile_picture_round_stroke(std::max(command.stroke->second, 1.0)));
    canvas_stroke_path(canvas, path);
  }
}

void draw_metafile_bitmap(RenderCanvas& canvas, const metafile::ImageCommand& command,
                          std::span<const PixmapPtr> pixmaps) {
  if (command.item >= pixmaps.size() || !pixmaps[command.item]) return;
  const PixmapPtr& pixmap = pixmaps[command.item];
  const double pw = std::max<double>(pixmap->width, 1), ph = std::max<double>(pixmap->height, 1);
  const auto [x0, y0, x1, y1] = command.rect;
  canvas_set_image_paint(canvas, ImagePaint{pixmap, Extend::pad, Extend::pad, Sampling::medium, 1.0f});
  // Maps bitmap pixels onto the rectangle: 100 pixels across a rectangle from x = 50 to 250 get
  // scale 2 and offset 50.
  canvas_set_paint_transform(canvas, Affine{(x1 - x0) / pw, 0, 0, (y1 - y0) / ph, x0, y0});
  canvas_fill_rect(canvas, x0, y0, x1, y1);
  // Solid fills and text do not set a paint transform themselves, so this placement must not be
  // left behind.
  canvas_set_paint_transform(canvas, Affine{});
}

void fill_metafile_brush(RenderCanvas& canvas, const metafile::PatternFillCommand& command,
                         const metafile::MetafileDrawing& drawing, BrushCache& cache) {
  if (command.item >= drawing.items.size()) return;
  const auto* item = std::get_if<metafile::PatternFillItem>(&drawing.items[command.item]);
  if (item == nullptr || !item->pattern) return;
  // The pattern's address is the cache key, so commands sharing a pattern build its pixmap once.
  // The cache must not outlive the drawing, or a new pattern at the same address would find an old
  // entry.
  const metafile::PatternPaint* key = item->pattern.get();
  auto it = cache.find(key);
  if (it == cache.end()) {
    BrushEntry entry{pixmap_from_rgba(key->width, key->height, key->pixels), metafile_average_color(key->pixels)};
    it = cache.emplace(key, std::move(entry)).first;
  }
  canvas_set_fill_rule(canvas, command.even_odd ? FillRule::even_odd : FillRule::non_zero);
  const Affine brush = affine6(command.pattern_transform);
  // The square root of the determinant is the mean scale, whatever the rotation. A brush at 2
  // output pixels per pattern pixel is tiled; at 1 its detail is too fine for the 1.5 limit and
  // the average colour is used, as it is when the pattern gives no pixmap.
  const double k = std::sqrt(std::abs(brush.a * brush.d - brush.b * brush.c));
  const Path path = to_path(command.path);
  if (it->second.pixmap && k >= 1.5) {
    canvas_set_image_paint(canvas, ImagePaint{it->second.pixmap, Extend::repeat, Extend::repeat, Sampling::low, 1.0f});
    canvas_set_paint_transform(canvas, brush);
    canvas_fill_path(canvas, path);
    canvas_set_paint_transform(canvas, Affine{});
  } else {
    canvas_set_solid_paint(canvas, it->second.average);
    canvas_fill_path(canvas, path);
  }
}

void draw_metafile_text_item(RenderCanvas& canvas, const metafile::TextCommand& command,
                             const metafile::MetafileDrawing& drawing) {
  if (command.item >= drawing.items.size()) return;
  const auto* item = std::get_if<metafile::TextItem>(&drawing.items[command.item]);
  if (item == nullptr) return;
  const Affine T{command.x_axis[0], command.x_axis[1], command.y_axis[0],
                 command.y_axis[1], command.origin[0], command.origin[1]};
  if (command.rect) {
    const auto [x0, y0, x1, y1] = *command.rect;
    // The rectangle is in output pixels, so it is pushed under the identity transform before the
    // text sets its own.
    canvas_set_transform(canvas, Affine{});
    canvas_set_fill_rule(canvas, FillRule::non_zero);
    canvas_push_clip_layer(canvas, rect_path(x0, y0, x1, y1));
    draw_metafile_text(canvas, item->text, T);
    canvas_pop_layer(canvas);
  } else {
    draw_metafile_text(canvas, item->text, T);
  }
}

void draw_metafile_command(RenderCanvas& canvas, const metafile::CanvasCommand& command,
                           const metafile::MetafileDrawing& drawing, std::span<const PixmapPtr> pixmaps,
                           BrushCache& cache) {
  // The generic visitor needs every kind of command to have a `clip` member of the same type.
  const auto& clip = std::visit([](const auto& c) -> const auto& { return c.clip; }, command);
  canvas_set_transform(canvas, Affine{});
  if (clip) {
    // Clip rectangles may overlap: the non-zero rule keeps their union whatever the last
    // fill used.
    canvas_set_fill_rule(canvas, FillRule::non_zero);
    canvas_push_clip_layer(canvas, to_path(*clip));
  }
  if (const auto* p = std::get_if<metafile::PathCommand>(&command)) draw_metafile_fill_stroke(canvas, *p);
  else if (const auto* b = std::get_if<metafile::ImageCommand>(&command)) draw_metafile_bitmap(canvas, *b, pixmaps);
  else if (const auto* f = std::get_if<metafile::PatternFillCommand>(&command)) fill_metafile_brush(canvas, *f, drawing, cache);
  else if (const auto* t = std::get_if<metafile::TextCommand>(&command)) draw_metafile_text_item(canvas, *t, drawing);
  // Push and pop hang on the same test, so the layer is closed even when a helper returned early
  // over an unusable item.
  if (clip) canvas_pop_layer(canvas);
  canvas_set_transform(canvas, Affine{});
}

// Takes the drawing by value because extracting the bitmaps changes it; patterns and texts are
// still read from it while the commands are drawn.
std::optional<base::Image> render_metafile_drawing(metafile::MetafileDrawing drawing, std::uint32_t size_class,
                                                   const MetafilePlayer& play, base::ImageSize cover) {
  const auto size = metafile_cover_size(drawing.width, drawing.height, size_class, cover);
  if (!size) return std::nullopt;
  const auto [W, H] = *size;
  const std::vector<PixmapPtr> pixmaps = metafile_bitmaps_to_pixmaps(drawing);
  RenderCanvas canvas(W, H);
  canvas_set_transform(canvas, Affine{});
  canvas_push_clip_layer(canvas, rect_path(0, 0, W, H));
  const std::array<double, 4> dest{0, 0, static_cast<double>(W), static_cast<double>(H)};
  // Without a player the drawing is played over the whole canvas with a crop of zero on each side.
  const std::vector<metafile::CanvasCommand> commands =
      play ? play(drawing, dest) : metafile::metafile_play_cropped(drawing, dest, {0, 0, 0, 0});
  BrushCache cache;
  for (const auto& command : commands) draw_metafile_command(canvas, command, drawing, pixmaps, cache);
  canvas_set_fill_rule(canvas, FillRule::non_zero);
  canvas_pop_layer(canvas);
  CanvasPixels pixels = canvas.finish();
  // The canvas hands back premultiplied pixels, while the image returned holds straight ones.
  metafile_unpremultiply(pixels.rgba);
  return base::Image{pixels.width, pixels.height, std::move(pixels.rgba)};
}

std::optional<base::Image> render_metafile_picture(std::span<const std::uint8_t> bytes, std::uint32_t size_class,
                                                   base::ImageSize cover) {
  auto parsed = metafile::metafile_parse(bytes);
  if (!parsed) return std::nullopt;
  return render_metafile_drawing(std::move(*parsed), size_class, {}, cover);
}

std::string_view metafile_text_style(std::uint16_t weight, bool italic) {
  if (weight < 600) return italic ? "Italic" : "Regular";
  return italic ? "Bold Italic" : "Bold";
}

std::vector<fonts::ShapedGlyph> shape_text_runs(const fonts::FontFace& face, std::string_view text) {
  std::vector<fonts::ShapedGlyph> out;
  for (const auto& run : fonts::split_direction_runs(text)) {
    auto glyphs = fonts::shape_text_item_plain(face, text, run.start, run.end, run.right_to_left);
    if (run.right_to_left && glyphs.size() > 1) {
      // Puts the glyphs in character order, which the caller relies on when it records the pen
      // after each character. The sort is stable so that the glyphs of one cluster, such as a
      // letter and its marks, keep their order.
      std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.cluster < b.cluster; });
    }
    out.insert(out.end(), glyphs.begin(), glyphs.end());
  }
  return out;
}

namespace {

// The middle height of the box round an outline's points (control points included, which for
// a round mark lie symmetric about it).
double outline_ink_middle_y(const Path& outline) {
  double y0 = 1e300, y1 = -1e300;
  for (const auto& seg : outline) {
    // Only the points the segment kind uses are counted; the unused slots would otherwise stretch
    // the box.
    const int used = seg.kind == geom::SegmentKind::close ? 0
                     : seg.kind == geom::SegmentKind::cubic ? 3
                     : seg.kind == geom::SegmentKind::quadratic ? 2
                                                                  : 1;
    for (int i = 0; i < used; ++i) y0 = std::min(y0, seg.p[i].y), y1 = std::max(y1, seg.p[i].y);
  }
  // An outline without points leaves y0 above y1 and yields 0.
  return y0 <= y1 ? (y0 + y1) / 2 : 0.0;
}

}  // namespace

// Lays the text out from x = 0 on a baseline at y = 0, and only then applies alignment and T.
// Draws nothing if no face resolves or the em size is not a positive finite number.
void draw_metafile_text(RenderCanvas& canvas, const metafile::MetafileText& text, const Affine& T) {
  fonts::FontDatabase& db = fonts::font_database();
  // 1. The primary face.
  std::string_view family = text.face;
  while (!family.empty() && base::is_white_space(static_cast<unsigned char>(family.front()))) family.remove_prefix(1);
  while (!family.empty() && base::is_white_space(static_cast<unsigned char>(family.back()))) family.remove_suffix(1);
  if (family.empty()) family = "Arial";
  // A missing family that ships no bold face is emboldened from its stand-in's regular face
  // (step 11), at the widths the metafile's text was set in.
  const std::string_view style = text.weight >= 600 ? fonts::font_stand_in_style(db, family, true, text.italic)
                                                    : metafile_text_style(text.weight, text.italic);
  const fonts::FaceHandle primary = fonts::font_resolve_family(
      db, family, style, fonts::font_class_from_hint(std::nullopt, text.pitch_family, text.charset));
  if (!primary) return;
  const double U = std::max(primary->units_per_em, 1.0);
  // 2. Ascent and descent in font units.
  double ascent = std::max(primary->ascent, 0.0), descent = std::max(primary->descent, 0.0);
  const auto& raw = primary->raw;
  // The win metrics replace the face's own only when both exist and their sum is positive, so a
  // table of zeros does not flatten the line.
  if (raw.os2_length >= 78 && raw.win_ascent && raw.win_descent && *raw.win_ascent + *raw.win_descent > 0) {
    ascent = *raw.win_ascent, descent = *raw.win_descent;
  }
  // 3. Em size.
  const double h = text.height;
  // A negative height is the em size itself; a positive one is the cell height, ascent plus
  // descent. With 2048 units per em and a cell of 2400 units, height -24 gives an em of 24, and
  // height 24 gives 24 x 2048 / 2400 = 20.48. Zero means 12.
  const double J = h < 0 ? -h : h > 0 ? h * U / std::max(ascent + descent, 1.0) : 12.0;
  const double s0 = J / U;
  if (!std::isfinite(s0) || !(s0 > 0)) return;
  // 4. Characters, symbol fonts mapped.
  std::u32string chars = base::to_utf32(text.text);
  std::vector<bool> look_alike(chars.size(), false);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (const auto mapped = fonts::symbol_font_char(*primary, family, chars[i]); mapped && *mapped != chars[i]) {
      chars[i] = *mapped;
      look_alike[i] = true;
    }
  }
  // 5. One face per character.
  std::vector<fonts::FaceHandle> faces;
  faces.reserve(chars.size());
  const fonts::FaceHandle current[] = {primary};
  for (const char32_t c : chars) {
    // Spaces and control characters stay with the primary face even if it lacks them, so they do
    // not split a run.
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || base::is_white_space(c) || fonts::font_face_has_char(*primary, c)) {
      faces.push_back(primary);
    } else {
      fonts::FaceHandle f = fonts::font_fallback_for_text(db, std::span<const char32_t>(&c, 1), current, style);
      // Falling back to the primary face keeps null out of `faces`, which the later steps
      // dereference unchecked.
      faces.push_back(f ? f : primary);
    }
  }
  // A symbol font's mark drawn by a look-alike is scaled to the mark's ink height, as bullets are.
  std::vector<double> char_scale(chars.size(), 1.0);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!look_alike[i]) continue;
    if (const auto factor = fonts::symbol_look_alike_scale(db, *faces[i], chars[i], family)) char_scale[i] = *factor;
  }
  // 6. Runs of one face, shaped; P holds the pen after each character.
  std::vector<PlacedMetafileGlyph> glyphs;
  std::vector<double> P(chars.size() + 1, 0.0);
  double pen = 0;
  for (std::size_t start = 0; start < chars.size();) {
    std::size_t end = start + 1;
    while (end < chars.size() && faces[end]->id == faces[start]->id) ++end;
    std::string run_text;
    std::vector<std::size_t> offsets;
    for (std::size_t i = start; i < end; ++i) {
      offsets.push_back(run_text.size());
      base::append_utf8(run_text, chars[i]);
    }
    const fonts::FontFace& face = *faces[start];
    // Each face is scaled by its own units per em, so a fallback face comes out at the same em
    // size as the primary.
    const double g = J / std::max(face.units_per_em, 1.0);
    for (const auto& sg : shape_text_runs(face, run_text)) {
      std::size_t k = 0;
      while (k + 1 < offsets.size() && offsets[k] < sg.cluster) ++k;
      const std::size_t ci = start + k;
      const double gs = g * char_scale[ci];
      glyphs.push_back({&face, pen + sg.x_offset * gs, -sg.y_offset * gs, sg.glyph_id, ci});
      pen += sg.x_advance * gs;
      // A character with no glyph of its own, such as the second half of a ligature, leaves its
      // slot at 0. Step 7 raises it to the slot before: 0, 10, 0, 25 becomes 0, 10, 10, 25.
      P[ci + 1] = pen;
    }
    start = end;
  }
  // 7.
  for (std::size_t k = 1; k < P.size(); ++k) P[k] = std::max(P[k], P[k - 1]);
  double w = pen;
  // 8. Fitting.
  double hs = 1;
  // Recorded advances win over the font's, but only when there is exactly one per character.
  if (!text.advances.empty() && text.advances.size() == chars.size()) {
    std::vector<double> Q(chars.size() + 1, 0.0);
    for (std::size_t k = 0; k < chars.size(); ++k) Q[k + 1] = Q[k] + text.advances[k];
    // Each glyph keeps its distance from its character's start while the start moves: a glyph at
    // 11 whose character began at 10 goes to 13 when the recorded start is 12.
    for (auto& gl : glyphs) gl.x = Q[gl.char_index] + (gl.x - P[gl.char_index]);
    w = Q[chars.size()];
  } else if (text.width > 0) {
    const double avg = raw.os2_length >= 78 && raw.avg_char_width && *raw.avg_char_width >= 1
                           ? static_cast<double>(*raw.avg_char_width)
                           : primary->units_per_em / 2;
    const double natural = avg * s0;
    if (natural > 0) {
      // The requested average character width over the font's own gives a horizontal stretch: 12
      // wanted against 1000 units at 0.01 pixels, which is 10, gives 1.2.
      hs = std::clamp(text.width / natural, 0.05, 20.0);
      w *= hs;
      for (auto& gl : glyphs) gl.x *= hs;
    }
  }
  // 9. Alignment.
  const double ox = text.h_align == 0 ? 0 : text.h_align == 1 ? -0.5 * w : -w;
  // Top alignment moves the baseline down by the ascent, bottom alignment moves it up by the
  // descent, and other values leave the reference point on the baseline.
  const double oy = text.v_align == 0 ? ascent * s0 : text.v_align == 2 ? -descent * s0 : 0;
  const Point O = T.apply({ox, oy});
  const Affine L{T.a, T.b, T.c, T.d, O.x, O.y};
  canvas_set_fill_rule(canvas, FillRule::non_zero);
  // 10. Background.
  if (text.background_opaque && w > 0) {
    canvas_set_transform(canvas, L);
    canvas_set_solid_paint(canvas, rgba8(text.background_colour));
    canvas_fill_rect(canvas, 0, -ascent * s0, w, descent * s0);
  }
  // 11. Glyphs.
  canvas_set_solid_paint(canvas, rgba8(text.text_colour));
  for (const auto& gl : glyphs) {
    // A bold record drawn in a lighter face fills the glyph's emboldened outline, as slide
    // text in that face does: grown by the same share of the em, before the shear and scale.
    const bool embolden = text.weight >= 600 && gl.face->weight < 600;
    const GlyphOutline outline =
        embolden ? glyph_outline_emboldened_cached(*gl.face, gl.glyph) : glyph_outline_cached(*gl.face, gl.glyph);
    if (!outline || outline->empty()) continue;
    const double G = J / std::max(gl.face->units_per_em, 1.0) * char_scale[gl.char_index];
    // Slants an upright face for italic text. With y growing downward, a point 10 above the
    // baseline has y = -10 and moves 2 to the right.
    const double sigma = text.italic && !gl.face->italic ? -0.2 : 0.0;
    // Applies shear, then the horizontal stretch, then T. `hs` appears here although gl.x already
    // contains it, because the outline itself has not been stretched yet.
    Affine M{G * hs * T.a,
             G * hs * T.b,
             G * (sigma * hs * T.a + T.c),
             G * (sigma * hs * T.b + T.d),
             gl.x * T.a + gl.y * T.c + O.x,
             gl.x * T.b + gl.y * T.d + O.y};
    if (const double f = char_scale[gl.char_index]; f != 1.0) {
      // A look-alike drawn at the mark's size stands where the glyph it replaces would: its
      // advance grows with it, so across it stays centred in its cell, and up and down it grows
      // about its ink's middle, not from the baseline.
      const double cy = outline_ink_middle_y(*outline);
      // With f = 2, M.d = 0.02 and an ink middle at -500, the middle would land at -10; k = 0.5
      // moves it by 5 to -5, where the unscaled glyph has it.
      const double k = 1.0 - 1.0 / f;
      M.e -= k * M.c * cy;
      M.f -= k * M.d * cy;
    }
    const Path mapped = path_mapped(*outline, M);
    // The outline was mapped to output pixels above, so a canvas transform here would apply the
    // placement twice.
    canvas_set_transform(canvas, Affine{});
    canvas_fill_path(canvas, mapped);
  }
  // 12. Underline, then strikeout.
  const auto bar = [&](std::optional<std::pair<double, double>> metric, double p_default) {
    double p = p_default, t = J / 20;
    if (metric) p = metric->first * s0, t = metric->second * s0;
    // A missing, zero or negative thickness becomes a twentieth of the em. For an em of 20 the
    // default underline is 1 thick and centred 2 below the baseline, from 1.5 to 2.5.
    if (!(t > 0)) t = J / 20;
    canvas_set_transform(canvas, L);
    canvas_fill_rect(canvas, 0, -p - t / 2, w, -p + t / 2);
  };
  // The bars use the text colour still set from the glyphs, so no other paint may be set in
  // between.
  if (text.underline && w > 0) bar(primary->stated.underline, -0.1 * J);
  if (text.strike_out && w > 0) bar(primary->stated.strikeout, 0.26 * J);
}

}  // namespace quarvelin::render
