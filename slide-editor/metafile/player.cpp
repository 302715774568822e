/*
 * Holds the drawing state that later operations read, and turns shapes, fills and bitmaps into
 * draw commands in device units. A shape's points are mapped when it is drawn or added to the open
 * bracket, so a later mapping change doesn't touch them. Brush and pen are then resolved to a
 * paint and a stroke; record_command cuts the result to the polygon clip, and push_command
 * attaches the rectangle clip, charges the budgets and appends. A refused charge sets the stop
 * flag and drops the item instead of throwing.
 */
#include "slide-editor/metafile/player.h"

#include <algorithm>
#include <cmath>

#include "slide-editor/metafile/dib.h"

namespace quarvelin::metafile {

// The overflow test matters: a huge cost could otherwise wrap to a small sum and pass. Reaching
// the limit exactly is allowed: with 90 of 100 used, 10 fits and 11 is refused.
bool RecordBudget::charge_bytes(std::uint64_t cost) {
  std::uint64_t sum;
  if (__builtin_add_overflow(bytes, cost, &sum) || sum > max_bytes) return false;
  bytes = sum;
  return true;
}

// The count is tested before any bytes are charged and raised only after they fit, so a refusal
// leaves both counters as they were.
bool RecordBudget::charge_command(std::uint64_t cost) {
  if (commands >= max_commands) return false;
  if (!charge_bytes(cost)) return false;
  ++commands;
  return true;
}

// call_once lets concurrent first calls build a single image. It holds a copy of the pixels,
// because the brush's own stay the source for the altered copies that brush_paint makes.
std::shared_ptr<const PatternImage> PatternBrush::shared_image(double cell) const {
  std::call_once(once_, [&] { image_ = std::make_shared<const PatternImage>(PatternImage{pixels, width, height, cell}); });
  return image_;
}

// The budget lives on the heap, so budget_ still points at it after the defaulted move of a
// player. own_budget_ is declared first, which makes it ready when budget_ reads it.
PlayerState::PlayerState() : own_budget_(std::make_unique<RecordBudget>()), budget_(own_budget_.get()) {}
// The player keeps only a pointer, so the caller's budget must outlive it.
PlayerState::PlayerState(RecordBudget& budget) : budget_(&budget) {}

// ---- Objects ----

void create_object(PlayerState& s, bool indexed, std::uint32_t index, GdiObject object) {
  // Pattern pixels are charged when the object is created, before it is stored; if they don't fit,
  // the table stays unchanged.
  if (const auto* b = std::get_if<BrushState>(&object); b != nullptr && b->pattern) {
    if (!charge_player_bytes(s, b->pattern->pixels.size())) {
      s.stop = true;
      return;
    }
  }
  // A given index replaces whatever the slot holds. The table grows with empty slots to reach it:
  // index 5 in an empty table makes six slots. An index past the limit is ignored without stopping
  // playback.
  if (indexed) {
    if (index >= kMaxObjects) return;
    if (index >= s.objects.size()) s.objects.resize(std::size_t{index} + 1);
    s.objects[index] = std::move(object);
    return;
  }
  // Without an index the object takes the lowest empty slot, as WMF numbers its objects, so slots
  // freed by delete_object are reused before the table grows.
  for (auto& slot : s.objects) {
    if (std::holds_alternative<EmptySlot>(slot)) {
      slot = std::move(object);
      return;
    }
  }
  if (s.objects.size() < kMaxObjects) s.objects.push_back(std::move(object));
}

namespace {
void stock_brush(PlayerState& s, std::uint32_t style, Color colour) { s.brush = BrushState{nullptr, style, colour, 0}; }
}  // namespace

void select_object(PlayerState& s, std::uint32_t index) {
  if ((index & kStockObject) != 0) {
    const std::uint32_t stock = index & 0x7FFFFFFF;
    switch (stock) {
      case 0:
      // 18 and 19 are GDI's DC brush and DC pen, which start out white and black, so they share
      // the cases of the stock white brush and black pen.
      case 18: stock_brush(s, kBsSolid, {255, 255, 255, 255}); break;
      case 1: stock_brush(s, kBsSolid, {192, 192, 192, 255}); break;
      case 2: stock_brush(s, kBsSolid, {128, 128, 128, 255}); break;
      case 3: stock_brush(s, kBsSolid, {64, 64, 64, 255}); break;
      case 4: stock_brush(s, kBsSolid, {0, 0, 0, 255}); break;
      case 5: stock_brush(s, kBsNull, {0, 0, 0, 255}); break;
      case 6: s.pen = {0, 0, {255, 255, 255, 255}}; break;
      case 7:
      case 19: s.pen = {0, 0, {0, 0, 0, 255}}; break;
      case 8: s.pen = {0, kPsNull, {0, 0, 0, 255}}; break;
      default:
        if (stock >= 10 && stock <= 17) s.font = nullptr;
        break;
    }
    return;
  }
  if (index >= s.objects.size()) return;
  const auto& slot = s.objects[index];
  // At most one of these three tests matches; an empty or placeholder slot leaves the selection
  // alone. The state gets its own copy, so deleting or replacing the object later doesn't affect
  // what is selected.
  if (const auto* p = std::get_if<PenState>(&slot)) s.pen = *p;
  if (const auto* b = std::get_if<BrushState>(&slot)) s.brush = *b;
  if (const auto* f = std::get_if<std::shared_ptr<const FontSpec>>(&slot)) s.font = *f;
}

void delete_object(PlayerState& s, std::uint32_t index) {
  // The slot is emptied, not erased, so the indexes of the other objects stay valid.
  if (index < s.objects.size()) s.objects[index] = EmptySlot{};
}

std::optional<GdiObject> dib_pattern_brush(const DecodedBitmap& bitmap, bool recolour) {
  const std::uint64_t w = bitmap.width, h = bitmap.height;
  // The sides are bounded before the product is formed, so w * h * 4 is at most 262144 and can't
  // overflow.
  if (w < 1 || w > kMaxPatternSide || h < 1 || h > kMaxPatternSide || bitmap.pixels.size() != w * h * 4) {
    return std::nullopt;
  }
  auto pattern = std::make_shared<const PatternBrush>(bitmap.pixels, w, h, recolour);
  return GdiObject{BrushState{std::move(pattern), kBsDibPatternPt, {0, 0, 0, 255}, 0}};
}

// ---- Saved states ----

void save_dc(PlayerState& s) {
  // A save past the limit stops playback, because skipping it would make later relative restores
  // pick the wrong state.
  if (s.saved_dcs.size() >= kMaxSavedDcs) {
    s.stop = true;
    return;
  }
  // The values must follow the member order of SavedDc. Current position, path bracket, polygon
  // clip and XOR colour aren't saved, so a restore leaves them as they are.
  s.saved_dcs.push_back(SavedDc{s.clip, s.font, s.text_colour, s.bk_colour, s.text_align, s.bk_opaque, s.mapping,
                                s.pen, s.brush, s.rop2, s.even_odd});
}

// A positive n is a 1-based position from the bottom of the stack, a negative n counts back from
// the top, and zero or an n out of range does nothing. With three saved states, -1 picks index 2
// and 1 picks index 0.
void restore_dc(PlayerState& s, std::int32_t n) {
  const std::int64_t len = static_cast<std::int64_t>(s.saved_dcs.size());
  std::int64_t at;
  if (n > 0) {
    at = std::int64_t{n} - 1;
  } else if (n < 0) {
    const std::int64_t mag = -std::int64_t{n};  // 64-bit: INT32_MIN has a magnitude too
    if (mag > len) return;
    at = len - mag;
  } else {
    return;
  }
  if (at >= len) return;
  SavedDc& e = s.saved_dcs[static_cast<std::size_t>(at)];
  // Moving out of the entry is fine because the resize below removes it.
  s.clip = std::move(e.clip);
  s.font = std::move(e.font);
  s.text_colour = e.text_colour, s.bk_colour = e.bk_colour;
  s.text_align = e.text_align, s.bk_opaque = e.bk_opaque;
  s.mapping = e.mapping;
  s.pen = e.pen;
  s.brush = std::move(e.brush);
  s.rop2 = e.rop2, s.even_odd = e.even_odd;
  // Drops the restored state and all those saved after it: restoring -2 of three leaves one.
  s.saved_dcs.resize(static_cast<std::size_t>(at));
}

// ---- Path bracket and shapes ----

void begin_path(PlayerState& s) {
  s.in_path = true;
  s.path.clear();
}
// The collected path stays in place until draw_current_path takes it or begin_path clears it.
void end_path(PlayerState& s) { s.in_path = false; }

namespace {

void bracket_append(PlayerState& s, const PathElement& e) {
  // Elements past the limit are dropped silently; playback goes on.
  if (s.path.size() < kMaxBracketElements) s.path.push_back(e);
}

// Steps of drawing a device-unit path once the bracket is out of the way.
void draw_device_path(PlayerState& s, Path device, bool fill, bool stroke) {
  // XOR drawing records nothing. A solid fill only leaves its colour behind, which brush_paint
  // later puts in place of black pattern pixels under kR2MaskPen.
  if (s.rop2 == kR2XorPen) {
    if (fill && s.brush.style == kBsSolid) {
      s.xor_colour = s.brush.colour;
      s.xor_colour_set = true;
    }
    return;
  }
  if (s.rop2 == kR2Nop || device.size() < 2) return;
  const FillPaint paint = fill ? brush_paint(s) : FillPaint{};
  const StrokeSpec pen = stroke ? pen_stroke(s) : std::nullopt;
  record_fill_stroke(s, std::move(device), paint, pen);
}

// Decides whether the "to" shapes need a move of their own: inside a bracket that already has
// elements they carry on from the last one.
bool continues_figure(const PlayerState& s) { return s.in_path && !s.path.empty(); }

Path map_path(const MappingState& m, Path p) {
  for (auto& e : p) e = map_path_element(m, e);
  return p;
}

}  // namespace

void move_to(PlayerState& s, double x, double y) {
  if (s.in_path) {
    const PointD d = map_point(s.mapping, x, y);
    bracket_append(s, PathElement::move(d.x, d.y));
  }
  // Kept in logical units and mapped only when a shape uses it, while the bracket above gets the
  // device point at once.
  s.current_position = {x, y};
}

void close_figure(PlayerState& s) {
  if (s.in_path) bracket_append(s, PathElement::close_path());
}

void draw_current_path(PlayerState& s, bool fill, bool stroke) {
  // The elements were mapped when they entered the bracket, so they aren't mapped again here. A
  // moved-from vector has no specified content, hence the explicit reset.
  Path taken = std::move(s.path);
  s.path = {};
  draw_device_path(s, std::move(taken), fill, stroke);
}

void draw_path(PlayerState& s, Path logical, bool fill, bool stroke) {
  Path device = map_path(s.mapping, std::move(logical));
  // Inside a bracket the fill and stroke flags are ignored; draw_current_path gets its own when
  // the path is drawn.
  if (s.in_path) {
    for (const auto& e : device) {
      if (s.path.size() >= kMaxBracketElements) break;
      s.path.push_back(e);
    }
    return;
  }
  draw_device_path(s, std::move(device), fill, stroke);
}

void polyline_to(PlayerState& s, std::span<const PointD> points) {
  Path p;
  // Reads the old current position, so this must come before the update below.
  if (!continues_figure(s)) p.push_back(PathElement::move(s.current_position.x, s.current_position.y));
  for (const auto& q : points) p.push_back(PathElement::line(q.x, q.y));
  if (!points.empty()) s.current_position = points.back();
  draw_path(s, std::move(p), false, true);
}

void polyline(PlayerState& s, std::span<const PointD> points, bool close, bool fill, bool stroke) {
  if (points.empty()) return;
  Path p{PathElement::move(points[0].x, points[0].y)};
  for (std::size_t i = 1; i < points.size(); ++i) p.push_back(PathElement::line(points[i].x, points[i].y));
  if (close) p.push_back(PathElement::close_path());
  draw_path(s, std::move(p), fill, stroke);
}

void poly_bezier(PlayerState& s, PointD first, std::span<const PointD> further) {
  Path p{PathElement::move(first.x, first.y)};
  const Path curves = bezier_triples(further);
  p.insert(p.end(), curves.begin(), curves.end());
  draw_path(s, std::move(p), false, true);
}

void poly_bezier_to(PlayerState& s, std::span<const PointD> points) {
  Path p;
  if (!continues_figure(s)) p.push_back(PathElement::move(s.current_position.x, s.current_position.y));
  const Path curves = bezier_triples(points);
  p.insert(p.end(), curves.begin(), curves.end());
  if (!points.empty()) s.current_position = points.back();
  draw_path(s, std::move(p), false, true);
}

// ---- Paint ----

void record_fill_stroke(PlayerState& s, Path device, const FillPaint& paint, const StrokeSpec& stroke) {
  // A solid fill and its stroke fit in one command. A pattern needs a command of its own, recorded
  // first so that the stroke lands on top.
  if (const auto* colour = std::get_if<Color>(&paint)) {
    record_command(s, draw::Path{std::move(device), *colour, s.even_odd, stroke, {}});
    return;
  }
  if (const auto* pattern = std::get_if<std::shared_ptr<const PatternImage>>(&paint)) {
    if (!stroke) {
      record_command(s, draw::PatternFill{std::move(device), *pattern, s.even_odd, {}});
      return;
    }
    record_command(s, draw::PatternFill{device, *pattern, s.even_odd, {}});
  }
  if (stroke) record_command(s, draw::Path{std::move(device), std::nullopt, s.even_odd, stroke, {}});
}

std::optional<std::vector<std::uint8_t>> hatch_pattern(std::uint32_t style, Color foreground,
                                                       std::optional<Color> background) {
  if (style > 5) return std::nullopt;
  const Color back = background.value_or(Color{0, 0, 0, 0});
  std::vector<std::uint8_t> px(8 * 8 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      // Each style lights one line per tile, or two for the crosses: style 3 at y = 0 lights x =
      // 7, and style 0 lights the whole of row 7.
      switch (style) {
        case 0: on = y == 7; break;
        case 1: on = x == 7; break;
        case 2: on = x == y; break;
        case 3: on = x == 7 - y; break;
        case 4: on = y == 7 || x == 7; break;
        case 5: on = x == y || x == 7 - y; break;
        default: break;
      }
      std::copy_n((on ? foreground : back).begin(), 4, px.begin() + (y * 8 + x) * 4);
    }
  }
  return px;
}

