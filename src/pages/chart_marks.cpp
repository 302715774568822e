/*
 * Draws a document's annotations and text boxes over a chart that is already laid out, and records
 * what it drew in a separate overlay layout. draw_chart_marks puts each annotation through
 * annotation_refusal; draw_annotation then resolves its endpoints to table series and categories,
 * finds the bars or points the renderer reported for them, and strokes, fills and labels through
 * Marker. annotation_label computes its text from the same reported marks, so numbers and geometry
 * share one source. Positions come from the layout in device pixels, while sizes from the document
 * are canvas pixels and are multiplied by scale.
 */
#include "pages/chart_marks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/num.h"
#include "base/text.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/chart_number_text.h"
#include "pages/chart_record.h"
#include "slide-editor/fonts/text/fields.h"
#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/model/text.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/text/text_draw.h"

namespace pelnor::pages {

namespace {

namespace fonts = quarvelin::fonts;
namespace model = quarvelin::model;
namespace render = quarvelin::render;
using render::ChartAxisId;
using render::ChartLayout;

// The types that cagr and differenceArrow accept. The refusal text in annotation_refusal spells
// out the same names, so the two must change together.
constexpr std::string_view kBarBrackets[] = {"clusteredBar", "stackedBar", "stackedBar100",
                                             "waterfall",    "combo",      "barMekko"};
// The types that levelArrow accepts: lines and areas are in, while waterfall and barMekko, which
// take brackets, are not.
constexpr std::string_view kLevelTypes[] = {"line",         "stackedArea", "stackedArea100", "combo",
                                            "clusteredBar", "stackedBar",  "stackedBar100"};

bool one_of(std::string_view type, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

// A category by name or 0-based index.
std::optional<std::size_t> category_of(const ChartTable& table, const ChartCategoryRef& ref) {
  // An index wins over a name here, the reverse of series_of. An index out of range gives nothing
  // even when a name is also present, and of duplicate names the first matches.
  if (ref.index) {
    const auto i = *ref.index;
    if (i >= 0 && static_cast<std::size_t>(i) < table.categories.size()) return static_cast<std::size_t>(i);
    return std::nullopt;
  }
  if (ref.name) {
    for (std::size_t i = 0; i < table.categories.size(); ++i)
      if (table.categories[i] == *ref.name) return i;
  }
  return std::nullopt;
}

// A series by `<prefix>Name` or `<prefix>Index`; `fallback` when neither is given; an error text
// when one is given and names no series.
base::Result<std::size_t> series_of(const ChartTable& table, const ChartSeriesRef& ref, std::string_view prefix,
                                    std::size_t fallback) {
  // The key is used only in the error text: the prefix "start" gives "startSeriesIndex", an empty
  // prefix "seriesIndex".
  const std::string index_key = prefix.empty() ? "seriesIndex" : std::string(prefix) + "SeriesIndex";
  if (ref.name) {
    for (std::size_t i = 0; i < table.series.size(); ++i)
      if (table.series[i].name == *ref.name) return i;
    return base::fail("no series named \"" + *ref.name + "\"");
  }
  // index_given is tested apart from index, so an index that was written but did not yield a
  // number is reported as it was written instead of silently becoming the fallback.
  if (ref.index_given) {
    if (ref.index && *ref.index >= 0 && static_cast<std::size_t>(*ref.index) < table.series.size()) {
      return static_cast<std::size_t>(*ref.index);
    }
    return base::fail(index_key + " " + ref.index_written + " is out of range (the chart has " +
                      std::to_string(table.series.size()) + " series)");
  }
  return fallback;
}

struct Endpoints {
  std::size_t c1 = 0, c2 = 0, s1 = 0, s2 = 0;
};

// Resolves both ends of an annotation to table indices, or says why it cannot. A category that was
// not given and one that matches nothing get different messages.
base::Result<Endpoints> endpoints_of(const ChartRecord& document, const ChartAnnotation& a) {
  const ChartTable& table = document.table;
  Endpoints e;
  const auto c1 = category_of(table, a.start_category);
  const auto c2 = category_of(table, a.end_category);
  if (!a.start_category.given || !a.end_category.given) {
    return base::fail("needs startCategory and endCategory (a category name or its 0-based index)");
  }
  if (!c1) return base::fail("startCategory " + a.start_category.written + " names no category");
  if (!c2) return base::fail("endCategory " + a.end_category.written + " names no category");
  // The default series is the first, or the second on a barMekko with several series. The
  // annotation's own series replaces that default for both ends, and a start or end series then
  // replaces it for one end: series 2 with end series 3 gives s1 = 2 and s2 = 3.
  const std::size_t first = document.type == "barMekko" && table.series.size() > 1 ? 1 : 0;
  const std::size_t series = BASE_TRY(series_of(table, a.series, "", first));
  e.c1 = *c1, e.c2 = *c2;
  e.s1 = BASE_TRY(series_of(table, a.start_series, "start", series));
  e.s2 = BASE_TRY(series_of(table, a.end_series, "end", series));
  // The same category with two different series passes, which lets a bracket compare two series;
  // cagr refuses that case separately.
  if (e.c1 == e.c2 && e.s1 == e.s2) {
    return base::fail(
        "startCategory and endCategory are the same point; a bracket needs two bars (or, on a combo, two series)");
  }
  return e;
}

std::string number_text(double v) {
  const double r = std::round(v * 10) / 10;
  std::string t = base::format_f64_shortest_fixed(std::abs(r) < 1e-12 ? 0.0 : r);
  return t;
}

std::string signed_text(double v) { return (v > 0 ? "+" : v < 0 ? "\u2212" : "") + number_text(std::abs(v)); }

model::Rgba color_of(const ChartAnnotation& a, model::Rgba fallback) {
  if (a.color) {
    if (auto rgba = css_color_rgba(*a.color)) return *rgba;
  }
  return fallback;
}

// The width is clamped in canvas pixels before scaling, and the dashes are multiples of the scaled
// width: width 2 at scale 2 gives w = 4 and, when dashed, 16 on and 12 off. Any other style leaves
// the dash list empty, a solid line.
render::StrokeSettings stroke_of(const ChartAnnotation& a, double scale, double default_width) {
  const double w = base::clamp_f64(a.width.value_or(default_width), 0.25, 12) * scale;
  const std::string& dash = a.dash_style;
  std::vector<double> dashes;
  if (dash == "dashed") dashes = {4 * w, 3 * w};
  if (dash == "dotted") dashes = {0.01, 2 * w};
  return render::chart_stroke(w, std::move(dashes));
}

render::Path polyline(std::initializer_list<render::Point> points) {
  render::Path path;
  bool first = true;
  for (const auto& p : points) {
    path.push_back(first ? quarvelin::geom::PathSegment::move_to(p) : quarvelin::geom::PathSegment::line_to(p));
    first = false;
  }
  return path;
}

// A bar or point as the renderer reported it.
struct Mark {
  render::ChartRect box;
  double level = 0;  // pixel along the value axis
  double value = 0;  // in the axis's units
};

// The model series that draws a series of the table (a waterfall draws every series as one).
std::optional<std::size_t> model_series_of(const ModelChart& built, std::size_t table_series) {
  // A waterfall's several series are drawn as their sums in model series 0, so whichever table
  // series is asked for leads to the same bars.
  if (built.chart.kind == quarvelin::model::chart_kind::kWaterfall) return 0;
  for (std::size_t i = 0; i < built.drawn.size(); ++i)
    if (built.drawn[i] == table_series) return i;
  return std::nullopt;
}

// The bar or point drawn for a series of the table at a category.
std::optional<Mark> mark_of(const DrawnChart& drawn, std::size_t table_series, std::size_t category) {
  // The layout numbers its boxes by model series, so the table series is translated first. A
  // missing value or a series that is not drawn yields no mark, and the callers then draw nothing.
  const auto series = model_series_of(drawn.built, table_series);
  if (!series) return std::nullopt;
  for (const auto& b : drawn.layout.boxes) {
    if ((b.kind != render::ChartBoxKind::bar && b.kind != render::ChartBoxKind::point) || b.series != series ||
        b.point != category || !b.level || !b.value)
      continue;
    return Mark{b.box, *b.level, *b.value};
  }
  return std::nullopt;
}

// A value as its label reads it: a 100 % stack's share in percent points.
double label_value(const ChartRecord& document, const Mark& m) {
  const std::string& type = document.type;
  return type == "stackedBar100" || type == "mekko" ? 100 * m.value : m.value;
}

// Both pointers lead into the chart's layout and are valid only as long as it lives.
struct Axes {
  const render::ChartValueAxis* value = nullptr;
  const render::ChartCategoryAxis* categories = nullptr;
};

// A point from its position along the category axis and across it (the value axis).
render::Point point_at(const Axes& axes, double along, double value_px) {
  // Lets the annotation geometry be written once for both orientations: with categories running
  // across, the value position is y; with horizontal bars it is x.
  return axes.categories->horizontal ? render::Point{along, value_px} : render::Point{value_px, along};
}

// The centre of a mark along the category axis.
double along_centre(const Axes& axes, const render::ChartRect& box) {
  return axes.categories->horizontal ? (box.x0 + box.x1) / 2 : (box.y0 + box.y1) / 2;
}

// Draws the page's marks and reports them (device pixels).
struct Marker {
  render::RenderCanvas& canvas;
  const model::ColorContext& colors;
  render::ChartLayoutRecorder& recorder;
  double width = 0;  // the canvas, device pixels
  std::string ref;   // of what is being drawn

  // A stroked polyline, each straight piece reported as a box as wide as the stroke.
  void stroke(std::initializer_list<render::Point> points, model::Rgba ink, const render::StrokeSettings& pen,
              double pen_width) {
    render::chart_stroke_path(canvas, render::Affine{}, polyline(points), ink, pen);
    // The reported box is at least two device pixels thick, so a hairline still has an area: a pen
    // of 0.5 gives half = 1. The strokes made in this code run parallel to an axis, so each box
    // fits its piece closely.
    const double half = std::max(pen_width / 2, 1.0);
    const render::Point* previous = nullptr;
    for (const render::Point& p : points) {
      if (previous) {
        recorder.add_area(render::ChartBoxKind::annotation,
                          {std::min(previous->x, p.x) - half, std::min(previous->y, p.y) - half,
                           std::max(previous->x, p.x) + half, std::max(previous->y, p.y) + half},
                          ref);
      }
      previous = &p;
    }
  }
  void fill(std::initializer_list<render::Point> points, model::Rgba ink) {
    render::chart_fill_path(canvas, render::Affine{}, polyline(points), ink);
    render::ChartRect r{points.begin()->x, points.begin()->y, points.begin()->x, points.begin()->y};
    for (const render::Point& p : points) {
      r.x0 = std::min(r.x0, p.x), r.y0 = std::min(r.y0, p.y);
      r.x1 = std::max(r.x1, p.x), r.y1 = std::max(r.y1, p.y);
    }
    recorder.add_area(render::ChartBoxKind::annotation, r, ref);
  }
  // A label at an anchor, above or below it. Its room reaches to the canvas edge it runs
  // towards (either edge when centred), so a label that does not fit is one cut by the edge;
  // its extent is what the text layout made of it.
  void label(std::string_view text, render::Point anchor, double size, model::Rgba ink, render::ChartAlign align,
             bool above) {
    if (text.empty()) return;
    recorder.texts_as(render::ChartBoxKind::annotation_label, ref);
    double x0 = anchor.x, x1 = width;
    if (align == render::ChartAlign::right) x0 = 0, x1 = anchor.x;
    if (align == render::ChartAlign::centre) {
      // The room must be symmetric for the text to be centred on the anchor, so the nearer edge
      // limits both sides: an anchor at 30 on a canvas 400 wide gives a room from 0 to 60.
      const double half = std::max(std::min(anchor.x, width - anchor.x), 1.0);
      x0 = anchor.x - half, x1 = anchor.x + half;
    }
    // Written as a negated comparison so that NaN is caught as well as an empty or reversed room.
    if (!(x1 > x0)) x1 = x0 + 1;
    const render::Box room = above ? render::Box{x0, anchor.y - 1.4 * size, x1, anchor.y}
                                   : render::Box{x0, anchor.y, x1, anchor.y + 1.4 * size};
    render::render_chart_text(canvas, colors, render::Affine{}, text, room, size, align,
                              above ? render::ChartAnchor::bottom : render::ChartAnchor::top, ink, false);
  }
};

void draw_annotation(Marker& m, const ChartRecord& document, const ChartAnnotation& a, const DrawnChart& drawn,
                     double scale, double text_size) {
  const ChartLayout& layout = drawn.layout;
  const std::string& kind = a.kind;
  const model::Rgba ink = color_of(a, render::kChartDarkGrey);
  const std::string label = annotation_label(document, a, &drawn);
  // Set before anything is drawn, because the areas and label texts of this annotation are
  // recorded under this id.
  m.ref = a.id;
  if (kind == "horizontalLine") {
    const render::ChartValueAxis* axis =
        layout.value_axis(a.secondary_range ? ChartAxisId::secondary : ChartAxisId::value);
    const auto value = a.value;
    if (!axis || !value) return;
    const auto px = axis->pixel(*value);
    // A value the axis gives no pixel for draws neither line nor label.
    if (!px) return;
    // Uses the same clamp and default as stroke_of, so that the recorded boxes are as thick as the
    // line. A new default has to be changed in both calls.
    const double pen_width = base::clamp_f64(a.width.value_or(1.5), 0.25, 12) * scale;
    const render::StrokeSettings pen = stroke_of(a, scale, 1.5);
    if (axis->horizontal) {
      m.stroke({{*px, axis->across_start}, {*px, axis->across_end}}, ink, pen, pen_width);
      m.label(label, {*px + 3 * scale, axis->across_start + 1.4 * text_size}, text_size, ink, render::ChartAlign::left,
              true);
    } else {
      m.stroke({{axis->across_start, *px}, {axis->across_end, *px}}, ink, pen, pen_width);
      m.label(label, {axis->across_end - 3 * scale, *px - 2 * scale}, text_size, ink, render::ChartAlign::right, true);
    }
    return;
  }
  // The primary value axis only tells which way values grow. The levels themselves come from the
  // marks, so a series on the secondary axis keeps its own pixels.
  Axes axes{layout.value_axis(ChartAxisId::value), layout.category_axis ? &*layout.category_axis : nullptr};
  if (!axes.value || !axes.categories) return;
  auto ends = endpoints_of(document, a);
  // The endpoints were checked against the table; the bands belong to the layout, so the indices
  // are checked again before they are used on it.
  if (!ends || ends->c1 >= axes.categories->bands.size() || ends->c2 >= axes.categories->bands.size()) return;
  const auto m1 = mark_of(drawn, ends->s1, ends->c1);
  const auto m2 = mark_of(drawn, ends->s2, ends->c2);
  if (!m1 || !m2) return;
  const double p1 = m1->level, p2 = m2->level;
  const auto& b1 = axes.categories->bands[ends->c1];
  const auto& b2 = axes.categories->bands[ends->c2];
  // Pixels grow towards larger values in this direction across the category axis.
  const double dir = axes.value->pixel_at_maximum > axes.value->pixel_at_minimum ? 1.0 : -1.0;
  const double pen_width = base::clamp_f64(a.width.value_or(1.25), 0.25, 12) * scale;
  const render::StrokeSettings pen = stroke_of(a, scale, 1.25);
  const double gap = 4 * scale, rise = 16 * scale, head = 4 * scale;
  if (kind == "levelArrow") {
    // The arrow stands near the trailing edge of the later band, clear of its middle. For bands 0
    // to 100 and 100 to 200 it stands at 200 - 15 = 185.
    const double along = std::max(b1.end, b2.end) - 0.15 * (b2.end - b2.start);
    const render::Point from = point_at(axes, along, p1), to = point_at(axes, along, p2);
    m.stroke({from, to}, ink, pen, pen_width);
    const double tick = 5 * scale;
    m.stroke({point_at(axes, along - tick, p1), point_at(axes, along + tick, p1)}, ink, pen, pen_width);
    // The base of the arrowhead lies back towards the start level, so the tip touches the end
    // level whichever way the arrow runs.
    const double back = p2 > p1 ? -head : head;
    m.fill({to, point_at(axes, along - head, p2 + back), point_at(axes, along + head, p2 + back)}, ink);
    const render::Point mid = point_at(axes, along + 6 * scale, (p1 + p2) / 2);
    // A label placed above its anchor gets a room 1.4 text sizes tall, so moving the anchor down
    // by half of that centres the label on the middle of the arrow.
    m.label(label, {mid.x, mid.y + 0.7 * text_size}, text_size, ink, render::ChartAlign::left, true);
    return;
  }
  // A bracket from one bar's end to the other's, beyond the further of the two.
  const double a1 = along_centre(axes, m1->box), a2 = along_centre(axes, m2->box);
  // On an upright chart dir is -1, since larger values have smaller y. With levels 120 and 80 at
  // scale 1, outer is 80 - 16 = 64, and the bracket's ends start at 116 and 76, four pixels clear
  // of the bars.
  const double outer = (dir > 0 ? std::max(p1, p2) : std::min(p1, p2)) + dir * rise;
  const double s1 = p1 + dir * gap, s2 = p2 + dir * gap;
  // The last piece stops one head length short of s2, inside the triangle filled next, so the line
  // does not blunt the tip: in the example above it ends at 72, while the triangle runs from 68 to
  // 76.
  m.stroke({point_at(axes, a1, s1), point_at(axes, a1, outer), point_at(axes, a2, outer),
            point_at(axes, a2, s2 + dir * head)},
           ink, pen, pen_width);
  m.fill({point_at(axes, a2, s2), point_at(axes, a2 - head, s2 + 2 * dir * head),
          point_at(axes, a2 + head, s2 + 2 * dir * head)},
         ink);
  const render::Point top = point_at(axes, (a1 + a2) / 2, outer);
  if (axes.categories->horizontal) {
    m.label(label, {top.x, top.y - 2 * scale}, text_size, ink, render::ChartAlign::centre, dir < 0);
  } else {
    m.label(label, {top.x + 3 * scale, top.y + 0.7 * text_size}, text_size, ink, render::ChartAlign::left, true);
  }
}

// The text of a box laid out by the slide text layout, wrapped at its width: its own lines.
fonts::TextLayout text_block(const model::ColorContext& colors, const std::string& text, const render::Box& box,
                             double size, render::ChartAlign align, model::Rgba color) {
  return render::layout_chart_text(colors, text, box, size, align, render::ChartAnchor::top, color, false, true);
}

void draw_text_box(render::RenderCanvas& canvas, const model::ColorContext& colors, const ChartTextBox& box,
                   const ChartLayout& layout, double scale, double text_size, render::ChartLayoutRecorder& recorder) {
  if (box.visible == false) return;
  const std::string text = text_box_plain_text(box.text);
  if (text.empty()) return;
  const std::string& id = box.id;
  render::ChartRect area{0, 0, layout.width, layout.height};
  // A box is placed relative to the plot area unless it asks for the full chart; a layout without
  // a plot area also falls back to the whole canvas.
  if (!box.full_chart) {
    if (const auto* plot = layout.find(render::ChartBoxKind::plot_area)) area = plot->box;
  }
  // Left and top are fractions of the area, so they follow the chart when it is resized, while the
  // width is in canvas pixels and does not.
  const double left = area.x0 + base::clamp_f64(box.left.value_or(0.62), 0, 1) * area.width();
  const double top = area.y0 + base::clamp_f64(box.top.value_or(0.12), 0, 1) * area.height();
  const double width = base::clamp_f64(box.width.value_or(160), 8, 4000) * scale;
  const double size =
      box.font_size.value_or(0) > 0 ? base::clamp_f64(*box.font_size, 4, 200) * scale : text_size;
  const double pad = 6 * scale;
  const model::Rgba ink = css_color_rgba(box.font_color.value_or("#262626")).value_or(render::kChartDarkGrey);
  const std::string& align_text = box.text_align;
  const render::ChartAlign align = align_text == "center"  ? render::ChartAlign::centre
                                   : align_text == "right" ? render::ChartAlign::right
                                                           : render::ChartAlign::left;
  // Laid out first: the box is as tall as its lines.
  const render::Box room{left + pad, top + pad, left + width - pad, top + pad + 1e5};
  const fonts::TextLayout lines = text_block(colors, text, room, size, align, ink);
  render::ChartRect extent{room.x0, room.y0, room.x0, room.y0};
  bool any = false;
  for (const auto& line : lines.lines) {
    const render::ChartRect l{line.left, line.top, line.right, line.bottom};
    // The first line replaces the starting extent instead of joining it; otherwise the empty
    // rectangle at the room's left corner would widen the extent of centred or right-aligned text.
    extent = any ? render::ChartRect{std::min(extent.x0, l.x0), std::min(extent.y0, l.y0), std::max(extent.x1, l.x1),
                                     std::max(extent.y1, l.y1)}
                 : l;
    any = true;
  }
  // Measured from the room's top, not from the first line's top, so any space above that line
  // counts. At scale 1, lines ending 40 pixels below it give 40 + 12 = 52. Without lines, one
  // line's height is assumed.
  const double height = (any ? extent.y1 - room.y0 : 1.25 * size) + 2 * pad;
  const std::string background = box.background_color.value_or("#E8E8E8");
  // An unreadable background colour, or one with zero alpha in its top byte, paints nothing. The
  // fill has to come before the text, which would otherwise be covered.
  if (auto fill = css_color_rgba(background); fill && (*fill >> 24) != 0) {
    render::chart_fill_rect(canvas, render::Affine{}, left, top, left + width, top + height, *fill);
  }
  render::draw_text_layout(canvas, lines, room, render::Affine{}, {});
  recorder.add_area(render::ChartBoxKind::text_box, {left, top, left + width, top + height}, id);
  recorder.texts_as(render::ChartBoxKind::text_box, id);
  recorder.add_text(text, extent, {room.x0, room.y0, room.x1, top + height - pad}, render::chart_text_ink(lines));
}

}  // namespace

std::optional<std::string> annotation_refusal(const Json& document, const Json& annotation) {
  return annotation_refusal(chart_record_of(document), chart_annotation_of(annotation));
}

// Returns the reason an annotation cannot be drawn, or nothing when the checks pass. It needs only
// the document and no layout, so it can be asked before any drawing exists.
std::optional<std::string> annotation_refusal(const ChartRecord& document, const ChartAnnotation& a) {
  const std::string& kind = a.kind;
  const std::string& type = document.type;
  if (kind == "horizontalLine") {
    if (chart_type_is_pie(type)) return "a " + type + " chart has no value axis for a horizontalLine";
    if (!a.value) return "a horizontalLine needs value (the level on the value axis)";
    if (a.secondary_range && type != "combo") {
      return "only a combo chart has a secondaryRange axis";
    }
    return std::nullopt;
  }
  if (kind == "cagr" || kind == "differenceArrow") {
    if (!one_of(type, kBarBrackets)) {
      return kind +
             " brackets stand on bar charts (clusteredBar, stackedBar, stackedBar100, waterfall, combo, "
             "barMekko), not on " +
             type + "; use levelArrow or horizontalLine instead";
    }
  } else if (kind == "levelArrow") {
    if (!one_of(type, kLevelTypes)) return "levelArrow stands on line, area, combo and bar charts, not on " + type;
  } else {
    return "unknown kind \"" + kind + "\" (cagr, levelArrow, differenceArrow or horizontalLine)";
  }
  auto ends = endpoints_of(document, a);
  if (!ends) return ends.error();
  if (kind == "cagr") {
    const ChartTable& table = document.table;
    // The indices have passed endpoints_of, but values is indexed by category directly, so each
    // series must hold a slot for every category, empty where there is no value.
    const auto has = [&](std::size_t s, std::size_t c) { return table.series[s].values[c].has_value(); };
    if (!has(ends->s1, ends->c1) || !has(ends->s2, ends->c2)) return "cagr needs values at both ends";
    // Two series at one category are valid endpoints for a differenceArrow, but they span zero
    // periods, and the growth rate divides by the periods.
    if (ends->c1 == ends->c2) return "cagr needs two different categories (the periods of the growth)";
  }
  return std::nullopt;
}

std::string annotation_label(const Json& document, const Json& annotation, const DrawnChart* drawn) {
  return annotation_label(chart_record_of(document), chart_annotation_of(annotation), drawn);
}

std::string annotation_label(const ChartRecord& document, const ChartAnnotation& a, const DrawnChart* drawn) {
  // A label of nothing but white space counts as absent; any other label is returned exactly as
  // given and replaces the computed text.
  if (a.label && !base::trim(*a.label).empty()) return *a.label;
  const std::string& kind = a.kind;
  if (kind == "horizontalLine") return chart_number_text(chart_axis_number_format(document, a.secondary_range), a.value.value_or(0));
  // From here on the text depends on the reported bars, so without a drawing it stays empty. A
  // horizontalLine needs only the document.
  if (!drawn) return {};
  auto ends = endpoints_of(document, a);
  if (!ends) return {};
  const auto m1 = mark_of(*drawn, ends->s1, ends->c1);
  const auto m2 = mark_of(*drawn, ends->s2, ends->c2);
  if (!m1 || !m2) return {};
  const double v1 = label_value(document, *m1), v2 = label_value(document, *m2);
  if (kind == "cagr") {
    const double periods = std::abs(static_cast<double>(ends->c2) - static_cast<double>(ends->c1));
    // A growth rate needs positive values at both ends. From 100 to 121 over two periods it is the
    // square root of 1.21, less 1, which is 10 %.
    if (periods == 0 || v1 <= 0 || v2 <= 0) return "CAGR n/a";
    return "CAGR " + signed_text(100 * (std::pow(v2 / v1, 1 / periods) - 1)) + "%";
  }
  // The difference in the numbers of the bars it joins: their labels' format, else the value
  // axis's (a 100 % chart's shares always in the axis's percent).
  const double d = m2->value - m1->value;
  const auto series = model_series_of(drawn->built, ends->s2);
  const model::ChartSeries* drawn_series =
      series && *series < drawn->built.chart.series.size() ? &drawn->built.chart.series[*series] : nullptr;
  ChartNumberFormat format = chart_axis_number_format(document, drawn_series && drawn_series->secondary);
  // The test is whether the type holds shares at all, not which unit they are in. Where it holds
  // none, the label format of the end series, if there is one, replaces the axis format.
  if (drawn_series && !chart_axis_holds_fractions(document.type)) {
    if (const auto& own = chart_label_format(document, *drawn_series)) format = *own;
  }
  // The sign is written here and the format gets the absolute value, so a negative difference does
  // not receive a second minus.
  std::string text = (d > 0 ? "+" : d < 0 ? "\u2212" : "") + chart_number_text(format, std::abs(d));
  // Dividing by the absolute start value keeps the sign of the change: from -50 to 25 it is 100 *
  // 75 / 50 = +150 %. A start of zero has no relative change, so that part is left out.
  if (v1 != 0) text += " (" + signed_text(100 * (v2 - v1) / std::abs(v1)) + "%)";
  return text;
}

// Reduces the markup to text with line breaks. Closing paragraphs and divs end a line, and
// trailing breaks and spaces are removed, so "<p>A</p><p>B</p>" becomes A and B on two lines with
// no empty third one.
std::string text_box_plain_text(std::string_view html) {
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const auto end = html.find('>', i);
      // A "<" that is never closed ends the conversion, and the rest of the input is dropped.
      if (end == std::string_view::npos) break;
      const std::string tag = base::ascii_lower(html.substr(i + 1, end - i - 1));
      if (tag.starts_with("br") || tag == "/p" || tag == "/div") out += '\n';
      i = end + 1;
      continue;
    }
    if (html[i] == '&') {
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},  {"&quot;", '"'},
          {"&#39;", '\''}, {"&apos;", '\''}, {"&nbsp;", ' '}};
      bool matched = false;
      for (const auto& [name, c] : kEntities) {
        if (html.substr(i).starts_with(name)) {
          out += c;
          // Moving past the whole entity means its result is not decoded again: "&amp;lt;" gives
          // the text "&lt;", not "<". An entity outside the table is copied as written.
          i += name.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += html[i++];
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

void draw_chart_marks(render::RenderCanvas& canvas, const model::ColorContext& colors, const ChartRecord& document,
                      const ModelChart& built, const ChartLayout& layout, double scale, ChartLayout& overlay) {
  // The layout is in device pixels and the base text size is worked out in canvas pixels, so the
  // size is divided by scale going in and multiplied by it coming out.
  const double text_size =
      render::chart_base_text_size(built.chart, layout.width / scale, layout.height / scale) * scale;
  render::ChartLayoutRecorder recorder(overlay);
  const DrawnChart drawn{built, layout};
  Marker marker{canvas, colors, recorder, layout.width, {}};
  // Annotations that are refused are skipped without an error. Text boxes follow in a second pass,
  // so they lie over the annotations where the two overlap.
  for (const ChartAnnotation& a : document.annotations)
    if (!annotation_refusal(document, a)) draw_annotation(marker, document, a, drawn, scale, text_size);
  for (const ChartTextBox& box : document.text_boxes)
    draw_text_box(canvas, colors, box, layout, scale, text_size, recorder);
}

}  // namespace pelnor::pages
