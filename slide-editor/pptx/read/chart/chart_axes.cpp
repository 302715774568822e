// Classic charts: value and category axes, text sizes and colour, titles, the
// point texts of data references and the simple fills of chart shapes.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/chart_lists.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

// A missing child, text that is no number and an infinite or NaN value all give none, so callers
// can store the result or compare it without a check of their own.
std::optional<double> chart_child_val_f64(const PptxXmlElement& e, std::string_view name) {
  const auto v = xml_child_val(e, name);
  if (!v) return std::nullopt;
  const auto d = base::parse_decimal_f64(*v);
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

bool chart_child_is_true(const PptxXmlElement& e, std::string_view name) {
  const PptxXmlElement* c = pptx_xml_child(e, name);
  return c && pptx_xml_attr_bool(*c, "val") == kTrue;
}

namespace {

bool ax_pos_vertical(const PptxXmlElement& axis) {
  const auto pos = xml_child_val(axis, "axPos");
  // An axis without axPos counts as not vertical, which also lets it serve as the horizontal axis
  // in category_axis.
  return pos && (*pos == "l" || *pos == "r");
}

std::optional<std::string_view> first_ax_id_val(const PptxXmlElement& axis) { return xml_child_val(axis, "axId"); }

template <class F>
const PptxXmlElement* first_child_where(const PptxXmlElement& parent, std::string_view name, F&& pred) {
  for (const PptxXmlNode& n : parent.children) {
    const PptxXmlElement* e = n.element();
    if (e && pptx_xml_is_named(*e, name) && pred(*e)) return e;
  }
  return nullptr;
}

// Tries three ways in turn: the value axis with the given id, the first one at the left or right,
// then the last one of all. The last step serves charts whose value axis lies along the top or
// bottom, such as horizontal bars. Null means the plot area has no valAx.
const PptxXmlElement* primary_value_axis(const PptxXmlElement& plot_area, const std::optional<std::string>& id) {
  if (id) {
    if (const auto* ax = first_child_where(plot_area, "valAx", [&](const PptxXmlElement& e) {
          const auto v = first_ax_id_val(e);
          return v && *v == *id;
        }))
      return ax;
  }
  if (const auto* ax = first_child_where(plot_area, "valAx", ax_pos_vertical)) return ax;
  const PptxXmlElement* last = nullptr;
  for (const PptxXmlNode& n : plot_area.children) {
    if (const PptxXmlElement* e = n.element(); e && pptx_xml_is_named(*e, "valAx")) last = e;
  }
  return last;
}

const PptxXmlElement* category_axis(const PptxXmlElement& plot_area) {
  if (const auto* ax = pptx_xml_child(plot_area, "catAx")) return ax;
  if (const auto* ax = pptx_xml_child(plot_area, "dateAx")) return ax;
  // Charts with two value axes and no category axis, such as scatter charts, use the horizontal
  // one in its place.
  return first_child_where(plot_area, "valAx", [](const PptxXmlElement& e) { return !ax_pos_vertical(e); });
}

std::optional<std::string> axis_title(const PptxXmlElement& axis) {
  const PptxXmlElement* title = pptx_xml_child(axis, "title");
  if (!title) return std::nullopt;
  // A title element without any text source gets the placeholder. One whose rich text is empty
  // gives an empty string instead, because chart_read_title_text returns a value there.
  return chart_read_title_text(*title).value_or("Axis Title");
}

// min and max sit inside `scaling`, while majorUnit is a direct child of the axis. A limit that is
// not stated becomes none; without `scaling`, min and max keep what they had.
void read_scaling_range(const PptxXmlElement& axis, model::ValueAxisSettings& out) {
  if (const PptxXmlElement* scaling = pptx_xml_child(axis, "scaling")) {
    out.min = chart_child_val_f64(*scaling, "min");
    out.max = chart_child_val_f64(*scaling, "max");
  }
  out.major_unit = chart_child_val_f64(axis, "majorUnit");
}

void read_primary_axis(const PptxXmlElement& plot_area, const PptxXmlElement& axis, model::Chart& chart) {
  chart.major_gridlines = pptx_xml_child(axis, "majorGridlines") != nullptr;
  chart.minor_gridlines = pptx_xml_child(axis, "minorGridlines") != nullptr;
  read_scaling_range(axis, chart.primary_axis);
  chart.value_axis_title = axis_title(axis);
  if (const PptxXmlElement* scaling = pptx_xml_child(axis, "scaling")) {
    const auto base = chart_child_val_f64(*scaling, "logBase");
    // A base below 2 is ignored and leaves log_base as it was.
    if (base && *base >= 2) chart.log_base = base;
    chart.value_axis_reversed = xml_child_val(*scaling, "orientation") == "maxMin";
  }
  chart.primary_number_format = chart_axis_number_format(plot_area, axis);
  chart.value_axis_deleted = chart_child_is_true(axis, "delete");
}

void read_secondary_axis(const PptxXmlElement& plot_area, const PptxXmlElement* primary, model::Chart& chart) {
  // Stays none when there is no primary axis or it has no axId.
  const std::optional<std::string_view> ref = primary ? first_ax_id_val(*primary) : std::nullopt;
  for (const PptxXmlNode& n : plot_area.children) {
    const PptxXmlElement* ax = n.element();
    if (!ax || !pptx_xml_is_named(*ax, "valAx")) continue;
    // Passes over the primary axis by its id, since the loop meets it again among the children.
    if (first_ax_id_val(*ax) == ref) continue;
    // A horizontal value axis plays the category part, as in category_axis, and must not be taken
    // for a second value axis.
    if (!ax_pos_vertical(*ax)) continue;
    read_scaling_range(*ax, chart.secondary_axis);
    if (const PptxXmlElement* scaling = pptx_xml_child(*ax, "scaling"))
      chart.secondary_axis_reversed = xml_child_val(*scaling, "orientation") == "maxMin";
    chart.secondary_number_format = chart_axis_number_format(plot_area, *ax);
    chart.secondary_axis_deleted = chart_child_is_true(*ax, "delete");
    // The first axis that passes is the one used; later ones are not read.
    return;
  }
}

std::optional<double> font_size_in(const PptxXmlElement* holder) {
  if (!holder) return std::nullopt;
  const PptxXmlElement* tx_pr = pptx_xml_child(*holder, "txPr");
  return tx_pr ? chart_find_font_size(*tx_pr, 0) : std::nullopt;
}

// Turns "not stated" into false. bold_said_in keeps the two apart, which title_bold needs in order
// to report that nothing was said.
bool bold_in(const PptxXmlElement* holder) {
  if (!holder) return false;
  const PptxXmlElement* tx_pr = pptx_xml_child(*holder, "txPr");
  return tx_pr && chart_find_bold(*tx_pr, 0).value_or(false);
}

std::optional<bool> bold_said_in(const PptxXmlElement* holder) {
  if (!holder) return std::nullopt;
  const PptxXmlElement* tx_pr = pptx_xml_child(*holder, "txPr");
  return tx_pr ? chart_find_bold(*tx_pr, 0) : std::nullopt;
}

// A title is bold as its first run is: by the run's own properties, else by its paragraph's
// defaults, else by the title's text properties; nullopt where none of them says.
std::optional<bool> title_bold(const PptxXmlElement& title) {
  if (const PptxXmlElement* rich = pptx_xml_child_path(title, {"tx", "rich"})) {
    for (const PptxXmlNode& n : rich->children) {
      const PptxXmlElement* p = n.element();
      // A paragraph without a run decides nothing, so the search moves on to the next paragraph.
      if (!p || !pptx_xml_is_named(*p, "p")) continue;
      const PptxXmlElement* defaults = pptx_xml_child_path(*p, {"pPr", "defRPr"});
      for (const PptxXmlNode& r : p->children) {
        const PptxXmlElement* run = r.element();
        if (!run || !pptx_xml_is_named(*run, "r")) continue;
        if (const PptxXmlElement* props = pptx_xml_child(*run, "rPr")) {
          if (const auto b = pptx_xml_attr_opt_bool(*props, "b")) return *b;
        }
        if (defaults) {
          if (const auto b = pptx_xml_attr_opt_bool(*defaults, "b")) return *b;
        }
        // The first run settles the matter: later runs are not looked at, even when neither this
        // run nor its paragraph states `b`.
        return bold_said_in(&title);
      }
    }
  }
  return bold_said_in(&title);
}

std::optional<bool> axis_title_bold(const PptxXmlElement* axis) {
  const PptxXmlElement* title = axis ? pptx_xml_child(*axis, "title") : nullptr;
  return title ? title_bold(*title) : std::nullopt;
}

std::optional<model::Color> text_color_in(const PptxXmlElement* holder) {
  if (!holder) return std::nullopt;
  const PptxXmlElement* tx_pr = pptx_xml_child(*holder, "txPr");
  return tx_pr ? chart_find_text_color(*tx_pr, 0) : std::nullopt;
}

}  // namespace

// Goes through the axis ids collected from the chart groups and returns the first whose value axis
// does not look like a secondary one. If "2" crosses at "max" and "1" stands at the left, the ids
// "2", "1" give "1".
std::optional<std::string> chart_primary_value_axis_id(const PptxXmlElement& plot_area) {
  const std::vector<AxisRef> axes = chart_read_axes(plot_area.children);
  const std::vector<std::string> group_ids = chart_collect_axis_ids(plot_area.children, axes);
  for (const std::string& id : group_ids) {
    const PptxXmlElement* ax = first_child_where(plot_area, "valAx", [&](const PptxXmlElement& e) {
      const auto v = first_ax_id_val(e);
      return v && *v == id;
    });
    if (!ax) continue;
    if (const auto crosses = xml_child_val(*ax, "crosses"); crosses && *crosses == "max") continue;
    // An axis at the top or right is taken as secondary here, though the right side counts as
    // vertical in ax_pos_vertical.
    if (const auto pos = xml_child_val(*ax, "axPos"); pos && (*pos == "t" || *pos == "r")) continue;
    return id;
  }
  // No axis passed, so the first id stands in. It may name no valAx; primary_value_axis then goes
  // by position.
  if (!group_ids.empty()) return group_ids.front();
  return std::nullopt;
}

// `chart.kind` and `chart.series` must be filled before this call, because they decide whether a
// secondary axis is read. The axes are found first, since the text sizes, weights and colours
// further down come from the same elements.
void chart_read_axes_and_text(const PptxXmlElement& chart_space, const PptxXmlElement& chart_elem,
                              const PptxXmlElement& plot_area, const std::optional<std::string>& primary_id,
                              model::Chart& chart) {
  const PptxXmlElement* value_axis = primary_value_axis(plot_area, primary_id);
  if (value_axis) read_primary_axis(plot_area, *value_axis, chart);
  // A second axis is read only for a combo chart in which at least one series uses it.
  if (chart.kind == model::chart_kind::kCombo &&
      std::any_of(chart.series.begin(), chart.series.end(), [](const model::ChartSeries& s) { return s.secondary; })) {
    read_secondary_axis(plot_area, value_axis, chart);
  }
  const PptxXmlElement* cat_axis = category_axis(plot_area);
  if (cat_axis) {
    if (const PptxXmlElement* scaling = pptx_xml_child(*cat_axis, "scaling")) {
      const auto orientation = xml_child_val(*scaling, "orientation");
      chart.category_axis_reversed = orientation && *orientation == "maxMin";
    }
    // A stated value (crossesAt) holds over a named place (crosses); autoZero is the default.
    if (const auto at = chart_child_val_f64(*cat_axis, "crossesAt"); at && std::isfinite(*at)) {
      chart.category_axis_crosses = model::AxisCrossing::value;
      chart.category_axis_crosses_at = *at;
    } else if (const auto crosses = xml_child_val(*cat_axis, "crosses")) {
      // "autoZero" and unknown words match neither test and leave the crossing at its default.
      if (*crosses == "max") chart.category_axis_crosses = model::AxisCrossing::maximum;
      if (*crosses == "min") chart.category_axis_crosses = model::AxisCrossing::minimum;
    }
    chart.category_axis_title = axis_title(*cat_axis);
    // Turned labels (where unsaid, the turn is left to the renderer) and a label on every n-th
    // category.
    chart.category_label_angle = chart_text_angle(*cat_axis);
    if (const auto skip = xml_child_val(*cat_axis, "tickLblSkip")) {
      if (const auto n = base::parse_u64(base::trim(*skip)); n && *n >= 1) {
        // 0 and text that is no number are ignored. The cap comes before the narrowing cast, which
        // would otherwise wrap: 5000000000 becomes 4294967295, not 705032704.
        chart.category_label_skip = static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, UINT32_MAX));
      }
    }
  }
  const PptxXmlElement* legend = pptx_xml_child(chart_elem, "legend");
  // The first holder that states a size wins. Any of the three may be null, which font_size_in
  // takes as nothing stated.
  for (const PptxXmlElement* holder : {value_axis, cat_axis, legend}) {
    if ((chart.axis_text_size = font_size_in(holder))) break;
  }
  // The chart-wide text properties count only when no axis and no legend gave a size.
  if (!chart.axis_text_size) chart.axis_text_size = font_size_in(&chart_space);
  // These three weights come only from the element's own txPr; bold text properties on the chart
  // space do not reach them.
  chart.category_labels_bold = bold_in(cat_axis);
  chart.value_labels_bold = bold_in(value_axis);
  chart.legend_bold = bold_in(legend);
  chart.category_axis_title_bold = axis_title_bold(cat_axis);
  chart.value_axis_title_bold = axis_title_bold(value_axis);
  if (const PptxXmlElement* title = pptx_xml_child(chart_elem, "title")) {
    // An unstated weight becomes false here, whereas the axis titles above keep it as none.
    chart.title_bold = title_bold(*title).value_or(false);
    const PptxXmlElement* rich = pptx_xml_child_path(*title, {"tx", "rich"});
    // Sizes in the title's rich text win over the one in its txPr.
    if (rich) chart.title_text_size = chart_find_font_size(*rich, 0);
    if (!chart.title_text_size) chart.title_text_size = font_size_in(title);
  }
  // The chart space comes last, so a colour on an axis or the legend wins over the chart-wide one.
  for (const PptxXmlElement* holder : {value_axis, cat_axis, legend, &chart_space}) {
    if ((chart.text_color = text_color_in(holder))) break;
  }
  // Kept apart as well, because text_color may have come from an axis or the legend.
  chart.space_text_color = text_color_in(&chart_space);
}