FillPaint brush_paint(PlayerState& s) {
  const BrushState& b = s.brush;
  switch (b.style) {
    case kBsSolid: return b.colour;
    case kBsHatched: {
      auto px = hatch_pattern(b.hatch, b.colour, s.bk_opaque ? std::optional<Color>(s.bk_colour) : std::nullopt);
      if (!px) return {};
      return std::make_shared<const PatternImage>(PatternImage{std::move(*px), 8, 8, s.pattern_cell});
    }
    case kBsPattern:
    case kBsDibPattern:
    case kBsDibPatternPt: {
      if (!b.pattern) return {};
      // The shared image serves only when the pixels are used unchanged; recolouring and masking
      // depend on the current state and work on a copy.
      if (!b.pattern->recolour && s.rop2 != kR2MaskPen) return b.pattern->shared_image(s.pattern_cell);
      PatternImage copy{b.pattern->pixels, b.pattern->width, b.pattern->height, s.pattern_cell};
      auto& px = copy.pixels;
      // Rounds down to whole RGBA pixels so that i + 3 stays in range.
      const std::size_t whole = px.size() / 4 * 4;
      for (std::size_t i = 0; i < whole; i += 4) {
        if (b.pattern->recolour) {
          // Splits at about half of the largest sum, 765: three channels of 128 give 384 and take
          // the background colour, three of 127 give 381 and take the text colour.
          const Color c = px[i] + px[i + 1] + px[i + 2] >= 384 ? s.bk_colour : s.text_colour;
          px[i] = c[0], px[i + 1] = c[1], px[i + 2] = c[2], px[i + 3] = 255;
        }
        // Runs after recolouring, so it tests the new colours. ANDing with white leaves the
        // destination unchanged, so white turns transparent.
        if (s.rop2 == kR2MaskPen) {
          if (px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255) {
            px[i + 3] = 0;
          } else if (s.xor_colour_set && px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0) {
            std::copy_n(s.xor_colour.begin(), 4, px.begin() + static_cast<std::ptrdiff_t>(i));
          }
        }
      }
      return std::make_shared<const PatternImage>(std::move(copy));
    }
    default: return {};
  }
}

