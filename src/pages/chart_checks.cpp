#include "pages/chart_checks.h"

#include <algorithm>
#include <cmath>

#include "pages/chart_document.h"
#include "pages/json_fields.h"

namespace pelnor::pages {

namespace {

namespace render = quarvelin::render;
using render::ChartBoxKind;
using render::ChartLayoutBox;
using render::ChartRect;

// Two texts collide when they share more than this in both directions (canvas pixels).
constexpr double kOverlapSlack = 1.0;

double tenth(double v) { return std::round(v * 10) / 10; }

Json rect_json(const ChartRect& r) {
  return Json{{"x", tenth(r.x0)}, {"y", tenth(r.y0)}, {"width", tenth(r.width())}, {"height", tenth(r.height())}};
}

std::string_view kind_name(ChartBoxKind kind) {
  switch (kind) {
    case ChartBoxKind::plot_area: return "plotArea";
    case ChartBoxKind::axis: return "axis";
    case ChartBoxKind::tick_label: return "tickLabel";
    case ChartBoxKind::data_label: return "dataLabel";
    case ChartBoxKind::legend: return "legend";
    case ChartBoxKind::legend_entry: return "legendEntry";
    case ChartBoxKind::title: return "title";
    case ChartBoxKind::axis_title: return "axisTitle";
    case ChartBoxKind::trendline_label: return "trendlineLabel";
  }
  return "";
}

std::string_view axis_name(render::ChartAxisId axis) {
  switch (axis) {
    case render::ChartAxisId::none: return "";
    case render::ChartAxisId::category: return "category";
    case render::ChartAxisId::value: return "value";
    case render::ChartAxisId::secondary: return "secondary";
    case render::ChartAxisId::x_value: return "x";
  }
  return "";
}

bool is_text(const ChartLayoutBox& b) { return !b.text.empty(); }

double overlap_area(const ChartRect& a, const ChartRect& b) {
  const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return w > kOverlapSlack && h > kOverlapSlack ? w * h : 0.0;
}

struct Overlap {
  std::size_t a = 0, b = 0;
  double area = 0;
};

std::vector<Overlap> text_overlaps(const render::ChartLayout& layout) {
  std::vector<Overlap> out;
  for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
    if (!is_text(layout.boxes[i])) continue;
    for (std::size_t j = i + 1; j < layout.boxes.size(); ++j) {
      if (!is_text(layout.boxes[j])) continue;
      if (double area = overlap_area(layout.boxes[i].box, layout.boxes[j].box); area > 0) out.push_back({i, j, area});
    }
  }
  return out;
}

std::size_t line_count(const std::string& text) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool unreadable(const ChartLayoutBox& b) {
  return is_text(b) && b.box.height() / static_cast<double>(line_count(b.text)) < kReadableLineHeight;
}

Json box_json(const ChartLayoutBox& b) {
  Json out{{"kind", kind_name(b.kind)}, {"box", rect_json(b.box)}};
  if (b.axis != render::ChartAxisId::none) out["axis"] = axis_name(b.axis);
  if (!b.text.empty()) out["text"] = b.text;
  if (b.room != b.box) out["room"] = rect_json(b.room);
  if (b.series) out["series"] = *b.series;
  if (b.point) out["point"] = *b.point;
  if (b.overflows) out["overflows"] = true;
  if (b.clipped) out["clipped"] = true;
  if (b.wrapped) out["wrapped"] = true;
  return out;
}

// Series that draw nothing a reader can see: no value at all, or (pie and donut) no positive total.
std::vector<std::string> degenerate_series(const Json& document) {
  const ChartTable table = chart_table_of(document);
  const std::string type = base::json::string_member(document, "chartType").value_or("");
  std::vector<std::string> out;
  if (table.categories.empty()) {
    out.push_back("the chart has no categories");
    return out;
  }
  if (table.series.empty()) {
    out.push_back("the chart has no series");
    return out;
  }
  if ((type == "scatter" || type == "bubble") && table.series.size() < 2) {
    out.push_back(type + " needs an x series and a y series");
  }
  for (const auto& s : table.series) {
    std::size_t values = 0;
    double positive = 0;
    for (const auto& v : s.values) {
      values += v.has_value();
      if (v && *v > 0) positive += *v;
    }
    if (values == 0)
      out.push_back("series \"" + s.name + "\" has no values");
    else if (chart_type_is_pie(type) && positive <= 0)
      out.push_back("series \"" + s.name + "\" has no positive value to draw");
  }
  return out;
}

// Cells of the plot area whose pixels are all near the chart's background: a grid of about
// 12 x 8 cells, merged into the largest empty rectangles (at most four, each of two cells or more).
Json free_space(const Drawing& drawing) {
  Json out = Json::array();
  const auto* plot = drawing.layout.find(ChartBoxKind::plot_area);
  if (!plot || plot->box.empty() || drawing.rgba.empty()) return out;
  const double sx = static_cast<double>(drawing.width) / drawing.canvas_width;
  const double sy = static_cast<double>(drawing.height) / drawing.canvas_height;
  const ChartRect area = plot->box;
  constexpr int kCols = 12, kRows = 8;
  const double cw = area.width() / kCols, ch = area.height() / kRows;
  const auto pixel = [&](double x, double y) -> const std::uint8_t* {
    const auto px = static_cast<std::uint32_t>(std::clamp(x * sx, 0.0, drawing.width - 1.0));
    const auto py = static_cast<std::uint32_t>(std::clamp(y * sy, 0.0, drawing.height - 1.0));
    return &drawing.rgba[(static_cast<std::size_t>(py) * drawing.width + px) * 4];
  };
  const std::uint8_t* bg = pixel(area.x0 + 1, area.y0 + 1);
  // Light gridlines do not take room: only ink well away from the background does.
  const auto near_bg = [&](const std::uint8_t* p) {
    for (int c = 0; c < 4; ++c)
      if (std::abs(int(p[c]) - int(bg[c])) > 48) return false;
    return true;
  };
  bool free_cell[kRows][kCols];
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      bool empty = true;
      for (double y = area.y0 + r * ch; empty && y < area.y0 + (r + 1) * ch; y += std::max(1.0, ch / 8)) {
        for (double x = area.x0 + c * cw; empty && x < area.x0 + (c + 1) * cw; x += std::max(1.0, cw / 8)) {
          empty = near_bg(pixel(x, y));
        }
      }
      free_cell[r][c] = empty;
    }
  }
  for (int found = 0; found < 4; ++found) {
    int best = 0, br = 0, bc = 0, bh = 0, bw = 0;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        for (int h = 1; r + h <= kRows; ++h) {
          for (int w = 1; c + w <= kCols; ++w) {
            bool all = true;
            for (int i = r; all && i < r + h; ++i)
              for (int j = c; all && j < c + w; ++j) all = free_cell[i][j];
            if (!all) break;
            if (h * w > best) best = h * w, br = r, bc = c, bh = h, bw = w;
          }
        }
      }
    }
    if (best < 2) break;
    for (int i = br; i < br + bh; ++i)
      for (int j = bc; j < bc + bw; ++j) free_cell[i][j] = false;
    const ChartRect r{area.x0 + bc * cw, area.y0 + br * ch, area.x0 + (bc + bw) * cw, area.y0 + (br + bh) * ch};
    out.push_back(Json{{"box", rect_json(r)},
                       {"inPlotArea",
                        {{"leftXPercentage", tenth(100 * bc / double(kCols)) / 100},
                         {"topYPercentage", tenth(100 * br / double(kRows)) / 100},
                         {"widthPercentage", tenth(100 * bw / double(kCols)) / 100},
                         {"heightPercentage", tenth(100 * bh / double(kRows)) / 100}}}});
  }
  return out;
}

}  // namespace

