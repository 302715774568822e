#include "pages/chart_document.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "base/num.h"
#include "base/text.h"
#include "documents/builtin_docs.h"
#include "pages/chart_marks.h"
#include "pages/chart_number_text.h"
#include "pages/chart_record.h"
#include "pages/json_fields.h"
#include "pages/chart_drawing.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/render/chart/chart.h"

namespace pelnor::pages {

namespace {

constexpr std::array<std::string_view, 14> kPageChartTypes = {
    "clusteredBar", "stackedBar", "stackedBar100", "line",      "stackedArea", "stackedArea100", "pie",
    "donut",        "scatter",    "bubble",        "waterfall", "mekko",       "barMekko",       "combo",
};

// Keys of a tool's arguments that are not part of the chart.
constexpr std::array<std::string_view, 9> kCallKeys = {"chart_ref",        "window_label",      "surface",
                                                        "show",             "pptx_connection_id", "presentation_id",
                                                        "chart_template",   "ignore_template",   "defer_place"};

bool is_call_key(std::string_view key) {
  for (std::string_view k : kCallKeys)
    if (k == key) return true;
  return false;
}

std::string cell_text(const Json& cell) {
  if (cell.is_string()) return cell.get<std::string>();
  if (cell.is_null()) return {};
  return base::json::write(cell);
}

std::optional<double> cell_number(const Json& cell) {
  if (!cell.is_number()) return std::nullopt;
  const double d = cell.get<double>();
  return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

const Json& section_of(const Json& doc, std::string_view key) {
  static const Json empty = Json::object();
  const Json* v = base::json::member(doc, key);
  return v && v->is_object() ? *v : empty;
}

Json& object_member(Json& doc, std::string_view key) {
  Json& v = doc[std::string(key)];
  if (!v.is_object()) v = Json::object();
  return v;
}

// The warnings of arguments an operation kept but the page does not draw.
struct Unapplied {
  std::vector<std::string> names;
  void add(std::string_view op, std::string_view what) {
    names.push_back(std::string(op) + ": " + std::string(what) + " is kept in the chart data but " +
                    std::string(kPageName) + " does not draw it");
  }
  OpOutcome outcome() const {
    OpOutcome o;
    o.changed = true;
    o.details["ready"] = true;
    if (!names.empty()) {
      o.details["not_applied"] = names.size();
      o.details["warnings"] = names;
    }
    return o;
  }
};

// Adds a warning to an operation's reply, beside those it already gives.
void warn(OpOutcome& outcome, std::string text) {
  Json& warnings = outcome.details["warnings"];
  if (!warnings.is_array()) warnings = Json::array();
  warnings.push_back(std::move(text));
}

// ---- data ----

base::Result<ChartTable> table_from_args(std::string_view op, const Json& args) {
  ChartTable table;
  const Json* categories = base::json::member(args, "categories");
  const Json* series = base::json::member(args, "series");
  if (!categories || !categories->is_array()) return base::fail(std::string(op) + ": categories must be an array");
  if (!series || !series->is_array()) return base::fail(std::string(op) + ": series must be an array");
  if (categories->size() > kMaxCategories) {
    return base::fail(std::string(op) + ": " + std::to_string(categories->size()) + " categories, and a chart holds at most " +
                      std::to_string(kMaxCategories) + " categories; group or sum them into fewer, or split the data over several charts");
  }
  if (series->size() > kMaxSeries) {
    return base::fail(std::string(op) + ": " + std::to_string(series->size()) + " series, and a chart holds at most " +
                      std::to_string(kMaxSeries) + " series; combine series, or split them over several charts");
  }
  for (const Json& c : *categories) table.categories.push_back(cell_text(c));
  std::size_t index = 0;
  for (const Json& s : *series) {
    ++index;
    if (!s.is_object()) return base::fail(std::string(op) + ": series[" + std::to_string(index - 1) + "] must be an object");
    ChartSeriesRow row;
    row.name = base::json::string_member(s, "name").value_or("Series " + std::to_string(index));
    const Json* values = base::json::member(s, "values");
    if (!values || !values->is_array()) return base::fail(std::string(op) + ": series \"" + row.name + "\" needs values");
    if (values->size() > table.categories.size()) {
      return base::fail(std::string(op) + ": series \"" + row.name + "\" has " + std::to_string(values->size()) +
                        " values for " + std::to_string(table.categories.size()) + " categories");
    }
    for (const Json& v : *values) {
      row.values.push_back(cell_number(v));
      // The value scale draws data up to this magnitude; past it every bar would end at the limit.
      if (row.values.back() && std::abs(*row.values.back()) > quarvelin::model::kAxisValueLimit) {
        return base::fail(std::string(op) + ": series \"" + row.name + "\" has the value " + cell_text(v) +
                          ", larger than a chart can draw (values are limited to -1e307 .. 1e307)");
      }
    }
    row.values.resize(table.categories.size());
    table.series.push_back(std::move(row));
  }
  return table;
}

// Per-series colours of a create or edit call go into the document's series styling.
void store_series_colors(Json& doc, const Json& args) {
  const Json* series = base::json::member(args, "series");
  if (!series || !series->is_array()) return;
  for (const Json& s : *series) {
    auto color = base::json::string_member(s, "color");
    auto name = base::json::string_member(s, "name");
    if (!color || !name) continue;
    Json& styles = doc["series"];
    if (!styles.is_array()) styles = Json::array();
    bool found = false;
    for (Json& entry : styles) {
      if (base::json::string_member(entry, "name") == name) {
        entry["color"] = *color;
        found = true;
      }
    }
    if (!found) styles.push_back(Json{{"name", *name}, {"color", *color}});
  }
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> aspect_canvas(const Json& value) {
  double ratio = 0;
  if (value.is_number()) {
    ratio = value.get<double>();
  } else if (value.is_string()) {
    const std::string text = base::ascii_lower(base::trim(value.get<std::string>()));
    if (text == "wide" || text == "16:9") return std::pair<std::uint32_t, std::uint32_t>{1280, 720};
    if (text == "square") return std::pair<std::uint32_t, std::uint32_t>{800, 800};
    if (text == "slide" || text == "4:3") return std::pair<std::uint32_t, std::uint32_t>{960, 720};
    const auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto w = base::parse_f64(text.substr(0, colon));
    const auto h = base::parse_f64(text.substr(colon + 1));
    if (!w || !h || !(*h > 0)) return std::nullopt;
    ratio = *w / *h;
  }
  if (!(ratio > 0.05 && ratio < 20)) return std::nullopt;
  return std::pair<std::uint32_t, std::uint32_t>{base::saturating_cast<std::uint32_t>(std::round(720 * ratio)), 720};
}

// dimensions / canvas / aspect_ratio / aspectPreset of a call; false when one is unusable.
bool store_canvas(Json& doc, const Json& args, std::string_view op, Unapplied& unapplied) {
  for (std::string_view key : {"dimensions", "canvas"}) {
    const Json* dims = base::json::member(args, key);
    if (!dims || dims->is_null()) continue;
    auto w = json_field_number(*dims, "width");
    auto h = json_field_number(*dims, "height");
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxCanvasSide || *h > kMaxCanvasSide) return false;
    doc["canvas"] = Json{{"width", base::saturating_cast<std::uint32_t>(std::round(*w))},
                         {"height", base::saturating_cast<std::uint32_t>(std::round(*h))}};
    return true;
  }
  for (std::string_view key : {"aspect_ratio", "aspectPreset"}) {
    const Json* aspect = base::json::member(args, key);
    if (!aspect || aspect->is_null()) continue;
    auto canvas = aspect_canvas(*aspect);
    if (!canvas) {
      unapplied.add(op, std::string(key) + " " + base::json::write(*aspect));
      return true;
    }
    doc["canvas"] = Json{{"width", canvas->first}, {"height", canvas->second}};
  }
  return true;
}

// type / title / subtitle / footnote / categories + series / colors / canvas of create and edit.
base::Result<bool> store_content(Json& doc, std::string_view op, const Json& args, Unapplied& unapplied) {
  bool any = false;
  if (auto type = base::json::string_member(args, "type")) {
    if (!chart_type_known(*type)) return base::fail(std::string(op) + ": unknown chart type \"" + *type + "\"");
    const ChartTable table = chart_table_of(doc);
    doc["chartType"] = *type;
    chart_table_store(doc, table);
    any = true;
  }
  for (std::string_view key : {"title", "subtitle", "footnote"}) {
    if (const Json* v = base::json::member(args, key)) {
      if (!v->is_string() && !v->is_null()) return base::fail(std::string(op) + ": " + std::string(key) + " must be a text");
      doc[std::string(key)] = *v;
      any = true;
    }
  }
  const bool has_categories = base::json::member(args, "categories") != nullptr;
  const bool has_series = base::json::member(args, "series") != nullptr;
  if (has_categories || has_series) {
    if (!(has_categories && has_series)) {
      return base::fail(std::string(op) + ": categories and series go together (series replaces every series)");
    }
    chart_table_store(doc, BASE_TRY(table_from_args(op, args)));
    store_series_colors(doc, args);
    any = true;
  }
  if (const Json* colors = base::json::member(args, "colors"); colors && colors->is_array()) {
    doc["colors"] = *colors;
    any = true;
  }
  if (!store_canvas(doc, args, op, unapplied)) {
    return base::fail(std::string(op) + ": dimensions need a width and a height of 1 to " +
                      std::to_string(kMaxCanvasSide) + " pixels");
  }
  return any || base::json::member(args, "dimensions") || base::json::member(args, "aspect_ratio");
}

// ---- operations ----

OpOutcome create_from(Json& doc, const Json& args) {
  if (!base::json::string_member(args, "type") || !base::json::member(args, "categories") ||
      !base::json::member(args, "series")) {
    return OpOutcome::failed("create needs type, categories and series");
  }
  Json fresh = Json::object();
  fresh["chartType"] = "clusteredBar";
  Unapplied unapplied;
  auto stored = store_content(fresh, "create", args, unapplied);
  if (!stored) return OpOutcome::failed(stored.error());
  doc = std::move(fresh);
  return unapplied.outcome();
}

// The built-in recipe named by `id` (blanks around it and ASCII case do not count).
const Json* recipe_named(std::string_view id) {
  const std::string wanted = base::ascii_lower(base::trim(id));
  const Json& recipes = documents::builtin_recipes();
  if (!recipes.is_array()) return nullptr;
  for (const Json& r : recipes)
    if (auto rid = base::json::string_member(r, "id"); rid && base::ascii_lower(*rid) == wanted) return &r;
  return nullptr;
}

std::optional<std::size_t> count_field(const Json& data, std::string_view key) {
  const Json* v = base::json::member(data, key);
  if (!v || !v->is_number_integer() || v->get<std::int64_t>() < 0) return std::nullopt;
  return static_cast<std::size_t>(v->get<std::int64_t>());
}

// What a table lacks for the recipe's data shape, one note each.
std::vector<std::string> shape_notes(const Json& recipe, const ChartTable& table) {
  std::vector<std::string> notes;
  const Json* data = base::json::member(recipe, "data");
  if (!data) return notes;
  const auto check = [&](std::string_view what, std::size_t have, std::string_view min_key, std::string_view max_key) {
    if (auto min = count_field(*data, min_key); min && have < *min) {
      notes.push_back("this recipe expects at least " + std::to_string(*min) + " " + std::string(what) +
                      "; the chart has " + std::to_string(have));
    }
    if (auto max = count_field(*data, max_key); max && have > *max) {
      notes.push_back("this recipe expects at most " + std::to_string(*max) + " " + std::string(what) +
                      "; the chart has " + std::to_string(have));
    }
  };
  check("categories", table.categories.size(), "minCategories", "maxCategories");
  check("series", table.series.size(), "minSeries", "maxSeries");
  return notes;
}

// A name as subtotals are matched: lower-case, its runs of white space one blank, trimmed.
std::string name_key(std::string_view name) {
  std::string out;
  bool blank = false;
  base::for_each_scalar(base::to_lower(name), [&](char32_t c) {
    if (base::is_white_space(c)) {
      blank = !out.empty();
      return;
    }
    if (blank) out += ' ';
    blank = false;
    base::append_utf8(out, c);
  });
  return out;
}

// The total columns of a recipe's bridge, as the recipe lays out its data: its last column (the
// closing total) and the subtotal rows the recipe names (a P&L cascade's "Gross profit",
// "EBITDA" ...), matched by the whole category name, case and spacing aside: "EBITDA
// adjustments" is a cost line. A column is never taken for a total for its value alone: a
// driver that equals the running total is a step like any other.
std::vector<std::size_t> recipe_waterfall_totals(const Json& recipe, const ChartTable& table) {
  std::vector<std::size_t> out;
  if (table.series.empty() || table.categories.size() < 2) return out;
  std::set<std::string> subtotals;
  if (const Json* named = base::json::find(recipe, {"build", "waterfallSubtotals"}); named && named->is_array())
    for (const Json& name : *named)
      if (name.is_string()) subtotals.insert(name_key(name.get_ref<const std::string&>()));
  const std::size_t last = table.categories.size() - 1;
  for (std::size_t c = 1; c < last; ++c)
    if (subtotals.contains(name_key(table.categories[c]))) out.push_back(c);
  out.push_back(last);
  return out;
}

// `given` waterfall total marks laid over `stored` ones column by column: a column's mark takes
// the fields a later one names (so `isTotal: false` unmarks it), and a column no later mark
// names keeps its own. Marks without a column index are kept as they come.
Json merged_total_marks(const Json& stored, const Json& given) {
  Json out = stored.is_array() ? stored : Json::array();
  if (!given.is_array()) return out;
  // The marks by their column (numbers as numbers: 3 and 3.0 are one column), so that a chart of
  // many marks merges in n log n.
  std::map<double, std::size_t> numbered;
  std::vector<std::size_t> other;
  const auto index = [&](std::size_t i) {
    const Json* c = base::json::member(out[i], "columnIndex");
    if (c && c->is_number()) numbered.emplace(c->get<double>(), i);
    else if (c) other.push_back(i);
  };
  for (std::size_t i = 0; i < out.size(); ++i) index(i);
  for (const Json& mark : given) {
    const Json* column = base::json::member(mark, "columnIndex");
    std::optional<std::size_t> same;
    if (column && column->is_number()) {
      if (auto it = numbered.find(column->get<double>()); it != numbered.end()) same = it->second;
    } else if (column) {
      for (std::size_t i : other)
        if (*base::json::member(out[i], "columnIndex") == *column) same = i;
    }
    if (same && out[*same].is_object() && mark.is_object()) {
      out[*same].update(mark);
    } else {
      out.push_back(mark);
      index(out.size() - 1);
    }
  }
  return out;
}

// What a recipe's note says of its bridge's totals, and how a caller marks or unmarks others.
std::string recipe_totals_note(const Json& recipe, const ChartTable& table, const std::vector<std::size_t>& totals) {
  std::string named;
  for (std::size_t i = 0; i + 1 < totals.size(); ++i)
    named += (named.empty() ? "\"" : ", \"") + table.categories[totals[i]] + "\"";
  std::string note = (named.empty() ? std::string("the last column is drawn as a total")
                                    : "the last column and the subtotals " + named + " are drawn as totals") +
                     ", at the running total whatever its cell holds; every other column is a step. "
                     "setup.waterfall.totals (create_chart or setup_chart_type) marks other subtotals, adding to "
                     "these ({columnIndex, isTotal: false} unmarks one). After an edit of the data, the first "
                     "column is the opening and never a total, a total keeps its role wherever its column's name now "
                     "stands, a column the edit adds is a total when its cell holds the running total before it, and "
                     "every other column stays a step";
  if (const Json* names = base::json::find(recipe, {"build", "waterfallSubtotals"}); names && names->is_array()) {
    note += "; a subtotal is found by its whole name (";
    for (std::size_t i = 0; i < names->size() && i < 3; ++i)
      if ((*names)[i].is_string()) note += (i ? ", \"" : "\"") + (*names)[i].get<std::string>() + "\"";
    note += " ...), so one named otherwise (\"GP\", \"Rohertrag\", \"EBE\") must be marked";
  }
  return note;
}

void marks_past_the_data(std::size_t columns, const Json& marks, std::string_view op, Unapplied& unapplied);
void totals_off_their_cells(const std::vector<std::string>& off, std::string_view op, Unapplied& unapplied);
void steps_holding_totals(const std::vector<std::string>& steps, std::string_view op, OpOutcome& outcome);
OpOutcome data_changed(const Json& doc, std::string_view op, Unapplied& unapplied,
                       const std::optional<std::string>& totals);

// A recipe's chart: its type (unless the call names one), filled with the caller's categories
// and series, or with the recipe's worked example (and its texts) when the call has neither.
OpOutcome create_from_recipe(Json& doc, const Json& args, const std::string& id) {
  const Json* recipe = recipe_named(id);
  if (!recipe) return OpOutcome::failed("create: there is no recipe \"" + id + "\" (get_recipe lists the recipes)");
  const bool has_categories = base::json::member(args, "categories") != nullptr;
  const bool has_series = base::json::member(args, "series") != nullptr;
  if (has_categories != has_series) {
    return OpOutcome::failed(
        "create: a recipe takes categories and series together, or neither for its worked example");
  }
  Json spec = args;
  spec.erase("recipe");
  // create_chart passes the waterfall marks of its set-up along, to draw the new chart with them.
  std::optional<Json> caller_marks;
  if (const Json* marks = base::json::find(args, {"setup", "waterfall", "totals"}); marks && marks->is_array())
    caller_marks = *marks;
  spec.erase("setup");
  const bool used_example = !has_categories;
  if (used_example) {
    const Json* example = base::json::member(*recipe, "example");
    if (!example || !example->is_object())
      return OpOutcome::failed("create: the recipe \"" + id + "\" has no worked example");
    for (const auto& [key, value] : example->items())
      if (!spec.contains(key)) spec[key] = value;
  }
  if (!base::json::string_member(spec, "type")) {
    auto type = base::json::string_member(*recipe, "type");
    if (!type) return OpOutcome::failed("create: the recipe \"" + id + "\" names no chart type");
    spec["type"] = *type;
  }
  OpOutcome outcome = create_from(doc, spec);
  if (!outcome.ok) return outcome;
  Json notes = Json::array();
  const ChartTable table = chart_table_of(doc);
  for (std::string& note : shape_notes(*recipe, table)) notes.push_back(std::move(note));
  if (base::json::string_member(doc, "chartType") == "waterfall") {
    if (auto totals = recipe_waterfall_totals(*recipe, table); !totals.empty()) {
      Json marks = Json::array();
      for (std::size_t c : totals) marks.push_back(Json{{"columnIndex", c}, {"isTotal", true}});
      // The caller's own marks add to the recipe's (or unmark one of them), so that the chart
      // is drawn and warned of as the call leaves it, not as the recipe alone would.
      if (caller_marks) marks = merged_total_marks(marks, *caller_marks);
      object_member(object_member(doc, "setup"), "waterfall")["totals"] = std::move(marks);
      // Kept so that an edit of the columns finds the recipe's totals again on the new data.
      doc["recipe"] = base::json::string_member(*recipe, "id").value_or(id);
      notes.push_back(recipe_totals_note(*recipe, table, totals));
      Unapplied off;
      if (caller_marks) marks_past_the_data(table.categories.size(), *caller_marks, "create", off);
      totals_off_their_cells(bridge_roles_said(doc).off_totals, "create", off);
      if (!off.names.empty()) {
        for (const std::string& name : off.names) warn(outcome, name);
        const Json* before = base::json::member(outcome.details, "not_applied");
        outcome.details["not_applied"] =
            (before && before->is_number_unsigned() ? before->get<std::size_t>() : 0) + off.names.size();
      }
    }
  }
  if (const Json* guidance = base::json::member(*recipe, "guidance"); guidance && guidance->is_array()) {
    for (const Json& g : *guidance)
      if (g.is_string()) notes.push_back(g);
  }
  outcome.details["recipe"] = base::json::string_member(*recipe, "id").value_or(id);
  outcome.details["used_example"] = used_example;
  outcome.details["notes"] = std::move(notes);
  return outcome;
}

OpOutcome op_create(Json& doc, const Json& args) {
  if (const Json* recipe = base::json::member(args, "recipe"); recipe && !recipe->is_null()) {
    if (!recipe->is_string()) return OpOutcome::failed("create: recipe must be a recipe id (get_recipe lists them)");
    return create_from_recipe(doc, args, recipe->get<std::string>());
  }
  return create_from(doc, args);
}

void intervals_after_data(const ChartRecord& record, std::string_view op, Unapplied& unapplied);
std::optional<std::string> totals_after_edit(Json& doc, const Json& marks, const ChartTable& before);
Json stored_marks(const Json& doc);
std::optional<std::string> recipe_totals_found(Json& doc);

OpOutcome op_set_chart_data(Json& doc, const Json& args) {
  const Json* data = base::json::member(args, "chart_data");
  if (!data) return OpOutcome::failed("set_chart_data needs chart_data");
  auto read = chart_document_read(*data);
  if (!read) return OpOutcome::failed("set_chart_data: " + read.error());
  const Json current = std::move(doc);
  doc = std::move(*read);
  const std::optional<std::string> totals = chart_data_totals_read(current, doc);
  Unapplied unapplied;
  return data_changed(doc, "set_chart_data", unapplied, totals);
}

std::optional<std::string> tick_interval_refusal(const ChartRecord& record, bool secondary,
                                                 std::vector<std::string>& alike,
                                                 std::string_view op = "configure_axes");

// What a data change does to the fixed tick intervals of the chart's value axes.
void intervals_after_data(const ChartRecord& record, std::string_view op, Unapplied& unapplied) {
  for (const bool secondary : {false, true}) (void)tick_interval_refusal(record, secondary, unapplied.names, op);
}

// Where each column of `before` stands among `after`: by its name (case and spacing aside; the
// k-th column of a name goes to the k-th of that name), or, where the number of columns stays, at
// its own place when the column there has a name that is new (the column was renamed). None when
// it is gone.
std::vector<std::optional<std::size_t>> columns_moved(const std::vector<std::string>& before,
                                                      const std::vector<std::string>& after) {
  // Each new name's columns, in order, and how many of them old columns of that name took.
  struct Named {
    std::vector<std::size_t> columns;
    std::size_t used = 0;
    bool old = false;
  };
  std::unordered_map<std::string, Named> named;
  named.reserve(after.size() + before.size());
  std::vector<std::string> after_keys(after.size());
  for (std::size_t j = 0; j < after.size(); ++j) {
    after_keys[j] = name_key(after[j]);
    named[after_keys[j]].columns.push_back(j);
  }
  std::vector<std::optional<std::size_t>> out(before.size());
  std::vector<bool> claimed(after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    Named& n = named[name_key(before[i])];
    n.old = true;
    if (n.used >= n.columns.size()) continue;
    out[i] = n.columns[n.used++];
    claimed[*out[i]] = true;
  }
  if (before.size() == after.size()) {
    for (std::size_t i = 0; i < before.size(); ++i)
      if (!out[i] && !claimed[i] && !named[after_keys[i]].old) out[i] = i;
  }
  return out;
}

std::string column_said(const std::vector<std::string>& categories, std::size_t c) {
  return "\"" + categories[c] + "\" (columnIndex " + std::to_string(c) + ")";
}

}  // namespace

std::optional<double> bridge_cell(const ChartTable& table, std::size_t c) {
  std::optional<double> sum;
  for (const ChartSeriesRow& row : table.series)
    if (c < row.values.size() && row.values[c]) sum = sum.value_or(0.0) + *row.values[c];
  return sum;
}

bool bridge_same(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// The rule, walked once over the new columns from the first: marks follow their columns by name
// (`columns_moved`), a mark that lands on the first column is dropped, a column no old column
// became is a total when its cell holds the running total of the steps before it (not 0, and with
// a step between it and the opening or the last total, which it would repeat), and
// every other column keeps its role. Each total leaves the running total as it is; each step
// adds its cell. A total whose cell holds another number keeps its mark: the drawing and the
// operation's reply say both numbers.
BridgeTotals bridge_totals_after_edit(const Json& marks, const ChartTable& before, const ChartTable& after) {
  BridgeTotals out;
  out.marks = Json::array();
  const std::size_t n = after.categories.size();
  const auto moved = columns_moved(before.categories, after.categories);
  std::vector<bool> claimed(n);
  for (const auto& to : moved)
    if (to) claimed[*to] = true;
  // Each mark's column on the new data (none: kept as it came, or gone), and each column's last
  // mark, which holds.
  const Json none = Json::array();
  const Json& list = marks.is_array() ? marks : none;
  std::vector<std::optional<std::size_t>> landed(list.size());
  std::vector<std::optional<bool>> role(n);
  std::vector<bool> keep(list.size(), true);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& mark = list[i];
    const Json* index = base::json::member(mark, "columnIndex");
    if (!index || !index->is_number_integer() || index->get<std::int64_t>() < 0) continue;
    const auto column = static_cast<std::size_t>(index->get<std::int64_t>());
    if (column >= moved.size()) {
      out.said.push_back("the mark at columnIndex " + std::to_string(column) + " pointed past the data and is dropped");
      keep[i] = false;
      continue;
    }
    if (!moved[column]) {
      out.said.push_back("the mark of " + column_said(before.categories, column) + " went with its column");
      keep[i] = false;
      continue;
    }
    landed[i] = *moved[column];
    const Json* flag = base::json::member(mark, "isTotal");
    role[*moved[column]] = !flag || *flag != false;
    if (*moved[column] != column)
      out.said.push_back("the mark of \"" + before.categories[column] + "\" moved with it to columnIndex " +
                         std::to_string(*moved[column]));
  }
  std::vector<std::size_t> found;
  double running = 0;
  bool stepped = false;  // a step since the opening or the last total: a total there would repeat it
  for (std::size_t c = 0; c < n; ++c) {
    const std::optional<double> cell = bridge_cell(after, c);
    if (c == 0) {
      if (role[0] == true) {
        out.said.push_back("\"" + after.categories[0] +
                           "\" is now the first column, the bridge's opening, so it is a step from zero and its "
                           "total mark is dropped");
        for (std::size_t i = 0; i < list.size(); ++i)
          if (landed[i] == 0u) keep[i] = false;
      }
    } else if (role[c] == true) {
      stepped = false;
      continue;
    } else if (!role[c] && !claimed[c] && stepped && cell && running != 0 && bridge_same(*cell, running)) {
      stepped = false;
      found.push_back(c);
      out.said.push_back(column_said(after.categories, c) + " is new and holds " + chart_value_said(*cell) +
                         ", the running total before it: it is drawn as a total");
      continue;
    }
    running += cell.value_or(0.0);
    stepped = c > 0;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!keep[i]) continue;
    Json mark = list[i];
    if (landed[i]) mark["columnIndex"] = *landed[i];
    out.marks.push_back(std::move(mark));
  }
  for (std::size_t c : found) out.marks.push_back(Json{{"columnIndex", c}, {"isTotal", true}});
  return out;
}

std::vector<BridgeRoleFinding> bridge_role_findings(const std::vector<std::optional<double>>& values,
                                                    const std::vector<std::uint64_t>& totals,
                                                    const std::vector<ChartWaterfallTotal>& marks, const ChartTable& table) {
  const std::size_t n = values.size();
  std::vector<bool> total(n), step_on_purpose(n);
  for (const std::uint64_t c : totals)
    if (c < n) total[c] = true;
  for (const ChartWaterfallTotal& t : marks)
    if (t.column_index && *t.column_index >= 0 && *t.column_index < static_cast<double>(n))
      step_on_purpose[static_cast<std::size_t>(*t.column_index)] = t.is_total == false;
  std::vector<BridgeRoleFinding> out;
  double drawn = 0, skipping = 0, cells = 0;
  bool stepped = false;  // a step since the opening or the last total: a total there would repeat it
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (c < total.size() && total[c]) {
      stepped = false;
      if (const std::optional<double> cell = bridge_cell(table, c); cell && values[c] && !bridge_same(*cell, *values[c])) {
        cells += *cell;
        out.push_back({c, true, *cell, *values[c], false});
      }
      continue;
    }
    const double v = values[c].value_or(0.0);
    const bool holds_total = skipping != 0 && bridge_same(v, skipping);
    const bool holds_cells = !holds_total && cells != 0 && bridge_same(v, cells);
    const bool on_purpose = c < step_on_purpose.size() && step_on_purpose[c];
    drawn += v;
    if (stepped && values[c] && !on_purpose && (holds_total || holds_cells)) {
      stepped = false;
      out.push_back({c, false, v, drawn, holds_cells});
      continue;
    }
    skipping += v;
    cells += v;
    stepped = c > 0;
  }
  return out;
}

