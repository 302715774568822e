/*
 * Settles for each data point whether it has a label, what the label says, how it looks and where
 * it lands, then draws it within the chart frame. Settings are looked up from the point's own
 * label outward to its series and the chart. An empty text means there is nothing to draw, and
 * callers skip the point. Drawing shifts, wraps or clips a label that does not fit, and what is
 * lost on the way is added to the counters of the left-out sink; without a sink the counts are
 * dropped.
 */
#include "slide-editor/render/chart/chart_point_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/numfmt.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_label_color.h"
#include "slide-editor/render/chart/chart_labels.h"
#include "slide-editor/render/chart/chart_layout_sink.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render {

namespace {

// A series that states its choice overrules the chart's flag either way; the flag counts only
// where the series is silent.
bool series_labels_shown(const model::Chart& chart, const model::ChartSeries& series) {
  return series.show_labels == model::kShowLabelsNotStated ? chart.data_labels
                                                           : series.show_labels == model::kShowLabelsShown;
}

// Whether a point's own label says it is shown (none where it leaves that to its series).
std::optional<bool> point_says_shown(const model::ChartPointLabel& label) {
  // Deletion is tested first, so a deleted label that still carries text stays hidden. Content
  // with no parts is a statement too: it hides the label instead of leaving the choice to the
  // series.
  if (label.deleted) return false;
  if (label.text || !label.runs.empty()) return true;
  if (label.content) return !label.content->parts.empty();
  return std::nullopt;
}

// A format that cannot be rendered throws RenderFailure, so a label never goes out with part of
// its text silently missing for that reason.
std::string render_or_fail(std::string_view code, double value, const model::Chart& chart) {
  auto text = model::number_format_render(code, value, chart.language, model::chart_number_rounding(chart));
  if (!text) throw RenderFailure("chart data label: " + text.error());
  return std::move(*text);
}

// The share is a fraction, so a format without a percent sign is passed over: 0.25 under "0.00"
// would read 0.25, while "0%" gives 25%.
std::string percentage_text(const model::Chart& chart, const std::optional<std::string>& format, double share) {
  const bool own = format && format->find('%') != std::string::npos;
  return render_or_fail(own ? std::string_view(*format) : std::string_view("0%"), share, chart);
}

}  // namespace

// One point that says it is shown is enough, even in a series with labels off. True does not mean
// that each point has a label: chart_point_label_shown still decides point by point.
bool chart_point_labels_shown(const model::Chart& chart, const model::ChartSeries& series) {
  if (series_labels_shown(chart, series)) return true;
  return std::any_of(series.point_labels.begin(), series.point_labels.end(),
                     [](const model::ChartPointLabel& l) { return point_says_shown(l).value_or(false); });
}

bool chart_point_label_shown(const model::Chart& chart, const model::ChartSeries& series, std::size_t i) {
  if (const model::ChartPointLabel* own = model::series_point_label(series, i)) {
    if (const auto said = point_says_shown(*own)) return *said;
  }
  return series_labels_shown(chart, series);
}