namespace {

// The first run property (of a defRPr or rPr, depth first) that `read` gives within the
// search depth.
template <class Read>
auto find_run_property(const PptxXmlElement& element, unsigned depth, const Read& read) -> decltype(read(element)) {
  // Ends the recursion on deeply nested input. Callers start at depth 0, and each level of
  // elements adds one.
  if (depth > kChartTextSearchDepth) return std::nullopt;
  for (const PptxXmlNode& n : element.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    // The properties are tried before their own children. When `read` gives none, the search goes
    // on: a defRPr without `sz` followed by an rPr with `sz` 1200 gives 12 points.
    if (pptx_xml_is_named(*c, "defRPr") || pptx_xml_is_named(*c, "rPr")) {
      if (auto found = read(*c)) return found;
    }
    if (auto found = find_run_property(*c, depth + 1, read)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> chart_find_font_size(const PptxXmlElement& element, unsigned depth) {
  return find_run_property(element, depth, [](const PptxXmlElement& props) -> std::optional<double> {
    // `sz` is in hundredths of a point: 1800 gives 18, and 50 would give 0.5 but is raised to 1.
    // Zero or less counts as not stated, so the search continues.
    if (const auto sz = pptx_xml_attr_f64(props, "sz"); sz && *sz > 0) return std::clamp(*sz / 100.0, 1.0, 400.0);
    return std::nullopt;
  });
}

// A stated false ends the search just as true does; only properties that do not state `b` are
// passed over.
std::optional<bool> chart_find_bold(const PptxXmlElement& element, unsigned depth) {
  return find_run_property(element, depth,
                           [](const PptxXmlElement& props) { return pptx_xml_attr_opt_bool(props, "b"); });
}

std::optional<double> chart_text_angle(const PptxXmlElement& holder) {
  // A `rot` in range wins over `vert`, even when it is 0: -2700000 gives -45 degrees, while 0 with
  // "vert270" gives 0. `vert` counts only when `rot` is missing or out of range.
  const PptxXmlElement* body = pptx_xml_child_path(holder, {"txPr", "bodyPr"});
  if (!body) return std::nullopt;
  // 60000ths of a degree within a quarter turn either way; a value past it (the office programs
  // write -60000000 where they state none) leaves the turn unsaid.
  if (const auto rot = pptx_xml_attr_i64(*body, "rot"); rot && *rot >= -5400000 && *rot <= 5400000)
    return static_cast<double>(*rot) / 60000.0;
  // Vertical text: a quarter turn, clockwise or back.
  const auto vert = pptx_xml_attr(*body, "vert");
  if (vert == "vert" || vert == "eaVert") return 90.0;
  if (vert == "vert270") return -90.0;
  return std::nullopt;
}

std::optional<model::Color> chart_find_text_color(const PptxXmlElement& element, unsigned depth) {
  return find_run_property(element, depth, [](const PptxXmlElement& props) -> std::optional<model::Color> {
    if (const auto fill = chart_read_shape_fill(&props)) {
      // Only a solid fill gives a text colour; with no fill or a gradient the search goes on to
      // the next run properties.
      if (const auto* solid = std::get_if<model::SolidFill>(&*fill)) return solid->color;
    }
    return std::nullopt;
  });
}

// None means there is no text source at all; an empty string means rich text is there but holds
// nothing. axis_title relies on this difference.
std::optional<std::string> chart_read_title_text(const PptxXmlElement& title) {
  const PptxXmlElement* tx = pptx_xml_child(title, "tx");
  if (!tx) return std::nullopt;
  if (const PptxXmlElement* rich = pptx_xml_child(*tx, "rich")) {
    std::string out;
    bool first = true;
    for (const PptxXmlNode& n : rich->children) {
      const PptxXmlElement* p = n.element();
      if (!p || !pptx_xml_is_named(*p, "p")) continue;
      // The break goes before each paragraph but the first, so an empty paragraph in the middle
      // leaves a blank line.
      if (!first) out.push_back('\n');
      first = false;
      pptx_xml_collect_text(*p, out);
    }
    return out;
  }
  // Without rich text the title comes from a reference; the first `v` below it is used.
  if (const PptxXmlElement* v = pptx_xml_find_descendant(*tx, "v")) return pptx_xml_text(*v);
  return std::nullopt;
}

std::vector<std::string> chart_read_cache_texts(const PptxXmlElement& cache, ChartPointBudget& budget) {
  // The budget is shared between references, so a chart with many of them is held to one total as
  // well as to the limit for each.
  const size_t limit = static_cast<size_t>(std::min<uint64_t>(budget.left, kChartPointsPerReference));
  size_t count = 0;
  if (const PptxXmlElement* pt_count = pptx_xml_child(cache, "ptCount")) {
    if (const auto v = pptx_xml_attr_i64(*pt_count, "val")) {
      // The stated count is clamped before the list is allocated, so a huge ptCount can't ask for
      // more than `limit` strings, and a negative one gives 0.
      count = static_cast<size_t>(std::clamp<int64_t>(*v, 0, static_cast<int64_t>(limit)));
    }
  }
  std::vector<std::string> out(count);
  size_t visited = 0;
  for (const PptxXmlNode& n : cache.children) {
    const PptxXmlElement* pt = n.element();
    if (!pt || !pptx_xml_is_named(*pt, "pt")) continue;
    // Counts the points looked at, including those skipped below, so repeated or out-of-range
    // indexes can't stretch the loop.
    if (visited++ == kChartPointsPerReference) break;
    const uint64_t index = clamp_u32(pptx_xml_attr_i64(*pt, "idx").value_or(0));
    if (index >= limit) continue;
    // A point past the stated count makes the list grow: with ptCount 2, an `idx` of 4 gives five
    // entries, and those without a point stay empty. The check above keeps the size within
    // `limit`.
    if (index >= out.size()) out.resize(index + 1);
    const PptxXmlElement* v = pptx_xml_child(*pt, "v");
    out[index] = v ? pptx_xml_text(*v) : std::string();
  }
  // Gaps are charged too, since they take up entries. The min keeps the unsigned budget from
  // wrapping below 0.
  budget.left -= std::min<uint64_t>(budget.left, out.size());
  return out;
}

std::vector<std::string> chart_read_point_texts(const PptxXmlElement& reference, ChartPointBudget& budget) {
  const size_t limit = static_cast<size_t>(std::min<uint64_t>(budget.left, kChartPointsPerReference));
  const PptxXmlElement* source = nullptr;
  // The order of these names decides, not the order in the document: cached text is taken before
  // cached numbers, and both before literals.
  for (std::string_view name : {"strCache", "numCache", "strLit", "numLit"}) {
    if ((source = pptx_xml_find_descendant(reference, name))) break;
  }
  // Returns at once because chart_read_cache_texts has already charged the budget; going on to the
  // end would charge it twice.
  if (source) return chart_read_cache_texts(*source, budget);
  std::vector<std::string> out;
  if (const PptxXmlElement* multi = pptx_xml_find_descendant(reference, "multiLvlStrCache");
      multi && pptx_xml_child(*multi, "lvl")) {
    // Only the first level of a multi-level category list is read.
    out = xml_collect_text_children(pptx_xml_child(*multi, "lvl")->children, limit);
  } else if (const PptxXmlElement* v = pptx_xml_child(reference, "v"); v && budget.left > 0) {
    out.push_back(pptx_xml_text(*v));
  }
  budget.left -= std::min<uint64_t>(budget.left, out.size());
  return out;
}

// The first fill element among the direct children decides, and other children are passed over. A
// null element gives none, so callers can hand on a child that may be missing.
std::optional<model::Fill> chart_read_shape_fill(const PptxXmlElement* element) {
  if (!element) return std::nullopt;
  for (const PptxXmlNode& n : element->children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    if (pptx_xml_is_named(*c, "noFill")) return model::Fill(model::NoFill{});
    if (pptx_xml_is_named(*c, "solidFill")) {
      auto color = dml_read_first_color(*c);
      // A solid fill without a readable colour ends the search as unstated; a fill after it is not
      // tried.
      if (!color) return std::nullopt;
      return model::fill_solid(std::move(*color));
    }
    if (pptx_xml_is_named(*c, "gradFill")) return model::Fill(dml_read_gradient_fill(*c));
  }
  return std::nullopt;
}

std::optional<std::string> chart_series_format_code(const PptxXmlElement& series) {
  const PptxXmlElement* values = pptx_xml_child(series, "val");
  // Series with x and y values keep their numbers in yVal instead of val.
  if (!values) values = pptx_xml_child(series, "yVal");
  if (!values) return std::nullopt;
  const PptxXmlElement* cache = pptx_xml_find_descendant(*values, "numCache");
  if (!cache) return std::nullopt;
  const PptxXmlElement* code = pptx_xml_child(*cache, "formatCode");
  if (!code) return std::nullopt;
  return pptx_xml_text(*code);
}

// Uses the axis's own format unless it is missing or linked to the source; then a series drawn on
// that axis supplies it. A linked axis takes "0%" from its series, but if the series says
// "General", the axis's own formatCode is used after all.
std::optional<std::string> chart_axis_number_format(const PptxXmlElement& plot_area, const PptxXmlElement& axis) {
  const PptxXmlElement* num_fmt = pptx_xml_child(axis, "numFmt");
  const auto linked = num_fmt ? pptx_xml_attr(*num_fmt, "sourceLinked") : std::nullopt;
  if (!num_fmt || (linked && *linked == "1")) {
    const std::optional<std::string_view> axis_id = first_ax_id_val(axis);
    std::optional<std::string> found;
    for (const PptxXmlNode& n : plot_area.children) {
      const PptxXmlElement* group = n.element();
      if (!group) continue;
      // Axis elements hold an axId too and pass this test, but they have no `ser` children and so
      // add nothing.
      const bool takes_part = std::any_of(group->children.begin(), group->children.end(), [&](const PptxXmlNode& c) {
        const PptxXmlElement* e = c.element();
        if (!e || !pptx_xml_is_named(*e, "axId")) return false;
        return pptx_xml_attr(*e, "val") == axis_id;
      });
      if (!takes_part) continue;
      for (const PptxXmlNode& c : group->children) {
        const PptxXmlElement* ser = c.element();
        if (!ser || !pptx_xml_is_named(*ser, "ser")) continue;
        // The first series with a format code ends the search, even if that code is empty or
        // "General" and is turned down below.
        if ((found = chart_series_format_code(*ser))) break;
      }
      if (found) break;
    }
    if (found && !found->empty() && *found != "General") return found;
  }
  // Reached with no numFmt when the series gave nothing usable, so there is no format to report.
  if (!num_fmt) return std::nullopt;
  const auto code = pptx_xml_attr(*num_fmt, "formatCode");
  if (!code) return std::nullopt;
  return std::string(*code);
}

}  // namespace quarvelin::pptx
