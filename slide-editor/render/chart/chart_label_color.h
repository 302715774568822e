#pragma once
// The colour a data label that states none is drawn in: judged on all that lies under the
// label's box (its mark, the marks beside it, the plot, the chart and the slide behind an
// unfilled chart), not only on the fill at its anchor, so that no part of a label larger than
// its mark is drawn in the colour of what it covers.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart_text.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

// The marks a chart painted where its labels may lie, in painting order, over the opaque colour
// behind them all. Each mark's colour is composed over what lies under it at a point, alpha and
// all.
class ChartCover {
 public:
  explicit ChartCover(model::Rgba backdrop) : backdrop_(backdrop) {}
  model::Rgba backdrop() const { return backdrop_; }

  void add_rect(Box box, model::Rgba color);
  // A closed polygon (non-zero winding).
  void add_polygon(std::vector<Point> points, model::Rgba color);
  // A ring sector (ri = 0: a slice from the centre) from angle a through sweep w, clockwise on
  // the page, with the colour of the border drawn along its edges where it has one.
  void add_sector(Point centre, double ri, double ro, double a, double w, model::Rgba color,
                  std::optional<model::Rgba> edge);
  // A disc painted over the marks (a doughnut's hole).
  void add_disc(Point centre, double r, model::Rgba color);

  // The opaque colours that show under the box; the first is the one under its middle. One
  // colour: the box lies wholly on it.
  std::vector<model::Rgba> colors_under(Box box) const;

 private:
  struct Mark {
    enum class Kind { rect, polygon, sector } kind = Kind::rect;
    Box bounds;
    model::Rgba color = 0;
    std::optional<model::Rgba> edge;
    std::vector<Point> points;
    Point centre;
    double ri = 0, ro = 0, a = 0, w = 0;
  };
  bool contains(const Mark& m, Point p) const;
  model::Rgba backdrop_;
  std::vector<Mark> marks_;
};

// The backdrop of a chart's marks: its plot's fill over its chart area's fill over what lies
// under the chart (the slide's solid background being drawn, else white), each blended with its
// alpha.
model::Rgba chart_under_marks_color(const model::ColorContext& colors, const model::Chart& chart);
// What lies under the chart where its own areas are unfilled: the slide's solid background
// being drawn, else white.
model::Rgba chart_under_frame_color(const model::ColorContext& colors);

// The colour of a label that states none, over the colours `under` (as colors_under gives
// them): wholly on one colour, the deck's dark text colour unless it stands under 3:1 from it;
// over several, whichever of the dark and the light text colour (tx1 and bg1 as the colour map
// maps them) stands further from the one of them it stands closest to; where even that one
// stands under 1.5:1 from one of them (a light fill beside a dark one), the colour half way
// between the two, when it stands further.
model::Rgba chart_label_color_over(const model::ColorContext& colors, std::span<const model::Rgba> under);

// The colour a deck's label that states none is drawn in, laid out in its room as drawn: on the
// chart's backdrop alone, the chart's text colour where that stands 3:1 from it; else by
// chart_label_color_over all that lies under its box.
model::Rgba chart_deck_label_color(const model::ColorContext& colors, const ChartCover& cover, std::string_view text,
                                   Box room, double size, bool bold, ChartAlign align, ChartAnchor anchor,
                                   model::Rgba text_color);

// The colour a label's deck states for it: its point's, its series', the chart's labels', else
// the chart-wide text colour of a deck's chart; none where none is stated.
std::optional<model::Rgba> chart_label_stated_color(const model::ColorContext& colors, const model::Chart& chart,
                                                    const model::ChartSeries& series, std::size_t i);

// The box a chart text of the measured size takes in its room, aligned and anchored there.
Box chart_text_box_in_room(Box room, ChartTextSize size, ChartAlign align, ChartAnchor anchor);

// Whether the colour reads as light (it stands further from black than from white).
bool chart_color_is_light(model::Rgba color);

}  // namespace quarvelin::render
