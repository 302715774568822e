// Action buttons.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"

namespace quarvelin::geom::detail {
namespace {

// An action button: the frame, then an icon in a square of half-size 0.3 ss.

struct Icon {
  // Collects every outline of the icon, so several poly calls end up in one path with one fill.
  std::vector<PathSegment> segs;
  Point c;
  double s;
  // Unit coordinates run from -1 to 1 around the centre, y downwards. On a 200 x 100 button s is
  // 30, so (-1, 1) maps to (70, 80).
  Point at(double x, double y) const { return {c.x + x * s, c.y + y * s}; }
  void poly(std::initializer_list<Point> unit) {
    std::vector<Point> pts;
    for (const auto& p : unit) pts.push_back(at(p.x, p.y));
    append(segs, polygon(pts));
  }
};

ShapeGeometry action_button(std::string_view name, double w, double h, const AdjustSource&) {
  Icon icon{{}, {w / 2, h / 2}, 0.3 * std::min(w, h)};
  // Drops the 12 characters of "actionButton", so "actionButtonHome" leaves "Home". A name shorter
  // than that makes substr throw std::out_of_range.
  const std::string_view kind = name.substr(12);
  if (kind == "Home") {
    icon.poly({{0, -1}, {1, 0}, {0.7, 0}, {0.7, 1}, {-0.7, 1}, {-0.7, 0}, {-1, 0}});
  } else if (kind == "Help" || kind == "Information") {
    // The arc starts at angle 0, so the outline has to begin at the circle's rightmost point.
    icon.segs.push_back(PathSegment::move_to(icon.at(1, 0)));
    path_arc_append(icon.segs, icon.c, icon.s, icon.s, 0, 2 * kPi);
    icon.segs.push_back(PathSegment::close());
  } else if (kind == "ForwardNext") {
    icon.poly({{-1, -1}, {-1, 1}, {1, 0}});
  } else if (kind == "BackPrevious") {
    icon.poly({{1, -1}, {1, 1}, {-1, 0}});
  } else if (kind == "End") {
    icon.poly({{-1, -1}, {-1, 1}, {0.6, 0}});
    icon.poly({{0.7, -1}, {1, -1}, {1, 1}, {0.7, 1}});
  } else if (kind == "Beginning") {
    icon.poly({{1, -1}, {1, 1}, {-0.6, 0}});
    icon.poly({{-1, -1}, {-0.7, -1}, {-0.7, 1}, {-1, 1}});
  } else if (kind == "Return") {
    // The arrow head reaches y = 1.4, past the unit square, yet 1.4 * 0.3 = 0.42 of the shorter
    // side still lies within the frame.
    PathBuilder b;
    b.move_to(icon.at(1, -0.6));
    b.line_to(icon.at(1, 0.2));
    b.quad_to(icon.at(1, 0.8), icon.at(0.4, 0.8));
    for (const Point& p : {Point{-0.5, 0.8}, Point{-0.5, 0.4}, Point{-1, 0.9}, Point{-0.5, 1.4}, Point{-0.5, 1},
                           Point{0.6, 1}, Point{0.6, -0.6}})
      b.line_to(icon.at(p.x, p.y));
    b.close();
    icon.segs = b.take();
  } else if (kind == "Document") {
    icon.poly({{-0.7, -1}, {0.3, -1}, {0.7, -0.6}, {0.7, 1}, {-0.7, 1}});
  } else if (kind == "Sound") {
    icon.poly({{-1, -0.35}, {-0.5, -0.35}, {0, -1}, {0, 1}, {-0.5, 0.35}, {-1, 0.35}});
  } else if (kind == "Movie") {
    icon.poly({{-1, -0.6}, {0.4, -0.6}, {0.4, 0.6}, {-1, 0.6}});
    icon.poly({{0.4, 0}, {1, -0.5}, {1, 0.5}});
  }
  ShapeGeometry g;
  // The frame is path 0 and the icon path 1. Morphing pairs paths by index, so frames blend with
  // frames and icons with icons.
  g.paths.push_back(make_path(rect_path(w, h)));
  // "Blank" matches no branch and still adds this path, with no segments.
  g.paths.push_back(make_path(std::move(icon.segs), PathFillMode::darkenLess));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, 0, w, h};
  return g;
}

// One builder serves every entry and picks the icon from the name, so a new entry needs the same
// prefix and its own branch; without a branch it shows an empty frame.
constexpr PresetEntry kActionButtonsEntries[] = {
    {"actionButtonBackPrevious", action_button},
    {"actionButtonForwardNext", action_button},
    {"actionButtonBeginning", action_button},
    {"actionButtonEnd", action_button},
    {"actionButtonHome", action_button},
    {"actionButtonInformation", action_button},
    {"actionButtonReturn", action_button},
    {"actionButtonMovie", action_button},
    {"actionButtonDocument", action_button},
    {"actionButtonSound", action_button},
    {"actionButtonHelp", action_button},
    {"actionButtonBlank", action_button},
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const PresetEntry> presets_action_buttons() { return kActionButtonsEntries; }

}  // namespace quarvelin::geom::detail
