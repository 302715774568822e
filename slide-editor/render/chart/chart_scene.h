#pragma once
// What the painters of one chart share while it draws, inside the chart renderer: the scene
// (canvas, colours, chart, frame transform, text size and colour, the marks its labels are
// judged over), the axis frame that maps values and categories onto the plot, and the passes
// the chart's entry runs in order: the frame's title and legend, the axes, the bars, the lines
// and areas, the trendlines, the error bars and the base line.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/num.h"
#include "slide-editor/model/chart.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_helpers.h"
#include "slide-editor/render/chart/chart_label_color.h"
#include "slide-editor/render/chart/chart_labels.h"
#include "slide-editor/render/chart/chart_layout_sink.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chart/chart_text.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render::chart_draw {

namespace ck = model::chart_kind;
using model::Rgba;

// The trendlines of a series that are drawn (and that widen the category axis).
inline constexpr std::size_t kMaxTrendlines = 8;

inline std::int64_t clamped_count(double raw, std::int64_t lo, std::int64_t hi) {
  return std::clamp(base::saturating_cast<std::int64_t>(raw), lo, hi);
}
inline std::int64_t tick_count(double lo, double hi, double unit) {
  return clamped_count(std::round((hi - lo) / std::max(unit, 1e-12)), 1, kChartAxisMostTicks - 1);
}

inline const model::Presentation& presentation_of(const model::ColorContext& colors) {
  static const model::Presentation kNone;
  return colors.presentation ? *colors.presentation : kNone;
}

inline void fill_area(RenderCanvas& canvas, const model::ColorContext& colors, const model::Fill& fill, const Affine& T,
                      double x0, double y0, double x1, double y1) {
  fill_path_with_fill(canvas, colors, fill, std::nullopt, rect_path(x0, y0, x1, y1), Box{x0, y0, x1, y1}, T,
                      model::PathFillMode::norm, 1.0, presentation_of(colors));
}

inline std::optional<double> chart_render_value_at(const model::ChartSeries& s, std::size_t i) {
  return i < s.values.size() ? s.values[i] : std::nullopt;
}

// ---- The axis frame ---------------------------------------------------------------------------

struct ErrorBarMark {
  double centre = 0, low = 0, high = 0, half = 0;
  bool caps = false;
};

// The plot rectangle and the mappings every series painter uses; where an axis runs reversed
// or crosses the other is decided in chart_crossing.cpp.
struct AxisFrame {
  int bar_kind = -1;  // none
  bool horizontal = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ValueAxisMapping primary;
  std::optional<model::ChartAxisScale> secondary;
  std::optional<model::ChartAxisScale> xscale;
  std::uint64_t n = 1;
  double forward = 0, backward = 0, band = 0;
  // Variable-width categories: each band's offset from the first and its width (empty: equal bands).
  std::vector<double> offsets, widths;
  bool reversed = false;
  bool secondary_reversed = false;  // the secondary scale's maximum at the plot's bottom
  double base_position = 0;
  // Where the category axis line stands along the value axis, and whether the category labels
  // stand past the plot's far end (above a column chart's plot, right of a bar chart's).
  double axis_position = 0;
  bool labels_far = false;
  // The value the category axis crosses the primary value axis at (kept to the scale): where a
  // bar or an area on that axis grows from.
  double crossing = 0;
  // A scatter chart's x scale runs from its maximum at the plot's left, its value labels then
  // standing right of the plot.
  bool x_reversed = false;
  bool value_labels_right = false;

  double x_position(double v) const;
  double value_to_position(double v) const { return value_axis_position(primary, v); }
  double secondary_position(double v) const;
  // The value's position without the clamp to the scale (log values floored as the mapping does).
  double unclamped_position(double v, bool on_secondary) const;
  double map(double v, bool on_secondary) const {
    return on_secondary && secondary ? secondary_position(v) : value_to_position(v);
  }
  double start() const { return horizontal ? y0 : x0; }
  double leading_index(std::size_t i) const;
  double category_centre(std::size_t i) const { return category_lead(i) + category_width(i) / 2; }
  // The band of category i: where it starts along the category axis, and its width.
  double category_lead(std::size_t i) const;
  double category_width(std::size_t i) const { return i < widths.size() ? widths[i] : band; }
};

