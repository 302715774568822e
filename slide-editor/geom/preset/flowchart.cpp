// Flowchart shapes.
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"
#include "slide-editor/geom/preset/shared_builders.h"

namespace quarvelin::geom {

using namespace detail;

namespace {

Point grid(double x, double y, double w, double h) { return {x * w / 21600, y * h / 21600}; }

}  // namespace

std::vector<PathSegment> multidoc_front_page(double w, double h) {
  auto g = [&](double x, double y) { return grid(x, y, w, h); };
  return {PathSegment::move_to(g(0, 20782)), PathSegment::cubic_to(g(9298, 23542), g(9298, 18022), g(18595, 18022)),
          PathSegment::line_to(g(18595, 3675)), PathSegment::line_to(g(0, 3675)), PathSegment::close()};
}

std::vector<PathSegment> multidoc_middle_page(double w, double h) {
  auto g = [&](double x, double y) { return grid(x, y, w, h); };
  return {PathSegment::move_to(g(1532, 3675)), PathSegment::line_to(g(1532, 1815)),
          PathSegment::line_to(g(20000, 1815)), PathSegment::line_to(g(20000, 16252)),
          PathSegment::cubic_to(g(19298, 16252), g(18595, 16352), g(18595, 16352))};
}

std::vector<PathSegment> multidoc_back_page(double w, double h) {
  auto g = [&](double x, double y) { return grid(x, y, w, h); };
  return {PathSegment::move_to(g(2972, 1815)), PathSegment::line_to(g(2972, 0)), PathSegment::line_to(g(21600, 0)),
          PathSegment::line_to(g(21600, 14392)),
          PathSegment::cubic_to(g(20800, 14392), g(20000, 14467), g(20000, 14467))};
}

}  // namespace quarvelin::geom

namespace quarvelin::geom::detail {
namespace {

ShapeGeometry fc_process(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(rect_path(w, h), {0, 0, w, h}, w, h);
}

ShapeGeometry fc_alternate_process(std::string_view, double w, double h, const AdjustSource&) {
  const double r = std::min(w, h) / 6;
  const Corner c[4] = {{CornerKind::rounded, r}, {CornerKind::rounded, r}, {CornerKind::rounded, r},
                       {CornerKind::rounded, r}};
  return shape_geometry_single_path(corner_rect_path(w, h, c), inset(w, h, 0.29289 * r), w, h);
}

ShapeGeometry fc_decision(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}}),
                                    {w / 4, h / 4, 3 * w / 4, 3 * h / 4}, w, h);
}

ShapeGeometry fc_input_output(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, h}, {0.2 * w, 0}, {w, 0}, {0.8 * w, h}}),
                                    {0.14 * w, 0.08 * h, 0.86 * w, 0.92 * h}, w, h);
}

