// EMF+ objects: brushes, pens, paths, regions, fonts and string formats, reduced to what
// playback draws with. Every field is tested for presence before it is read.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/text_decode.h"

namespace quarvelin::metafile {

namespace {

// Moves from s to e by the fraction f and rounds halves away from zero: 0 to 255 at 0.5 is 127.5,
// stored as 128. The clamp must come before the cast, because converting a double outside the
// range of a byte is undefined.
std::uint8_t blend_channel(double s, double e, double f) {
  return static_cast<std::uint8_t>(std::clamp(base::round_half_away((e - s) * f + s), 0.0, 255.0));
}

Color blend(const Color& s, const Color& e, double f) {
  f = base::clamp_f64(f, 0, 1);
  Color out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = blend_channel(s[i], e[i], f);
  return out;
}

void sort_stops(std::vector<GradientStop>& stops) {
  // A stable sort keeps stops that share a position in stored order, so a sharp colour change
  // keeps its two sides the right way round.
  std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& a, const GradientStop& b) {
    return base::total_order_key(a.position) < base::total_order_key(b.position);
  });
}

// Reduces the gradient to a centre, two stops and a pair of radii. The outer stop takes the first
// surrounding colour only, and the radii are half the box around the boundary: 40 wide and 20 high
// gives 20 and 10.
std::optional<PlusBrush> path_gradient(const ByteReader& r, std::uint64_t d, std::uint64_t n, std::uint32_t flags) {
  if (n < 24) return std::nullopt;
  const PointD centre{r.f32(d + 12), r.f32(d + 16)};
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return std::nullopt;
  const Color centre_colour = plus_colour(r.u32(d + 8));
  const std::uint64_t c = std::min<std::uint64_t>(r.u32(d + 20), kPlusMaxColours);
  // With no surrounding colours stored, both stops carry the centre colour and the fill is flat.
  Color outer = centre_colour;
  if (c != 0) {
    if (n < 28) return std::nullopt;
    outer = plus_colour(r.u32(d + 24));
  }
  if (n < 28 + 4 * c) return std::nullopt;
  const std::uint64_t boundary_at = d + 24 + 4 * c;
  const std::uint32_t boundary = r.u32(boundary_at);
  std::optional<ClipRect> box;
  // Where the matrix would follow the boundary. For a path, boundary is a length in bytes; for
  // points it is a count, at 8 bytes each.
  std::uint64_t optional_at = 0;
  if ((flags & 1) != 0) {
    const auto path = emfplus_read_path(r.sub(boundary_at + 4, r.size() - (boundary_at + 4)));
    if (!path) return std::nullopt;
    box = path_bounds(*path);
    optional_at = boundary_at + 4 + std::uint64_t{boundary};
  } else {
    const std::uint64_t count = std::min<std::uint64_t>(boundary, kPlusMaxPoints);
    const auto points = read_plus_points(r.bytes(), boundary_at + 4, count, false);
    if (!points) return std::nullopt;
    box = path_bounds(polyline_path(*points, true));
    optional_at = boundary_at + 4 + count * 8;
  }
  if (!box) return std::nullopt;
  PlusMatrix transform;
  if ((flags & 2) != 0) {
    const auto m = read_plus_matrix(r.bytes(), optional_at);
    if (!m) return std::nullopt;
    transform = *m;
  }
  return PlusPathGradient{{{0, centre_colour}, {1, outer}},
                          centre,
                          {(box->x1 - box->x0) / 2, (box->y1 - box->y0) / 2},
                          transform};
}