StrokeSpec pen_stroke(const PlayerState& s) {
  if ((s.pen.style & 0xF) == kPsNull) return std::nullopt;
  const PointD sc = map_scale(s.mapping);
  const auto& w = s.mapping.world;
  // Scales by the mean of the two axis scales and the square root of the world transform's area
  // factor. Width 2 with scales 3 and 5 and a world transform that doubles both axes gives 2 * 4 *
  // 2 = 16.
  const double width = std::fabs(s.pen.width) * (std::fabs(sc.x) + std::fabs(sc.y)) * 0.5 *
                       std::sqrt(std::fabs(w.m11 * w.m22 - w.m12 * w.m21));
  // Zero is passed on directly, since zero times an infinite scale would be NaN.
  return std::pair{s.pen.colour, s.pen.width == 0 ? 0.0 : width};
}

void fill_rect_colour(PlayerState& s, double x0, double y0, double x1, double y1, Color colour) {
  record_command(s, draw::Path{map_path(s.mapping, rect_path(x0, y0, x1, y1)), colour, true, std::nullopt, {}});
}

void pat_blt(PlayerState& s, double x, double y, double width, double height, std::uint32_t rop) {
  // Blackness and whiteness ignore both brush and rop2, and any other operation is skipped. Fills
  // here go straight to recording, even while a bracket is open.
  switch (rop) {
    case kBlackness: fill_rect_colour(s, x, y, x + width, y + height, {0, 0, 0, 255}); break;
    case kWhiteness: fill_rect_colour(s, x, y, x + width, y + height, {255, 255, 255, 255}); break;
    case kPatCopy:
      if (s.rop2 == kR2XorPen) {
        if (s.brush.style == kBsSolid) {
          s.xor_colour = s.brush.colour;
          s.xor_colour_set = true;
        }
        return;
      }
      if (s.rop2 == kR2Nop) return;
      record_fill_stroke(s, map_path(s.mapping, rect_path(x, y, x + width, y + height)), brush_paint(s), std::nullopt);
      break;
    default: break;
  }
}