BridgeRolesSaid bridge_roles_said(const Json& doc, const ChartRecord* read) {
  BridgeRolesSaid out;
  if (base::json::string_member(doc, "chartType") != "waterfall") return out;
  // Without a mark every column is a step drawn at its cell, so the chart is not drawn to find out.
  const Json* marks = base::json::find(doc, {"setup", "waterfall", "totals"});
  const bool marked = marks && marks->is_array() && !marks->empty();
  std::optional<ChartRecord> own;
  ChartTable unmarked;
  const ChartRecord* record = marked ? (read ? read : &own.emplace(chart_record_of(doc))) : nullptr;
  const ChartTable& table = record ? record->table : read ? read->table : (unmarked = chart_table_of(doc));
  std::vector<std::optional<double>> drawn;
  std::vector<std::uint64_t> totals;
  if (!record) {
    for (std::size_t c = 0; c < table.categories.size(); ++c) drawn.push_back(bridge_cell(table, c));
  } else {
    ModelChart model = chart_model_of(*record);
    if (model.chart.series.empty()) return out;
    drawn = std::move(model.chart.series[0].values);
    totals = std::move(model.chart.subtotal_points);
  }
  const std::vector<ChartWaterfallTotal> none;
  for (const BridgeRoleFinding& f : bridge_role_findings(drawn, totals, record ? record->setup.waterfall_totals : none, table)) {
    if (f.column >= table.categories.size()) continue;
    const std::size_t c = f.column;
    if (f.total) {
      out.off_totals.push_back(column_said(table.categories, c) + " holds " + chart_value_said(f.cell) +
                               " but is drawn as a total at " + chart_value_said(f.drawn) +
                               (c == 0 ? ", the opening's running total" : ", the running total before it"));
      continue;
    }
    out.steps.push_back(column_said(table.categories, c) + bridge_step_said(f));
  }
  return out;
}