std::optional<PlusBrush> linear_gradient(const ByteReader& r, std::uint64_t d, std::uint64_t n, std::uint32_t flags) {
  if (n < 32) return std::nullopt;
  std::array<double, 4> rect{};
  for (std::size_t i = 0; i < 4; ++i) {
    rect[i] = r.f32(d + 8 + 4 * i);
    if (!std::isfinite(rect[i])) return std::nullopt;
  }
  const Color start = plus_colour(r.u32(d + 24)), end = plus_colour(r.u32(d + 28));
  // Walks the optional fields in stored order, so a matrix that is present must move it on by 24
  // bytes before the stops are read.
  std::uint64_t opt = d + 40;
  PlusMatrix transform;
  if ((flags & 2) != 0) {
    const auto m = read_plus_matrix(r.bytes(), opt);
    if (!m) return std::nullopt;
    transform = *m;
    opt += 24;
  }
  std::vector<GradientStop> stops;
  if ((flags & 4) != 0 || (flags & 8) != 0) {
    if (!r.has(opt, 4)) return std::nullopt;
    const std::uint64_t count = std::min<std::uint64_t>(r.u32(opt), kPlusMaxColours);
    // Positions come first, then an equally long list of colours or factors. With a count of 3,
    // positions lie at opt + 4, 8 and 12, and the second list starts at opt + 16.
    if (!r.has(opt + 4, 4 * count)) return std::nullopt;
    // Flag 4 brings ready colours and flag 8 brings factors that blend start into end. Flag 4 wins
    // when both are set.
    const bool preset = (flags & 4) != 0;
    std::vector<Color> colours;
    if (preset) {
      // Colour i at opt + 4 + 4 (count + i).
      auto list = read_argb_list(r.bytes(), opt + 4 * count, 0, count);
      if (!list) return std::nullopt;
      colours = std::move(*list);
    } else if (!r.has(opt + 4 + 4 * count, 4 * count)) {
      return std::nullopt;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      const double position = r.f32(opt + 4 + 4 * i);
      if (preset) {
        stops.push_back({position, colours[i]});
      } else {
        stops.push_back({position, blend(start, end, r.f32(opt + 4 + 4 * (count + i)))});
      }
    }
  } else {
    stops = {{0, start}, {1, end}};
  }
  stops = drop_nonfinite_stops(std::move(stops));
  // gradient_colour_at walks the stops in order and needs rising positions. A stored count of 0
  // leaves no stops at all, and such a gradient is refused.
  sort_stops(stops);
  if (stops.empty()) return std::nullopt;
  return PlusLinearGradient{std::move(stops), rect, r.u32(d + 4), transform};
}

}  // namespace

// Reads a brush that starts at the given offset, which lets read_pen pass the brush embedded
// behind its own fields. The first 8 bytes are a header with the type at 4; d is where the type's
// own data starts and n is how much of it there is.
std::optional<PlusBrush> emfplus_read_brush(std::span<const std::uint8_t> bytes, std::uint64_t at, PictureTree& tree) {
  const ByteReader r(bytes);
  if (at > r.size() || r.size() - at < 8) return std::nullopt;
  const std::uint64_t d = at + 8, n = r.size() - d;
  const std::uint32_t type = r.u32(at + 4);
  switch (type) {
    case 0:
      if (n < 4) return std::nullopt;
      return PlusSolid{plus_colour(r.u32(d))};
    case 1:
      if (n < 12) return std::nullopt;
      return PlusHatch{r.u32(d), plus_colour(r.u32(d + 4)), plus_colour(r.u32(d + 8))};
    case 2: {
      if (n < 8) return std::nullopt;
      const std::uint32_t flags = r.u32(d);
      PlusMatrix transform;
      std::uint64_t image_at = d + 8;
      if ((flags & 2) != 0) {
        const auto m = read_plus_matrix(bytes, d + 8);
        if (!m || n < 32) return std::nullopt;
        transform = *m;
        image_at = d + 32;
      }
      const auto image = emfplus_read_image(r.sub(image_at, r.size() - image_at), tree);
      if (!image) return std::nullopt;
      const auto* bitmap = std::get_if<DecodedBitmap>(image->get());
      if (bitmap == nullptr) return std::nullopt;
      // The pointer addresses the bitmap but shares ownership of the whole image, so the pixels
      // stay alive without a copy. A nested metafile has no bitmap to point at and was refused
      // above.
      return PlusTexture{std::shared_ptr<const DecodedBitmap>(*image, bitmap), transform, r.u32(d + 4)};
    }
    case 3: return path_gradient(r, d, n, r.u32(d));
    case 4: return linear_gradient(r, d, n, r.u32(d));
    default: return std::nullopt;
  }
}