namespace {

// The sources are tried in order: the point's fixed text, its runs with their fields, the listed
// content parts, and last the cell text or the value. With `count` false the same text is built
// but the counters are left alone.
std::string point_label(const model::Chart& chart, const model::ChartSeries& series, std::size_t i, double value,
                        std::optional<double> share, bool count) {
  if (!chart_point_label_shown(chart, series, i)) return {};
  const model::ChartPointLabel* point = model::series_point_label(series, i);
  if (point && point->text) return *point->text;
  // The list may be shorter than the series, so null means no entry for this point, and an entry
  // may itself be empty; hence the double test `own && *own` below.
  const std::optional<std::string>* own = i < series.label_texts.size() ? &series.label_texts[i] : nullptr;
  const model::DataLabelContent& content =
      point && point->content ? *point->content : model::series_label_content(chart, series);
  // Used for percentages only; value_text looks at the point's number format by itself.
  const std::optional<std::string>& format =
      point && point->number_format ? point->number_format : series.label_number_format;
  const auto value_text = [&] {
    // A label writer on the series wins over the point's number format, which is then not used for
    // the value.
    if (point && point->number_format && !series.label_writer) return render_or_fail(*point->number_format, value, chart);
    return chart_label_text(chart, series, value);
  };
  if (point && !point->runs.empty()) {
    // The author's words with each field filled in; a field of a kind not filled here keeps
    // the text it was saved with, counted as a part left out.
    std::string out;
    std::size_t unfilled = 0;
    for (const model::ChartLabelRun& run : point->runs) {
      if (!run.field) {
        out += run.text;
        continue;
      }
      // The conditions on data are part of the branches, so a category index past the list or a
      // percentage without a finite share falls to the last branch, keeps its saved text and is
      // counted.
      const std::string& field = *run.field;
      if (field == "VALUE" || field == "YVALUE") {
        out += value_text();
      } else if ((field == "CATEGORYNAME" || field == "XVALUE") && i < chart.categories.size()) {
        out += chart.categories[i];
      } else if (field == "SERIESNAME") {
        out += series.name;
      } else if (field == "PERCENTAGE" && share && std::isfinite(*share)) {
        out += percentage_text(chart, format, *share);
      } else if (field == "CELLRANGE" && !series.label_texts.empty()) {
        // The text of the point's cell; a point the range gives none draws nothing for it.
        if (own && *own) out += **own;
      } else {
        out += run.text;
        ++unfilled;
      }
    }
    if (unfilled > 0 && count) chart_count_label_fields_unfilled(unfilled);
    return out;
  }
  // Only the series' content can be empty here, since a point's own empty content has already
  // counted as not shown.
  if (content.parts.empty()) return own && *own ? **own : value_text();
  const std::string separator = model::data_label_separator(content, chart.kind);
  std::string out;
  bool any = false;
  std::size_t dropped = 0;
  // Empty parts are skipped together with their separator: "North", an empty category and "12"
  // joined by ", " give "North, 12".
  const auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (any) out += separator;
    out += part;
    any = true;
  };
  for (const model::DataLabelPart part : content.parts) {
    switch (part) {
      case model::DataLabelPart::series_name:
        add(series.name);
        break;
      case model::DataLabelPart::category_name:
        if (i < chart.categories.size()) add(chart.categories[i]);
        break;
      case model::DataLabelPart::value:
        add(value_text());
        break;
      case model::DataLabelPart::percentage:
        // Line and scatter labels pass no share, so a percentage part asked for there is dropped
        // and counted.
        if (share && std::isfinite(*share)) add(percentage_text(chart, format, *share));
        else ++dropped;
        break;
      case model::DataLabelPart::text:
        if (own && *own) add(**own);
        break;
    }
  }
  // When nothing else is left, the whole label counts as one left out; otherwise only the dropped
  // parts are counted.
  if (dropped > 0 && count) {
    if (out.empty()) chart_count_labels_left_out(1);
    else chart_count_label_parts_left_out(dropped);
  }
  return out;
}

}  // namespace

// Each call adds to the counters, so asking twice for one label counts its missing parts twice;
// chart_point_label_text_only gives the same text without counting.
std::string chart_point_label(const model::Chart& chart, const model::ChartSeries& series, std::size_t i,
                              double value, std::optional<double> share) {
  return point_label(chart, series, i, value, share, true);
}

std::string chart_point_label_text_only(const model::Chart& chart, const model::ChartSeries& series, std::size_t i,
                                        double value, std::optional<double> share) {
  return point_label(chart, series, i, value, share, false);
}

// An empty result leaves the place to the caller; a line series then puts the label above its
// point.
std::optional<model::DataLabelPosition> chart_point_label_position(const model::Chart& chart,
                                                                   const model::ChartSeries& series, std::size_t i) {
  if (const model::ChartPointLabel* point = model::series_point_label(series, i); point && point->position)
    return point->position;
  return series.label_position ? series.label_position : chart.data_label_position;
}