void draw_bitmap(PlayerState& s, double x, double y, double width, double height, DecodedBitmap bitmap) {
  const PointD p0 = map_point(s.mapping, x, y), p1 = map_point(s.mapping, x + width, y + height);
  // A flipped axis puts the first corner past the second. The pixels are mirrored and the
  // rectangle normalised: y from 100 to 40 becomes a flipped image at 40 with height 60.
  if (p0.x > p1.x || p0.y > p1.y) bitmap_mirror(bitmap, p0.x > p1.x, p0.y > p1.y);
  record_command(s, draw::Bitmap{std::move(bitmap), std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                                 std::fabs(p1.y - p0.y), {}});
}

// ---- Clip ----

void exclude_clip_rect(PlayerState& s, double left, double top, double right, double bottom) {
  const auto r = map_rect(s.mapping, left, top, right, bottom);
  if (r) s.clip = clip_region_exclude_rect(s.clip, *r, s.bounds);
}

void intersect_clip_rect(PlayerState& s, double left, double top, double right, double bottom) {
  const auto r = map_rect(s.mapping, left, top, right, bottom);
  // With no mapped rectangle the clip becomes an empty list, which drops later commands;
  // exclude_clip_rect leaves the clip alone in that case.
  s.clip = r ? clip_region_intersect_rect(s.clip, *r) : ClipRegion::of({});
}