// Where the category axis crosses the value axis, and which way the axes run.
// Whether the category axis stands at the value scale's maximum (`maximum`, as the mapping
// takes it): crossing there, or at a stated value at or past it.
bool category_axis_at_maximum(const model::Chart& chart, double maximum);
// The category labels stand at the end of the value scale where the category axis stands:
// its minimum's (the plot's foot or left, or on a reversed scale its top or right) unless the
// axis crosses at the maximum.
bool category_labels_far(const model::Chart& chart, double maximum);
// A scatter chart's x scale runs from its maximum: the y axis, crossing it at its minimum,
// stands right of the plot.
bool scatter_x_reversed(const model::Chart& chart);
// The value the category axis line stands at: the base, or where the chart says the axis
// crosses, kept to the scale [minimum, maximum].
double category_axis_crossing(const model::Chart& chart, double base_value, double minimum, double maximum);

// Every series is a scatter or bubble series.
bool scatter_type(const model::Chart& chart);

struct ChartScene {
  RenderCanvas& canvas;
  const model::ColorContext& colors;
  const model::Chart& chart;
  const Affine& T;
  double s;
  Rgba text;
  double w = 0, h = 0;  // the frame's size
  // The marks of every group, for the labels of a deck's chart that state no colour.
  ChartCover* cover = nullptr;
};

// ---- The chart's own text --------------------------------------------------------------------

// Whether the chart's own text (its title, axis titles, axis labels and legend) is judged on what
// lies under it: a deck's chart that states no text colour.
bool furniture_judged(const model::Chart& chart);
// The colour of the chart's own text taking the frame box: the chart's text colour where the
// chart states it, or where it reads 3:1 from all that lies under the box (the chart area's fill
// over the slide as painted under the frame); else the one of the deck's dark and light text
// colours that reads there, as a data label that states none is judged.
Rgba furniture_color(const ChartScene& sc, Box box);
// render_chart_text of the chart's own text, in furniture_color of the box its glyphs take in
// the room; turned by `turn` (the room in the turned text's own units, mapped onto the frame).
void draw_furniture_text(const ChartScene& sc, std::string_view text, Box room, double size, ChartAlign align,
                         ChartAnchor anchor, bool bold);
void draw_furniture_text(const ChartScene& sc, const Affine& turn, std::string_view text, Box room, double size,
                         ChartAlign align, ChartAnchor anchor, bool bold);
// The same broken into lines at the room's width, judged over the whole room.
void draw_furniture_text_wrapped(const ChartScene& sc, std::string_view text, Box room, double size, ChartAlign align,
                                 ChartAnchor anchor, bool bold);

// ---- The passes -------------------------------------------------------------------------------

// The axis titles, scales, plot fill, gridlines and axis labels in the box; the frame the series
// are drawn on.
AxisFrame layout_axes(const ChartScene& sc, Box box, std::optional<Box> inner, std::optional<double> floor);
// The category labels under a vertical chart's plot (above it where the frame says so), as planned.
void render_category_labels(const ChartScene& sc, const AxisFrame& f, const CategoryLabelPlan& plan);
// How the category labels were fitted as drawn, for a layout report.
void report_label_fit(ChartLabelFitDrawn drawn, double angle, std::size_t every, bool shortened, std::size_t labels,
                      std::size_t shown, std::size_t cut);

// White on a dark fill, the chart's text colour on a light one (a chart not read from a deck).
Rgba chart_text_color_on(Rgba fill, Rgba text);
// The bars of every bar series, category by category; their data labels when every group's
// marks are drawn.
class BarGroup {
 public:
  BarGroup(const ChartScene& sc, const AxisFrame& f, std::vector<ErrorBarMark>& marks);
  ~BarGroup();
  BarGroup(const BarGroup&) = delete;
  BarGroup& operator=(const BarGroup&) = delete;
  void draw();
  void draw_labels() const;

 private:
  class Pass;
  std::unique_ptr<Pass> pass_;  // none on a chart without bars
};

// The points of one line, area or scatter series in the plot's pixels, with what each stands for.
struct SeriesPoints {
  std::vector<Point> pts;
  std::vector<std::size_t> at;  // the point index of each of pts
  std::vector<Point> floor;     // stacked areas: the top of the series below, under each of pts
  std::vector<double> levels;   // the value each of pts stands at (a stack's running total)
  double base = 0;              // plain areas: the position they are filled down to
};

// The points as reported: a marker's (or a bubble's) box, at the value it stands at.
void report_series_points(const ChartScene& sc, const SeriesPoints& p, const std::vector<double>& radii,
                          std::size_t index, bool on_secondary, bool bubbles);
// A point's own fill, which wins over the series colour.
Rgba point_fill_or(const ChartScene& sc, const model::ChartSeries& ser, std::size_t i, Rgba fallback);