std::string bridge_step_said(const BridgeRoleFinding& step) {
  return " holds " + chart_value_said(step.cell) +
         (step.as_cells ? ", what the columns before it add up to as their cells hold them"
                        : ", the total of the columns before it") +
         ": mark it a total? It is drawn as a step up to " + chart_value_said(step.drawn) +
         " (setup_chart_type waterfall.totals {columnIndex: " + std::to_string(step.column) +
         ", isTotal: true} marks it; isTotal false keeps it a step)";
}

std::optional<std::string> chart_data_totals_read(const Json& current, Json& data) {
  const bool waterfall = base::json::string_member(data, "chartType") == "waterfall";
  const bool was_waterfall = base::json::string_member(current, "chartType") == "waterfall";
  const Json before_marks = stored_marks(current);
  const Json given = stored_marks(data);
  if (waterfall && was_waterfall && (given.is_null() || given == before_marks)) {
    if (given.is_null() && before_marks.is_array())
      object_member(object_member(data, "setup"), "waterfall")["totals"] = before_marks;
    std::optional<std::string> totals = totals_after_edit(data, before_marks, chart_table_of(current));
    if (totals) totals->replace(0, 4, "set_chart_data");
    return totals;
  }
  if (waterfall && given.is_null()) return recipe_totals_found(data);
  return std::nullopt;
}

