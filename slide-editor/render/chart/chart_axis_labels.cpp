// The category labels under (or above) a vertical chart's plot, drawn as their plan fits them:
// split, whole, staggered or turned; and the report of how they were fitted.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

// How the category labels were fitted as drawn, for a layout report.
// `labels` of them, `drawn` drawn and `cut` of those shortened.
void report_label_fit(ChartLabelFitDrawn drawn, double angle, std::size_t every, bool shortened, std::size_t labels,
                      std::size_t shown, std::size_t cut) {
  if (ChartLeftOut* left_out = chart_left_out_sink()) {
    const auto count = [](std::size_t n) { return static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX)); };
    left_out->labels = count(labels);
    left_out->labels_drawn = count(shown);
    left_out->every = count(every);
    left_out->labels_shortened = count(cut);
  }
  ChartLayout* layout = chart_layout_sink();
  if (layout == nullptr) return;
  layout->category_labels_drawn = drawn;
  layout->category_label_angle = angle;
  layout->category_labels_every = static_cast<std::uint32_t>(std::min<std::size_t>(every, UINT32_MAX));
  layout->category_labels_shortened = shortened;
}

// The category labels under a vertical chart's plot (above it where the frame says so), as planned.
void render_category_labels(const ChartScene& sc, const AxisFrame& f, const CategoryLabelPlan& plan) {
  const auto& chart = sc.chart;
  const bool bold = chart.category_labels_bold;
  const double s = plan.size > 0 ? plan.size : sc.s, line = kLabelLine * s;
  const double k = plan.split_labels ? 2.8 : 1.6;
  const double t = plan.angle * 3.14159265358979323846 / 180;
  const double cos = std::cos(t), sin = std::sin(t);
  const auto measure = [&](std::string_view label) { return chart_text_size(sc.colors, label, s, bold).width; };
  std::size_t drawn = 0, cut = 0;
  bool shortened = false;
  // A band of text from `from` to `to` away from the plot's edge, as a box in frame coordinates.
  const bool above = f.labels_far;
  const auto band = [&](double x0, double x1, double from, double to) {
    return above ? Box{x0, f.y0 - to, x1, f.y0 - from} : Box{x0, f.y1 + from, x1, f.y1 + to};
  };
  const ChartAnchor anchor = above ? ChartAnchor::bottom : ChartAnchor::top;
  for (std::size_t i = 0; i < chart.categories.size(); ++i) {
    if (!plan.shown(i)) continue;
    const std::string& text = chart.categories[i];
    const double c = f.category_centre(i), half = f.category_width(i) / 2;
    const double width = i < plan.widths.size() ? plan.widths[i] : 0;
    switch (plan.form) {
      case CategoryLabelForm::split: {
        const std::string label = plan.split_labels ? split_label_once(text) : text;
        const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::category, std::nullopt, i, label != text);
        draw_furniture_text(sc, label, band(c - half, c + half, 3, k * s), s, ChartAlign::centre, anchor, bold);
        break;
      }
      case CategoryLabelForm::whole:
      case CategoryLabelForm::stagger: {
        const double row = plan.form == CategoryLabelForm::stagger ? static_cast<double>(drawn % 2) * line : 0;
        const double room = std::max(half, width / 2 + 0.5 * s);
        const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::category, std::nullopt, i);
        draw_furniture_text(sc, text, band(c - room, c + room, 3 + row, 3 + row + line), s, ChartAlign::centre, anchor,
                            bold);
        break;
      }
      case CategoryLabelForm::turned: {
        // Turned about the end that meets the axis, that end's middle moved off the plot so that
        // no corner reaches into it; above the plot a label runs from that end, below it to it.
        const double lines = plan.split_labels ? 2 : 1, half_height = 0.5 * lines * line;
        const double off = 3 + half_height * std::abs(cos);
        const Affine turn{cos, sin, -sin, cos, c, above ? f.y0 - off : f.y1 + off};
        // Whether the label lies behind its turned end (reads towards it).
        const bool backwards = (plan.angle < 0) != above;
        const std::string whole = plan.split_labels ? split_label_once(text) : text;
        // A label longer than its room below the plot, or than the way to the frame's edge it
        // runs towards, is shortened to fit.
        double length = plan.length > 0 ? plan.length : width;
        if (std::abs(cos) > 1e-6) {
          const double edge = backwards == (cos > 0) ? c : sc.w - c;
          length = std::min(length, std::max(edge - half_height * std::abs(sin), 0.0) / std::abs(cos));
        }
        const std::string label = width > length ? shorten_label(whole, length, measure) : whole;
        shortened = shortened || label != whole;
        if (label != whole) ++cut;
        const double room = (label == whole ? width : length) + 0.5 * s;
        const ChartTextRoleScope role(ChartBoxKind::tick_label, ChartAxisId::category, std::nullopt, i,
                                      plan.split_labels && label.find('\n') != std::string::npos);
        const Box along = backwards ? Box{-room, -half_height, 0, half_height} : Box{0, -half_height, room, half_height};
        draw_furniture_text(sc, turn, label, along, s, backwards ? ChartAlign::right : ChartAlign::left,
                            ChartAnchor::middle, bold);
        break;
      }
    }
    ++drawn;
  }
  ChartLabelFitDrawn form = ChartLabelFitDrawn::flat;
  if (plan.form == CategoryLabelForm::turned) {
    form = ChartLabelFitDrawn::turned;
  } else if (plan.form == CategoryLabelForm::stagger) {
    form = ChartLabelFitDrawn::staggered;
  } else if (plan.form == CategoryLabelForm::split && plan.split_labels) {
    form = ChartLabelFitDrawn::wrapped;
  }
  report_label_fit(form, plan.form == CategoryLabelForm::turned ? plan.angle : 0, plan.every, shortened,
                   chart.categories.size(), drawn, cut);
}

}  // namespace quarvelin::render::chart_draw