ShapeGeometry rect_with_lines(double w, double h, std::vector<PathSegment> lines, TextRect text) {
  ShapeGeometry g;
  g.paths.push_back(make_path(rect_path(w, h)));
  g.paths.push_back(make_path(std::move(lines), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = text;
  return g;
}

std::vector<PathSegment> lines(std::initializer_list<std::pair<Point, Point>> ls) {
  std::vector<PathSegment> out;
  for (const auto& [a, b] : ls) {
    out.push_back(PathSegment::move_to(a));
    out.push_back(PathSegment::line_to(b));
  }
  return out;
}

ShapeGeometry fc_predefined_process(std::string_view, double w, double h, const AdjustSource&) {
  return rect_with_lines(w, h, lines({{{w / 8, 0}, {w / 8, h}}, {{7 * w / 8, 0}, {7 * w / 8, h}}}),
                         {w / 8, 0, 7 * w / 8, h});
}

ShapeGeometry fc_internal_storage(std::string_view, double w, double h, const AdjustSource&) {
  return rect_with_lines(w, h, lines({{{w / 8, 0}, {w / 8, h}}, {{0, h / 8}, {w, h / 8}}}), {w / 8, h / 8, w, h});
}

ShapeGeometry fc_document(std::string_view, double w, double h, const AdjustSource&) {
  const double y = 17322.0 / 21600 * h;
  PathBuilder b;
  b.move_to({0, 0});
  b.line_to({w, 0});
  b.line_to({w, y});
  b.cubic_to({w / 2, y}, {w / 2, 23922.0 / 21600 * h}, {0, 20172.0 / 21600 * h});
  b.close();
  return shape_geometry_single_path(b.take(), {0, 0, w, y}, w, h);
}

ShapeGeometry fc_multidocument(std::string_view, double w, double h, const AdjustSource&) {
  auto g21 = [&](double x, double y) { return Point{x * w / 21600, y * h / 21600}; };
  std::vector<PathSegment> fill = multidoc_front_page(w, h);
  append(fill, multidoc_middle_page(w, h));
  fill.push_back(PathSegment::line_to(g21(18595, 3675)));
  fill.push_back(PathSegment::close());
  append(fill, multidoc_back_page(w, h));
  fill.push_back(PathSegment::line_to(g21(20000, 1815)));
  fill.push_back(PathSegment::close());
  std::vector<PathSegment> outline = {
      PathSegment::move_to(g21(0, 3675)), PathSegment::line_to(g21(18595, 3675)),
      PathSegment::line_to(g21(18595, 18022)),
      PathSegment::cubic_to(g21(9298, 18022), g21(9298, 23542), g21(0, 20782)), PathSegment::close()};
  append(outline, multidoc_middle_page(w, h));
  append(outline, multidoc_back_page(w, h));
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(fill), PathFillMode::norm, false));
  g.paths.push_back(make_path(std::move(outline), PathFillMode::none, true));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, h * 3675 / 21600, w * 18595 / 21600, h * 17322 / 21600};
  return g;
}

ShapeGeometry fc_terminator(std::string_view, double w, double h, const AdjustSource&) {
  const double r = 0.16 * w;
  PathBuilder b;
  b.move_to({r, 0});
  b.line_to({w - r, 0});
  path_arc_to(b, r, h / 2, 270, 180);
  b.line_to({r, h});
  path_arc_to(b, r, h / 2, 90, 180);
  b.close();
  return shape_geometry_single_path(b.take(), {0.3 * r, 0.15 * h, w - 0.3 * r, 0.85 * h}, w, h);
}

ShapeGeometry fc_preparation(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(
      polygon({{0, h / 2}, {0.2 * w, 0}, {0.8 * w, 0}, {w, h / 2}, {0.8 * w, h}, {0.2 * w, h}}),
      {0.12 * w, 0.14 * h, 0.88 * w, 0.86 * h}, w, h);
}

ShapeGeometry fc_manual_input(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, h / 5}, {w, 0}, {w, h}, {0, h}}), {0, h / 5, w, h}, w, h);
}

ShapeGeometry fc_manual_operation(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {0.8 * w, h}, {0.2 * w, h}}), {0.2 * w, 0, 0.8 * w, h},
                                    w, h);
}

ShapeGeometry fc_connector(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g = shape_geometry_single_path(ellipse(w / 2, h / 2, w / 2, h / 2),
                                               {0.14645 * w, 0.14645 * h, 0.85355 * w, 0.85355 * h}, w, h);
  g.connection_sites = connection_sites_ellipse(w, h, 0, 8);
  return g;
}

ShapeGeometry fc_offpage_connector(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {w, 0.8 * h}, {w / 2, h}, {0, 0.8 * h}}),
                                    {0, 0, w, 0.8 * h}, w, h);
}

ShapeGeometry fc_punched_card(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0.2 * w, 0}, {w, 0}, {w, h}, {0, h}, {0, 0.2 * h}}),
                                    {0, 0.2 * h, w, h}, w, h);
}