namespace {

// What an operation that changes a waterfall's data or marks says of the totals it leaves drawn
// off their cells: each one counts as not applied as given, so that the reply is not a plain
// "applied" over a drawing that differs from the table.
// A total mark whose column the chart does not have marks nothing: said, where it was taken in
// silence (a data edit drops it later, with its own warning).
void marks_past_the_data(std::size_t columns, const Json& marks, std::string_view op, Unapplied& unapplied) {
  if (!marks.is_array()) return;
  for (const Json& mark : marks) {
    const Json* index = base::json::member(mark, "columnIndex");
    if (!index || !index->is_number_integer() || index->get<std::int64_t>() < static_cast<std::int64_t>(columns)) continue;
    unapplied.names.push_back(std::string(op) + ": waterfall.totals columnIndex " + std::to_string(index->get<std::int64_t>()) +
                              " is past the chart's " + std::to_string(columns) + " columns, so it marks nothing");
  }
}

void totals_off_their_cells(const std::vector<std::string>& off, std::string_view op, Unapplied& unapplied) {
  for (std::size_t i = 0; i < off.size() && i < 5; ++i)
    unapplied.names.push_back(std::string(op) + ": " + off[i] +
                              " (a total stands at the running total; give its cell that number, or unmark it with "
                              "setup_chart_type waterfall.totals {columnIndex, isTotal: false} if it is a step)");
  if (off.size() > 5)
    unapplied.names.push_back(std::string(op) + ": and " + std::to_string(off.size() - 5) +
                              " more totals drawn off their cells");
}

// What an operation that changes a waterfall's data says of the steps it leaves holding the
// running total before them: a warning each (the operation did as asked, so it stays applied),
// so that a subtotal nobody marked is not drawn as one more step unsaid.
void steps_holding_totals(const std::vector<std::string>& steps, std::string_view op, OpOutcome& outcome) {
  for (std::size_t i = 0; i < steps.size() && i < 5; ++i) warn(outcome, std::string(op) + ": " + steps[i]);
  if (steps.size() > 5)
    warn(outcome, std::string(op) + ": and " + std::to_string(steps.size() - 5) +
                      " more steps that hold the running total before them");
}

// The reply of an operation that changed a waterfall's (or any chart's) data: what the new data
// does to the fixed tick intervals, the totals drawn off their cells (not applied as given), what
// moved of the totals, and the steps left holding the running total.
OpOutcome data_changed(const Json& doc, std::string_view op, Unapplied& unapplied,
                       const std::optional<std::string>& totals) {
  const ChartRecord record = chart_record_of(doc);
  intervals_after_data(record, op, unapplied);
  const BridgeRolesSaid roles = bridge_roles_said(doc, &record);
  totals_off_their_cells(roles.off_totals, op, unapplied);
  OpOutcome outcome = unapplied.outcome();
  if (totals) warn(outcome, *totals);
  steps_holding_totals(roles.steps, op, outcome);
  return outcome;
}

// A waterfall's stored total marks after an edit changed its data from `before`, by the bridge
// rule. Gives what moved, went or was found, in words; nothing when no mark did.
std::optional<std::string> totals_after_edit(Json& doc, const Json& marks, const ChartTable& before) {
  if (base::json::string_member(doc, "chartType") != "waterfall") return std::nullopt;
  const ChartTable after = chart_table_of(doc);
  if (after.categories == before.categories) return std::nullopt;
  BridgeTotals rule = bridge_totals_after_edit(marks, before, after);
  const bool had = marks.is_array();
  if (!had && rule.marks.empty()) return std::nullopt;
  object_member(object_member(doc, "setup"), "waterfall")["totals"] = std::move(rule.marks);
  if (rule.said.empty()) return std::nullopt;
  std::string text = "edit: the waterfall's totals follow their columns: ";
  for (std::size_t i = 0; i < rule.said.size() && i < 8; ++i) text += (i ? "; " : "") + rule.said[i];
  if (rule.said.size() > 8) text += "; and " + std::to_string(rule.said.size() - 8) + " more";
  return text;
}

Json stored_marks(const Json& doc) {
  const Json* found = base::json::find(doc, {"setup", "waterfall", "totals"});
  return found ? *found : Json(nullptr);
}

// A recipe bridge's totals found on data given whole without marks (a chart's own data read back
// into a new window): the recipe's closing column and named subtotals, each where its cell holds
// the running total before it. Gives what was found, in words.
std::optional<std::string> recipe_totals_found(Json& doc) {
  const auto id = base::json::string_member(doc, "recipe");
  const Json* recipe = id ? recipe_named(*id) : nullptr;
  if (!recipe) return std::nullopt;
  const ChartTable table = chart_table_of(doc);
  const std::vector<std::size_t> named = recipe_waterfall_totals(*recipe, table);
  std::vector<bool> candidate(table.categories.size());
  for (std::size_t c : named) candidate[c] = true;
  Json marks = Json::array();
  std::string listed;
  double running = 0;
  for (std::size_t c = 0; c < table.categories.size(); ++c) {
    const std::optional<double> cell = bridge_cell(table, c);
    if (candidate[c] && cell && running != 0 && bridge_same(*cell, running)) {
      marks.push_back(Json{{"columnIndex", c}, {"isTotal", true}});
      listed += (listed.empty() ? "" : ", ") + column_said(table.categories, c);
      continue;
    }
    running += cell.value_or(0.0);
  }
  if (marks.empty()) return std::nullopt;
  object_member(object_member(doc, "setup"), "waterfall")["totals"] = std::move(marks);
  return "set_chart_data: the recipe's totals, found on the data where their cells hold the running total: " + listed;
}

OpOutcome op_edit(Json& doc, const Json& args) {
  Unapplied unapplied;
  const ChartTable before = chart_table_of(doc);
  auto stored = store_content(doc, "edit", args, unapplied);
  if (!stored) return OpOutcome::failed(stored.error());
  if (!*stored) return OpOutcome::failed("edit: No supported edit provided");
  const std::optional<std::string> totals = totals_after_edit(doc, stored_marks(doc), before);
  return data_changed(doc, "edit", unapplied, totals);
}

std::string legend_side(std::string_view position) {
  const std::string p = base::ascii_lower(position);
  if (p.starts_with("top")) return "top";
  if (p.starts_with("left")) return "left";
  if (p.starts_with("right")) return "right";
  return "bottom";
}

// Why a dataLabelParts value is refused: it must list "absolute", "percentage" and "text", each
// at most once.
std::optional<std::string> label_parts_refusal(const Json& value) {
  if (!value.is_array() || value.empty()) return "must be a non-empty list of \"absolute\", \"percentage\" and \"text\"";
  std::vector<std::string> seen;
  for (const Json& part : value) {
    const std::string name = part.is_string() ? part.get<std::string>() : base::json::write(part);
    if (name != "absolute" && name != "percentage" && name != "text")
      return "has " + base::json::write(part) + ": the parts are \"absolute\", \"percentage\" and \"text\"";
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) return "names \"" + name + "\" twice";
    seen.push_back(name);
  }
  return std::nullopt;
}

// The index a dataLabelTexts entry names by `name_key` (a name among `names`) or `index_key`;
// an error text when it names none or one that does not exist.
base::Result<std::size_t> label_text_index(const Json& entry, std::string_view name_key, std::string_view index_key,
                                           const std::vector<std::string>& names, std::string_view noun) {
  if (const Json* index = base::json::member(entry, index_key); index && !index->is_null()) {
    if (!index->is_number_integer() || index->get<std::int64_t>() < 0 ||
        static_cast<std::size_t>(index->get<std::int64_t>()) >= names.size())
      return base::fail(std::string(index_key) + " " + base::json::write(*index) + " is not one of the chart's " +
                        std::to_string(names.size()) + " " + std::string(noun) + " (counted from 0)");
    return static_cast<std::size_t>(index->get<std::int64_t>());
  }
  if (auto name = base::json::string_member(entry, name_key)) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == *name) return i;
    std::string known;
    for (std::size_t i = 0; i < names.size() && i < 8; ++i) known += (i ? ", \"" : "\"") + names[i] + "\"";
    if (names.size() > 8) known += ", ...";
    return base::fail(std::string(noun) + " \"" + *name + "\" is not in the chart (" + known + ")");
  }
  if (names.size() == 1) return std::size_t{0};
  return base::fail("an entry names no " + std::string(name_key) + " (give " + std::string(name_key) + " or " +
                    std::string(index_key) + ")");
}

// Merges dataLabelTexts entries into the furniture's list, kept by series and category index: a
// text replaces the segment's, an empty one clears it. An error text when an entry is refused.
std::optional<std::string> store_label_texts(Json& furniture, const ChartTable& table, const Json& value) {
  if (!value.is_array()) return "must be a list of { series or seriesIndex, category or categoryIndex, text }";
  std::vector<std::string> series_names;
  for (const auto& s : table.series) series_names.push_back(s.name);
  Json stored = Json::array();
  if (const Json* kept = base::json::member(furniture, "dataLabelTexts"); kept && kept->is_array()) stored = *kept;
  for (const Json& entry : value) {
    if (!entry.is_object()) return "entries must be objects";
    const auto text = base::json::string_member(entry, "text");
    if (!text) return "entries need a text";
    auto series = label_text_index(entry, "series", "seriesIndex", series_names, "series");
    if (!series) return series.error();
    auto category = label_text_index(entry, "category", "categoryIndex", table.categories, "categories");
    if (!category) return category.error();
    const Json at{{"seriesIndex", *series}, {"categoryIndex", *category}};
    Json others = Json::array();
    for (Json& e : stored)
      if (!e.is_object() || e.value("seriesIndex", Json()) != at["seriesIndex"] ||
          e.value("categoryIndex", Json()) != at["categoryIndex"])
        others.push_back(std::move(e));
    stored = std::move(others);
    if (!text->empty()) {
      Json kept = at;
      kept["text"] = *text;
      stored.push_back(std::move(kept));
    }
  }
  furniture["dataLabelTexts"] = std::move(stored);
  return std::nullopt;
}

OpOutcome op_furniture(Json& doc, const Json& args) {
  Unapplied unapplied;
  Json& furniture = object_member(doc, "furniture");
  bool any = false;
  for (const auto& [key, value] : args.items()) {
    if (is_call_key(key)) continue;
    any = true;
    if (key == "dataLabels" || key == "legend") {
      if (!value.is_boolean()) return OpOutcome::failed("set_chart_furniture: " + key + " must be true or false");
      furniture[key] = value;
    } else if (key == "legendPosition" && value.is_string()) {
      furniture["legendPosition"] = legend_side(value.get<std::string>());
      furniture["legend"] = true;
    } else if (key == "dataLabelParts") {
      if (auto why = label_parts_refusal(value)) return OpOutcome::failed("set_chart_furniture: dataLabelParts " + *why);
      furniture[key] = value;
    } else if (key == "dataLabelTexts") {
      if (auto why = store_label_texts(furniture, chart_table_of(doc), value))
        return OpOutcome::failed("set_chart_furniture: dataLabelTexts " + *why);
    } else {
      furniture[key] = value;
      unapplied.add("set_chart_furniture", key);
    }
  }
  if (!any) return OpOutcome::failed("set_chart_furniture requires at least one field");
  // A segment with a text of its own shows it: the parts gain "text" (first) when they lack it.
  const Json* texts = base::json::member(furniture, "dataLabelTexts");
  if (texts && texts->is_array() && !texts->empty()) {
    Json& parts = furniture["dataLabelParts"];
    if (!parts.is_array() || parts.empty()) parts = Json::array({"absolute"});
    if (std::find(parts.begin(), parts.end(), Json("text")) == parts.end()) parts.insert(parts.begin(), "text");
  }
  return unapplied.outcome();
}

// The document keeps an axis under its role: "bottom" the categories (domain), "left" the primary
// values, "right" the secondary values. Roles and their plain names name an axis wherever it is
// drawn; a physical side names the axis drawn there, which depends on the orientation (a
// horizontal chart has its categories on the left and its values along the bottom and top).
// Empty when no axis of the chart answers to the name.
std::string axis_side(std::string_view target, bool horizontal) {
  if (target == "domain" || target == "x" || target == "category") return "bottom";
  if (target == "primaryRange" || target == "y" || target == "value") return "left";
  if (target == "secondaryRange") return "right";
  if (!horizontal) {
    if (target == "bottom") return "bottom";
    if (target == "left") return "left";
    if (target == "right") return "right";
    return {};
  }
  if (target == "left") return "bottom";
  if (target == "bottom") return "left";
  if (target == "top") return "right";
  return {};
}

