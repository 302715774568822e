// Bar, column and waterfall series: each bar of every bar series, category by category, with
// the connectors of a waterfall, the bars' error bars for the trendline pass, and their data
// labels once every bar is drawn.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/num.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/render/chart/chart_point_labels.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

// White on a dark fill, the chart's text colour on a light one (a chart not read from a deck).
Rgba chart_text_color_on(Rgba fill, Rgba text) {
  const double r = fill & 0xFF, g = (fill >> 8) & 0xFF, b = (fill >> 16) & 0xFF;
  return 0.299 * r + 0.587 * g + 0.114 * b < 150 ? kChartWhite : text;
}

namespace {

constexpr Rgba kConnector = chart_rgba(0xA6, 0xA6, 0xA6);

}  // namespace

class BarGroup::Pass {
 public:
  Pass(const ChartScene& sc, const AxisFrame& f, std::vector<ErrorBarMark>& marks)
      : sc(sc), f(f), marks(marks), chart(sc.chart), selected(chart_collect_series_by_kind(chart)),
        stats(chart_collect_series_stats(selected)) {
    const auto bar_kind = static_cast<model::ChartKind>(f.bar_kind);
    stacked = model::chart_kind_is_stacking(bar_kind);
    percent = model::chart_kind_is_percent_stacked(bar_kind);
    waterfall = bar_kind == ck::kWaterfall;
    overlap = stacked ? 1.0 : base::clamp_f64(chart.overlap, -1, 1);
    // Bars of variable-width bands are as wide as their bands.
    gap = f.widths.empty() ? base::clamp_f64(chart.gap_width, 0, 5) : 0.0;
    if (waterfall) steps = model::chart_waterfall_steps(chart);
  }

  void draw() {
    for (std::size_t c = 0; c < f.n; ++c) draw_category(c);
  }

  // Labels after every bar, so that no later bar covers one, where their chart part places
  // them: past the bar's end, inside its end, at its centre or inside its base; unsaid, at the
  // centre of a stacked segment and past the end of any other bar. A label inside its bar is in
  // the colour the deck states, else one that reads on the bar; on a chart not read from a deck,
  // white on a dark bar where the label fits inside it.
  void draw_labels() const;

 private:
  struct BarLabel {
    std::size_t series = 0, point = 0;
    std::string text;
    Box bar;
    Rgba fill = 0;
    // The bar's end lies below its base (vertical) or left of it (horizontal): a negative
    // value, or a positive one on a reversed axis.
    bool end_below_or_left = false;
  };
  // Where one bar stands: its value (a share of the category's total on 100 % stacks), the
  // values of its two ends, and its box.
  struct Bar {
    double v = 0, low = 0, high = 0;
    // The value the bar grows from: where the category axis crosses; a stack's segments and a
    // waterfall's steps stand on their own values, a bar on the secondary axis on its zero.
    double origin = 0;
    double lead = 0, width = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool on_secondary = false;
  };

