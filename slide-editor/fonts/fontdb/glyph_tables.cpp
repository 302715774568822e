/*
 * Reads three things straight from a font's tables: the glyph for a character, the advance of a
 * glyph and its outline. CharMap::open picks one cmap subtable, and the lookups and the
 * enumeration then work on that choice alone. Outlines go from loca to a glyf record, which either
 * holds points or refers to other glyphs, and end as pen calls in font units with the nested
 * transforms applied. Numbers are read through checked helpers, and malformed data ends as glyph
 * 0, an empty optional or false.
 */
#include "slide-editor/fonts/fontdb/glyph_tables.h"

#include <algorithm>

namespace quarvelin::fonts {
namespace {

constexpr std::uint32_t kTagCmap = make_tag('c', 'm', 'a', 'p');
constexpr std::uint32_t kTagHhea = make_tag('h', 'h', 'e', 'a');
constexpr std::uint32_t kTagHmtx = make_tag('h', 'm', 't', 'x');
constexpr std::uint32_t kTagHead = make_tag('h', 'e', 'a', 'd');
constexpr std::uint32_t kTagLoca = make_tag('l', 'o', 'c', 'a');
constexpr std::uint32_t kTagGlyf = make_tag('g', 'l', 'y', 'f');

// Composite glyphs nest rarely beyond two levels; a crafted font could loop forever.
constexpr int kMaxCompositeDepth = 8;

// For fields where a failed read may count as 0. Where 0 would be mistaken for real data, the code
// calls read_u16 or read_u32 and tests the result.
std::uint16_t u16(std::string_view b, std::size_t at) { return read_u16(b, at).value_or(0); }
std::uint32_t u32(std::string_view b, std::size_t at) { return read_u32(b, at).value_or(0); }

// Rank of a cmap subtable (platform, encoding, format); 0 when it is of no use.
int subtable_rank(std::uint16_t platform, std::uint16_t encoding, std::uint16_t format) {
  if (format == 12 && (platform == 3 && encoding == 10)) return 7;
  if (format == 12 && platform == 0) return 6;
  if (format == 4 && platform == 3 && encoding == 1) return 5;
  if (format == 4 && platform == 0) return 4;
  if ((format == 4 || format == 6) && platform == 3 && encoding == 0) return 3;
  if ((format == 0 || format == 6) && platform == 1 && encoding == 0) return 1;
  return 0;
}

struct Point {
  float x = 0;
  float y = 0;
  bool on = true;
};

Point midpoint(const Point& a, const Point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, true}; }

// Draws the points `first` to `last`, both included, as one closed contour of lines and quadratic
// curves. A path must start on the curve, so the start is the first point, else the last one, else
// the midpoint of the two.
void draw_contour(const std::vector<Point>& pts, std::size_t first, std::size_t last, const OutlinePen& pen) {
  const std::size_t n = last - first + 1;
  if (n == 0) return;
  auto at = [&](std::size_t i) -> const Point& { return pts[first + i]; };
  Point start;
  std::size_t begin = 0;
  std::size_t end = n;
  if (at(0).on) {
    start = at(0);
    begin = 1;
  } else if (at(n - 1).on) {
    start = at(n - 1);
    // The last point is already the start, so the loop must not draw it again.
    end = n - 1;
  } else {
    start = midpoint(at(0), at(n - 1));
  }
  pen.move_to(start.x, start.y);
  std::optional<Point> control;
  for (std::size_t i = begin; i < end; ++i) {
    const Point& p = at(i);
    if (p.on) {
      if (control) {
        pen.quad_to(control->x, control->y, p.x, p.y);
        control.reset();
      } else {
        pen.line_to(p.x, p.y);
      }
    } else {
      // Two control points in a row imply a curve point halfway between them: (0,0) and (10,20)
      // meet at (5,10).
      if (control) {
        const Point mid = midpoint(*control, p);
        pen.quad_to(control->x, control->y, mid.x, mid.y);
      }
      control = p;
    }
  }
  // A control point left over bends the closing segment back to the start; otherwise that segment
  // is straight.
  if (control) {
    pen.quad_to(control->x, control->y, start.x, start.y);
  } else {
    pen.line_to(start.x, start.y);
  }
  pen.close();
}

struct Transform {
  float a = 1, b = 0, c = 0, d = 1, dx = 0, dy = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + dx, b * p.x + d * p.y + dy, p.on}; }
  // Order matters: scaling by 2 with dx 10, then an outer scale of 0.5, gives scale 1 with dx 5.
  Transform then(const Transform& outer) const {
    // outer(this(p))
    return {outer.a * a + outer.c * b, outer.b * a + outer.d * b, outer.a * c + outer.c * d,
            outer.b * c + outer.d * d, outer.a * dx + outer.c * dy + outer.dx, outer.b * dx + outer.d * dy + outer.dy};
  }
};