void select_clip_rects(PlayerState& s, std::span<const ClipRect> rects, std::uint32_t mode) {
  std::vector<ClipRect> kept;
  for (const auto& r : rects.first(std::min(rects.size(), kMaxClipRects))) {
    if (auto m = map_rect(s.mapping, r.x0, r.y0, r.x1, r.y1)) kept.push_back(*m);
  }
  s.clip = clip_region_combine(s.clip, kept, mode, s.bounds);
}

// ---- Recording ----

void record_command(PlayerState& s, DrawCommand command) {
  if (!s.clip_polygon) {
    push_command(s, std::move(command));
    return;
  }
  // Cutting to the polygon can turn one command into several or none, and each piece is charged
  // separately.
  for (auto& c : clip_command_to_polygon(std::move(command), *s.clip_polygon)) push_command(s, std::move(c));
}

namespace {
std::uint64_t command_cost(const DrawCommand& c) {
  struct Cost {
    std::uint64_t operator()(const draw::Path& p) const { return kPathElementCost * p.path.size(); }
    std::uint64_t operator()(const draw::PatternFill& f) const {
      std::uint64_t cost = kPathElementCost * f.path.size() + 64;
      // Pixels count only when this command is the image's sole holder, as with one freshly
      // sampled and moved in.
      if (f.pattern && f.pattern.use_count() == 1) cost += f.pattern->pixels.size();
      return cost;
    }
    std::uint64_t operator()(const draw::Bitmap& b) const { return b.bitmap.pixels.size(); }
    std::uint64_t operator()(const draw::Text& t) const {
      return t.text.text.size() + 4 * t.text.advances.size() + t.text.face.size() + 128;
    }
  };
  return std::visit(Cost{}, c);
}
}  // namespace