  void draw_category(std::size_t c) {
    const double k = static_cast<double>(std::max<std::size_t>(selected.size(), 1));
    const double band = f.category_width(c);
    const double barW = band / ((k - (k - 1) * overlap) + gap);
    const double step = (1 - overlap) * barW;
    const double g = (band - ((k - 1) * step + barW)) / 2;
    double positive = 0, negative = 0, total = 0;
    if (percent) {
      for (const auto& sel : selected) total += std::abs(chart_render_value_at(*sel.series, c).value_or(0));
      total = std::max(total, 1e-9);
    }
    for (std::size_t j = 0; j < selected.size(); ++j) {
      const auto& ser = *selected[j].series;
      const std::size_t index = selected[j].position;
      Bar b;
      b.v = chart_render_value_at(ser, c).value_or(0);
      if (percent) b.v /= total;
      b.on_secondary = chart.kind == ck::kCombo && ser.secondary && f.secondary;
      if (!waterfall && !stacked && !b.on_secondary) b.origin = f.crossing;
      if (waterfall) {
        if (c < steps.size()) b.low = steps[c].start, b.high = steps[c].end;
      } else if (!stacked) {
        b.low = std::min(b.v, b.origin), b.high = std::max(b.v, b.origin);
      } else if (b.v >= 0) {
        b.low = positive, b.high = positive + b.v, positive = b.high;
      } else {
        b.low = negative + b.v, b.high = negative, negative = b.low;
      }
      // A group's series run the way its categories do: the first nearest the start of the
      // axis, at the bottom of horizontal bars (their first category is the lowest).
      const std::size_t slot = f.reversed ? selected.size() - 1 - j : j;
      b.lead = f.category_lead(c) + g + (stacked ? 0 : static_cast<double>(slot) * step);
      b.width = barW;
      const double pl = f.map(b.low, b.on_secondary), ph = f.map(b.high, b.on_secondary);
      double ax, ay, bx, by;
      if (f.horizontal) ax = pl, ay = b.lead, bx = ph, by = b.lead + barW;
      else ax = b.lead, ay = ph, bx = b.lead + barW, by = pl;
      b.x0 = std::min(ax, bx), b.x1 = std::max(ax, bx), b.y0 = std::min(ay, by), b.y1 = std::max(ay, by);

      const Rgba color = color_of(ser, index, c, b);
      chart_fill_rect(sc.canvas, sc.T, b.x0, b.y0, b.x1, b.y1, color);
      sc.cover->add_rect({b.x0, b.y0, b.x1, b.y1}, color);
      if (!waterfall && chart_render_value_at(ser, c)) chart_note_if_hidden(sc.colors, chart, index, color);
      if (chart_layout_sink() != nullptr && (waterfall || chart_render_value_at(ser, c))) report(index, c, b);
      if (waterfall && !f.horizontal && c + 1 < f.n) {
        const double p = f.value_to_position(b.high);
        const Path line{geom::PathSegment::move_to({b.x1, p}), geom::PathSegment::line_to({b.x1 + band - barW, p})};
        chart_stroke_path(sc.canvas, sc.T, line, kConnector, chart_stroke(0.75));
      }
      if (ser.error_bars && j < stats.size()) {
        if (const auto e = model::error_bar_amounts(*ser.error_bars, stats[j], c, b.v < b.origin ? b.low : b.high)) {
          marks.push_back({b.lead + barW / 2, f.map(e->first, b.on_secondary), f.map(e->second, b.on_secondary),
                           std::min(barW, 0.8 * sc.s) / 2, ser.error_bars->end_cap});
        }
      }
      if (chart_point_labels_shown(chart, ser)) {
        const bool below = b.v < b.origin;
        const double end_at = below ? pl : ph, base_at = below ? ph : pl;
        const bool flipped = !waterfall && (f.horizontal ? end_at < base_at : end_at > base_at);
        // The share of the category's total that a 100 % stack's segment stands for; a deck's
        // chart shows percentages only on pies and doughnuts, as the office programs do.
        const std::optional<double> share =
            percent && !chart.from_deck ? std::optional<double>(b.v) : std::nullopt;
        std::string text = chart_point_label(chart, ser, c, chart_render_value_at(ser, c).value_or(0), share);
        if (!text.empty()) labels.push_back({index, c, std::move(text), {b.x0, b.y0, b.x1, b.y1}, color, flipped});
      }
    }
  }

  // A waterfall step's colour says whether it rises, falls or is a subtotal; a point's own fill
  // comes next, then one colour per category on a single series that varies them, then the
  // series' colour.
  Rgba color_of(const model::ChartSeries& ser, std::size_t index, std::size_t c, const Bar& b) const {
    if (waterfall) {
      const bool subtotal =
          std::find(chart.subtotal_points.begin(), chart.subtotal_points.end(), c) != chart.subtotal_points.end();
      return chart_auto_color(sc.colors, chart, subtotal ? 2 : (b.high < b.low ? 1 : 0));
    }
    return chart_bar_color(sc.colors, chart, ser, index, c);
  }

  // The bar as a mark of the layout, at the value it stands at: its end away from the base (a
  // waterfall step's end).
  void report(std::size_t index, std::size_t c, const Bar& b) const {
    const double end = waterfall ? (c < steps.size() ? steps[c].end : 0.0) : b.v >= b.origin ? b.high : b.low;
    const double along = b.lead + b.width / 2, at = f.map(end, b.on_secondary);
    // Cut when a value the bar shows lies past the scale: its end away from the base, and on a
    // waterfall both ends of its step. A base outside a scale that leaves out zero is not a
    // cut: such bars start at the axis.
    const auto past_scale = [&](double value) {
      return std::abs(f.unclamped_position(value, b.on_secondary) - f.map(value, b.on_secondary)) > 0.5;
    };
    const bool cut = past_scale(end) || (waterfall && past_scale(b.low == end ? b.high : b.low));
    chart_layout_add_mark(ChartBoxKind::bar, b.on_secondary ? ChartAxisId::secondary : ChartAxisId::value, sc.T,
                          {b.x0, b.y0, b.x1, b.y1}, index, c, f.horizontal ? Point{at, along} : Point{along, at},
                          f.horizontal, end, cut);
  }

  const ChartScene& sc;
  const AxisFrame& f;
  std::vector<ErrorBarMark>& marks;
  const model::Chart& chart;
  const std::vector<SelectedSeries> selected;
  const std::vector<model::SeriesStats> stats;
  bool stacked = false, percent = false, waterfall = false;
  double overlap = 0, gap = 0;
  std::vector<model::WaterfallStep> steps;
  std::vector<BarLabel> labels;
};