struct GlyfReader {
  std::string_view glyf;
  std::string_view loca;
  bool long_offsets = false;

  std::uint32_t glyph_count() const {
    const std::size_t entry = long_offsets ? 4 : 2;
    // loca has one entry more than there are glyphs, the last marking the end: 10 bytes of short
    // offsets are 5 entries and 4 glyphs. An empty table is caught first, as subtracting 1 from 0
    // would wrap.
    return loca.size() / entry == 0 ? 0 : static_cast<std::uint32_t>(loca.size() / entry - 1);
  }

  std::optional<std::string_view> glyph_bytes(std::uint32_t glyph) const {
    if (glyph >= glyph_count()) return std::nullopt;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    if (long_offsets) {
      from = u32(loca, 4 * std::size_t{glyph});
      to = u32(loca, 4 * std::size_t{glyph} + 4);
    } else {
      // Short offsets are stored halved, so a stored 50 means byte 100.
      from = 2 * std::uint64_t{u16(loca, 2 * std::size_t{glyph})};
      to = 2 * std::uint64_t{u16(loca, 2 * std::size_t{glyph} + 2)};
    }
    // Keeps from <= to <= size, which substr needs in order not to throw.
    if (from > to || to > glyf.size()) return std::nullopt;
    return glyf.substr(from, to - from);
  }

  // False means that the pen has received nothing, so a caller can still draw the glyph another
  // way. An empty glyph is a success without pen calls.
  bool draw(std::uint32_t glyph, const Transform& t, int depth, const OutlinePen& pen) const {
    const auto bytes = glyph_bytes(glyph);
    if (!bytes) return false;
    const std::string_view g = *bytes;
    if (g.empty()) return true;  // no contours, such as the space
    const auto contours = read_i16(g, 0);
    if (!contours) return false;
    if (*contours >= 0) return draw_simple(g, static_cast<std::size_t>(*contours), t, pen);
    // The outermost glyph has depth 0, so a glyph that contains itself stops expanding at depth 8.
    // Simple glyphs are still drawn at that depth.
    if (depth >= kMaxCompositeDepth) return false;
    return draw_composite(g, t, depth, pen);
  }

