#pragma once
// What the chart renderer placed while it drew one chart, for callers that check or extend a
// drawing: the boxes of the plot area, the axes, the tick labels, the data labels, the legend
// and its entries, the title and the axis titles, with the text each holds and whether it ran
// out of its room; the bars (each stacked segment on its own) and the points it drew, with the
// value each stands at; and how each axis maps values (or categories) to canvas pixels, so that
// a caller can draw lines and bands at values on the chart's own axes, and marks at its bars.
// A caller that draws around or over the chart reports what it draws into the same layout
// (ChartLayoutRecorder), so that one report holds everything the picture shows.
//
// Everything is in canvas pixels: the chart's frame coordinates mapped through the frame
// transform. The frame transforms callers use only scale and move; under one that also turns,
// a box is the canvas box around what was mapped, and an axis maps along the canvas axis
// nearest to its own direction. A text drawn turned (a category label at 45°) keeps the corners
// of its ink as drawn beside the upright box around them.
//
// Nothing is measured unless a layout is asked for: the plain entry point never builds one.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

enum class ChartBoxKind : std::uint8_t {
  plot_area,
  axis,  // the band an axis's labels take beside the plot area
  tick_label,
  data_label,
  legend,
  legend_entry,
  title,
  axis_title,
  trendline_label,
  // The marks of the data: a bar (a stacked bar's segment, a waterfall step) or a point (of a
  // line, an area's top, a scatter marker or a bubble), with the value it stands at.
  bar,
  point,
  // What callers draw around or over the chart (ChartLayoutRecorder).
  subtitle,
  footnote,
  text_box,          // a free-text box: its area, and its text
  annotation,        // the lines, brackets and arrows of an annotation, one box per straight piece
  annotation_label,  // an annotation's text
};

enum class ChartAxisId : std::uint8_t {
  none,
  category,   // the category axis of bar, column, line, area and stock charts
  value,      // the primary value axis
  secondary,  // the secondary value axis (combo charts)
  x_value,    // the numeric x axis of scatter and bubble charts
};

struct ChartRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  bool empty() const { return !(x1 > x0 && y1 > y0); }
  bool operator==(const ChartRect&) const = default;
};

struct ChartPoint {
  double x = 0, y = 0;
  bool operator==(const ChartPoint&) const = default;
};

struct ChartLayoutBox {
  ChartBoxKind kind = ChartBoxKind::plot_area;
  ChartAxisId axis = ChartAxisId::none;  // axes, tick labels and axis titles
  std::string text;                       // what a text box shows (lines joined by "\n")
  // A text's own extent as laid out (its lines' advance widths and line heights); for other
  // kinds the area itself.
  ChartRect box;
  // A text's ink: the extent its glyphs cover, without the gaps between lines; empty where the
  // text was not measured, and for other kinds.
  ChartRect ink;
  // A text drawn turned by other than a quarter turn: the corners of its ink as drawn, in order
  // around it, of which ink is the upright box. Nothing for a text drawn upright or by quarter
  // turns, whose ink is exactly its upright box, and for a text whose ink was not measured.
  std::optional<std::array<ChartPoint, 4>> turned_ink;
  // The room the renderer gave a text; equal to box for other kinds.
  ChartRect room;
  std::optional<std::size_t> series;  // data labels and legend entries of series
  std::optional<std::size_t> point;   // data labels and category tick labels: the point or category
  bool overflows = false;  // the text is wider or taller than its room, so it may run into its neighbours
  bool clipped = false;    // part of the box lies outside the canvas and is cut off
  // A bar with a value past the value axis's range, drawn only up to the plot area's edge (or
  // not at all), so it does not stand at its value.
  bool cut_by_plot = false;
  bool wrapped = false;    // the renderer broke the text onto more lines than it was given
  // The colour a text the renderer drew is painted in.
  std::optional<model::Rgba> color;
  // Characters of a text that no installed font maps, drawn as empty boxes.
  std::uint32_t unmapped = 0;
  // Bars and points: the canvas pixel along the value axis at which the mark's value stands (a
  // bar's end away from its base, a stacked segment's outer end, a point's centre), and that
  // value in the axis's units (a stack's running total, a waterfall's running total after the
  // step, a 100 % stack's share as a fraction).
  std::optional<double> level;
  std::optional<double> value;
  // What the caller that drew the box calls it (a text box's or an annotation's id); empty for
  // what the renderer draws.
  std::string ref;
  bool operator==(const ChartLayoutBox&) const = default;
};