// Colours hold flat before the first stop and after the last. No stops give transparent black, and
// a NaN t fails each comparison and so ends at the last stop's colour.
Color gradient_colour_at(std::span<const GradientStop> stops, double t) {
  if (stops.empty()) return {0, 0, 0, 0};
  if (t <= stops[0].position) return stops[0].colour;
  for (std::size_t k = 1; k < stops.size(); ++k) {
    if (!(stops[k].position >= t)) continue;
    const GradientStop& a = stops[k - 1];
    // The share of the way from the previous stop: t = 0.25 between stops at 0 and 0.5 gives 0.5.
    // The test keeps the divisor above zero.
    const double f = stops[k].position > a.position ? (t - a.position) / (stops[k].position - a.position) : 0;
    Color out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = blend_channel(a.colour[i], stops[k].colour[i], f);
    return out;
  }
  return stops.back().colour;
}

// Gives one colour to stand for a whole brush, as read_pen needs because a pen keeps no brush.
// Gradients give their midpoint, a hatch its foreground and a texture its first pixel, or opaque
// black without pixels.
Color brush_single_colour(const PlusBrush& brush) {
  struct Pick {
    Color operator()(const PlusSolid& b) const { return b.colour; }
    Color operator()(const PlusHatch& b) const { return b.foreground; }
    Color operator()(const PlusLinearGradient& b) const { return gradient_colour_at(b.stops, 0.5); }
    Color operator()(const PlusPathGradient& b) const { return gradient_colour_at(b.stops, 0.5); }
    Color operator()(const PlusTexture& b) const {
      if (!b.bitmap || b.bitmap->pixels.size() < 4) return {0, 0, 0, 255};
      return {b.bitmap->pixels[0], b.bitmap->pixels[1], b.bitmap->pixels[2], b.bitmap->pixels[3]};
    }
  };
  return std::visit(Pick{}, brush);
}

namespace {

std::optional<PlusPen> read_pen(std::span<const std::uint8_t> bytes, PictureTree& tree) {
  const ByteReader r(bytes);
  if (r.size() < 20) return std::nullopt;
  const std::uint32_t flags = r.u32(8);
  std::uint64_t at = 20;
  // Byte sizes of the optional pen fields, by flag bit; the zeros at bits 8, 10, 11 and 12 are
  // fields that carry their own length. The brush follows them all, so each set bit must be
  // stepped over in order: flags 0x0003 skip 24 + 4 bytes and put the brush at 48.
  static constexpr std::array<std::uint32_t, 13> kSizes = {24, 4, 4, 4, 4, 4, 4, 4, 0, 4, 0, 0, 0};
  for (std::uint32_t bit = 0; bit < 13; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    switch (1u << bit) {
      case 0x0100:
      case 0x0400: {
        if (!r.has(at, 4)) return std::nullopt;
        at += 4 + 4 * std::uint64_t{std::min(r.u32(at), kPlusMaxPoints)};
        break;
      }
      case 0x0800:
      case 0x1000: {
        if (!r.has(at, 4)) return std::nullopt;
        at += 4 + std::uint64_t{std::min(r.u32(at), kPlusMaxCapBytes)};
        break;
      }
      default: at += kSizes[bit]; break;
    }
  }
  const auto brush = emfplus_read_brush(bytes, at, tree);
  if (!brush) return std::nullopt;
  const double w = r.f32(16);
  // A width that is not finite becomes 0, and other values are held between 0 and the maximum.
  return PlusPen{std::isfinite(w) ? std::clamp(w, 0.0, kPlusMaxPenWidth) : 0.0, brush_single_colour(*brush)};
}

std::optional<PlusFont> read_font(std::span<const std::uint8_t> bytes) {
  const ByteReader r(bytes);
  if (r.size() < 24) return std::nullopt;
  const std::uint64_t k = std::min(r.u32(20), kPlusMaxNameUnits);
  if (!r.has(24, 2 * k)) return std::nullopt;
  // Trailing zero units are dropped before decoding, so a padded name reads the same as an
  // unpadded one.
  std::vector<std::uint16_t> units;
  for (std::uint64_t i = 0; i < k; ++i) units.push_back(r.u16(24 + 2 * i));
  while (!units.empty() && units.back() == 0) units.pop_back();
  const double em = r.f32(4);
  if (!std::isfinite(em)) return std::nullopt;
  return PlusFont{decode_utf16_text(units, {}).text, em, r.u32(8), r.u32(12)};
}

}  // namespace