struct AreaMarker {
  Path path;
  Rgba color = 0;
};
// A marker of the named symbol (circle, square, diamond, triangle, x, cross, plus, star, dash,
// dot) centred on the point, radius r; none draws nothing, an unknown name a circle.
Path chart_marker_path(std::string_view symbol, Point c, double r);
// A marker at each point in the colour `color_of` gives its point index. An area's markers wait in
// `area_markers` for every area, so that the area stacked on it does not cover them.
template <typename ColorOf>
void draw_series_markers(const ChartScene& sc, std::string_view symbol, const SeriesPoints& p, const ColorOf& color_of,
                         std::vector<AreaMarker>* area_markers) {
  for (std::size_t i = 0; i < p.pts.size(); ++i) {
    Path marker = chart_marker_path(symbol, p.pts[i], 3.5);
    if (marker.empty()) continue;
    if (area_markers != nullptr) {
      area_markers->push_back({std::move(marker), color_of(p.at[i])});
    } else {
      chart_fill_path(sc.canvas, sc.T, marker, color_of(p.at[i]));
      sc.cover->add_path(marker, color_of(p.at[i]));
    }
  }
}

// The areas of a chart: each filled as its series comes, their markers once the areas of its
// group are, so that no area of it covers them, their labels when every group's marks are.
class AreaPass {
 public:
  // One area series along its path: filled, its markers kept back, its points reported where
  // they are in the picture (`points_drawn`, or a line through more than one), its labels kept back.
  void draw(const ChartScene& sc, std::size_t index, const model::ChartSeries& ser, model::ChartKind k,
            const SeriesPoints& p, const Path& path, Rgba color, bool markers, std::string_view symbol,
            bool points_drawn, bool on_secondary);
  // The markers kept back, over the areas drawn so far.
  void draw_markers(const ChartScene& sc);
  // The labels kept back.
  void draw_labels(const ChartScene& sc) const;

 private:
  // An area series' labels, drawn once every area is.
  struct Labels {
    std::size_t index = 0;
    SeriesPoints points;
    Rgba fill = 0;  // the area's, as painted
  };
  static void draw_labels(const ChartScene& sc, const Labels& l);
  std::vector<AreaMarker> markers_;
  std::vector<Labels> labels_;
};

// The series not drawn as bars (lines, areas, scatter and bubbles), one at a time as the
// chart's groups come; their data labels when every group's marks are drawn.
class LinePass {
 public:
  LinePass(const ChartScene& sc, const AxisFrame& f, std::vector<ErrorBarMark>& marks);
  // Series `index`, unless it is drawn as bars or stock marks.
  void draw(std::size_t index);
  // The markers of the areas drawn so far, over them.
  void end_areas();
  void draw_labels() const;

 private:
  // A labelled series' points as drawn, for its labels.
  struct Labels {
    std::size_t index = 0;
    model::ChartKind k = 0;
    SeriesPoints points;
    std::vector<double> radii;
  };
  const ChartScene& sc;
  const AxisFrame& f;
  std::vector<ErrorBarMark>& marks;
  // The stacked kinds' running sums, and where a stacked area already lies, per category.
  std::vector<double> sums;
  std::vector<bool> layered;
  AreaPass areas;
  std::vector<Labels> labels;
};

// The data range [lo, hi] along x or y widened so that every bubble of the bubble chart fits
// inside a plot of that extent.
std::pair<double, double> bubble_padded_range(const model::Chart& chart, bool along_x, double lo, double hi,
                                              double extent, double largest_radius);
// A bubble series, larger bubbles first so that none hides a smaller one; each point's radius
// is set in `radii`.
void draw_bubbles(const ChartScene& sc, const AxisFrame& f, const model::ChartSeries& ser, std::size_t index,
                  const SeriesPoints& p, std::vector<double>& radii);

// A radar chart's web, its labels and its series in the plot box; every series is a mark its
// labels are judged over, and they are drawn once every series is.
void draw_radar(const ChartScene& sc, const Box& plot);

void render_trendlines(const ChartScene& sc, const AxisFrame& f);
void render_error_bars(const ChartScene& sc, const AxisFrame& f, const std::vector<ErrorBarMark>& marks);
void render_base_line(const ChartScene& sc, const AxisFrame& f);

// ---- The frame: title and legend ----------------------------------------------------------------

std::vector<ChartLegendEntry> legend_entries(const model::ColorContext& colors, const model::Chart& chart);
// The box the chart part gives an element: the default box moved, or placed at the edges it
// names, with the part's size where it gives one; kept inside the frame where it fits.
Box manual_box(const model::ChartManualLayout& m, Box fallback, double w, double h);
// The legend at its position, the plot box (left, top, right, bottom) shrunk to leave it room
// unless it overlays the plot; `drawn` is the box it takes.
void render_legend(const ChartScene& sc, const std::vector<ChartLegendEntry>& entries, double w, double h,
                   double& left, double& top, double& right, double& bottom, Box& drawn);

}  // namespace quarvelin::render::chart_draw
