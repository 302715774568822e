#pragma once
// The colour a data label that states none is drawn in: judged on all that lies under the
// label's box (its mark, the marks beside it, the plot, the chart and the slide behind an
// unfilled chart), not only on the fill at its anchor, so that no part of a label larger than
// its mark is drawn in the colour of what it covers.
#include <array>
#include <cstdint>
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

// What lay under a chart frame when the chart began to draw, read from the canvas: a coarse
// grid of the colours the slide painted there (a gradient, a picture, the master's shapes), in
// the frame's coordinates. Set for the drawing of one frame; ChartCover reads it.
class ChartUnderlayScope {
 public:
  // Reads the canvas under the frame (0, 0)-(w, h) mapped by `transform`, unless the chart's own
  // area is opaque or the canvas has no pixels to read.
  ChartUnderlayScope(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                     const Affine& transform, double w, double h);
  ~ChartUnderlayScope();
  ChartUnderlayScope(const ChartUnderlayScope&) = delete;
  ChartUnderlayScope& operator=(const ChartUnderlayScope&) = delete;

  struct Grid {
    double step = 0;
    int nx = 0, ny = 0;
    std::vector<model::Rgba> cells;  // opaque, row by row
  };

 private:
  Grid grid_;
  const Grid* outer_;
};

// The marks a chart painted where its labels may lie, in painting order, over what lies under
// them all (the plot's and the chart's fills over the slide as painted). Each mark's colour is
// composed over what lies under it, alpha and all. The marks are drawn, when a label first asks,
// into a grid of cells (half a point, coarser on frames too large for the grid's bounded size)
// over the frame, so that a label reads the cells under it whatever the number of marks.
class ChartCover {
 public:
  ChartCover(const model::ColorContext& colors, const model::Chart& chart, Box frame);
  ChartCover(const ChartCover&) = delete;
  ChartCover& operator=(const ChartCover&) = delete;

  void add_rect(Box box, model::Rgba color);
  // A closed polygon (non-zero winding).
  void add_polygon(std::vector<Point> points, model::Rgba color);
  // A filled path (a marker), its curves flattened; every subpath closed, non-zero winding.
  void add_path(const Path& path, model::Rgba color);
  // A line of the width through the points, as its segments' rectangles (the joins left out).
  void add_stroke(const std::vector<Point>& points, double width, model::Rgba color);
  // A ring sector (ri = 0: a slice from the centre) from angle a through sweep w, clockwise on
  // the page, with the colour of the border drawn along its edges where it has one.
  void add_sector(Point centre, double ri, double ro, double a, double w, model::Rgba color,
                  std::optional<model::Rgba> edge);
  // A disc painted over the marks (a doughnut's hole, a bubble).
  void add_disc(Point centre, double r, model::Rgba color);
  // What lay under the frame when the chart began to draw, as the underlay read it (none where
  // it was not read): for the chart's own text, which lies beside the marks.
  const ChartUnderlayScope::Grid* underlay() const { return underlay_; }

  struct Under {
    // The opaque colours that show under the box; the first is the one under its middle.
    std::vector<model::Rgba> colors;
    bool marks = false;  // some mark shows under the box
  };
  Under under(Box box) const;

 private:
  struct Mark {
    enum class Kind { rect, polygon, sector } kind = Kind::rect;
    Box bounds;
    model::Rgba color = 0;
    std::optional<model::Rgba> edge;
    // A polygon's, until it is drawn into the grid: then let go (kept only for the lazy drawing).
    mutable std::vector<std::vector<Point>> rings;
    Point centre;
    double ri = 0, ro = 0, a = 0, w = 0;
  };
  static constexpr std::uint32_t kNoMark = 0xFFFFFFFF;
  void add(Mark m);
  // Draws the marks added since the last label asked into the grid.
  void paint_pending() const;
  // Paints the mark over the cells i0..i1 of the row.
  void paint_span(int row, int i0, int i1, std::uint32_t mark) const;
  void paint_rect(const Mark& m, std::uint32_t index) const;
  void paint_polygon(const Mark& m, std::uint32_t index) const;
  void paint_sector(const Mark& m, std::uint32_t index) const;
  // The cells whose centres lie in [a, b] along one side (first > last: none).
  std::pair<int, int> centres(double a, double b, double origin, int n) const;
  // What lies under the marks at the point: the plot's and the chart's fills over the slide.
  model::Rgba backdrop_at(Point p) const;