std::optional<Path> emfplus_read_path(std::span<const std::uint8_t> bytes) {
  const ByteReader r(bytes);
  if (r.size() < 12) return std::nullopt;
  const std::uint32_t flags = r.u32(8);
  if ((flags & 0x0800) != 0 || (flags & 0x1000) != 0) return std::nullopt;
  const bool compressed = (flags & 0x4000) != 0;
  const std::uint64_t count = std::min(r.u32(4), kPlusMaxPoints);
  const auto p = read_plus_points(bytes, 12, count, compressed);
  if (!p) return std::nullopt;
  // One type byte per point follows the points, which take 4 bytes each when compressed and 8
  // otherwise: 3 points put the types at 24 or 36.
  const std::uint64_t types = 12 + count * (compressed ? 4 : 8);
  if (!r.has(types, count)) return std::nullopt;
  Path out;
  // The low three bits of a type choose the element, and bit 0x80 closes the figure after it.
  // Types 0, 3, 3, 0x83 give a move, one curve through the next three points and a close, read
  // from the curve's last point. A curve with fewer than three points left falls back to lines.
  for (std::uint64_t i = 0; i < count;) {
    const std::uint8_t t = r.u8(types + i);
    std::uint8_t closing = t;
    if ((t & 7) == 0) {
      out.push_back(PathElement::move((*p)[i].x, (*p)[i].y));
      i += 1;
    } else if ((t & 7) == 3 && i + 2 < count) {
      out.push_back(PathElement::curve((*p)[i], (*p)[i + 1], (*p)[i + 2]));
      closing = r.u8(types + i + 2);
      i += 3;
    } else {
      out.push_back(PathElement::line((*p)[i].x, (*p)[i].y));
      i += 1;
    }
    if ((closing & 0x80) != 0) out.push_back(PathElement::close_path());
  }
  return out;
}

// A missing polygon means no limit at all, while one with fewer than 3 points admits nothing. So a
// missing side returns the other unchanged, and an empty side empties the result. Mixing up the
// two would turn "clip everything" into "clip nothing".
std::optional<ClipPolygon> clip_polygon_intersect(const std::optional<ClipPolygon>& a,
                                                  const std::optional<ClipPolygon>& b) {
  if (!a) return b;
  if (!b) return a;
  if (a->size() < 3 || b->size() < 3) return ClipPolygon{};
  const auto cut = clip_polygon_to_convex(*a, *b);
  // The cut is made convex again, so the result can itself serve as the convex side of a later
  // intersection.
  auto normal = convex_polygon_from_points(cut);
  return normal ? std::move(*normal) : ClipPolygon{};
}