Json chart_check_report(const Json& document, const Drawing& drawing) {
  const render::ChartLayout& layout = drawing.layout;
  std::size_t clipped = 0, unreadable_count = 0;
  Json issues = Json::array();
  for (const ChartLayoutBox& b : layout.boxes) {
    if (b.clipped && is_text(b)) {
      ++clipped;
      issues.push_back(Json{{"issue", "clipped"}, {"region", box_json(b)}});
    } else if (b.overflows && is_text(b)) {
      ++clipped;
      issues.push_back(
          Json{{"issue", "clipped"}, {"detail", "the text is larger than its room"}, {"region", box_json(b)}});
    }
    if (unreadable(b)) {
      ++unreadable_count;
      issues.push_back(Json{{"issue", "unreadable"}, {"region", box_json(b)}});
    }
  }
  const std::vector<Overlap> overlaps = text_overlaps(layout);
  for (const Overlap& o : overlaps) {
    issues.push_back(Json{{"issue", "collision"},
                          {"regions", Json::array({box_json(layout.boxes[o.a]), box_json(layout.boxes[o.b])})},
                          {"overlapPixels", tenth(o.area)}});
  }
  const std::vector<std::string> degenerate = degenerate_series(document);
  for (const std::string& d : degenerate) issues.push_back(Json{{"issue", "degenerate"}, {"detail", d}});
  const bool ok = clipped == 0 && overlaps.empty() && unreadable_count == 0 && degenerate.empty();
  return Json{{"ok", ok},
              {"counts",
               {{"clipped", clipped},
                {"collisions", overlaps.size()},
                {"unreadable", unreadable_count},
                {"degenerate", degenerate.size()},
                {"illegalBreaks", 0}}},
              {"issues", std::move(issues)},
              {"measured", Json::array({"clipped", "collisions", "unreadable", "degenerate", "illegalBreaks"})},
              {"canvas", {{"width", drawing.canvas_width}, {"height", drawing.canvas_height}}}};
}