// A value axis: value -> canvas pixel along the axis (x when it runs across, y otherwise).
struct ChartValueAxis {
  ChartAxisId axis = ChartAxisId::value;
  bool horizontal = false;  // runs left to right (horizontal bars, the x axis of scatter charts)
  bool log = false;
  double log_base = 10;
  double minimum = 0, maximum = 1;  // the scale's ends as values (on a log axis, base^exponent)
  double major_unit = 1;            // on a log axis, in exponents
  double pixel_at_minimum = 0, pixel_at_maximum = 0;
  // The plot area's extent across the axis, for lines drawn at a value.
  double across_start = 0, across_end = 0;
  // The pixel of a value, not clamped to the scale; nothing for a value a log axis cannot show.
  std::optional<double> pixel(double value) const;
  // The value at a pixel along the axis; nothing when the axis has no length.
  std::optional<double> value_at(double pixel) const;
  bool operator==(const ChartValueAxis&) const = default;
};

struct ChartCategoryBand {
  std::string label;
  double start = 0, end = 0;  // canvas pixels along the axis, start < end
  double centre() const { return (start + end) / 2; }
  bool operator==(const ChartCategoryBand&) const = default;
};

// A category axis: category index -> band along the axis, in category order (a reversed or a
// vertical axis lists its bands in category order too, whatever their positions).
struct ChartCategoryAxis {
  bool horizontal = true;  // categories run left to right
  double across_start = 0, across_end = 0;
  std::vector<ChartCategoryBand> bands;
  bool operator==(const ChartCategoryAxis&) const = default;
};

// How bubble charts size their bubbles: a bubble's area follows its size, the largest size
// drawn at the largest radius; sizes that are not positive draw nothing.
struct ChartBubbleScale {
  double largest_size = 1;
  double largest_radius = 0;  // canvas pixels
  // The radius of a bubble of the size, canvas pixels (0 for none).
  double radius(double size) const;
  bool operator==(const ChartBubbleScale&) const = default;
};

// How the category tick labels were fitted as drawn, whatever fit the chart asked for (whether
// only every n-th was drawn is said apart, in ChartLayout::category_labels_every).
enum class ChartLabelFitDrawn : std::uint8_t { none, flat, wrapped, turned, staggered };

struct ChartLayout {
  double width = 0, height = 0;  // the canvas, pixels
  std::vector<ChartLayoutBox> boxes;  // in drawing order
  std::vector<ChartValueAxis> value_axes;
  std::optional<ChartCategoryAxis> category_axis;
  std::optional<ChartBubbleScale> bubble_scale;  // charts with bubbles
  std::size_t legend_entries_left_out = 0;  // the last entries of a legend taller than the chart's room
  ChartLabelFitDrawn category_labels_drawn = ChartLabelFitDrawn::none;
  double category_label_angle = 0;         // degrees the drawn labels are turned by
  std::uint32_t category_labels_every = 1;  // only every n-th label is drawn
  bool category_labels_shortened = false;   // some labels were cut short with an ellipsis

  const ChartValueAxis* value_axis(ChartAxisId id) const;
  const ChartLayoutBox* find(ChartBoxKind kind) const;  // the first of its kind
  std::vector<const ChartLayoutBox*> all(ChartBoxKind kind) const;
  bool operator==(const ChartLayout&) const = default;
};

// render_chart_frame (chart.h), filling `layout` (cleared first) with what it placed.
void render_chart_frame(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, double w, double h, ChartLayout& layout);

// What a text's glyphs cover: their ink (nothing where the text was not measured) and the
// characters drawn as empty boxes because no installed font maps them.
struct ChartTextInk {
  std::optional<ChartRect> ink;
  std::uint32_t unmapped = 0;
};

// What a caller draws itself around or over a chart, reported into the chart's layout as the
// renderer reports its own: while it lives, every text this thread draws with
// render_chart_text (chart_text.h) is added to `layout` as a box of the kind last given to
// texts_as, its extent taken from the text layout's own lines; areas and texts laid out by the
// caller are added in canvas pixels. A box is clipped when it reaches past the layout's width
// and height. A recorder made inside another (or inside a text role) reports into its own layout
// while it lives and then gives back the layout and the text role it found; render_chart_frame
// inside one reports into its own layout, as always.
struct ChartTextRole;
class ChartLayoutRecorder {
 public:
  explicit ChartLayoutRecorder(ChartLayout& layout);
  ~ChartLayoutRecorder();
  ChartLayoutRecorder(const ChartLayoutRecorder&) = delete;
  ChartLayoutRecorder& operator=(const ChartLayoutRecorder&) = delete;

  // What the texts drawn from now on stand for.
  void texts_as(ChartBoxKind kind, std::string ref = {});
  void add_area(ChartBoxKind kind, const ChartRect& box, std::string ref = {});
  // A text of the current kind laid out by the caller: its lines' extent, its room and its ink.
  void add_text(std::string_view text, const ChartRect& extent, const ChartRect& room, const ChartTextInk& ink = {});

 private:
  ChartLayout& layout_;
  ChartLayout* previous_;
  std::unique_ptr<ChartTextRole> previous_role_;  // chart_layout_sink.h
};

}  // namespace quarvelin::render