// A union need not be convex, so the box around both polygons stands in for it: squares from 0 to
// 10 and from 20 to 30 on both axes give 0 to 30, gap included. A side without limit makes the
// union limitless.
std::optional<ClipPolygon> clip_union_box(const std::optional<ClipPolygon>& a, const std::optional<ClipPolygon>& b) {
  if (!a || !b) return std::nullopt;
  if (a->size() < 3) return b;
  if (b->size() < 3) return a;
  double x0 = a->front().x, y0 = a->front().y, x1 = x0, y1 = y0;
  for (const auto* poly : {&*a, &*b}) {
    for (const auto& p : *poly) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  return rect_to_polygon(x0, y0, x1, y1);
}

// Keeps the exact outline only for a single convex figure of at most 256 points. Anything else,
// such as an L shape or two figures, becomes its bounding box, and a path without bounds admits
// nothing.
ClipPolygon clip_polygon_from_path(std::span<const PathElement> path) {
  const auto subs = flatten_path(path);
  if (subs.size() == 1 && subs[0].points.size() <= 256) {
    if (auto poly = convex_polygon_from_points(subs[0].points)) return std::move(*poly);
  }
  const auto box = path_bounds(path);
  if (!box) return {};
  return rect_to_polygon(box->x0, box->y0, box->x1, box->y1);
}

ClipPolygon region_from_path(std::span<const PathElement> path) { return clip_polygon_from_path(path); }

// Reads a node and its children, returning the clip and the bytes used. The parent needs that size
// to find the right child: two rectangles of 20 bytes under one operator put it at at + 24 and
// make 44 in all. The depth limit bounds the recursion.
std::optional<RegionNode> emfplus_read_region_node(std::span<const std::uint8_t> bytes, std::uint64_t at,
                                                   std::uint32_t depth) {
  const ByteReader r(bytes);
  if (depth > kPlusMaxRegionDepth || !r.has(at, 4)) return std::nullopt;
  const std::uint32_t type = r.u32(at);
  if (type <= 5) {
    const auto left = emfplus_read_region_node(bytes, at + 4, depth + 1);
    if (!left) return std::nullopt;
    const auto right = emfplus_read_region_node(bytes, at + 4 + left->size, depth + 1);
    if (!right) return std::nullopt;
    RegionNode node{std::nullopt, 4 + left->size + right->size};
    // Types 3 to 5 keep the left operand as it is. The right one is still parsed, because its size
    // belongs to the node's.
    switch (type) {
      case 0: node.polygon = right->polygon; break;
      case 1: node.polygon = clip_polygon_intersect(left->polygon, right->polygon); break;
      case 2: node.polygon = clip_union_box(left->polygon, right->polygon); break;
      default: node.polygon = left->polygon; break;
    }
    return node;
  }
  switch (type) {
    case 0x10000000: {
      if (!r.has(at + 4, 16)) return std::nullopt;
      const double x = r.f32(at + 4), y = r.f32(at + 8), w = r.f32(at + 12), h = r.f32(at + 16);
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
      // A negative width or height is put in order here: x = 10 with w = -4 spans 6 to 10.
      return RegionNode{rect_to_polygon(std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)),
                        20};
    }
    case 0x10000001: {
      if (!r.has(at + 4, 4)) return std::nullopt;
      const std::uint64_t size = r.u32(at + 4);
      if (size < 4 || !r.has(at + 8, size)) return std::nullopt;
      const auto path = emfplus_read_path(r.sub(at + 8, size));
      // A path that cannot be read becomes a clip that admits nothing instead of failing the
      // region. Its stored size still tells the parent where the next node begins.
      return RegionNode{path ? region_from_path(*path) : ClipPolygon{}, size + 8};
    }
    case 0x10000002: return RegionNode{ClipPolygon{}, 4};
    case 0x10000003: return RegionNode{std::nullopt, 4};
    default: return std::nullopt;
  }
}

// Picks the reader by object type, and an unknown type or a failed read gives no object. The tree
// goes along wherever an image may be embedded, so brushes, pens and images draw on the same
// budget.
std::optional<EmfPlusObject> emfplus_parse_object(std::uint8_t type, std::span<const std::uint8_t> bytes,
                                                  PictureTree& tree) {
  const ByteReader r(bytes);
  switch (type) {
    case 1:
      if (auto b = emfplus_read_brush(bytes, 0, tree)) return EmfPlusObject{std::move(*b)};
      return std::nullopt;
    case 2:
      if (auto p = read_pen(bytes, tree)) return EmfPlusObject{*p};
      return std::nullopt;
    case 3:
      if (auto p = emfplus_read_path(bytes)) return EmfPlusObject{PlusPath{std::move(*p)}};
      return std::nullopt;
    case 4:
      // The root node starts after 8 bytes of region header, at depth 0.
      if (auto n = emfplus_read_region_node(bytes, 8, 0)) return EmfPlusObject{PlusRegion{std::move(n->polygon)}};
      return std::nullopt;
    case 5:
      if (auto i = emfplus_read_image(bytes, tree)) return EmfPlusObject{std::move(*i)};
      return std::nullopt;
    case 6:
      if (auto f = read_font(bytes)) return EmfPlusObject{std::move(*f)};
      return std::nullopt;
    case 7:
      if (r.size() < 20) return std::nullopt;
      return EmfPlusObject{PlusStringFormat{r.u32(4), r.u32(12), r.u32(16)}};
    default: return std::nullopt;
  }
}

}  // namespace quarvelin::metafile