// An empty result means that no level states a colour, and the caller picks one.
std::optional<model::Rgba> chart_point_label_color(const model::ColorContext& colors, const model::Chart& chart,
                                                   const model::ChartSeries& series, std::size_t i) {
  const model::ChartPointLabel* point = model::series_point_label(series, i);
  const std::optional<model::Color>& said = point && point->color ? point->color
                                            : series.label_color  ? series.label_color
                                                                  : chart.data_label_color;
  if (!said) return std::nullopt;
  return model::color_resolve(colors, *said);
}

// The chart's size is not looked up here: the caller passes it in as the fallback. A size that is
// zero, negative or not finite is ignored.
double chart_point_label_size(const model::ChartSeries& series, std::size_t i, double size) {
  const model::ChartPointLabel* point = model::series_point_label(series, i);
  return point && point->text_size && std::isfinite(*point->text_size) && *point->text_size > 0 ? *point->text_size
                                                                                                 : size;
}

double chart_point_label_angle(const model::Chart& chart, const model::ChartSeries& series, std::size_t i) {
  const model::ChartPointLabel* point = model::series_point_label(series, i);
  // The level is chosen before the value is checked, so a point's angle that is not finite gives 0
  // and not the series' angle. Zero takes the upright path in chart_draw_data_label.
  const std::optional<double> angle =
      point && point->angle ? point->angle : series.label_angle ? series.label_angle : chart.data_label_angle;
  return angle && std::isfinite(*angle) ? *angle : 0.0;
}

bool chart_point_label_bold(const model::Chart& chart, const model::ChartSeries& series, std::size_t i) {
  const model::ChartPointLabel* point = model::series_point_label(series, i);
  // A stated false wins as well, so one point can be plain in a bold series.
  if (point && point->bold) return *point->bold;
  return series.labels_bold.value_or(chart.data_labels_bold);
}

// Offsets are fractions of the frame: 0.1 in a frame 400 wide moves the room 40 to the right. Both
// edges move together, so its size is kept, and an offset that is not finite counts as 0 on its
// axis alone.
Box chart_point_label_moved(const model::ChartSeries& series, std::size_t i, Box room, double w, double h) {
  const model::ChartPointLabel* point = model::series_point_label(series, i);
  if (point == nullptr) return room;
  const double dx = std::isfinite(point->offset_x) ? point->offset_x * w : 0;
  const double dy = std::isfinite(point->offset_y) ? point->offset_y * h : 0;
  return {room.x0 + dx, room.y0 + dy, room.x1 + dx, room.y1 + dy};
}

// Callers draw at 0.9 of the unit, so dividing here gives them the stated size back: 18 makes a
// unit of 20, and 0.9 * 20 is 18.
double chart_data_label_unit(const model::Chart& chart, double s) {
  const auto& size = chart.data_label_text_size;
  return size && std::isfinite(*size) && *size > 0 ? *size / 0.9 : s;
}

namespace {

// Added in 64 bits, so a full 32-bit counter stays at its maximum and does not wrap round to a
// small number.
void add_saturating(std::uint32_t& count, std::size_t n) {
  const std::uint64_t sum = std::uint64_t{count} + n;
  count = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
}

}  // namespace

