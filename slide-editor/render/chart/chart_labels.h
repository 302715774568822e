#pragma once
// How the category labels under a vertical chart's plot are fitted to their bands: wrapped,
// turned, staggered on two rows, drawn whole, or thinned to every n-th label; and how far
// below the plot they reach, so that the plot leaves them that room. Beside a horizontal
// chart's plot: how wide the labels' band is, and where they are broken or cut short. Pure
// geometry: the caller measures the texts and draws them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/model/chart.h"

namespace quarvelin::render {

// One category's band along the axis (chart-frame units).
struct CategoryLabelSlot {
  double centre = 0;
  double width = 0;
};

enum class CategoryLabelForm : std::uint8_t {
  split,    // split once at the space nearest the middle when any label is wider than its band
  whole,    // one line, centred on the band
  stagger,  // one line, alternate labels on a second row
  turned,   // one line turned about its end at the band's centre
};

struct CategoryLabelPlan {
  CategoryLabelForm form = CategoryLabelForm::split;
  bool split_labels = false;  // split: the labels are split (the band is too narrow for one)
  double angle = 0;           // turned: degrees, negative reads upwards
  std::size_t every = 1;      // only every n-th label is drawn, from the first
  std::size_t first = 0;      // the first label drawn
  double depth = 0;           // how far below the plot the labels reach
  double length = 0;          // turned: the longest a label may run along its line (0: unbounded)
  std::vector<double> widths;  // the labels' widths where the plan measured them: those of the labels drawn
  double size = 0;             // the labels' size where smaller than the chart's (0: the chart's)
  bool shown(std::size_t i) const { return i >= first && (i - first) % every == 0; }
};

// Line height of a label in multiples of its size, and the clear space kept between labels.
inline constexpr double kLabelLine = 1.2;
inline constexpr double kLabelGap = 0.3;
// The size the office programs draw chart text at where the chart part states none.
inline constexpr double kUnstatedChartTextSize = 10;
// The clear space kept between the ink of labels side by side across their lines: enough that
// the glyphs do not touch.
inline constexpr double kLabelInkGap = 0.03;

// Width of label text at the labels' size (of its widest line), in chart-frame units.
using LabelMeasure = std::function<double(std::string_view)>;
// How far a one-line label's glyphs reach above (negative) and below the middle of its line.
struct LabelInk {
  double top = 0, bottom = 0;
};
using LabelInkMeasure = std::function<LabelInk(std::string_view)>;

// The plan for the labels (one per slot) at size s. max_depth bounds the room turned labels
// take below the plot; labels longer than that are to be shortened to the plan's length.
// Turned labels are kept apart by their ink (`ink`; without it, by their lines' height).
CategoryLabelPlan plan_category_labels(const model::Chart& chart, std::span<const std::string> labels,
                                       std::span<const CategoryLabelSlot> slots, double s, double max_depth,
                                       const LabelMeasure& measure, const LabelInkMeasure& ink = {});

// How the category labels beside a horizontal chart's plot are fitted: one line each where the
// room beside the plot holds them; broken onto two lines where a label is wider than that room
// and its category is tall enough; cut short with an ellipsis where neither holds it; and only
// every n-th drawn where the ink of neighbouring labels would come closer than a small gap.
struct SideLabelPlan {
  std::vector<std::string> texts;  // the labels as drawn (lines joined by "\n"), one per slot
  std::vector<double> widths;      // their widths, measured (0 for labels not drawn)
  double width = 0;                // the widest label drawn
  std::size_t every = 1;           // only every n-th label is drawn, from the first
  bool wrapped = false;            // some label was broken onto two lines
  bool shortened = false;          // some label was cut short
  std::size_t cut = 0;             // labels cut short
  bool shown(std::size_t i) const { return i % every == 0; }
};

// The plan for the labels (one per slot, its width the category's extent along the axis) at
// size s, each at most max_width wide, one line being line high (the labels' ink taken as the
// whole line without `ink`).
SideLabelPlan plan_side_labels(const model::Chart& chart, std::span<const std::string> labels,
                               std::span<const CategoryLabelSlot> slots, double s, double line, double max_width,
                               const LabelMeasure& measure, const LabelInkMeasure& ink = {});

// A width no face draws the text (of its widest line) wider than, in multiples of its size, bold
// faces included.
double chart_label_width_bound(std::string_view text);

// The label cut at a character and ended with an ellipsis so that it is at most room wide (the
// label itself when it fits; empty when not even the ellipsis does).
std::string shorten_label(const std::string& label, double room, const LabelMeasure& measure);

// The label split once at the white space nearest its middle (unchanged without one).
std::string split_label_once(std::string label);

}  // namespace quarvelin::render