  // Parses the whole record before the first pen call, which is what keeps a failed glyph from
  // being drawn in part.
  static bool draw_simple(std::string_view g, std::size_t contours, const Transform& t, const OutlinePen& pen) {
    // Skips the contour count and the four bounding box values, two bytes each.
    std::size_t at = 10;
    std::vector<std::size_t> ends;
    ends.reserve(contours);
    for (std::size_t i = 0; i < contours; ++i) {
      const auto e = read_u16(g, at);
      // Each entry is the index of a contour's last point. They may repeat but not fall, so the
      // last entry gives the point count: ends 3 and 7 mean 8 points.
      if (!e || (!ends.empty() && *e < ends.back())) return false;
      ends.push_back(*e);
      at += 2;
    }
    if (ends.empty()) return true;
    const std::size_t count = ends.back() + 1;
    const auto instructions = read_u16(g, at);
    if (!instructions) return false;
    // Steps over the hinting instructions, which are not run.
    at += 2 + *instructions;
    std::vector<std::uint8_t> flags;
    flags.reserve(count);
    while (flags.size() < count) {
      if (at >= g.size()) return false;
      const auto f = static_cast<std::uint8_t>(g[at++]);
      flags.push_back(f);
      // The next byte counts further copies of this flag, so a repeat of 3 makes four flags in
      // all. The loop stops at `count` even if the repeat asks for more.
      if (f & 0x08) {
        if (at >= g.size()) return false;
        const auto repeat = static_cast<std::uint8_t>(g[at++]);
        for (unsigned r = 0; r < repeat && flags.size() < count; ++r) flags.push_back(f);
      }
    }
    std::vector<Point> pts(count);
    auto coords = [&](std::uint8_t short_bit, std::uint8_t same_bit, bool is_x) {
      std::int32_t v = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t f = flags[i];
        // Coordinates are stored as differences from the previous point. A short one is a single
        // byte whose sign is in `same_bit`; a long one is a signed 16-bit number, or no bytes at
        // all when `same_bit` says the value is unchanged. Differences +5, none and -3 give 5, 5
        // and 2.
        if (f & short_bit) {
          if (at >= g.size()) return false;
          const auto d = static_cast<std::uint8_t>(g[at++]);
          v += (f & same_bit) ? d : -static_cast<std::int32_t>(d);
        } else if (!(f & same_bit)) {
          const auto d = read_i16(g, at);
          if (!d) return false;
          at += 2;
          v += *d;
        }
        (is_x ? pts[i].x : pts[i].y) = static_cast<float>(v);
        pts[i].on = (f & 0x01) != 0;
      }
      return true;
    };
    // The x values of the whole glyph precede the y values, and both calls advance the same `at`,
    // so they must run in this order.
    if (!coords(0x02, 0x10, true) || !coords(0x04, 0x20, false)) return false;
    for (auto& p : pts) p = t.apply(p);
    std::size_t first = 0;
    for (const std::size_t last : ends) {
      // A repeated end index is an empty contour: after ends 3 and 3, `first` is 4 and the second
      // contour is skipped.
      if (last >= first) draw_contour(pts, first, last, pen);
      first = last + 1;
    }
    return true;
  }

  bool draw_composite(std::string_view g, const Transform& t, int depth, const OutlinePen& pen) const {
    std::size_t at = 10;
    bool drew = false;
    while (true) {
      const auto flags = read_u16(g, at);
      const auto child = read_u16(g, at + 2);
      // A record cut short ends the glyph with the components drawn so far. `at` grows on every
      // pass, so the loop also ends when the flags keep announcing more.
      if (!flags || !child) return drew;
      at += 4;
      Transform local;
      if (*flags & 0x0001) {
        const auto a1 = read_i16(g, at);
        const auto a2 = read_i16(g, at + 2);
        if (!a1 || !a2) return drew;
        at += 4;
        // Without flag 0x0002 the arguments are not offsets; they are stepped over and the
        // component stays at the origin.
        if (*flags & 0x0002) local.dx = *a1, local.dy = *a2;
      } else {
        if (at + 2 > g.size()) return drew;
        if (*flags & 0x0002) {
          local.dx = static_cast<std::int8_t>(g[at]);
          local.dy = static_cast<std::int8_t>(g[at + 1]);
        }
        at += 2;
      }
      // Fixed-point numbers with 14 fraction bits: 16384 is 1.0 and 8192 is 0.5.
      auto f2dot14 = [&](std::size_t off) { return static_cast<float>(read_i16(g, off).value_or(0)) / 16384.0f; };
      if (*flags & 0x0008) {
        local.a = local.d = f2dot14(at);
        at += 2;
      } else if (*flags & 0x0040) {
        local.a = f2dot14(at);
        local.d = f2dot14(at + 2);
        at += 4;
      } else if (*flags & 0x0080) {
        local.a = f2dot14(at);
        local.b = f2dot14(at + 2);
        local.c = f2dot14(at + 4);
        local.d = f2dot14(at + 6);
        at += 8;
      }
      // draw stands first so that it runs for each component; with the operands swapped, the
      // components after the first success would be skipped. The component's own transform applies
      // first, then that of the enclosing glyph.
      drew = draw(*child, local.then(t), depth + 1, pen) || drew;
      if (!(*flags & 0x0020)) return drew;
    }
  }
};

}  // namespace