void BarGroup::Pass::draw_labels() const {
  using P = model::DataLabelPosition;
  const double s = chart_data_label_unit(chart, sc.s);
  for (const auto& l : labels) {
    const ChartTextRoleScope role(ChartBoxKind::data_label, ChartAxisId::none, l.series, l.point);
    const Box& b = l.bar;
    const model::ChartSeries* ser = l.series < chart.series.size() ? &chart.series[l.series] : nullptr;
    const bool bold = ser != nullptr && chart_point_label_bold(chart, *ser, l.point);
    const double size = ser != nullptr ? chart_point_label_size(*ser, l.point, 0.9 * s) : 0.9 * s;
    // Where the label's own layout moves it from its place.
    const auto at = [&](Box room) { return ser ? chart_point_label_moved(*ser, l.point, room, sc.w, sc.h) : room; };
    const std::optional<Rgba> stated = ser ? chart_label_stated_color(sc.colors, chart, *ser, l.point) : std::nullopt;
    P place = stacked && !waterfall ? P::centre : P::outside_end;
    if (const auto said = ser ? chart_point_label_position(chart, *ser, l.point) : std::nullopt) {
      if (*said == P::outside_end || *said == P::inside_end || *said == P::centre || *said == P::inside_base)
        place = *said;
    }
    Rgba color = stated.value_or(sc.text);
    if (!stated && !chart.from_deck && place != P::outside_end) {
      const ChartTextSize m = chart_text_size(sc.colors, l.text, size, bold);
      if (m.width <= b.x1 - b.x0 && m.height <= b.y1 - b.y0) color = chart_text_color_on(l.fill, sc.text);
    }
    // Drawn kept inside the chart frame where it would run past it; a deck's label that
    // states no colour in one that reads over all it covers there.
    const auto put = [&](Box room, ChartAlign align, ChartAnchor anchor) {
      chart_draw_data_label(sc.canvas, sc.colors, sc.T, l.text, room, size, bold, align, anchor,
                            {color, !stated && chart.from_deck ? sc.cover : nullptr}, sc.w, sc.h,
                            ser ? chart_point_label_angle(chart, *ser, l.point) : 0.0);
    };
    // The bar's end and base along its value axis.
    const bool end_low = l.end_below_or_left;
    if (place == P::centre) {
      put(at(b), ChartAlign::centre, ChartAnchor::middle);
    } else if (f.horizontal) {
      // End at the right (or the left, for a bar that runs left).
      const bool at_end = place != P::inside_base;
      const bool right_side = at_end != end_low;  // the side of the bar the label keeps to
      if (place == P::outside_end) {
        const Box room = end_low ? Box{b.x0 - 40, b.y0, b.x0 - 2, b.y1} : Box{b.x1 + 2, b.y0, b.x1 + 40, b.y1};
        put(at(room), end_low ? ChartAlign::right : ChartAlign::left, ChartAnchor::middle);
      } else {
        const double pad = 0.2 * s;
        put(at({b.x0 + pad, b.y0, b.x1 - pad, b.y1}), right_side ? ChartAlign::right : ChartAlign::left,
            ChartAnchor::middle);
      }
    } else if (place == P::outside_end) {
      const Box room = end_low ? Box{b.x0 - 10, b.y1, b.x1 + 10, b.y1 + 1.4 * s}
                               : Box{b.x0 - 10, b.y0 - 1.4 * s, b.x1 + 10, b.y0};
      put(at(room), ChartAlign::centre, end_low ? ChartAnchor::top : ChartAnchor::bottom);
    } else {
      // Inside the end or the base: the top of an upright bar's end, the bottom of its base.
      const bool top = (place == P::inside_end) != end_low;
      const Box room = top ? Box{b.x0 - 10, b.y0 + 0.15 * s, b.x1 + 10, b.y0 + 1.55 * s}
                           : Box{b.x0 - 10, b.y1 - 1.55 * s, b.x1 + 10, b.y1 - 0.15 * s};
      put(at(room), ChartAlign::centre, top ? ChartAnchor::top : ChartAnchor::bottom);
    }
  }
}

BarGroup::BarGroup(const ChartScene& sc, const AxisFrame& f, std::vector<ErrorBarMark>& marks)
    : pass_(f.bar_kind >= 0 ? std::make_unique<Pass>(sc, f, marks) : nullptr) {}

BarGroup::~BarGroup() = default;

void BarGroup::draw() {
  if (pass_) pass_->draw();
}

void BarGroup::draw_labels() const {
  if (pass_) pass_->draw_labels();
}

}  // namespace quarvelin::render::chart_draw
