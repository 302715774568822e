/*
 * Turns one text-drawing call into at most one recorded text command, with an optional background
 * fill before it. The logical point and its two unit neighbours are mapped to find the scale and
 * direction of both axes, from which the text's position and axes follow. In update mode the
 * current position supplies the point and is then moved on, whether or not the text is recorded.
 */
#include <cmath>
#include <numbers>

#include "slide-editor/metafile/player.h"

namespace quarvelin::metafile {

namespace {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so é, stored as C3 A9,
// counts once.
std::size_t scalar_count(const std::string& text) {
  std::size_t n = 0;
  for (const unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

void text_out(PlayerState& s, double x, double y, std::string text, std::vector<float> advances,
              std::uint32_t options, std::optional<ClipRect> rect) {
  // Filled first so that the text lies on top, and even when the text is empty.
  if ((options & kEtoOpaque) != 0 && rect) fill_rect_colour(s, rect->x0, rect->y0, rect->x1, rect->y1, s.bk_colour);

  MetafileText t;
  double escapement = 0, g0 = 0.5;
  t.weight = 0;
  if (s.font) {
    const FontSpec& f = *s.font;
    t.face = f.face;
    t.height = f.height, t.width = f.width, t.weight = f.weight;
    t.italic = f.italic != 0, t.underline = f.underline != 0, t.strike_out = f.strike_out != 0;
    t.charset = f.charset;
    t.pitch_family = f.pitch_family;
    escapement = f.escapement;
    g0 = std::max(std::fabs(static_cast<double>(f.height)), 1.0) * 0.5;
  }
  // Right is 2 and centre is 6, so the whole mask is compared, not single bits.
  const std::uint32_t h = s.text_align & 0x6, v = s.text_align & 0x18;
  t.h_align = h == 0x6 ? 1 : h == 0x2 ? 2 : 0;
  t.v_align = v == 0x18 ? 1 : v == 0x8 ? 2 : 0;

  const bool update = (s.text_align & kTaUpdateCp) != 0;
  if (update) x = s.current_position.x, y = s.current_position.y;
  const PointD o = map_point(s.mapping, x, y), u = map_point(s.mapping, x + 1, y), w = map_point(s.mapping, x, y + 1);
  const PointD U{u.x - o.x, u.y - o.y}, V{w.x - o.x, w.y - o.y};

  if (update) {
    double a = 0;
    if (!advances.empty()) {
      for (const float adv : advances) a += static_cast<double>(adv);
    } else {
      a = g0 * static_cast<double>(scalar_count(text));
    }
    // Centred text leaves the position alone; right-aligned text moves it back.
    if (t.h_align == 1) a = 0;
    if (t.h_align == 2) a = -a;
    const double phi = escapement / 10 * std::numbers::pi / 180;
    const PointD c = s.current_position;
    const PointD next{c.x + a * std::cos(phi), V.y < 0 ? c.y + a * std::sin(phi) : c.y - a * std::sin(phi)};
    if (std::isfinite(next.x) && std::isfinite(next.y)) s.current_position = next;
  }

  const double lu = std::hypot(U.x, U.y), lv = std::hypot(V.x, V.y);
  if (!std::isfinite(lu) || !std::isfinite(lv) || !std::isfinite(o.x) || !std::isfinite(o.y) || text.empty() ||
      !(lu > 0) || !(lv > 0)) {
    return;
  }
  // A negative det means one axis is mirrored. Taking |U.x| then keeps the text readable: U = (-1,
  // 0), V = (0, 1) gives beta 0, not pi.
  const double det = U.x * V.y - U.y * V.x;
  const double beta = std::atan2(U.y, det > 0 ? U.x : std::fabs(U.x)) - escapement / 10 * (std::numbers::pi / 180);
  t.x_axis = {lu * std::cos(beta), lu * std::sin(beta)};
  t.y_axis = {-lv * std::sin(beta), lv * std::cos(beta)};
  t.origin = {o.x, o.y};
  if ((options & kEtoClipped) != 0 && rect) {
    const PointD r0 = map_point(s.mapping, rect->x0, rect->y0), r1 = map_point(s.mapping, rect->x1, rect->y1);
    t.rect = ClipRectF{static_cast<float>(std::min(r0.x, r1.x)), static_cast<float>(std::min(r0.y, r1.y)),
                       static_cast<float>(std::max(r0.x, r1.x)), static_cast<float>(std::max(r0.y, r1.y))};
  }
  t.text = std::move(text);
  t.advances = std::move(advances);
  t.text_colour = s.text_colour;
  t.background_opaque = s.bk_opaque;
  t.background_colour = s.bk_colour;
  record_command(s, draw::Text{std::move(t), {}});
}

}  // namespace quarvelin::metafile