std::optional<CharMap> CharMap::open(const FontRef& font) {
  const auto cmap = font.table(kTagCmap);
  if (!cmap) return std::nullopt;
  const std::uint16_t count = u16(*cmap, 2);
  int best_rank = 0;
  CharMap best;
  for (std::size_t i = 0; i < count; ++i) {
    // The records follow a 4-byte header and take 8 bytes each, so record 2 starts at byte 20.
    // Their offsets count from the start of cmap.
    const std::size_t rec = 4 + 8 * i;
    const auto platform = read_u16(*cmap, rec);
    const auto encoding = read_u16(*cmap, rec + 2);
    const auto offset = read_u32(*cmap, rec + 4);
    if (!platform || !encoding || !offset || *offset >= cmap->size()) continue;
    const std::string_view sub = cmap->substr(*offset);
    const auto format = read_u16(sub, 0);
    if (!format) continue;
    const int rank = subtable_rank(*platform, *encoding, *format);
    // Among subtables of equal rank the first is kept.
    if (rank > best_rank) {
      best_rank = rank;
      best.sub_ = sub;
      best.format_ = *format;
      best.symbol_ = *platform == 3 && *encoding == 0;
    }
  }
  if (best_rank == 0) return std::nullopt;
  return best;
}

std::uint32_t CharMap::lookup(char32_t c) const {
  const std::string_view s = sub_;
  switch (format_) {
    case 0:
      return c < 256 && 6 + c < s.size() ? static_cast<std::uint8_t>(s[6 + c]) : 0;
    case 6: {
      const std::uint16_t first = u16(s, 6);
      const std::uint16_t entries = u16(s, 8);
      if (c < first || c - first >= entries) return 0;
      return u16(s, 10 + 2 * std::size_t{c - first});
    }
    case 4: {
      if (c > 0xFFFF) return 0;
      // The segment count is stored doubled. Two spare bytes follow the end codes, so with 3
      // segments the arrays start at 14, 22, 28 and 34.
      const std::size_t segs = u16(s, 6) / 2;
      const std::size_t ends = 14;
      const std::size_t starts = ends + 2 * segs + 2;
      const std::size_t deltas = starts + 2 * segs;
      const std::size_t ranges = deltas + 2 * segs;
      // Binary search on the end codes.
      std::size_t lo = 0;
      std::size_t hi = segs;
      while (lo < hi) {
        // Finds the first segment whose end is not below `c`, which relies on ascending end codes.
        // The start is checked afterwards, because `c` may lie in a gap between segments.
        const std::size_t mid = (lo + hi) / 2;
        const auto end = read_u16(s, ends + 2 * mid);
        if (!end) return 0;
        if (*end < c) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      if (lo >= segs) return 0;
      const auto start = read_u16(s, starts + 2 * lo);
      const auto delta = read_u16(s, deltas + 2 * lo);
      const auto range = read_u16(s, ranges + 2 * lo);
      if (!start || !delta || !range || c < *start) return 0;
      // The sum wraps at 16 bits, which lets a delta act as a negative number: 65 with delta 65508
      // gives 65573, hence glyph 37.
      if (*range == 0) return (c + *delta) & 0xFFFF;
      // The range is a byte distance from its own entry. With that entry at 36, a range of 4 and
      // `c` two past the start, the glyph is read at 44.
      const std::size_t at = ranges + 2 * lo + *range + 2 * std::size_t{c - *start};
      const std::uint16_t g = u16(s, at);
      // A stored 0 means no glyph and must not have the delta added.
      return g == 0 ? 0 : (g + *delta) & 0xFFFF;
    }
    case 12: {
      const std::uint32_t groups = u32(s, 12);
      std::size_t lo = 0;
      // Caps the stated count by what the bytes could hold, so an oversized count does not stretch
      // the search.
      std::size_t hi = std::min<std::size_t>(groups, s.size() / 12);
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::size_t rec = 16 + 12 * mid;
        const auto start = read_u32(s, rec);
        const auto end = read_u32(s, rec + 4);
        const auto glyph = read_u32(s, rec + 8);
        if (!start || !end || !glyph) return 0;
        if (c < *start) {
          hi = mid;
        } else if (c > *end) {
          lo = mid + 1;
        } else {
          // Glyphs run in step with the characters: a group from 0x1F600 with first glyph 500 maps
          // 0x1F602 to 502.
          return *glyph + (c - *start);
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

std::uint32_t CharMap::glyph(char32_t c) const {
  const std::uint32_t g = lookup(c);
  // Symbol fonts often place their characters at 0xF000 and up, so 0x41 is tried again as 0xF041.
  // A direct mapping wins, and other fonts do not get the second try.
  if (g != 0 || !symbol_ || c < 0x20 || c > 0xFF) return g;
  return lookup(0xF000 + c);
}

// Visits mapped characters in ascending order, each at most once. It asks lookup, not glyph, so a
// symbol font reports its 0xF000 codes as they are stored.
void CharMap::for_each(const std::function<void(char32_t, std::uint32_t)>& visit) const {
  const std::string_view s = sub_;
  // Ranges are taken in ascending order and never revisited, so a crafted table with
  // overlapping ranges costs no more than one pass over the code points it names.
  char32_t next = 0;
  auto walk = [&](char32_t from, char32_t to) {
    // After 10 to 20, a range 15 to 25 starts at 21.
    from = std::max(from, next);
    for (char32_t c = from; c <= to && c <= 0x10FFFF; ++c) {
      if (const std::uint32_t g = lookup(c)) visit(c, g);
    }
    next = std::max<char32_t>(next, to + 1);
  };
  switch (format_) {
    case 0:
      walk(0, 255);
      break;
    case 6: {
      const std::uint16_t first = u16(s, 6);
      const std::uint16_t entries = u16(s, 8);
      // With no entries, the end would fall before `first`, or wrap when `first` is 0.
      if (entries > 0) walk(first, std::min<char32_t>(0xFFFF, char32_t{first} + entries - 1));
      break;
    }
    case 4: {
      const std::size_t segs = u16(s, 6) / 2;
      for (std::size_t i = 0; i < segs; ++i) {
        const auto end = read_u16(s, 14 + 2 * i);
        const auto start = read_u16(s, 16 + 2 * segs + 2 * i);
        if (!end || !start) break;
        if (*start > *end) continue;
        // Leaves out 0xFFFF, the code of the segment that closes the table.
        walk(*start, std::min<char32_t>(*end, 0xFFFE));
      }
      break;
    }
    case 12: {
      const std::uint32_t groups = u32(s, 12);
      for (std::size_t i = 0; i < groups; ++i) {
        const auto start = read_u32(s, 16 + 12 * i);
        const auto end = read_u32(s, 20 + 12 * i);
        if (!start || !end) break;
        if (*start > *end || *start > 0x10FFFF) continue;
        // The cap also keeps `to + 1` in walk from wrapping to 0.
        walk(*start, std::min<char32_t>(*end, 0x10FFFF));
      }
      break;
    }
    default:
      break;
  }
}

std::optional<std::uint16_t> hmtx_advance(const FontRef& font, std::uint32_t glyph) {
  const auto hhea = font.table(kTagHhea);
  const auto hmtx = font.table(kTagHmtx);
  if (!hhea || !hmtx) return std::nullopt;
  const auto metrics = read_u16(*hhea, 34);
  if (!metrics || *metrics == 0) return std::nullopt;
  // Glyphs beyond the last full entry share its advance: with 3 metrics, glyph 10 uses entry 2, at
  // byte 8. The test for 0 above keeps the subtraction from wrapping.
  const std::size_t entry = std::min<std::size_t>(glyph, *metrics - 1u);
  return read_u16(*hmtx, 4 * entry);
}

bool glyf_outline(const FontRef& font, std::uint32_t glyph, const OutlinePen& pen) {
  const auto head = font.table(kTagHead);
  const auto loca = font.table(kTagLoca);
  const auto glyf = font.table(kTagGlyf);
  // A font with outlines in another format, such as CFF, has no glyf table and ends here.
  if (!head || !loca || !glyf) return false;
  const auto format = read_i16(*head, 50);
  if (!format) return false;
  // The head field is 0 for 16-bit loca offsets; another value is taken as 32-bit.
  const GlyfReader reader{*glyf, *loca, *format != 0};
  return reader.draw(glyph, Transform{}, 0, pen);
}

}  // namespace quarvelin::fonts