base::Status apply_axis(Json& doc, const Json& entry, std::string_view default_side, Unapplied& unapplied) {
  std::string target = base::json::string_member(entry, "target")
                           .value_or(base::json::string_member(entry, "axis").value_or(std::string(default_side)));
  const bool horizontal = base::json::string_member(section_of(doc, "layout"), "orientation") == "horizontal";
  const std::string side = axis_side(target, horizontal);
  if (horizontal && target == "top") {
    // The renderer draws no value axis along the top of horizontal bars, so nothing set there would show.
    return base::fail(
        "configure_axes: a horizontal chart draws no axis at the top (its values run along the bottom); name the "
        "axis by its role (primaryRange for the values, domain for the categories)");
  }
  if (side.empty()) {
    if (target == "top" || target == "right" || target == "bottom" || target == "left") {
      return base::fail("configure_axes: this chart draws no axis at the " + target +
                        "; name the axis by its role (domain, primaryRange or secondaryRange)");
    }
    return base::fail("configure_axes: unknown axis \"" + target + "\"");
  }
  Json& axis = object_member(object_member(doc, "axes"), side);
  for (const auto& [key, value] : entry.items()) {
    if (key == "target" || key == "axis" || is_call_key(key)) continue;
    if (key == "title" || key == "visible" || key == "titleVisible" || key == "gridlines") {
      axis[key] = value;
      // The category axis is always drawn, and only the value axis has gridlines.
      if (side == "bottom" && (key == "visible" || key == "gridlines"))
        unapplied.add("configure_axes", "the domain axis's " + key);
      if (side == "right" && key == "gridlines") unapplied.add("configure_axes", "the secondary axis's gridlines");
      if (key == "title" && !entry.contains("titleVisible")) axis["titleVisible"] = true;
    } else if (key == "min" || key == "max" || key == "tickInterval") {
      if (!value.is_null() && !value.is_number()) return base::fail("configure_axes: " + key + " must be a number or null");
      if (key == "tickInterval" && value.is_number() && !(value.get<double>() > 0))
        return base::fail("configure_axes: a tickInterval must be above 0 (null for the automatic interval); " +
                          base::json::write(value) + " gives no ticks");
      axis[key] = value;
    } else if (key == "overflowStrategy" && side == "bottom") {
      // How category labels that do not fit their bands are fitted; null (or "automatic") restores
      // the automatic fit.
      static constexpr std::string_view kFits[] = {"rotation", "alternating", "wrap", "none"};
      const bool automatic = value.is_null() || (value.is_string() && value.get<std::string>() == "automatic");
      if (!automatic && !(value.is_string() && std::find(std::begin(kFits), std::end(kFits),
                                                         value.get<std::string>()) != std::end(kFits))) {
        return base::fail("configure_axes: overflowStrategy must be rotation, alternating, wrap or none (null or automatic: "
                          "the default fit)");
      }
      if (automatic) axis.erase(key);
      else axis[key] = value;
    } else if (key == "numberFormat" && value.is_object() && side != "bottom") {
      // The axis's format takes the parts the entry names, as format_numbers' fields do.
      Json& kept = object_member(doc, "numberFormats")[side == "left" ? "yAxis" : "secondaryAxis"];
      Json merged = chart_number_fields_merged(kept.is_object() && !kept.contains("link") ? kept : Json::object(), value);
      if (auto fault = chart_number_fields_fault(merged)) return base::fail("configure_axes: numberFormat: " + *fault);
      kept = std::move(merged);
    } else {
      axis[key] = value;
      unapplied.add("configure_axes", key);
    }
  }
  return {};
}

// The most steps between the ticks of a value axis that the drawing shows.
constexpr std::int64_t kMostTickSteps = quarvelin::render::kChartAxisMostTicks - 1;