  // The rectangles, in a tree of boxes built when a label first asks after one was added: each
  // node holds what all its rectangles reach, what every one of them reaches, and the few
  // colours they show, so that a label reads only the nodes that may add a colour under it.
  struct RectNode {
    Box reach;  // the least box holding every rectangle
    Box every;  // the largest left and top edges, the smallest right and bottom edges
    std::uint32_t begin = 0, end = 0;    // its rectangles in rect_order_
    std::uint32_t first = 0, second = 0;  // its children (none: a leaf)
    std::array<model::Rgba, 8> colors{};  // as each shows over the backdrop at its middle
    std::uint8_t color_count = 0;         // kManyColors: more than colors holds
    bool opaque = true;
  };
  static constexpr std::uint8_t kManyColors = 0xFF;
  void index_rects() const;
  std::uint32_t index_rect_range(std::uint32_t begin, std::uint32_t end) const;
  // Notes the colours of the rectangles the box overlaps that no cell read showed on top (those
  // `shown_` marks with the query's stamp); whether there was one.
  bool note_rects(const Box& box, std::size_t tops, std::vector<model::Rgba>& colors) const;

  Box frame_;
  double step_ = 0.5;
  int nx_ = 1, ny_ = 1;
  model::Rgba uniform_ = 0;             // the backdrop where nothing of the slide is read
  const ChartUnderlayScope::Grid* underlay_ = nullptr;
  std::optional<model::Rgba> area_, plot_;  // the chart's and the plot's fills
  std::vector<Mark> marks_;
  std::vector<std::uint32_t> rects_;  // the rectangles' marks, as added
  mutable std::size_t rects_indexed_ = 0;
  mutable std::vector<std::uint32_t> rect_order_;  // the rectangles' marks, by the tree's nodes
  mutable std::vector<model::Rgba> rect_colors_;   // by rect_order_: each over the backdrop at its middle
  mutable std::vector<RectNode> rect_nodes_;       // the root first
  mutable std::vector<std::uint32_t> rect_stack_;  // the nodes a label has still to read
  mutable std::vector<std::uint32_t> shown_;       // by mark: the stamp of the last label whose cells showed it
  mutable std::uint32_t stamp_ = 0;
  // A label's reading, kept from one label to the next: the columns and rows of the cells it
  // reads, the marks they show on top.
  mutable std::vector<int> sample_columns_, sample_rows_;
  mutable std::vector<std::uint32_t> tops_;
  mutable std::vector<model::Rgba> backdrop_;  // the underlay's cells under the chart's fills
  mutable std::vector<model::Rgba> color_;  // each cell's colour, as painted so far
  mutable std::vector<std::uint32_t> top_;  // the topmost mark over each cell
  mutable std::size_t painted_ = 0;
  mutable model::Rgba blend_over_ = 0, blend_under_ = 0, blend_ = 0;  // the last blend paint_span made
};

// The backdrop of a chart's marks: its plot's fill over its chart area's fill over what lies
// under the chart (the slide's solid background being drawn, else white), each blended with its
// alpha.
model::Rgba chart_under_marks_color(const model::ColorContext& colors, const model::Chart& chart);
// What lies under the chart where its own areas are unfilled: the slide's solid background
// being drawn, else white.
model::Rgba chart_under_frame_color(const model::ColorContext& colors);

// The colour of a label that states none, over the colours `under` (as ChartCover::under gives
// them): wholly on one colour, the deck's dark text colour unless it stands under 3:1 from it;
// over several, whichever of the dark and the light text colour (tx1 and bg1 as the colour map
// maps them) stands further from the one of them it stands closest to; where even that one
// stands under 1.5:1 from one of them (a light fill beside a dark one), the colour half way
// between the two, when it stands further.
model::Rgba chart_label_color_over(const model::ColorContext& colors, std::span<const model::Rgba> under);

// The colour a deck's label that states none is drawn in, its text taking `box`: on what lies
// under the chart alone, the chart's text colour where that stands 3:1 from all of it; else by
// chart_label_color_over all that lies under the box.
model::Rgba chart_deck_label_color(const model::ColorContext& colors, const ChartCover& cover, Box box,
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