bool charge_player_bytes(PlayerState& s, std::uint64_t cost) {
  // When the tree's record is this player's own budget, it is charged once, not twice.
  if (s.tree == nullptr || &s.tree->record == &s.budget()) return s.budget().charge_bytes(cost);
  if (!s.tree->record.charge_bytes(cost)) return false;
  if (s.budget().charge_bytes(cost)) return true;
  // Gives back the tree's share, so a refusal by the player's budget leaves both unchanged.
  s.tree->record.bytes -= cost;
  return false;
}

bool player_discards(const PlayerState& s) {
  return s.clip.is_empty_list() || (s.clip_polygon && s.clip_polygon->size() < 3);
}

void push_command(PlayerState& s, DrawCommand command) {
  // Leaves before any charge, so commands that are clipped away use no budget.
  if (s.clip.is_empty_list()) return;
  command_clip(command) = s.clip;  // shares the one immutable list
  const std::uint64_t cost = command_cost(command);
  RecordBudget* tree = s.tree != nullptr && &s.tree->record != &s.budget() ? &s.tree->record : nullptr;
  if (tree != nullptr && !tree->charge_command(cost)) {
    s.stop = true;
    return;
  }
  if (!s.budget().charge_command(cost)) {
    // Undoes both the count and the bytes that charge_command added to the tree.
    if (tree != nullptr) --tree->commands, tree->bytes -= cost;
    s.stop = true;
    return;
  }
  s.commands.push_back(std::move(command));
}

}  // namespace quarvelin::metafile
