/*
 * Turns a shape's preset or custom geometry into paths at the shape's size, and builds the
 * transform for content placed in a box on it. Custom path text is cut into tokens, read leniently
 * into segments and then scaled from the path's own coordinate size. Malformed input does not
 * raise an error: bad commands are dropped and an unknown preset falls back to a rectangle.
 */
#include "slide-editor/render/geometry_paths.h"

#include <cmath>
#include <optional>

#include "base/num.h"
#include "slide-editor/geom/preset/preset_geometry.h"

namespace quarvelin::render {

namespace {

// Unicode White_Space, decoded from UTF-8 at `i`; gives the byte length or 0.
std::size_t white_space_length(std::string_view t, std::size_t i) {
  // The caller must keep `i` below the text's length; reads past the end through `at` give 0,
  // which matches none of the sequences, so a cut-off character is not taken for a space.
  const auto c = static_cast<unsigned char>(t[i]);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  auto at = [&](std::size_t k) { return i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0u; };
  if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && at(1) == 0x80) {
    const unsigned d = at(2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;  // U+2000..200A, 2028, 2029, 202F
  }
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;  // U+3000
  return 0;
}

std::optional<double> number(const std::vector<std::string_view>& tokens, std::size_t i) {
  if (i >= tokens.size()) return std::nullopt;
  const auto v = base::parse_decimal_f64(tokens[i]);
  // Infinite and NaN values count as missing, so parsed segments hold finite coordinates.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

std::vector<std::string_view> split_path_tokens(std::string_view text) {
  // The tokens are views into `text`, which must outlive them. "M 10,20" gives M, 10 and 20, and
  // runs of separators give no empty tokens.
  std::vector<std::string_view> tokens;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    std::size_t cut = text[i] == ',' ? 1 : white_space_length(text, i);
    if (cut > 0) {
      if (i > start) tokens.push_back(text.substr(start, i - start));
      i += cut;
      start = i;
    } else {
      // Stepping by single bytes is fine in valid UTF-8, as the lead bytes tested for cannot occur
      // inside another character.
      ++i;
    }
  }
  if (start < text.size()) tokens.push_back(text.substr(start));
  return tokens;
}

Path parse_path_data(std::string_view text) {
  using geom::PathSegment;
  const auto tokens = split_path_tokens(text);
  Path out;
  bool started = false;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const auto tok = tokens[i];
    // Commands are single characters that stand alone. "M10" is therefore one skipped token, and
    // numbers left over after a command's operands are skipped too, not read as a repeated
    // command.
    if (tok.size() != 1) {
      ++i;
      continue;
    }
    auto numbers = [&](std::size_t count, double* v) {
      for (std::size_t k = 0; k < count; ++k) {
        const auto n = number(tokens, i + 1 + k);
        if (!n) return false;
        v[k] = *n;
      }
      return true;
    };
    double v[6];
    switch (tok[0]) {
      case 'M':
        if (numbers(2, v)) {
          out.push_back(PathSegment::move_to({v[0], v[1]}));
          started = true;
        }
        // The operands are passed over even when they fail to parse. In "M 1 L 5 6" the move fails
        // on L, the index lands on 5, and the line is lost as well.
        i += 3;
        break;
      case 'L':
        if (numbers(2, v)) {
          // A line with no current point starts the path as a move. Curves in that position are
          // dropped instead.
          out.push_back(started ? PathSegment::line_to({v[0], v[1]}) : PathSegment::move_to({v[0], v[1]}));
          started = true;
        }
        i += 3;
        break;
      case 'Q':
        if (numbers(4, v) && started) out.push_back(PathSegment::quad_to({v[0], v[1]}, {v[2], v[3]}));
        i += 5;
        break;
      case 'C':
        if (numbers(6, v) && started) out.push_back(PathSegment::cubic_to({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}));
        i += 7;
        break;
      case 'Z':
      case 'z':
        if (started) out.push_back(PathSegment::close());
        i += 1;
        break;
      default:
        i += 1;
        break;
    }
  }
  return out;
}

geom::ShapeGeometry shape_geometry_paths(const model::Shape& shape, double width, double height) {
  if (const auto* preset = std::get_if<model::PresetGeometry>(&shape.geometry)) {
    if (auto built = geom::preset_geometry_build(preset->preset, width, height, preset->adjust_values)) return *built;
    if (auto rect = geom::preset_geometry_build("rect", width, height, {})) return *rect;
    geom::ShapeGeometry empty;
    empty.text_rect = {0, 0, width, height};
    return empty;
  }
  const auto& custom = std::get<model::CustomGeometry>(shape.geometry);
  geom::ShapeGeometry out;
  // std::max would hand a NaN side straight back, so that case is tested by itself.
  auto safe_max = [](double side) { return std::isnan(side) ? 1e-9 : std::max(side, 1e-9); };
  for (const auto& path : custom.paths) {
    Path segments = parse_path_data(path.data);
    // A path 200 wide in a shape 100 wide is scaled by 0.5. A path without a positive size is
    // taken to be in shape units: the width is divided by itself and gives 1, or 0 for a shape of
    // zero width.
    const double sx = width / (path.width > 0 ? path.width : safe_max(width));
    const double sy = height / (path.height > 0 ? path.height : safe_max(height));
    for (auto& seg : segments) {
      for (auto& p : seg.p) {
        p.x *= sx;
        p.y *= sy;
      }
    }
    out.paths.push_back(geom::make_path(std::move(segments), path.fill_mode, path.stroke, true));
  }
  out.text_rect = {0, 0, width, height};
  return out;
}

Affine shape_transform_rotate(const Affine& transform, double x0, double y0, double x1, double y1, double angle_deg) {
  Affine m = transform;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const bool centre_ok = std::isfinite(cx) && std::isfinite(cy);
  // A negative determinant means the transform mirrors. A second mirroring about the box's
  // vertical centre line cancels it and keeps the centre in place, so a vertical flip comes out as
  // a half turn.
  if (m.b * m.c > m.a * m.d && centre_ok) {
    m = {-m.a, -m.b, m.c, m.d, 2 * m.a * cx + m.e, 2 * m.b * cx + m.f};
  }
  if (std::isfinite(angle_deg) && angle_deg != 0 && centre_ok) {
    const double t = angle_deg * 0.017453292519943295;
    const double cs = std::cos(t), sn = std::sin(t);
    Affine r;
    r.a = m.a * cs + m.c * sn;
    r.b = m.b * cs + m.d * sn;
    r.c = m.c * cs - m.a * sn;
    r.d = m.d * cs - m.b * sn;
    // The shift is chosen so that the box centre lands where it did before the turn. For an
    // identity transform, centre (50, 50) and 90 degrees, e is 100 and f is 0, which takes (0, 0)
    // to (100, 0).
    r.e = (m.a * cx + m.c * cy + m.e) - r.a * cx - r.c * cy;
    r.f = (m.b * cx + m.d * cy + m.f) - r.b * cx - r.d * cy;
    m = r;
  }
  return m;
}

}  // namespace quarvelin::render
