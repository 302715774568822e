// A chart's legend: its entries by the chart's kind, their fit in the room the legend's position
// leaves, and their keys and labels.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/text.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

std::vector<ChartLegendEntry> legend_entries(const model::ColorContext& colors, const model::Chart& chart) {
  switch (chart.kind) {
    case ck::kPie:
    case ck::kDoughnut: {
      if (chart_legend_keys_categories(chart)) return chart_kind_legend_entries(colors, chart, {});
      // Slices in their series' colour: the series drawn, a pie's first, each in its colour.
      const std::size_t drawn = chart.kind == ck::kPie ? std::min<std::size_t>(chart.series.size(), 1) : chart.series.size();
      std::vector<ChartLegendEntry> out;
      for (std::size_t j = 0; j < drawn; ++j)
        out.push_back({chart.series[j].name, chart_fill_color(colors, chart, chart.series[j], j)});
      return out;
    }
    case ck::kWaterfall: return chart_kind_legend_entries(colors, chart, {});
    case ck::kTreemap:
    case ck::kSunburst: {
      const auto roots = model::chart_hierarchy_build(chart);
      return chart_kind_legend_entries(colors, chart, roots);
    }
    case ck::kFunnel:
    case ck::kRegionMap: return {};
    default:
      if (chart_legend_keys_categories(chart)) return chart_category_legend_entries(colors, chart);
      return chart_series_legend_entries(chart.series, 0, chart, colors);
  }
}

namespace {

// A legend entry's label room (width, height) and whether its label is broken into lines.
struct LegendEntryRoom {
  double room = 0, height = 0;
  bool wrapped = false;
};

struct LegendFit {
  std::vector<LegendEntryRoom> rooms;
  std::size_t kept = 0;  // the entries drawn; the rest are left out
  double height = 0;
};

// Each entry's label room, its label broken into lines where wider than `limit`, and the
// entries that fit the legend's `room` of height: a column stacks them, rows lay them left to
// right and continue on a new row past the legend's width. The first is always kept.
LegendFit fit_legend_entries(const ChartScene& sc, const std::vector<ChartLegendEntry>& entries, bool vertical,
                             double width, double limit, double room) {
  const double s = sc.s;
  const bool bold = sc.chart.legend_bold;
  LegendFit fit{std::vector<LegendEntryRoom>(entries.size()), entries.size(), 0};
  const auto fit_label = [&](std::size_t k) {
    LegendEntryRoom e{0.55 * s * static_cast<double>(base::scalar_count(entries[k].label)) + s, 1.3 * s, false};
    const double most = std::max(limit, 2 * s);
    if (chart_text_size(sc.colors, entries[k].label, s, bold).width > most) {
      e = {most, std::max(chart_text_size(sc.colors, entries[k].label, s, bold, most).height, 1.3 * s), true};
    }
    fit.rooms[k] = e;
  };
  if (vertical) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
      fit_label(k);
      const double step = std::max(1.5 * s, fit.rooms[k].height + 0.2 * s);
      if (k > 0 && fit.height + step > room + 0.01) {
        fit.kept = k;
        break;
      }
      fit.height += step;
    }
    return fit;
  }
  double row_x = 0, row_h = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    fit_label(k);
    const double step = fit.rooms[k].room + 0.6 * s;
    const double entry_h = std::max(1.4 * s, fit.rooms[k].height);
    if (row_x > 0 && row_x + step > width + 0.01) {
      if (fit.height + row_h + entry_h > room + 0.01) {
        fit.kept = k;
        break;
      }
      fit.height += row_h;
      row_x = 0, row_h = 0;
    }
    row_x += step;
    row_h = std::max(row_h, entry_h);
  }
  fit.height += row_h;
  return fit;
}