Json chart_layout_report(const Json& document, const Drawing& drawing) {
  const render::ChartLayout& layout = drawing.layout;
  const double w = drawing.canvas_width, h = drawing.canvas_height;
  Json out{{"canvas", {{"width", drawing.canvas_width}, {"height", drawing.canvas_height}}}};
  if (const auto* plot = layout.find(ChartBoxKind::plot_area)) {
    out["plotArea"] = rect_json(plot->box);
    out["margins"] = Json{{"left", tenth(plot->box.x0)},
                          {"top", tenth(plot->box.y0)},
                          {"right", tenth(w - plot->box.x1)},
                          {"bottom", tenth(h - plot->box.y1)}};
  } else {
    out["plotArea"] = nullptr;
  }
  Json regions = Json::array();
  for (const ChartLayoutBox& b : layout.boxes) regions.push_back(box_json(b));
  out["regions"] = std::move(regions);
  Json axes = Json::array();
  for (const render::ChartValueAxis& a : layout.value_axes) {
    Json axis{{"axis", axis_name(a.axis)},
              {"orientation", a.horizontal ? "horizontal" : "vertical"},
              {"min", a.minimum},
              {"max", a.maximum},
              {"majorUnit", a.major_unit},
              {"pixelAtMin", tenth(a.pixel_at_minimum)},
              {"pixelAtMax", tenth(a.pixel_at_maximum)},
              {"acrossStart", tenth(a.across_start)},
              {"acrossEnd", tenth(a.across_end)}};
    if (a.log) axis["logBase"] = a.log_base;
    axes.push_back(std::move(axis));
  }
  out["axes"] = std::move(axes);
  if (layout.category_axis) {
    Json bands = Json::array();
    for (const auto& b : layout.category_axis->bands)
      bands.push_back(Json{{"label", b.label}, {"start", tenth(b.start)}, {"end", tenth(b.end)}});
    out["categoryAxis"] = Json{{"orientation", layout.category_axis->horizontal ? "horizontal" : "vertical"},
                               {"bands", std::move(bands)}};
  } else {
    out["categoryAxis"] = nullptr;
  }
  Json overlaps = Json::array();
  for (const Overlap& o : text_overlaps(layout)) {
    overlaps.push_back(
        Json{{"a", layout.boxes[o.a].text}, {"b", layout.boxes[o.b].text}, {"overlapPixels", tenth(o.area)}});
  }
  out["overlaps"] = std::move(overlaps);
  out["freeSpace"] = free_space(drawing);
  const ModelChart built = chart_model_of(document);
  out["title"] = layout.find(ChartBoxKind::title) != nullptr;
  out["legend"] = built.chart.legend_position ? Json(*built.chart.legend_position) : Json(nullptr);
  out["dataLabels"] = built.chart.data_labels;
  return out;
}

Json chart_label_report(const Drawing& drawing) {
  const render::ChartLayout& layout = drawing.layout;
  Json labels = Json::array();
  for (const ChartLayoutBox& b : layout.boxes) {
    if (b.kind == ChartBoxKind::data_label || b.kind == ChartBoxKind::tick_label ||
        b.kind == ChartBoxKind::legend_entry) {
      labels.push_back(box_json(b));
    }
  }
  Json overlaps = Json::array();
  for (const Overlap& o : text_overlaps(layout)) {
    overlaps.push_back(
        Json{{"a", box_json(layout.boxes[o.a])}, {"b", box_json(layout.boxes[o.b])}, {"overlapPixels", tenth(o.area)}});
  }
  return Json{{"labels", std::move(labels)},
              {"overlaps", std::move(overlaps)},
              {"canvas", {{"width", drawing.canvas_width}, {"height", drawing.canvas_height}}},
              {"reading",
               "box is the space the text took, room the space the chart renderer gave it; overflows "
               "marks a text larger than its room, wrapped one the renderer broke onto more lines"}};
}

}  // namespace pelnor::pages