// The smallest of 1, 2 and 5 times a power of ten that is at least `at_least`.
double nice_at_least(double at_least) {
  const double power = std::pow(10.0, std::floor(std::log10(at_least)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= at_least * (1 - 1e-9)) return m * power;
  return 10 * power;
}

// The finest step an axis format tells apart: one unit of its last decimal, in values; 0 when
// its decimals are automatic.
double format_step(const ChartNumberFormat& format) {
  if (!format.decimals || !(std::fabs(format.factor) > 0)) return 0;
  return std::pow(10.0, -*format.decimals) / std::fabs(format.factor);
}

// Why a value axis's fixed tick interval cannot be drawn (more ticks than an axis draws, or
// fewer than the model keeps), or nothing; and, in `alike`, a warning when the axis's format
// writes two of its ticks alike. A data change (`op` other than configure_axes) keeps the
// interval and is told how the axis is drawn meanwhile. The interval suggested is one the
// axis's format can show.
std::optional<std::string> tick_interval_refusal(const ChartRecord& record, bool secondary,
                                                 std::vector<std::string>& alike, std::string_view op) {
  const ChartAxisRecord& axis = secondary ? record.right : record.left;
  if (!axis.tick_interval || !(*axis.tick_interval > 0)) return std::nullopt;
  const double interval = *axis.tick_interval;
  // The axis with the interval, and as it is drawn (the automatic step, where it cannot be).
  ModelChart built = chart_model_of(record);
  const auto drawn = quarvelin::model::chart_value_axis_scale(built.chart, secondary, 12);
  (secondary ? built.chart.secondary_axis : built.chart.primary_axis).major_unit = interval;
  const auto scale = quarvelin::model::chart_value_axis_scale(built.chart, secondary, 12);
  if (!scale || !drawn || !(scale->max > scale->min)) return std::nullopt;
  const double span = scale->max - scale->min;
  const double steps = span / interval;
  const std::string name = secondary ? "secondaryRange" : "primaryRange";
  const ChartNumberFormat format = chart_axis_number_format(record, secondary);
  if (steps > kMostTickSteps * (1 + 1e-9) || std::fabs(scale->major_unit - interval) > 1e-9 * interval) {
    const double coarsest = nice_at_least(span / static_cast<double>(kMostTickSteps));
    const double shown = format_step(format);
    const double suggested = shown > coarsest ? nice_at_least(shown) : coarsest;
    const std::string ticks = chart_value_said(std::ceil(steps - 1e-9) + 1) + " ticks on the " + name +
                              " axis from " + chart_value_said(scale->min) + " to " + chart_value_said(scale->max) +
                              ", and an axis draws at most " + std::to_string(kMostTickSteps + 1);
    const std::string give = "give " + chart_value_said(suggested) + " or more, or null for the automatic interval";
    if (op == "configure_axes")
      return "configure_axes: a tickInterval of " + chart_value_said(interval) + " gives " + ticks + "; " + give;
    alike.push_back(std::string(op) + ": with this data the tickInterval of " + chart_value_said(interval) +
                    " (configure_axes) gives " + ticks + ", so the axis is drawn every " +
                    chart_value_said(drawn->major_unit) + " until configure_axes gets another: " + give);
    return std::nullopt;
  }
  std::set<std::string> texts;
  for (int k = 0; k <= static_cast<int>(std::floor(steps + 1e-9)); ++k) {
    const double v = scale->min + k * interval;
    const std::string text = chart_number_text(format, std::fabs(v) < 1e-9 * interval ? 0 : v);
    if (!texts.insert(text).second) {
      alike.push_back("configure_axes: the " + name + " ticks every " + chart_value_said(interval) +
                      " read alike at the decimals of its format (\"" + text + "\" twice); give format_numbers "
                      "more decimals or a coarser tickInterval");
      break;
    }
  }
  return std::nullopt;
}

// Said after every call that leaves them so, whichever part it names and by whichever road
// (format_numbers, configure_axes' numberFormat): decimals that cannot tell apart the ticks of
// a fixed interval, or of an automatic one the page cannot widen.
void ticks_alike_warning(const ChartRecord& record, bool secondary, std::string_view op, Unapplied& unapplied) {
  const std::optional<ChartNumberFormat>& given = secondary ? record.secondary_axis_format : record.y_axis_format;
  if (!given || !given->decimals || (!secondary && chart_axis_holds_fractions(record.type))) return;
  const ChartNumberFormat drawn = chart_axis_number_format(record, secondary);
  const double unit = drawn.factor != 0 ? std::pow(10.0, -*given->decimals) / std::fabs(drawn.factor) : 0;
  const ChartAxisRecord& axis = secondary ? record.right : record.left;
  const std::string head = std::string(op) + ": at " + std::to_string(*given->decimals) + " decimals the " +
                           (secondary ? "secondaryRange" : "yAxis") + " ticks ";
  if (axis.tick_interval && *axis.tick_interval > 0) {
    if (*axis.tick_interval < unit * (1 - 1e-9))
      unapplied.names.push_back(head + "every " + chart_value_said(*axis.tick_interval) +
                                " read alike; its tickInterval (configure_axes) is kept, so give a coarser one or "
                                "more decimals");
  } else if (unit > 0) {
    const ModelChart built = chart_model_of(record);
    const auto densest = quarvelin::model::chart_value_axis_scale(built.chart, secondary, 12);
    if (densest && densest->major_unit < unit * (1 - 1e-9) && !ticks_can_widen(built.chart, secondary, unit))
      unapplied.names.push_back(head + "may read alike: the values are too small for a step of " +
                                chart_value_said(unit) + " to show them, so give more decimals");
  }
}

OpOutcome op_axes(Json& doc, const Json& args) {
  const ChartRecord before = chart_record_of(doc);
  Unapplied unapplied;
  bool any = false;
  if (const Json* axes = base::json::member(args, "axes"); axes && axes->is_array()) {
    for (const Json& entry : *axes) {
      if (!entry.is_object()) continue;
      if (auto s = apply_axis(doc, entry, "", unapplied); !s) return OpOutcome::failed(s.error());
      any = true;
    }
  }
  Json top = Json::object();
  Json bottom = Json::object();
  Json left = Json::object();
  for (const auto& [key, value] : args.items()) {
    if (key == "axes" || is_call_key(key)) continue;
    if (key == "xAxisTitle") bottom["title"] = value;
    else if (key == "yAxisTitle") left["title"] = value;
    else if (key == "yAxisMin") left["min"] = value;
    else if (key == "yAxisMax") left["max"] = value;
    else if (key == "yAxisTickInterval") left["tickInterval"] = value;
    else if (key == "yAxisGridlines") left["gridlines"] = value;
    else top[key] = value;
  }
  for (auto* part : {&top, &bottom, &left}) {
    if (part->empty()) continue;
    const std::string_view side = part == &bottom ? "bottom" : part == &left ? "left" : "";
    if (part == &top && !top.contains("target") && !top.contains("axis")) {
      return OpOutcome::failed("configure_axes: name the axis with target (domain, primaryRange or secondaryRange)");
    }
    if (auto s = apply_axis(doc, *part, side, unapplied); !s) return OpOutcome::failed(s.error());
    any = true;
  }
  if (!any) return OpOutcome::failed("configure_axes requires at least one axis update");
  // An interval set, or an axis range changed under one, is drawn only when the axis can show
  // its ticks.
  const ChartRecord after = chart_record_of(doc);
  for (const bool secondary : {false, true}) {
    const ChartAxisRecord& was = secondary ? before.right : before.left;
    const ChartAxisRecord& now = secondary ? after.right : after.left;
    const bool range_changed = was.tick_interval != now.tick_interval || was.min != now.min || was.max != now.max;
    if (range_changed) {
      if (auto refused = tick_interval_refusal(after, secondary, unapplied.names)) return OpOutcome::failed(*refused);
    }
    // A numberFormat that leaves the ticks alike is said as format_numbers says it (a fixed
    // interval just set has been told above).
    const auto& was_format = secondary ? before.secondary_axis_format : before.y_axis_format;
    const auto& now_format = secondary ? after.secondary_axis_format : after.y_axis_format;
    if (was_format != now_format && !(range_changed && now.tick_interval))
      ticks_alike_warning(after, secondary, "configure_axes", unapplied);
  }
  return unapplied.outcome();
}

constexpr std::string_view kPatternFields[] = {"prefix", "postfix", "decimals", "thousandSeparator",
                                               "decimalSeparator", "scale", "format"};
// The longest pattern, prefix and postfix the toolbar's fields hold, in characters.
constexpr std::size_t kMaxPatternLength = 29;
constexpr std::size_t kMaxAffixLength = 8;

OpOutcome op_numbers(Json& doc, const Json& args) {
  const std::string target = base::json::string_member(args, "target").value_or("all");
  Json format = Json::object();
  for (const auto& [key, value] : args.items())
    if (key != "target" && !is_call_key(key)) format[key] = value;
  if (format.empty()) return OpOutcome::failed("format_numbers requires at least one format field");
  if (auto decimals = json_field_number(format, "decimals"); decimals && (*decimals < 0 || *decimals > 10)) {
    return OpOutcome::failed("format_numbers: decimals must be 0 to 10");
  }
  if (const Json* scale = base::json::member(format, "scale")) {
    static constexpr std::string_view kScales[] = {"none", "K", "M", "B"};
    if (!scale->is_string() ||
        std::find(std::begin(kScales), std::end(kScales), scale->get<std::string>()) == std::end(kScales))
      return OpOutcome::failed("format_numbers: scale must be none, K, M or B");
  }
  for (const auto& [field, most] : {std::pair<std::string_view, std::size_t>{"format", kMaxPatternLength},
                                    {"prefix", kMaxAffixLength},
                                    {"postfix", kMaxAffixLength}}) {
    if (auto text = base::json::string_member(format, field); text && base::scalar_count(*text) > most)
      return OpOutcome::failed("format_numbers: " + std::string(field) + " holds at most " + std::to_string(most) +
                               " characters");
  }
  if (const Json* pattern = base::json::member(format, "format")) {
    if (!pattern->is_string()) return OpOutcome::failed("format_numbers: format must be a text pattern such as 0,0.00");
    if (auto read = chart_number_pattern(pattern->get<std::string>()); !read)
      return OpOutcome::failed("format_numbers: " + read.error());
  }
  if (auto group = base::json::string_member(format, "thousandSeparator"); group && !group->empty() &&
                                                                            group == base::json::string_member(format, "decimalSeparator"))
    return OpOutcome::failed("format_numbers: thousandSeparator and decimalSeparator must differ, or the numbers "
                             "cannot be read");
  // The surface a link names, which never follows itself.
  std::optional<std::string_view> followed;
  if (const Json* given = base::json::member(format, "link")) {
    if (given->is_string()) followed = chart_format_link_surface(given->get_ref<const std::string&>());
    if (!followed) return OpOutcome::failed("format_numbers: link must be primaryRangeAxis, dataLabels or totalLabels");
    // A surface that follows another draws that one's format, and none of its own.
    for (std::string_view field : kPatternFields)
      if (format.contains(std::string(field)))
        return OpOutcome::failed("format_numbers: " + std::string(field) + " cannot go with link, which draws the "
                                 "format of the surface it names; give one of the two");
  }
  Unapplied unapplied;
  Json& formats = object_member(doc, "numberFormats");
  const std::string type = base::json::string_member(doc, "chartType").value_or("");
  std::vector<std::string> targets;
  if (target == "all") targets = {"yAxis", "dataLabels", "totals"};
  else if (target == "yAxis" || target == "dataLabels" || target == "totals" || target == "xAxis") targets = {target};
  else return OpOutcome::failed("format_numbers: unknown target \"" + target + "\" (yAxis, dataLabels, totals or all)");
  // A clustered bar's labels are its totals: its data labels' format is theirs as well.
  if (target == "dataLabels" && type == "clusteredBar") targets.push_back("totals");
  // A link says the surface reads as another; otherwise each part the call names replaces its
  // own, a pattern all of them. A pairing that cannot be drawn refuses the whole call.
  std::vector<std::pair<std::string, Json>> merged_formats;
  for (const std::string& t : targets) {
    if (followed == t) continue;
    Json kept = formats.contains(t) && formats[t].is_object() && !followed ? formats[t] : Json::object();
    kept.erase("link");
    Json merged = chart_number_fields_merged(kept, format);
    if (auto fault = chart_number_fields_fault(merged))
      return OpOutcome::failed("format_numbers: " + *fault + (format.contains("format") ? "" : " (set by an earlier call)"));
    merged_formats.emplace_back(t, std::move(merged));
  }
  for (auto& [t, merged] : merged_formats) formats[t] = std::move(merged);
  // Totals are drawn as the labels of clustered bars and of a combo's bars; other charts and the
  // category axis keep their format without drawing it.
  // Target "all" formats what the chart draws and is not said to fall short where a surface
  // does not exist on it.
  const bool totals_drawn = type == "clusteredBar" || type == "combo";
  if (!totals_drawn && target == "totals") unapplied.add("format_numbers", "the totals format");
  if (target == "xAxis" && type != "scatter" && type != "bubble") unapplied.add("format_numbers", "the xAxis format");
  // A pie has no value axis: its yAxis format is kept and nothing about ticks is said.
  const bool value_axis = type != "pie" && type != "donut";
  if (!value_axis && target == "yAxis")
    unapplied.add("format_numbers", "the yAxis format (a " + type + " chart has no value axis)");
  // A scatter's or bubble's x axis writes its numbers unformatted whatever the target.
  if ((type == "scatter" || type == "bubble") && (target == "all" || target == "xAxis"))
    unapplied.names.push_back("format_numbers: the x axis of a " + type + " chart writes its numbers in the default "
                              "format; the format is applied to its yAxis and data labels");
  for (const std::string& t : targets) {
    if (!formats.contains(t) || !formats[t].is_object()) continue;
    if (t == "yAxis" && !value_axis) continue;
    const Json& kept = formats[t];
    const ChartNumberFormat read = chart_number_format_of(kept);
    if (t == "yAxis") ticks_alike_warning(chart_record_of(doc), false, "format_numbers", unapplied);
    // A 100 % chart's axis holds shares, drawn in percent.
    if (t == "yAxis" && chart_axis_holds_fractions(type) && !chart_format_fits_shares(read))
      unapplied.add("format_numbers", "the yAxis prefix, postfix or scale (a " + type +
                                          " chart's axis holds shares, drawn 0-100 % with the format's decimals "
                                          "and separators)");
  }
  return unapplied.outcome();
}

// The index of a series named by "name" or "index" in a style entry.
std::optional<std::size_t> series_index(const ChartTable& table, const Json& entry) {
  if (auto name = base::json::string_member(entry, "name")) {
    for (std::size_t i = 0; i < table.series.size(); ++i)
      if (table.series[i].name == *name) return i;
    return std::nullopt;
  }
  if (const Json* index = base::json::member(entry, "index"); index && index->is_number_integer()) {
    const auto i = index->get<std::int64_t>();
    if (i >= 0 && static_cast<std::size_t>(i) < table.series.size()) return static_cast<std::size_t>(i);
  }
  return std::nullopt;
}

Json& series_style(Json& doc, const std::string& name) {
  Json& styles = doc["series"];
  if (!styles.is_array()) styles = Json::array();
  for (Json& entry : styles)
    if (base::json::string_member(entry, "name") == name) return entry;
  styles.push_back(Json{{"name", name}});
  return styles.back();
}

// What a call that names a missing series may name instead: the chart's series by name and index
// (the first few of a long list).
std::string series_choice(const ChartTable& table) {
  if (table.series.empty()) return "this chart has no series yet: give it data with edit_chart first";
  constexpr std::size_t kNamed = 12;
  std::string names;
  for (std::size_t i = 0; i < table.series.size() && i < kNamed; ++i) {
    if (i > 0) names += ", ";
    names += "\"" + table.series[i].name + "\" (index " + std::to_string(i) + ")";
  }
  if (table.series.size() > kNamed) names += " and " + std::to_string(table.series.size() - kNamed) + " more";
  return "name one of the chart's series: " + names;
}

OpOutcome op_style_series(Json& doc, const Json& args) {
  const Json* series = base::json::member(args, "series");
  if (!series || !series->is_array() || series->empty()) return OpOutcome::failed("style_series requires at least one series");
  ChartTable table = chart_table_of(doc);
  Unapplied unapplied;
  std::vector<std::string> styled_together;
  bool renamed = false;
  const std::string type = base::json::string_member(doc, "chartType").value_or("");
  for (const Json& entry : *series) {
    auto index = series_index(table, entry);
    // A scatter or bubble point is styled by its label (its category).
    const auto point = base::json::string_member(entry, "name");
    if (!index && point && (type == "scatter" || type == "bubble") &&
        std::find(table.categories.begin(), table.categories.end(), *point) != table.categories.end()) {
      for (const auto& [key, value] : entry.items()) {
        if (key == "name") continue;
        if (key == "color")
          object_member(doc, "pointColors")[*point] = value;
        else
          unapplied.add("style_series", "the point " + *point + "'s " + key);
      }
      continue;
    }
    if (!index) {
      return OpOutcome::failed("style_series: no series " +
                               (entry.contains("name") ? "named \"" + cell_text(entry["name"]) + "\""
                                                       : "at index " + cell_text(entry.value("index", Json(nullptr)))) +
                               "; " + series_choice(table));
    }
    std::string name = table.series[*index].name;
    if (auto rename = base::json::string_member(entry, "rename")) {
      table.series[*index].name = *rename;
      if (Json* styles = &doc["series"]; styles->is_array())
        for (Json& s : *styles)
          if (base::json::string_member(s, "name") == name) s["name"] = *rename;
      name = *rename;
      renamed = true;
    }
    // Styles are kept by series name: one given to a name that several series share styles
    // them all, and the answer says so.
    std::string namesakes;
    std::size_t shared = 0;
    for (std::size_t i = 0; i < table.series.size(); ++i) {
      if (table.series[i].name != name) continue;
      namesakes += (shared++ > 0 ? ", " : "") + std::to_string(i);
    }
    if (shared > 1 && entry.size() > static_cast<std::size_t>(entry.contains("name") + entry.contains("index") +
                                                          entry.contains("rename")))
      styled_together.push_back("style_series: " + std::to_string(shared) + " series are named \"" + name +
                                "\" (index " + namesakes + "): the style applies to all of them; to style one alone, "
                                "give it another name first (its index with rename)");
    Json& style = series_style(doc, name);
    for (const auto& [key, value] : entry.items()) {
      if (key == "name" || key == "index" || key == "rename") continue;
      if (key == "color" || key == "visible" || key == "categoryColors") {
        style[key] = value;
      } else if ((key == "line" || key == "area") && value.is_object()) {
        // Markers are drawn on the series of line, area and combination charts.
        const bool marked = type == "line" || type == "stackedArea" || type == "stackedArea100" || type == "combo";
        style[key] = value;
        for (const auto& [inner, v] : value.items()) {
          const bool drawn = (key == "line" && inner == "width") || (inner == "drawPoints" && marked);
          if (!drawn) unapplied.add("style_series", key + "." + inner);
        }
      } else {
        style[key] = value;
        unapplied.add("style_series", key);
      }
    }
  }
  if (renamed) chart_table_store(doc, table);
  OpOutcome out = unapplied.outcome();
  for (std::string& said : styled_together) warn(out, std::move(said));
  return out;
}

OpOutcome op_house_style(Json& doc, const Json& args) {
  Unapplied unapplied;
  Json& style = object_member(doc, "houseStyle");
  bool any = false;
  for (const auto& [key, value] : args.items()) {
    if (is_call_key(key)) continue;
    any = true;
    style[key] = value;
    if (key == "palette") {
      if (!value.is_array()) return OpOutcome::failed("apply_house_style: palette must be an array of colours");
      doc["colors"] = value;
    } else if (key == "title" || key == "axisLabels") {
      for (const auto& [inner, v] : value.items()) {
        const bool drawn = inner == "fontSize" || inner == "fontColor" || (key == "title" && inner == "visible");
        if (!drawn) unapplied.add("apply_house_style", key + "." + inner);
      }
    } else {
      unapplied.add("apply_house_style", key);
    }
  }
  if (!any) return OpOutcome::failed("apply_house_style requires at least one field");
  return unapplied.outcome();
}

OpOutcome op_setup(Json& doc, const Json& args) {
  Unapplied unapplied;
  Json& setup = object_member(doc, "setup");
  bool any = false;
  for (const auto& [key, value] : args.items()) {
    if (is_call_key(key)) continue;
    if (!value.is_object()) return OpOutcome::failed("setup_chart_type: " + key + " must be an object");
    any = true;
    Json merged = setup.contains(key) && setup[key].is_object() ? setup[key] : Json::object();
    // A waterfall's totals are marked column by column: a call adds to the marks the chart has
    // (a recipe's own among them) and unmarks one only by saying so.
    const std::optional<Json> totals =
        key == "waterfall" && value.contains("totals")
            ? std::optional(merged_total_marks(merged.contains("totals") ? merged["totals"] : Json::array(),
                                               value["totals"]))
            : std::nullopt;
    merged.update(value);
    if (totals) merged["totals"] = *totals;
    setup[key] = merged;
    for (const auto& [inner, v] : value.items()) {
      // A section counts only on its own chart type (the hole only on a donut).
      const std::string type = base::json::string_member(doc, "chartType").value_or("");
      const bool drawn = (key == "waterfall" && type == "waterfall" && inner == "totals") ||
                         (key == "combo" && type == "combo" &&
                          (inner == "seriesTypes" || inner == "barLayout" || inner == "rightAxisSeries")) ||
                         (key == "pie" && type == "donut" && (inner == "holeSize" || inner == "innerRadiusRatio"));
      if (!drawn) unapplied.add("setup_chart_type", key + "." + inner);
    }
    // Every total is drawn as one bar and every column runs on from the one before it: a mark's
    // showSegments and startBar are kept with it but not drawn.
    if (const Json* marks = key == "waterfall" ? base::json::member(value, "totals") : nullptr; marks && marks->is_array()) {
      std::set<std::string> undrawn;
      for (const Json& mark : *marks)
        for (const char* field : {"showSegments", "startBar"})
          if (base::json::member(mark, field)) undrawn.insert(field);
      for (const std::string& field : undrawn) unapplied.add("setup_chart_type", "waterfall.totals[]." + field);
    }
  }
  if (!any) return OpOutcome::failed("setup_chart_type requires waterfall, combo or pie");
  if (const Json* marks = base::json::find(args, {"waterfall", "totals"})) {
    marks_past_the_data(chart_table_of(doc).categories.size(), *marks, "setup_chart_type", unapplied);
    totals_off_their_cells(bridge_roles_said(doc).off_totals, "setup_chart_type", unapplied);
  }
  return unapplied.outcome();
}

OpOutcome op_layout(Json& doc, const Json& args) {
  Unapplied unapplied;
  if (!store_canvas(doc, args, "set_layout", unapplied)) {
    return OpOutcome::failed("set_layout: canvas needs a width and a height of 1 to " + std::to_string(kMaxCanvasSide) +
                             " pixels");
  }
  Json& layout = object_member(doc, "layout");
  bool any = false;
  for (const auto& [key, value] : args.items()) {
    if (is_call_key(key)) continue;
    any = true;
    if (key == "canvas" || key == "aspectPreset") continue;
    if (key == "orientation" || key == "backgroundColor") {
      layout[key] = value;
    } else if (key == "legendArea" && value.is_string()) {
      Json& furniture = object_member(doc, "furniture");
      furniture["legend"] = true;
      furniture["legendPosition"] = legend_side(value.get<std::string>());
    } else {
      layout[key] = value;
      unapplied.add("set_layout", key);
    }
  }
  if (!any) return OpOutcome::failed("set_layout requires at least one field");
  return unapplied.outcome();
}

// ---- annotations and text boxes ----

// The lists the page keeps: "annotations" and "textBoxes", each entry with its "id".
Json& list_member(Json& doc, std::string_view key) {
  Json& v = doc[std::string(key)];
  if (!v.is_array()) v = Json::array();
  return v;
}

Json* entry_with_id(Json& list, std::string_view id) {
  for (Json& e : list)
    if (base::json::string_member(e, "id") == id) return &e;
  return nullptr;
}

void remove_with_id(Json& list, std::string_view id) {
  Json kept = Json::array();
  for (Json& e : list)
    if (base::json::string_member(e, "id") != id) kept.push_back(std::move(e));
  list = std::move(kept);
}

std::string new_id(const Json& list, std::string_view prefix) {
  for (std::size_t n = list.size() + 1;; ++n) {
    std::string id = std::string(prefix) + std::to_string(n);
    bool taken = false;
    for (const Json& e : list) taken = taken || base::json::string_member(e, "id") == id;
    if (!taken) return id;
  }
}

// The entry's fields from a call: everything but the action and the call's own keys.
Json entry_fields(const Json& args) {
  Json out = Json::object();
  for (const auto& [key, value] : args.items())
    if (key != "action" && !is_call_key(key)) out[key] = value;
  return out;
}

Json annotation_summary(const ChartRecord& record, const ChartAnnotation& read, const Json& a) {
  Json out{{"id", a.value("id", Json(""))}, {"kind", a.value("kind", Json(""))}, {"label", annotation_label(record, read)}};
  for (std::string_view key : {"startCategory", "endCategory", "value", "rangeAxis"})
    if (const Json* v = base::json::member(a, key)) out[std::string(key)] = *v;
  return out;
}

Json annotation_list(const Json& doc) {
  Json out = Json::array();
  const ChartRecord record = chart_record_of(doc);
  if (const Json* list = base::json::member(doc, "annotations"); list && list->is_array())
    for (std::size_t i = 0; i < list->size() && i < record.annotations.size(); ++i)
      out.push_back(annotation_summary(record, record.annotations[i], (*list)[i]));
  return out;
}

// A list of the document whose entries carry ids (annotations, text boxes), as its
// manage_ operation edits it.
struct IdList {
  std::string_view op;           // the operation's name, which starts its messages
  std::string_view member;       // the document's member holding the list
  std::string_view details_key;  // the reply's member listing the entries
  std::string_view noun;         // "annotation", "text box"
  std::string_view id_prefix;    // of the ids it makes
  Json (*summary)(const Json& doc);
  // Why an entry to add is refused; nothing when it may be added.
  std::optional<std::string> (*add_refusal)(const Json& entry);
  // Why a finished entry is refused, against the document; nothing when it is taken.
  std::optional<std::string> (*refusal)(const Json& doc, const Json& entry);
  // What the entry holds that is kept but not drawn.
  void (*unapplied)(std::string_view op, const Json& entry, Unapplied& out);
};

OpOutcome op_id_list(Json& doc, const Json& args, const IdList& kind) {
  const std::string op(kind.op);
  const std::string details_key(kind.details_key);
  const std::string noun(kind.noun);
  const std::string action = base::json::string_member(args, "action").value_or("");
  Json& list = list_member(doc, kind.member);
  OpOutcome o;
  if (action == "list") {
    o.details[details_key] = kind.summary(doc);
    o.details["count"] = list.size();
    return o;
  }
  if (action == "clear") {
    o.details["cleared"] = list.size();
    list = Json::array();
    o.changed = true;
    o.details[details_key] = Json::array();
    return o;
  }
  const auto id = base::json::string_member(args, "id");
  if (action == "remove") {
    if (!id) return OpOutcome::failed(op + ": remove needs id (action list gives the ids)");
    const auto before = list.size();
    remove_with_id(list, *id);
    if (list.size() == before) return OpOutcome::failed(op + ": no " + noun + " has the id \"" + *id + "\"");
    o.changed = true;
    o.details["removed_id"] = *id;
    o.details[details_key] = kind.summary(doc);
    return o;
  }
  Json entry;
  if (action == "add") {
    entry = entry_fields(args);
    if (auto why = kind.add_refusal(entry)) return OpOutcome::failed(op + ": " + *why);
    if (id && entry_with_id(list, *id)) return OpOutcome::failed(op + ": the id \"" + *id + "\" is taken");
    entry["id"] = id ? *id : new_id(list, kind.id_prefix);
  } else if (action == "update") {
    if (!id) return OpOutcome::failed(op + ": update needs id (action list gives the ids)");
    Json* found = entry_with_id(list, *id);
    if (!found) return OpOutcome::failed(op + ": no " + noun + " has the id \"" + *id + "\"");
    entry = *found;
    entry.update(entry_fields(args));
  } else {
    return OpOutcome::failed(op + ": action must be add, update, remove, clear or list");
  }
  if (kind.refusal) {
    if (auto why = kind.refusal(doc, entry)) return OpOutcome::failed(op + ": " + *why);
  }
  if (kind.unapplied) {
    Unapplied unapplied;
    kind.unapplied(kind.op, entry, unapplied);
    o = unapplied.outcome();
  }
  if (Json* found = entry_with_id(list, base::json::string_member(entry, "id").value_or("")))
    *found = entry;
  else
    list.push_back(entry);
  o.changed = true;
  o.details["id"] = entry["id"];
  o.details[details_key] = kind.summary(doc);
  return o;
}

OpOutcome op_annotations(Json& doc, const Json& args) {
  static constexpr IdList kAnnotations{
      "manage_annotations", "annotations", "annotations", "annotation", "annotation-", annotation_list,
      [](const Json& entry) -> std::optional<std::string> {
        if (base::json::string_member(entry, "kind")) return std::nullopt;
        return "add needs kind (cagr, levelArrow, differenceArrow or horizontalLine)";
      },
      annotation_refusal, nullptr};
  return op_id_list(doc, args, kAnnotations);
}

Json text_box_summary(const Json& box) {
  Json out{{"id", box.value("id", Json(""))},
           {"text", text_box_plain_text(base::json::string_member(box, "text").value_or(""))},
           {"leftXPercentage", json_field_number(box, "leftXPercentage").value_or(0.62)},
           {"topYPercentage", json_field_number(box, "topYPercentage").value_or(0.12)},
           {"positionRelativeTo", base::json::string_member(box, "positionRelativeTo").value_or("drawableChartArea")}};
  if (json_field_flag(box, "visible") == false) out["visible"] = false;
  return out;
}

Json text_box_list(const Json& doc) {
  Json out = Json::array();
  if (const Json* list = base::json::member(doc, "textBoxes"); list && list->is_array())
    for (const Json& b : *list) out.push_back(text_box_summary(b));
  return out;
}

OpOutcome op_text_boxes(Json& doc, const Json& args) {
  static constexpr IdList kTextBoxes{
      "manage_text_boxes", "textBoxes", "text_boxes", "text box", "text-",
      [](const Json& doc) { return text_box_list(doc); },
      [](const Json& entry) -> std::optional<std::string> {
        const auto text = base::json::string_member(entry, "text");
        if (text && !base::trim(*text).empty()) return std::nullopt;
        return "add needs text";
      },
      nullptr,
      [](std::string_view op, const Json& entry, Unapplied& out) {
        if (base::json::member(entry, "fontFamily")) out.add(op, "fontFamily");
      }};
  return op_id_list(doc, args, kTextBoxes);
}

// Axis breaks: the chart renderer draws each value axis as one unbroken linear (or log) scale,
// and a break drawn over it by the page would misstate the values it skips. A clear of no
// breaks is answered; anything else is refused with what to do instead.
OpOutcome op_axis_breaks(const Json& args) {
  if (base::json::string_member(args, "action") == "clear") {
    OpOutcome o;
    o.details["cleared"] = 0;
    return o;
  }
  return OpOutcome::failed(
      "manage_axis_breaks: the chart renderer draws every value axis as one unbroken scale, so a break cannot be "
      "drawn; set the axis range with configure_axes (min/max) or show the large value as a data label instead");
}

}  // namespace