ShapeGeometry fc_punched_tape(std::string_view, double w, double h, const AdjustSource&) {
  const double y = h / 10;
  PathBuilder b;
  b.move_to({0, y});
  path_arc_to(b, w / 4, y, 180, -180);
  path_arc_to(b, w / 4, y, 180, 180);
  b.line_to({w, h - y});
  path_arc_to(b, w / 4, y, 0, -180);
  path_arc_to(b, w / 4, y, 0, 180);
  b.close();
  return shape_geometry_single_path(b.take(), {0, h / 5, w, 0.8 * h}, w, h);
}

ShapeGeometry fc_junction(std::string_view name, double w, double h, const AdjustSource&) {
  const Point c{w / 2, h / 2};
  const double k = 0.70711;
  std::vector<PathSegment> marks =
      name == "flowChartOr"
          ? lines({{{w / 2, 0}, {w / 2, h}}, {{0, h / 2}, {w, h / 2}}})
          : lines({{{c.x - k * w / 2, c.y - k * h / 2}, {c.x + k * w / 2, c.y + k * h / 2}},
                   {{c.x + k * w / 2, c.y - k * h / 2}, {c.x - k * w / 2, c.y + k * h / 2}}});
  ShapeGeometry g;
  g.paths.push_back(make_path(ellipse(c.x, c.y, w / 2, h / 2)));
  g.paths.push_back(make_path(std::move(marks), PathFillMode::none));
  g.connection_sites = connection_sites_ellipse(w, h, 0, 8);
  g.text_rect = {0.14645 * w, 0.14645 * h, 0.85355 * w, 0.85355 * h};
  return g;
}

ShapeGeometry fc_collate(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {0, h}, {w, h}}), {w / 4, h / 4, 3 * w / 4, 3 * h / 4},
                                    w, h);
}