namespace {

// The text broken at spaces into lines at most `width` wide where it can be (a word wider than
// that keeps a line of its own); its own line breaks kept.
std::string wrap_at_spaces(const model::ColorContext& colors, std::string_view text, double size, bool bold,
                           double width) {
  std::string out;
  for (bool first_paragraph = true;; first_paragraph = false) {
    const auto lf = text.find('\n');
    const std::string_view paragraph = text.substr(0, lf);
    if (!first_paragraph) out += '\n';
    std::string line;
    // The `<=` lets an empty paragraph through once, as one empty word, and does the same for the
    // end of a paragraph that closes with a space.
    for (std::size_t at = 0; at <= paragraph.size();) {
      const auto space = paragraph.find(' ', at);
      const std::string_view word = paragraph.substr(at, space == std::string_view::npos ? space : space - at);
      const std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
      // A word on an empty line is taken unmeasured, so one that is too wide cannot stall the
      // loop. If only "a bb" fits, "a bb ccc" becomes "a bb" and "ccc", with the line break in
      // place of the space.
      if (!line.empty() && chart_text_size(colors, longer, size, bold).width > width) {
        out += line + "\n";
        line = std::string(word);
      } else {
        line = longer;
      }
      if (space == std::string_view::npos) break;
      at = space + 1;
    }
    out += line;
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return out;
}


// A turned label: its upright box placed in the room, moved inside the frame where it fits
// there, and (for a deck's label that states no colour) judged over all that box covers.
void draw_turned_label(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                       std::string_view text, Box room, double size, bool bold, ChartAlign align, ChartAnchor anchor,
                       ChartLabelInk ink, double w, double h, double angle) {
  // Two sizes are in play: the turned one places the box, while the flat one goes to the drawing
  // call, which turns the text about the box's centre.
  const ChartTextSize flat = chart_text_size(colors, text, size, bold);
  Box at = chart_text_box_in_room(room, chart_turned_text_size(flat, angle), align, anchor);
  // How far a span must move to lie in 0..limit: -5..45 in 100 moves by 5, 80..110 by -10. One
  // longer than the limit stays where it is.
  const auto shift = [](double lo, double hi, double limit) {
    if (hi - lo > limit) return 0.0;
    return lo < 0 ? -lo : hi > limit ? limit - hi : 0.0;
  };
  const double dx = shift(at.x0, at.x1, w), dy = shift(at.y0, at.y1, h);
  at = {at.x0 + dx, at.y0 + dy, at.x1 + dx, at.y1 + dy};
  // Judged, as an upright label is, over all its upright box covers.
  const model::Rgba color =
      ink.judged_over ? chart_deck_label_color(colors, *ink.judged_over, at, ink.color) : ink.color;
  render_chart_text_turned(canvas, colors, transform, text, {(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2}, flat, angle,
                           size, align, color, bold);
}

}  // namespace

// Works from cheap to costly and stops at the first step that suffices: a width bound, a real
// measurement, wrapping to the frame, a shift inside it, and clipping last. The room is only what
// the text is aligned in; the text may reach past it, so the checks are made on the text's own
// extent.
void chart_draw_data_label(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                           std::string_view text, Box room, double size, bool bold, ChartAlign align,
                           ChartAnchor anchor, ChartLabelInk ink, double w, double h, double angle) {
  // Turned labels are only shifted, with no wrapping, clipping or counting.
  if (angle != 0) return draw_turned_label(canvas, colors, transform, text, room, size, bold, align, anchor, ink, w, h,
                                           angle);
  // `drawn` in `at`, in its colour: a judged label's chosen for where its text lies.
  const auto render = [&](std::string_view drawn, Box at) {
    if (ink.judged_over == nullptr) {
      return render_chart_text(canvas, colors, transform, drawn, at, size, align, anchor, ink.color, bold);
    }
    render_chart_text_in_color_of(canvas, colors, transform, drawn, at, size, align, anchor, bold, [&](Box lies) {
      return chart_deck_label_color(colors, *ink.judged_over, lies, ink.color);
    });
  };
  // Where text of the size `m` reaches in its room.
  const auto extent = [&](ChartTextSize m) { return chart_text_box_in_room(room, m, align, anchor); };
  const auto inside = [&](const Box& b) { return b.x0 >= 0 && b.y0 >= 0 && b.x1 <= w && b.y1 <= h; };
  const auto draw = [&](Box at) { render(text, at); };
  // A bound no face draws the text past, before it is measured.
  const double lines = static_cast<double>(std::count(text.begin(), text.end(), '\n') + 1);
  // If even the bound fits, so does the text, and measuring is skipped; two lines at size 10 are
  // taken as 26 high.
  if (inside(extent({chart_label_width_bound(text) * size, 1.3 * lines * size}))) return draw(room);
  ChartTextSize m = chart_text_size(colors, text, size, bold);
  if (inside(extent(m))) return draw(room);
  // Wider than the frame: broken into lines at its spaces to the frame's width, across the
  // whole of it.
  const bool wrap = m.width > w;
  std::string lines_drawn;
  if (wrap) {
    // The room now spans the whole frame, so its old horizontal place is gone and only the
    // alignment decides where lines sit. The size is measured again because the shift and the cut
    // below depend on it.
    room.x0 = 0, room.x1 = w;
    lines_drawn = wrap_at_spaces(colors, text, size, bold, w);
    m = chart_text_size(colors, lines_drawn, size, bold);
  }
  const Box e = extent(m);
  // Still larger than the frame (a word wider than it, more lines than it is tall): cut at its edge.
  const bool cut = m.width > w + 1e-9 || m.height > h + 1e-9;
  const auto shift = [](double lo, double hi, double limit) {
    if (hi - lo > limit) return 0.0;
    return lo < 0 ? -lo : hi > limit ? limit - hi : 0.0;
  };
  const double dx = shift(e.x0, e.x1, w), dy = shift(e.y0, e.y1, h);
  // The room is moved by what the text needs, so the text, aligned in it as before, moves by the
  // same amount.
  room = {room.x0 + dx, room.y0 + dy, room.x1 + dx, room.y1 + dy};
  // A label both wrapped and cut counts as cut only. The transform is set first so that the clip
  // rectangle is in frame units, and the layer pushed here is popped after the text is drawn.
  if (cut) {
    chart_count_labels_cut(1);
    canvas_set_transform(canvas, transform);
    canvas_push_clip_layer(canvas, rect_path(0, 0, w, h));
  } else if (wrap) {
    chart_count_labels_wrapped(1);
  }
  if (wrap) {
    const ChartTextRole& role = chart_text_role();
    // Same role as before, plus whether the text was really changed: a single word too wide for
    // the frame goes through wrapping and comes out the same.
    const ChartTextRoleScope wrapped(role.kind, role.axis, role.series, role.point, lines_drawn != text);
    render(lines_drawn, room);
  } else {
    draw(room);
  }
  if (cut) canvas_pop_layer(canvas);
}

void chart_count_labels_cut(std::size_t labels) {
  if (ChartLeftOut* left_out = chart_left_out_sink()) add_saturating(left_out->labels_cut, labels);
}

void chart_count_labels_wrapped(std::size_t labels) {
  if (ChartLeftOut* left_out = chart_left_out_sink()) add_saturating(left_out->labels_wrapped, labels);
}

void chart_count_labels_left_out(std::size_t labels) {
  if (ChartLeftOut* left_out = chart_left_out_sink()) add_saturating(left_out->data_labels, labels);
}

void chart_count_label_parts_left_out(std::size_t parts) {
  if (ChartLeftOut* left_out = chart_left_out_sink()) add_saturating(left_out->label_parts, parts);
}

// An unfilled field goes into both counters, so label_parts already includes the fields and the
// two must not be added up.
void chart_count_label_fields_unfilled(std::size_t fields) {
  if (ChartLeftOut* left_out = chart_left_out_sink()) {
    add_saturating(left_out->label_parts, fields);
    add_saturating(left_out->label_fields, fields);
  }
}

void chart_count_one_series_labels_left_out(const model::Chart& chart, const model::ChartSeries& series) {
  // Leaves before walking the points when nobody collects counts or the series shows no labels.
  if (chart_left_out_sink() == nullptr || !chart_point_labels_shown(chart, series)) return;
  std::size_t n = 0;
  for (std::size_t i = 0; i < series.values.size(); ++i) {
    // A point without a value has no label to lose: with labels on, the values 3, none, 5 count as
    // 2.
    if (series.values[i] && chart_point_label_shown(chart, series, i)) ++n;
  }
  chart_count_labels_left_out(n);
}

void chart_count_series_labels_left_out(const model::Chart& chart) {
  for (const auto& series : chart.series) chart_count_one_series_labels_left_out(chart, series);
}

}  // namespace quarvelin::render