bool chart_type_known(std::string_view type) {
  for (std::string_view t : kPageChartTypes)
    if (t == type) return true;
  return false;
}

bool chart_type_is_pie(std::string_view type) { return type == "pie" || type == "donut"; }

ChartTable chart_table_of(const Json& document) {
  ChartTable table;
  const Json* rows = base::json::member(document, "seriesData");
  if (!rows || !rows->is_array() || rows->empty() || !(*rows)[0].is_array()) return table;
  const bool pie = chart_type_is_pie(base::json::string_member(document, "chartType").value_or(""));
  const Json& header = (*rows)[0];
  if (!pie) {
    for (std::size_t i = 1; i < header.size(); ++i) table.categories.push_back(cell_text(header[i]));
    for (std::size_t r = 1; r < rows->size(); ++r) {
      const Json& row = (*rows)[r];
      if (!row.is_array() || row.empty()) continue;
      ChartSeriesRow s{cell_text(row[0]), {}};
      for (std::size_t i = 0; i < table.categories.size(); ++i)
        s.values.push_back(i + 1 < row.size() ? cell_number(row[i + 1]) : std::nullopt);
      table.series.push_back(std::move(s));
    }
    return table;
  }
  for (std::size_t i = 1; i < header.size(); ++i) table.series.push_back({cell_text(header[i]), {}});
  for (std::size_t r = 1; r < rows->size(); ++r) {
    const Json& row = (*rows)[r];
    if (!row.is_array() || row.empty()) continue;
    table.categories.push_back(cell_text(row[0]));
    for (std::size_t i = 0; i < table.series.size(); ++i)
      table.series[i].values.push_back(i + 1 < row.size() ? cell_number(row[i + 1]) : std::nullopt);
  }
  return table;
}