// The kept entries from the legend's top left corner (x, y): each a key of its colour and its
// label, in a column or in rows of `width`.
void draw_legend_entries(const ChartScene& sc, const std::vector<ChartLegendEntry>& entries, const LegendFit& fit,
                         bool vertical, double x, double y, double width) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  const bool bold = chart.legend_bold;
  // Series legends list series, the others (pie slices, treemap and waterfall entries) points.
  const bool of_series = chart.kind != ck::kWaterfall && chart.kind != ck::kTreemap && chart.kind != ck::kSunburst &&
                         !chart_legend_keys_categories(chart);
  const double x_start = x;
  double row_h = 0;
  for (std::size_t k = 0; k < fit.kept; ++k) {
    const auto& e = entries[k];
    const LegendEntryRoom& r = fit.rooms[k];
    if (!vertical && x > x_start && x - x_start + r.room + 0.6 * s > width + 0.01) {
      x = x_start, y += row_h, row_h = 0;
    }
    chart_fill_rect(sc.canvas, sc.T, x, y + 0.3 * s, x + 0.7 * s, y + s, e.color);
    const ChartTextRoleScope role(ChartBoxKind::legend_entry, ChartAxisId::none,
                                  of_series ? std::optional<std::size_t>(k) : std::nullopt,
                                  of_series ? std::nullopt : std::optional<std::size_t>(k), r.wrapped);
    if (r.wrapped) {
      draw_furniture_text_wrapped(sc, e.label, {x + s, y, x + s + r.room, y + r.height}, s, ChartAlign::left,
                                  ChartAnchor::top, bold);
    } else {
      draw_furniture_text(sc, e.label, {x + s, y, x + s + r.room, y + 1.3 * s}, s, ChartAlign::left,
                          ChartAnchor::middle, bold);
    }
    if (vertical) {
      y += std::max(1.5 * s, r.height + 0.2 * s);
    } else {
      x += r.room + 0.6 * s;
      row_h = std::max(row_h, std::max(1.4 * s, r.height));
    }
  }
}

}  // namespace

// The legend at its position, the plot box (left, top, right, bottom) shrunk to leave it room
// unless it overlays the plot. Labels that would run off the frame (or, on the left, into the
// plot) are broken into lines; a row of entries wider than the chart continues on the next.
void render_legend(const ChartScene& sc, const std::vector<ChartLegendEntry>& entries, double w, double h,
                   double& left, double& top, double& right, double& bottom, Box& drawn) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  const std::string& pos = *chart.legend_position;
  const bool vertical = pos == "tr" || pos == "r" || pos == "l";
  const auto widths = chart_estimate_label_widths(entries, s);
  double W = 0;
  if (vertical) {
    W = std::min(*std::max_element(widths.begin(), widths.end()), 0.4 * w);
  } else {
    double sum = 0;
    for (const double x : widths) sum += x;
    W = std::min(sum, 0.9 * w);
  }
  const auto& manual = chart.legend_layout;
  const bool manual_width = manual && manual->w && std::isfinite(*manual->w) && *manual->w > 0;
  if (manual_width) W = std::min(*manual->w * w, w);

  // Where the legend's left edge lands by its position (y is found below).
  double x = pos == "l" ? left : pos == "t" || pos == "b" ? (left + right) / 2 - W / 2 : right - W;
  // Entries that would run past the foot of the chart's box (a row legend: past half of it,
  // leaving the plot the rest) are left out.
  const double room = vertical ? bottom - top : 0.5 * (bottom - top);
  const double limit = vertical ? (pos == "l" || manual_width ? W - s : 0.99 * w - x - s) : std::max(W, 0.9 * w) - s;
  const LegendFit fit = fit_legend_entries(sc, entries, vertical, W, limit, room);
  double H = fit.height;
  if (manual && manual->h && std::isfinite(*manual->h) && *manual->h > 0) H = std::max(H, std::min(*manual->h * h, h));
  const double gap = 0.5 * s;
  double y = std::max(top, (top + bottom) / 2 - H / 2);
  double nl = left, nt = top, nr = right, nb = bottom;
  if (pos == "tr") {
    y = top, nr = x - gap;
  } else if (pos == "t") {
    y = top, nt = top + H + gap;
  } else if (pos == "l") {
    nl = left + W + gap;
  } else if (pos == "b") {
    y = bottom - H, nb = bottom - H - gap;
  } else {
    nr = x - gap;
  }
  if (manual && (manual->x || manual->y)) {
    const Box placed = manual_box(*manual, {x, y, x + W, y + H}, w, h);
    x = placed.x0, y = placed.y0;
  }
  if (!chart.legend_overlay) left = nl, top = nt, right = nr, bottom = nb;
  drawn = {x, y, x + W, y + H};
  chart_layout_add_area(ChartBoxKind::legend, ChartAxisId::none, sc.T, {x, y, x + W, y + H});
  if (ChartLayout* layout = chart_layout_sink()) layout->legend_entries_left_out = entries.size() - fit.kept;
  if (ChartLeftOut* left_out = chart_left_out_sink())
    left_out->legend_entries = static_cast<std::uint32_t>(std::min<std::size_t>(entries.size() - fit.kept, UINT32_MAX));
  draw_legend_entries(sc, entries, fit, vertical, x, y, W);
}

}  // namespace quarvelin::render::chart_draw