ShapeGeometry fc_sort(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g;
  g.paths.push_back(make_path(polygon({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}})));
  g.paths.push_back(make_path(lines({{{0, h / 2}, {w, h / 2}}}), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {w / 4, h / 4, 3 * w / 4, 3 * h / 4};
  return g;
}

ShapeGeometry fc_extract(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g =
      shape_geometry_single_path(polygon({{0, h}, {w / 2, 0}, {w, h}}), {w / 4, h / 2, 3 * w / 4, h}, w, h);
  const double x2 = w / 2;
  g.connection_sites = {{x2, 0}, {x2 / 2, h / 2}, {0, h}, {w / 2, h}, {w, h}, {(x2 + w) / 2, h / 2}};
  return g;
}

ShapeGeometry fc_merge(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(polygon({{0, 0}, {w, 0}, {w / 2, h}}), {w / 4, 0, 3 * w / 4, h / 2}, w, h);
}

ShapeGeometry fc_online_storage(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({w / 6, 0});
  b.line_to({w, 0});
  path_arc_to(b, w / 6, h / 2, 270, -180);
  b.line_to({w / 6, h});
  path_arc_to(b, w / 6, h / 2, 90, 180);
  b.close();
  return shape_geometry_single_path(b.take(), {w / 6, 0, 5 * w / 6, h}, w, h);
}

ShapeGeometry fc_delay(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({0, 0});
  b.line_to({w / 2, 0});
  path_arc_to(b, w / 2, h / 2, 270, 180);
  b.line_to({0, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0, 0.15 * h, 0.85 * w, 0.85 * h}, w, h);
}

ShapeGeometry fc_magnetic_tape(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({w / 2, h});
  path_arc_to(b, w / 2, h / 2, 90, 90);
  path_arc_to(b, w / 2, h / 2, 180, 90);
  path_arc_to(b, w / 2, h / 2, 270, 90);
  path_arc_to(b, w / 2, h / 2, 0, 45);
  b.line_to({w, b.current.y});
  b.line_to({w, h});
  b.close();
  return shape_geometry_single_path(b.take(), {0.14645 * w, 0.14645 * h, 0.85355 * w, 0.85355 * h}, w, h);
}

ShapeGeometry fc_magnetic_disk(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g;
  g.paths = cylinder_paths(w, h, h / 6, PathFillMode::norm);
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {0, h / 3, w, 5 * h / 6};
  return g;
}

ShapeGeometry fc_magnetic_drum(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({w / 6, 0});
  b.line_to({5 * w / 6, 0});
  path_arc_to(b, w / 6, h / 2, 270, 180);
  b.line_to({w / 6, h});
  path_arc_to(b, w / 6, h / 2, 90, 180);
  b.close();
  PathBuilder edge;
  edge.move_to({5 * w / 6, 0});
  path_arc_to(edge, w / 6, h / 2, 270, -180);
  ShapeGeometry g;
  g.paths.push_back(make_path(b.take()));
  g.paths.push_back(make_path(edge.take(), PathFillMode::none));
  g.connection_sites = connection_sites_rect(w, h);
  g.text_rect = {w / 6, 0, 2 * w / 3, h};
  return g;
}

ShapeGeometry fc_display(std::string_view, double w, double h, const AdjustSource&) {
  PathBuilder b;
  b.move_to({0, h / 2});
  b.line_to({w / 6, 0});
  b.line_to({5 * w / 6, 0});
  path_arc_to(b, w / 6, h / 2, 270, 180);
  b.line_to({w / 6, h});
  b.close();
  return shape_geometry_single_path(b.take(), {w / 6, 0, 5 * w / 6, h}, w, h);
}

ShapeGeometry offline_storage(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g;
  g.paths.push_back(make_path(polygon({{0, 0}, {w, 0}, {w / 2, h}})));
  g.paths.push_back(make_path({PathSegment::move_to({0.4 * w, 0.8 * h}), PathSegment::line_to({0.6 * w, 0.8 * h})},
                              PathFillMode::none));
  g.connection_sites = {{w / 2, 0}, {w / 4, h / 2}, {w / 2, h}, {3 * w / 4, h / 2}};
  g.text_rect = {w / 4, 0, 3 * w / 4, 0.8 * h};
  return g;
}

constexpr PresetEntry kFlowchartEntries[] = {
    {"flowChartProcess", fc_process},
    {"flowChartAlternateProcess", fc_alternate_process},
    {"flowChartDecision", fc_decision},
    {"flowChartInputOutput", fc_input_output},
    {"flowChartPredefinedProcess", fc_predefined_process},
    {"flowChartInternalStorage", fc_internal_storage},
    {"flowChartDocument", fc_document},
    {"flowChartMultidocument", fc_multidocument},
    {"flowChartTerminator", fc_terminator},
    {"flowChartPreparation", fc_preparation},
    {"flowChartManualInput", fc_manual_input},
    {"flowChartManualOperation", fc_manual_operation},
    {"flowChartConnector", fc_connector},
    {"flowChartOffpageConnector", fc_offpage_connector},
    {"flowChartPunchedCard", fc_punched_card},
    {"flowChartPunchedTape", fc_punched_tape},
    {"flowChartSummingJunction", fc_junction},
    {"flowChartOr", fc_junction},
    {"flowChartCollate", fc_collate},
    {"flowChartSort", fc_sort},
    {"flowChartExtract", fc_extract},
    {"flowChartMerge", fc_merge},
    {"flowChartOnlineStorage", fc_online_storage},
    {"flowChartDelay", fc_delay},
    {"flowChartMagneticTape", fc_magnetic_tape},
    {"flowChartMagneticDisk", fc_magnetic_disk},
    {"flowChartMagneticDrum", fc_magnetic_drum},
    {"flowChartDisplay", fc_display},
    {"flowChartOfflineStorage", offline_storage},
};

}  // namespace

std::span<const PresetEntry> presets_flowchart() { return kFlowchartEntries; }

}  // namespace quarvelin::geom::detail