void chart_table_store(Json& document, const ChartTable& table) {
  const auto value = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
  Json rows = Json::array();
  if (!chart_type_is_pie(base::json::string_member(document, "chartType").value_or(""))) {
    Json header = Json::array({""});
    for (const auto& c : table.categories) header.push_back(c);
    rows.push_back(std::move(header));
    for (const auto& s : table.series) {
      Json row = Json::array({s.name});
      for (const auto& v : s.values) row.push_back(value(v));
      rows.push_back(std::move(row));
    }
  } else {
    Json header = Json::array({""});
    for (const auto& s : table.series) header.push_back(s.name);
    rows.push_back(std::move(header));
    for (std::size_t i = 0; i < table.categories.size(); ++i) {
      Json row = Json::array({table.categories[i]});
      for (const auto& s : table.series) row.push_back(i < s.values.size() ? value(s.values[i]) : Json(nullptr));
      rows.push_back(std::move(row));
    }
  }
  document["seriesData"] = std::move(rows);
}

base::Result<Json> chart_document_read(const Json& data) {
  if (!data.is_object()) return base::fail("chart data must be an object");
  auto type = base::json::string_member(data, "chartType");
  if (!type) return base::fail("chart data has no chartType");
  if (!chart_type_known(*type)) return base::fail("chart data has an unknown chartType \"" + *type + "\"");
  const Json* rows = base::json::member(data, "seriesData");
  if (!rows || !rows->is_array() || rows->empty() || !(*rows)[0].is_array()) {
    return base::fail("chart data has no seriesData table (a header row, then one row per series)");
  }
  // A pie keeps its table transposed: one row per category, one column per series.
  if (rows->size() > kMaxSeries + kMaxCategories + 1) {
    return base::fail("chart data has " + std::to_string(rows->size()) + " seriesData rows, and a chart holds at most " +
                      std::to_string(kMaxSeries) + " series and " + std::to_string(kMaxCategories) +
                      " categories; group the data into fewer rows, or split it over several charts");
  }
  for (const Json& row : *rows) {
    if (!row.is_array()) return base::fail("chart data: every seriesData row must be an array");
    if (row.size() > kMaxCategories + 1) {
      return base::fail("chart data: a seriesData row holds " + std::to_string(row.size() - 1) +
                        " values, and a chart holds at most " + std::to_string(kMaxCategories) +
                        " categories; group the data into fewer, or split it over several charts");
    }
  }
  return data;
}

std::pair<std::uint32_t, std::uint32_t> chart_document_canvas(const Json& document) {
  std::uint32_t w = kDefaultCanvasWidth, h = kDefaultCanvasHeight;
  if (const Json* canvas = base::json::member(document, "canvas")) {
    auto cw = json_field_number(*canvas, "width");
    auto ch = json_field_number(*canvas, "height");
    if (cw && ch && *cw >= 1 && *ch >= 1) {
      w = base::saturating_cast<std::uint32_t>(std::min<double>(std::round(*cw), kMaxCanvasSide));
      h = base::saturating_cast<std::uint32_t>(std::min<double>(std::round(*ch), kMaxCanvasSide));
    }
  }
  return {w, h};
}

namespace {

OpOutcome apply_to(Json& document, std::string_view op, const Json& args) {
  if (op == "create") return op_create(document, args);
  if (op == "set_chart_data") return op_set_chart_data(document, args);
  if (!document.is_object() || !document.contains("chartType")) {
    return OpOutcome::failed(std::string(op) + ": this window holds no chart yet (create it or set its chart data first)");
  }
  if (op == "edit") return op_edit(document, args);
  if (op == "set_chart_furniture") return op_furniture(document, args);
  if (op == "configure_axes") return op_axes(document, args);
  if (op == "format_numbers") return op_numbers(document, args);
  if (op == "style_series") return op_style_series(document, args);
  if (op == "apply_house_style") return op_house_style(document, args);
  if (op == "setup_chart_type") return op_setup(document, args);
  if (op == "set_layout") return op_layout(document, args);
  if (op == "manage_annotations") return op_annotations(document, args);
  if (op == "manage_text_boxes") return op_text_boxes(document, args);
  if (op == "manage_axis_breaks") return op_axis_breaks(args);
  return OpOutcome::failed(std::string(op) + ": " + std::string(kPageName) + " does not run this operation");
}

}  // namespace

namespace {

// The first sum of the drawn data past what the value scale can draw (stacks of a category,
// waterfall running totals, pie slices), as the drawing sums it.
std::optional<quarvelin::model::ChartSumPastLimit> sum_past_limit(const Json& document) {
  if (!document.is_object() || !document.contains("chartType")) return std::nullopt;
  const ModelChart model = chart_model_of(document);
  if (base::json::string_member(document, "chartType") == "stackedArea100") {
    // Drawn as shares of each category's total, which must be finite to share out.
    const ChartTable table = chart_table_of(document);
    for (std::size_t c = 0; c < table.categories.size(); ++c) {
      double total = 0;
      for (std::size_t i : model.drawn)
        if (i < table.series.size() && c < table.series[i].values.size() && table.series[i].values[c])
          total += std::abs(*table.series[i].values[c]);
      if (!(total <= quarvelin::model::kAxisValueLimit))
        return quarvelin::model::ChartSumPastLimit{quarvelin::model::ChartSumKind::kPercentStack, c, 0};
    }
  }
  return quarvelin::model::chart_sum_past_limit(model.chart);
}

std::string sum_refusal(std::string_view op, const Json& document, const quarvelin::model::ChartSumPastLimit& past) {
  using quarvelin::model::ChartSumKind;
  const ChartTable table = chart_table_of(document);
  const auto category = [&](std::size_t j) {
    return j < table.categories.size() ? "\"" + table.categories[j] + "\"" : "number " + std::to_string(j + 1);
  };
  std::string what;
  switch (past.kind) {
    case ChartSumKind::kStack:
      what = "the stacked values of category " + category(past.index) + " add up";
      break;
    case ChartSumKind::kPercentStack:
      what = "the values of category " + category(past.index) + " add up (as magnitudes, to share out 100 %)";
      break;
    case ChartSumKind::kRunningTotal:
      what = "the running total at step " + category(past.index) + " comes";
      break;
    case ChartSumKind::kSlices: {
      const auto model = chart_model_of(document);
      const std::size_t i = past.series;
      what = "the slices of series " +
             (i < model.chart.series.size() ? "\"" + model.chart.series[i].name + "\"" : std::to_string(i + 1)) +
             " add up";
      break;
    }
  }
  return std::string(op) + ": " + what +
         " to more than a chart can draw (values and their sums are limited to -1e307 .. 1e307); "
         "use a smaller unit (thousands, millions), or fewer values in one stack";
}

}  // namespace

// Every operation works on a copy: a refused one leaves the document as it was. Data whose
// sums the scale cannot draw is refused, unless the document held it already (an edit of its
// styling still goes through).
OpOutcome chart_document_apply(Json& document, std::string_view op, const Json& raw_args) {
  const Json args = raw_args.is_object() ? raw_args : Json::object();
  Json working = document;
  OpOutcome outcome = apply_to(working, op, args);
  if (!outcome.ok) return outcome;
  if (auto past = sum_past_limit(working); past && past != sum_past_limit(document)) {
    return OpOutcome::failed(sum_refusal(op, working, *past));
  }
  document = std::move(working);
  return outcome;
}

}  // namespace pelnor::pages
