// Every number the built-in chart page draws, read back: for each chart type the chart tools
// list and each recipe's worked example, with no format and with a table of formats at
// magnitudes from 0.004 to 3.2e9 (some negative), every data label, value-axis tick and line
// label of the drawing is read by a reader of this test's own (not the page's) and must read as
// its value under its format; check_chart must call misread exactly the charts the reader finds
// wrong.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

#include "documents/builtin_docs.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/tools/chart_dispatch.h"
#include "mcp/tools/setup_ops.h"
#include "pages/chart_checks.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/chart_record.h"
#include "tests/app/pages/chart_numbers_reader.h"

namespace pelnor::pages {
namespace {

namespace render = quarvelin::render;

// How a format's numbers read, as this test understands the format: what comes before and after
// the number, its separators, what the value is multiplied by, and its decimals.
struct Reading {
  std::string prefix, suffix, group, mark = ".";
  double times = 1;
  int decimals = -1;  // -1: as many as the value needs
  double group_from = 1000;
  bool exponent = false;  // written 1.24E+06
  bool plain = false;     // no format: short scientific past 1e11 and under 1e-4, grouped from 1e4
  bool percent = false;   // a pattern's "%": shares keep it
  // A pattern's negative section: negatives written without a sign between these texts; its
  // zero section's text.
  std::optional<std::pair<std::string, std::string>> negative_wrap;
  std::optional<std::string> zero_text;
};

struct FormatRow {
  const char* args;  // format_numbers' fields, target all; nullptr: no format
  Reading reading;
};

Reading plain_reading() {
  Reading r;
  r.group = ",";
  r.group_from = 1e4;
  r.plain = true;
  return r;
}

// A reading from its parts (the rest as Reading says).
struct Shown : Reading {
  Shown(std::string before, std::string after, std::string groups, std::string decimal_mark, double factor, int places) {
    prefix = std::move(before);
    suffix = std::move(after);
    group = std::move(groups);
    mark = std::move(decimal_mark);
    times = factor;
    decimals = places;
  }
  Shown scientific() const {
    Shown r = *this;
    r.exponent = true;
    return r;
  }
  Shown per_cent() const {
    Shown r = *this;
    r.percent = true;
    return r;
  }
};

const std::vector<FormatRow>& format_rows() {
  static const std::vector<FormatRow> rows = [] {
    std::vector<FormatRow> out;
    const auto row = [&](const char* args, Reading r) { out.push_back({args, std::move(r)}); };
    row(nullptr, plain_reading());
    row(R"({"decimals":0})", Shown("", "", "", ".", 1, 0));
    row(R"({"decimals":2})", Shown("", "", "", ".", 1, 2));
    row(R"({"decimals":1,"scale":"K"})", Shown("", "K", "", ".", 1e-3, 1));
    row(R"({"decimals":1,"scale":"M","prefix":"$"})", Shown("$", "M", "", ".", 1e-6, 1));
    row(R"({"decimals":2,"scale":"B"})", Shown("", "B", "", ".", 1e-9, 2));
    row(R"({"thousandSeparator":","})", Shown("", "", ",", ".", 1, -1));
    row(R"({"thousandSeparator":".","decimals":2})", Shown("", "", ".", ",", 1, 2));
    row(R"({"thousandSeparator":" ","decimalSeparator":",","decimals":1})", Shown("", "", " ", ",", 1, 1));
    row(R"({"prefix":"€","decimals":1})", Shown("€", "", "", ".", 1, 1));
    row(R"({"prefix":"Q3 - $","decimals":0})", Shown("Q3 - $", "", "", ".", 1, 0));
    row(R"({"prefix":"FY24 ","decimals":1})", Shown("FY24 ", "", "", ".", 1, 1));
    row(R"({"postfix":" units","decimals":1})", Shown("", " units", "", ".", 1, 1));
    row(R"({"postfix":"%","decimals":1})", Shown("", "%", "", ".", 1, 1));
    row(R"({"format":"0,0.00"})", Shown("", "", ",", ".", 1, 2));
    row(R"({"format":"€0.0k"})", Shown("€", "k", "", ".", 1e-3, 1));
    row(R"({"format":"1.234,56"})", Shown("", "", ".", ",", 1, 2));
    row(R"({"format":"$0.0M"})", Shown("$", "M", "", ".", 1e-6, 1));
    row(R"({"format":"0.0%"})", Shown("", "%", "", ".", 100, 1).per_cent());
    row(R"({"format":"0%"})", Shown("", "%", "", ".", 100, 0).per_cent());
    row(R"({"format":"0.00E+00"})", Shown("", "", "", ".", 1, 2).scientific());
    row(R"({"format":"0.0 'kg'"})", Shown("", " kg", "", ".", 1, 1));
    row(R"({"format":"0 m"})", Shown("", " m", "", ".", 1, 0));
    row(R"({"format":"#,##0"})", Shown("", "", ",", ".", 1, 0));
    row(R"({"format":"0.0","scale":"M"})", Shown("", "M", "", ".", 1e-6, 1));
    return out;
  }();
  return rows;
}

// A 100 % chart's axis: shares in percent, with the format's decimals and separators; under a
// pattern's %, with its sign and what stands between the number and it, none of the text around.
Reading share_reading(const Reading& r, bool fractions) {
  Reading s;
  if (r.percent) {
    s = r;
    s.prefix.clear();
    s.suffix = r.suffix.substr(0, r.suffix.find('%') + 1);
  } else {
    s.group = r.plain ? "" : r.group;
    s.mark = r.mark;
    s.decimals = r.decimals;
    s.suffix = "%";
    s.times = 100;
  }
  if (!fractions) s.times /= 100;
  return s;
}

// The charts whose value axis holds shares: as fractions of 1 (true) or in percent points.
std::optional<bool> shares_on_axis(const std::string& type) {
  if (type == "stackedBar100" || type == "mekko") return true;
  if (type == "stackedArea100") return false;
  return std::nullopt;
}

bool eat_front(std::string_view& t, std::string_view what) {
  if (!t.starts_with(what)) return false;
  t.remove_prefix(what.size());
  return true;
}

// What a text says under a reading: its number (in the units shown), or why it does not read.
struct Read {
  std::optional<double> shown;
  std::string why;
};
Read read_text(const Reading& r, std::string_view t) {
  bool negative = eat_front(t, "-") || eat_front(t, "\u2212");
  if (!negative) eat_front(t, "+");
  if (!eat_front(t, r.prefix)) return {std::nullopt, "no prefix \"" + r.prefix + "\""};
  if (!t.ends_with(r.suffix)) return {std::nullopt, "no suffix \"" + r.suffix + "\""};
  t.remove_suffix(r.suffix.size());
  std::string digits;
  std::string exponent;
  bool grouped = false;
  for (std::size_t at = 0; at < t.size();) {
    if (t[at] >= '0' && t[at] <= '9') {
      digits += t[at++];
    } else if (!r.group.empty() && t.substr(at).starts_with(r.group)) {
      grouped = true;
      at += r.group.size();
    } else if (t.substr(at).starts_with(r.mark)) {
      digits += '.';
      at += r.mark.size();
    } else if ((r.exponent || r.plain) && (t[at] == 'E' || t[at] == 'e')) {
      exponent = std::string(t.substr(at + 1));
      break;
    } else {
      return {std::nullopt, "a stray character"};
    }
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return {std::nullopt, "no number"};
  if (!exponent.empty()) {
    int e = 0;
    std::string_view x = exponent;
    const bool down = eat_front(x, "-");
    if (!down) eat_front(x, "+");
    const auto [xe, xc] = std::from_chars(x.data(), x.data() + x.size(), e);
    if (xc != std::errc() || xe != x.data() + x.size()) return {std::nullopt, "a broken exponent"};
    value *= std::pow(10.0, down ? -e : e);
  } else if (r.exponent) {
    return {std::nullopt, "no exponent"};
  }
  const double magnitude = std::fabs(value);
  const bool wants_groups = !r.group.empty() && exponent.empty() && magnitude >= r.group_from;
  if (wants_groups && !grouped) return {std::nullopt, "not grouped"};
  return {negative ? -value : value, ""};
}

// Why a text is not its value under the reading, or nothing when it is.
std::optional<std::string> misreads(const Reading& r, const std::string& text, double value) {
  if (r.zero_text && value == 0) {
    if (text == *r.zero_text) return std::nullopt;
    return "not the zero section's \"" + *r.zero_text + "\"";
  }
  Read read;
  if (r.negative_wrap && value * r.times < 0) {
    std::string_view t = text;
    const auto& [before, after] = *r.negative_wrap;
    if (!eat_front(t, before) || !t.ends_with(after) || t.size() < after.size())
      return "not in the negative section's \"" + before + "\" \"" + after + "\"";
    t.remove_suffix(after.size());
    if (t.starts_with('-')) return "a sign in the negative section";
    Reading unsigned_reading = r;
    unsigned_reading.negative_wrap.reset();
    read = read_text(unsigned_reading, t);
    if (read.shown) read.shown = -*read.shown;
  } else {
    read = read_text(r, text);
  }
  if (!read.shown) return read.why;
  const double shown = value * r.times;
  // A 0 is a value its format hides only where the value is under half a unit of the decimals
  // shown; anywhere else a 0 is a number drawn wrong.
  if (*read.shown == 0 && value != 0 && std::fabs(value) > 1e-12) {
    const bool under_half_unit =
        r.decimals >= 0 && !r.exponent && std::fabs(shown) < 0.5 * std::pow(10.0, -r.decimals) * (1 + 1e-6);
    return under_half_unit ? "reads 0" : "reads 0 for " + std::to_string(shown);
  }
  double slack = 1e-6 * std::fabs(shown) + 1e-12;
  // Without decimals a number is written to ten significant digits, at most ten decimals.
  if (r.decimals < 0 && !r.exponent && !r.plain) slack = std::max(slack, 0.5e-10 * (1 + 1e-6));
  if (r.decimals >= 0) {
    double unit = std::pow(10.0, -r.decimals);
    if (r.exponent && shown != 0) unit *= std::pow(10.0, std::floor(std::log10(std::fabs(shown))));
    slack = std::max(slack, 0.5 * unit * (1 + 1e-6));
  }
  if (std::fabs(*read.shown - shown) > slack) return "reads " + std::to_string(*read.shown) + " for " + std::to_string(shown);
  return std::nullopt;
}

// The chart types describe_chart_types lists: "- clusteredBar:", "- stackedArea / stackedArea100:",
// "- pie (alias: donut):".
std::vector<std::string> listed_types() {
  std::vector<std::string> out;
  std::string_view text = mcp::tools::describe_chart_types_text();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.starts_with("- ") || line.find(':') == std::string_view::npos) continue;
    const std::size_t alias = line.find("): ");
    std::string_view head = line.substr(2, (alias != std::string_view::npos ? alias : line.find(':')) - 2);
    if (head.find("->") != std::string_view::npos) continue;
    std::string word;
    for (char c : std::string(head) + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        word += c;
      } else {
        if (chart_type_known(word) && std::find(out.begin(), out.end(), word) == out.end()) out.push_back(word);
        word.clear();
      }
    }
  }
  return out;
}

// Numbers that read wrong fall in two kinds: a number the page drew as its format does not say
// (a fault of the page), and a value its format hides (a value under half a unit of the decimals
// shown reads 0; ticks read alike), which the page draws as asked and check_chart must name.
constexpr std::string_view kHidden[] = {"reads 0", "reads like another tick"};
bool hidden(const std::string& why) {
  return std::any_of(std::begin(kHidden), std::end(kHidden), [&](std::string_view h) { return why.ends_with(h); });
}

struct Sweep {
  std::size_t charts = 0, texts = 0, wrong = 0, faults = 0, flagged = 0;
  std::vector<std::string> disagreements, faulty;
};

// The values each data label stands for: the table's, a waterfall's running totals at its total
// columns and its series summed.
// The total columns a waterfall's document marks.
std::set<std::size_t> marked_totals(const Json& doc) {
  std::set<std::size_t> totals;
  if (const Json* t = base::json::find(doc, {"setup", "waterfall", "totals"}); t && t->is_array())
    for (const Json& e : *t)
      if (e.value("isTotal", true) && e.contains("columnIndex")) totals.insert(e["columnIndex"].get<std::size_t>());
  return totals;
}

// `totals`: a waterfall's total columns as the test expects them, else those its document marks.
std::optional<double> label_value(const ChartRecord& record, const ModelChart& built, std::size_t series,
                                  std::size_t point, const Json& doc,
                                  const std::optional<std::set<std::size_t>>& expected_totals = std::nullopt) {
  const ChartTable& table = record.table;
  if (record.type == "waterfall") {
    const std::set<std::size_t> totals = expected_totals ? *expected_totals : marked_totals(doc);
    // A step is labelled with its change, a total with the running total before it.
    double running = 0;
    for (std::size_t c = 0; c <= point && c < table.categories.size(); ++c) {
      double step = 0;
      for (const ChartSeriesRow& row : table.series)
        if (c < row.values.size() && row.values[c]) step += *row.values[c];
      if (c == point) return totals.contains(c) ? running : step;
      if (!totals.contains(c)) running += step;
    }
    return std::nullopt;
  }
  if (series >= built.drawn.size()) return std::nullopt;
  const std::size_t row = built.drawn[series];
  if (row >= table.series.size() || point >= table.series[row].values.size()) return std::nullopt;
  return table.series[row].values[point];
}

void sweep_one(const Json& doc, const Reading& reading, const std::string& name, Sweep& sweep,
               const std::optional<std::set<std::size_t>>& totals = std::nullopt) {
  auto drawing = chart_draw(doc, {});
  ASSERT_TRUE(drawing.has_value()) << name;
  const ChartRecord record = chart_record_of(doc);
  const ModelChart built = chart_model_of(record);
  const auto fractions = shares_on_axis(record.type);
  const Reading axis = fractions ? share_reading(reading, *fractions) : reading;
  const bool points_named = record.type == "scatter" || record.type == "bubble";
  std::vector<std::string> why;
  std::map<render::ChartAxisId, std::set<std::string>> ticks;
  for (const render::ChartLayoutBox& b : drawing->layout.boxes) {
    if (b.text.empty()) continue;
    std::optional<std::string> wrong;
    if (b.kind == render::ChartBoxKind::tick_label && b.axis != render::ChartAxisId::category) {
      const render::ChartValueAxis* on = drawing->layout.value_axis(b.axis);
      if (!on || on->log || !(on->major_unit > 0)) continue;
      const double centre = on->horizontal ? (b.box.x0 + b.box.x1) / 2 : (b.box.y0 + b.box.y1) / 2;
      const auto at = on->value_at(centre);
      if (!at) continue;
      const double value = on->minimum + std::round((*at - on->minimum) / on->major_unit) * on->major_unit;
      // The secondary axis takes no format from target "all", a scatter's x axis none at all.
      const Reading own = b.axis == render::ChartAxisId::value ? axis : plain_reading();
      wrong = misreads(own, b.text, std::fabs(value) < 1e-9 * on->major_unit ? 0 : value);
      if (!ticks[b.axis].insert(b.text).second) wrong = "reads like another tick";
    } else if (b.kind == render::ChartBoxKind::data_label && !points_named && b.series && b.point) {
      const auto value = label_value(record, built, *b.series, *b.point, doc, totals);
      if (!value) continue;
      wrong = misreads(reading, b.text, *value);
    } else if (b.kind == render::ChartBoxKind::annotation_label) {
      for (const ChartAnnotation& a : record.annotations) {
        if (a.id != b.ref) continue;
        if (a.kind == "horizontalLine" && a.value) wrong = misreads(axis, b.text, *a.value);
        if (a.kind == "differenceArrow") {
          const auto v0 = label_value(record, built, 0, 0, doc, totals), v1 = label_value(record, built, 0, 1, doc, totals);
          if (v0 && v1) wrong = misreads(reading, b.text.substr(0, b.text.find(" (")), *v1 - *v0);
        }
      }
    } else {
      continue;
    }
    ++sweep.texts;
    if (wrong) why.push_back("\"" + b.text + "\": " + *wrong);
  }
  const Json report = chart_check_report(record, *drawing);
  const bool flagged = report["counts"]["misread"].get<int>() > 0;
  ++sweep.charts;
  sweep.wrong += !why.empty();
  sweep.flagged += flagged;
  std::vector<std::string> faults;
  for (const std::string& w : why)
    if (!hidden(w)) faults.push_back(w);
  if (!faults.empty()) {
    ++sweep.faults;
    if (sweep.faulty.size() < 40) sweep.faulty.push_back(name + ": " + faults.front());
  }
  if (flagged != !why.empty() && sweep.disagreements.size() < 40) {
    std::string line = name + (flagged ? ": check_chart calls it misread, the reader finds it right" : ": the reader finds ");
    for (std::size_t i = 0; i < why.size() && i < 3; ++i) line += (i ? "; " : "") + why[i];
    if (flagged) {
      for (const Json& issue : report["issues"])
        if (issue["issue"] == "misread") line += " | " + issue["summary"].get<std::string>();
    }
    sweep.disagreements.push_back(line);
  }
}

// Values of one magnitude for a type: two series (three for scatter, bubble and bar mekko charts)
// over four categories, one of them negative where the type draws negatives.
Json values_for(const std::string& type, double magnitude, bool negative) {
  const double shape[3][4] = {{1, 0.62, 0.85, 0.47}, {0.71, 0.93, 0.38, 0.56}, {0.44, 0.27, 0.66, 0.81}};
  const bool signs = negative && type != "pie" && type != "donut" && type != "mekko" && type != "barMekko" &&
                     type != "stackedBar100" && type != "stackedArea100" && type != "bubble";
  const std::size_t rows = type == "scatter" || type == "bubble" || type == "barMekko" ? 3 : 2;
  Json series = Json::array();
  for (std::size_t s = 0; s < rows; ++s) {
    Json values = Json::array();
    for (std::size_t c = 0; c < 4; ++c) values.push_back((signs && c == 1 && s == 0 ? -1 : 1) * magnitude * shape[s][c]);
    series.push_back(Json{{"name", "S" + std::to_string(s + 1)}, {"values", values}});
  }
  return series;
}

Json made(const Json& spec) {
  Json doc = nullptr;
  const OpOutcome outcome = chart_document_apply(doc, "create", spec);
  EXPECT_TRUE(outcome.ok) << outcome.error << " " << spec.dump();
  return doc;
}

// The scatter example of describe_chart_types is drawn as its line says: labelled points, sized
// as bubbles only when the type is bubble.
TEST(ChartTypeTexts, TheScatterExampleIsDrawnAsItsLineSays) {
  std::string_view text = mcp::tools::describe_chart_types_text();
  const std::size_t at = text.find("- scatter (alias: bubble): ");
  ASSERT_NE(at, std::string_view::npos);
  const std::string_view line = text.substr(at, text.find('\n', at) - at);
  const Json example = Json::parse(R"({"categories":["Germany","Spain","UK"],"series":[
    {"name":"Growth %","values":[14,9,6]},{"name":"Margin %","values":[3.1,1.4,5.2]},{"name":"GMV","values":[8.2,2.1,6.4]}]})");
  const struct {
    const char* type;
    std::string_view said;
    bool sized;
  } cases[] = {
      {"scatter", "gives three labeled points", false},
      {"bubble", "as type \"bubble\", three labeled bubbles sized by GMV", true},
  };
  for (const auto& c : cases) {
    Json spec = example;
    spec["type"] = c.type;
    const ModelChart drawn = chart_model_of(made(spec));
    ASSERT_EQ(drawn.chart.series.size(), 1u) << c.type;
    EXPECT_EQ(drawn.chart.series[0].label_texts,
              (std::vector<std::optional<std::string>>{"Germany", "Spain", "UK"}))
        << c.type;
    EXPECT_TRUE(drawn.chart.data_labels) << c.type;
    EXPECT_EQ(!drawn.chart.series[0].bubble_sizes.empty(), c.sized) << c.type;
    EXPECT_NE(line.find(c.said), std::string_view::npos) << c.type << ": " << line;
  }
}

// Data labels on, the format on every surface, a line at a value and a bracket where they stand.
void dressed(Json& doc, const FormatRow& row, double line_at) {
  (void)chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
  if (row.args) {
    Json args = Json::parse(row.args);
    args["target"] = "all";
    const OpOutcome outcome = chart_document_apply(doc, "format_numbers", args);
    (void)outcome;  // a format the page refuses is drawn without: the reader finds it wrong
  }
  (void)chart_document_apply(doc, "manage_annotations",
                             Json{{"action", "add"}, {"kind", "horizontalLine"}, {"value", line_at}});
  if (doc.value("chartType", "") == "clusteredBar")
    (void)chart_document_apply(doc, "manage_annotations",
                               Json{{"action", "add"}, {"kind", "differenceArrow"}, {"startCategory", 0},
                                    {"endCategory", 1}, {"seriesIndex", 0}});
}

TEST(ChartNumbersSweep, EveryDrawnNumberReadsAsItsValueAndCheckChartSaysWhereNot) {
  const auto started = std::chrono::steady_clock::now();
  const std::vector<std::string> types = listed_types();
  ASSERT_EQ(types.size(), 14u) << testing::PrintToString(types);
  const double magnitudes[] = {0.004, 0.05, 0.7, 3, 42, 650, 8200, 51000, 730000, 4.6e6, 2.9e8, 3.2e9};
  const auto& rows = format_rows();
  Sweep sweep;
  const auto line_value = [](const std::string& type, double magnitude) {
    const auto fractions = shares_on_axis(type);
    return fractions ? (*fractions ? 0.37 : 37.0) : 0.37 * magnitude;
  };
  for (std::size_t t = 0; t < types.size(); ++t) {
    const std::string& type = types[t];
    // Every format at one magnitude (turning through the table), no format at every magnitude.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::size_t m = (t * 7 + r) % std::size(magnitudes);
      const bool negative = (t + r) % 4 == 0;
      Json doc = made(Json{{"type", type}, {"categories", {"A", "B", "C", "D"}},
                           {"series", values_for(type, magnitudes[m], negative)}});
      dressed(doc, rows[r], line_value(type, magnitudes[m]));
      sweep_one(doc, rows[r].reading, type + " " + (rows[r].args ? rows[r].args : "(no format)") + " at " +
                                          std::to_string(magnitudes[m]) + (negative ? " with a negative" : ""),
                sweep);
    }
    for (std::size_t m = 0; m < std::size(magnitudes); ++m) {
      Json doc = made(Json{{"type", type}, {"categories", {"A", "B", "C", "D"}},
                           {"series", values_for(type, magnitudes[m], m % 3 == 0)}});
      dressed(doc, rows[0], line_value(type, magnitudes[m]));
      sweep_one(doc, rows[0].reading, type + " (no format) at " + std::to_string(magnitudes[m]), sweep);
    }
  }
  // Each recipe's worked example, with no format and with one from the table.
  const Json recipes = Json::parse(documents::builtin_recipes_json());
  std::size_t recipe_count = 0;
  for (const Json& recipe : recipes) {
    const std::string id = recipe.value("id", "");
    for (const std::size_t r : {std::size_t{0}, 1 + recipe_count % (rows.size() - 1)}) {
      Json doc = made(Json{{"recipe", id}});
      double largest = 0;
      for (const ChartSeriesRow& s : chart_table_of(doc).series)
        for (const auto& v : s.values)
          if (v) largest = std::max(largest, std::fabs(*v));
      dressed(doc, rows[r], line_value(doc.value("chartType", ""), largest));
      sweep_one(doc, rows[r].reading, "recipe " + id + " " + (rows[r].args ? rows[r].args : "(no format)"), sweep);
    }
    ++recipe_count;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "[sweep] " << sweep.charts << " charts (" << types.size() << " types, " << recipe_count
            << " recipes), " << sweep.texts << " texts read, " << sweep.wrong << " charts read wrong, "
            << sweep.flagged << " called misread by check_chart, " << sweep.faults
            << " drawn otherwise than their format says, in " << seconds << " s\n";
  EXPECT_EQ(sweep.faults, 0u) << testing::PrintToString(sweep.faulty);
  EXPECT_TRUE(sweep.disagreements.empty()) << testing::PrintToString(sweep.disagreements);
}

// Format calls in turns: how two calls on one surface merge, as this test reads the rule: a
// pattern clears the fields it does not give beside it, and each call replaces the fields it
// names (a pattern kept beside the fields of a later call).
Json merged_in_turns(const Json& first, const Json& second) {
  static const char* const kFields[] = {"prefix", "postfix", "decimals", "thousandSeparator", "decimalSeparator",
                                        "scale"};
  Json merged = first;
  if (second.contains("format")) {
    for (const char* field : kFields)
      if (!second.contains(field)) merged.erase(field);
  }
  merged.update(second);
  return merged;
}

// The patterns of the sweeps as this test reads them, with how much of the suffix writes the
// scale.
struct PatternReading {
  Reading reading;
  std::size_t scale_text = 0;
};
Reading sectioned(Reading r, std::string before, std::string after, std::optional<std::string> zero) {
  r.negative_wrap = std::pair{std::move(before), std::move(after)};
  r.zero_text = std::move(zero);
  return r;
}

const std::map<std::string, PatternReading>& pattern_readings() {
  static const std::map<std::string, PatternReading> patterns = {
      {"0.0;(0.0);\"–\"", {sectioned(Shown("", "", "", ".", 1, 1), "(", ")", "–")}},
      {"[Blue]$0.00;[Red]($0.00)", {sectioned(Shown("$", "", "", ".", 1, 2), "(", ")", std::nullopt)}},
      {"#,##0;-#,##0;\"nil\"", {sectioned(Shown("", "", ",", ".", 1, 0), "-", "", "nil")}},
      {"0,0.00;;", {sectioned(Shown("", "", ",", ".", 1, 2), "", "", "")}},
      {"0.0E+00", {Shown("", "", "", ".", 1, 1).scientific()}},
      {"#,##0", {Shown("", "", ",", ".", 1, 0)}},
      {"0.0", {Shown("", "", "", ".", 1, 1)}},
      {"$0.0 M", {Shown("$", " M", "", ".", 1e-6, 1), 2}},
      {"0.0%", {Shown("", "%", "", ".", 100, 1).per_cent(), 1}},
      {"0%", {Shown("", "%", "", ".", 100, 0).per_cent(), 1}},
      {"0.0 %", {Shown("", " %", "", ".", 100, 1).per_cent(), 2}},
      {"#,##0.0% \"YoY\"", {Shown("", "% YoY", ",", ".", 100, 1).per_cent(), 1}},
      {"€0.0k", {Shown("€", "k", "", ".", 1e-3, 1), 1}},
      {"$#,##0.0", {Shown("$", "", ",", ".", 1, 1)}},
      {"#,##0.0", {Shown("", "", ",", ".", 1, 1)}},
      {"0.00E+00", {Shown("", "", "", ".", 1, 2).scientific()}},
      {"#,##0.0,, \"M\"", {Shown("", " M", ",", ".", 1e-6, 1), 2}},
      {"$#,##0,,\"M\"", {Shown("$", "M", ",", ".", 1e-6, 0), 1}},
      {"#,##0,", {Shown("", "", ",", ".", 1e-3, 0)}},
      {"[Red]#,##0.0", {Shown("", "", ",", ".", 1, 1)}},
      {"[Blue]$0.00", {Shown("$", "", "", ".", 1, 2)}},
      {"0,0,0", {Shown("", "", ",", ".", 1, 0)}},
  };
  return patterns;
}

// How a merged format reads: its pattern as this test reads it, each field over its own part.
Reading reading_of(const Json& merged) {
  PatternReading base;
  base.reading = Shown("", "", "", ".", 1, -1);
  if (merged.contains("format")) base = pattern_readings().at(merged["format"].get<std::string>());
  Reading r = base.reading;
  std::string scale_text = r.suffix.substr(0, base.scale_text);
  std::string rest = r.suffix.substr(base.scale_text);
  if (merged.contains("prefix")) r.prefix = merged["prefix"];
  if (merged.contains("postfix")) rest = merged["postfix"];
  // A separator named where the other stands swaps them.
  const std::string old_group = r.group, old_mark = r.mark;
  const bool group_named = merged.contains("thousandSeparator");
  const bool mark_named = merged.contains("decimalSeparator") && !merged["decimalSeparator"].get<std::string>().empty();
  if (group_named) r.group = merged["thousandSeparator"];
  if (mark_named) r.mark = merged["decimalSeparator"];
  if (group_named && !mark_named && !r.group.empty() && r.group == r.mark)
    r.mark = !old_group.empty() && old_group != r.group ? old_group : r.group == "." ? "," : ".";
  if (mark_named && !group_named && r.mark == r.group) r.group = old_mark != r.mark ? old_mark : "";
  if (merged.contains("decimals")) r.decimals = merged["decimals"];
  if (merged.contains("scale") && !r.percent && !r.exponent) {
    const std::string scale = merged["scale"];
    r.times = scale == "K" ? 1e-3 : scale == "M" ? 1e-6 : scale == "B" ? 1e-9 : 1;
    scale_text = r.times == 1 ? "" : scale;
  }
  r.suffix = scale_text + rest;
  return r;
}

// The three roads a list of format calls takes to a chart: format_numbers one call at a time,
// apply_chart_ops' steps, and create_chart's number_formats.
enum class Road { format_numbers, apply_chart_ops, create_list };

void formatted_by(Json& doc, Road road, const std::vector<Json>& calls) {
  std::vector<mcp::catalogue::ChartOpStep> steps;
  if (road == Road::format_numbers) {
    for (const Json& c : calls) steps.push_back({"format_numbers", "format_numbers", c});
  } else if (road == Road::apply_chart_ops) {
    std::vector<Json> ops;
    for (const Json& c : calls) ops.push_back(Json{{"tool", "format_numbers"}, {"args", c}});
    auto checked = mcp::catalogue::chart_ops_validate_batch(ops, "ops");
    ASSERT_TRUE(checked.has_value()) << checked.error();
    steps = std::move(*checked);
  } else {
    Json list = Json::array();
    for (const Json& c : calls) list.push_back(c);
    steps = mcp::tools::chart_setup_batch_ops(Json{{"number_formats", list}});
  }
  ASSERT_EQ(steps.size(), calls.size());
  for (const auto& step : steps) {
    const OpOutcome outcome = chart_document_apply(doc, step.op, step.args);
    ASSERT_TRUE(outcome.ok) << step.op << " " << step.args.dump() << ": " << outcome.error;
  }
}

// The four roads a call shape takes in the sweep of call shapes: the three above, and
// configure_axes' numberFormat for the axis (its fields; a pattern goes by format_numbers) with
// format_numbers for the labels. Empty, or why a step was refused.
std::string formatted_by_road(Json& doc, int road, const std::vector<Json>& calls) {
  std::vector<mcp::catalogue::ChartOpStep> steps;
  if (road < 3) {
    std::vector<Json> all;
    for (Json c : calls) {
      c["target"] = "all";
      all.push_back(std::move(c));
    }
    if (road == 0) {
      for (const Json& c : all) steps.push_back({"format_numbers", "format_numbers", c});
    } else if (road == 1) {
      std::vector<Json> ops;
      for (const Json& c : all) ops.push_back(Json{{"tool", "format_numbers"}, {"args", c}});
      auto checked = mcp::catalogue::chart_ops_validate_batch(ops, "ops");
      if (!checked) return checked.error();
      steps = std::move(*checked);
    } else {
      Json list = Json::array();
      for (const Json& c : all) list.push_back(c);
      steps = mcp::tools::chart_setup_batch_ops(Json{{"number_formats", list}});
    }
  } else {
    for (const Json& c : calls) {
      for (const char* target : {"dataLabels", "totals"}) {
        Json labels = c;
        labels["target"] = target;
        steps.push_back({"format_numbers", "format_numbers", labels});
      }
      if (c.contains("format")) {
        Json axis = c;
        axis["target"] = "yAxis";
        steps.push_back({"format_numbers", "format_numbers", axis});
      } else {
        steps.push_back({"configure_axes", "configure_axes", Json{{"target", "primaryRange"}, {"numberFormat", c}}});
      }
    }
  }
  for (const auto& step : steps) {
    const OpOutcome outcome = chart_document_apply(doc, step.op, step.args);
    if (!outcome.ok) return step.op + " " + step.args.dump() + ": " + outcome.error;
  }
  return "";
}

// Every call shape a format takes, on every chart type by every road in turn, read back by this
// test's reader against the rule it states: each field alone, fields together, fields beside a
// pattern in one call, calls in turns, spreadsheet patterns, and a percent pattern beside and
// before every other field. A call the page refuses counts as a chart drawn otherwise than
// asked.
}  // namespace

const numbers_sweep::Shapes& numbers_sweep::call_shapes() {
  static const Shapes shapes = {
      {"each field alone",
       {{R"({"prefix":"$"})"}, {R"({"postfix":" u"})"}, {R"({"decimals":1})"}, {R"({"thousandSeparator":","})"},
        {R"({"thousandSeparator":"."})"}, {R"({"decimalSeparator":","})"}, {R"({"scale":"K"})"}, {R"({"scale":"M"})"},
        {R"({"scale":"none"})"}}},
      {"fields together",
       {{R"({"prefix":"$","decimals":1,"scale":"M"})"}, {R"({"thousandSeparator":" ","decimalSeparator":",","decimals":2})"},
        {R"({"postfix":" units","decimals":0,"thousandSeparator":","})"}, {R"({"prefix":"€","scale":"K","thousandSeparator":"."})"}}},
      {"fields beside a pattern",
       {{R"({"format":"#,##0","prefix":"$"})"}, {R"({"format":"$0.0 M","decimals":2})"},
        {R"({"format":"0.0","postfix":" units"})"}, {R"({"format":"#,##0.0","thousandSeparator":".","decimalSeparator":","})"},
        {R"({"format":"€0.0k","scale":"M"})"}, {R"({"format":"#,##0.0","thousandSeparator":"."})"},
        {R"({"format":"$0.0 M","scale":"none"})"}, {R"({"format":"0.00E+00","decimals":1})"},
        {R"({"format":"0.0%","decimals":0})"}, {R"({"format":"#,##0.0,, \"M\"","prefix":"$"})"},
        {R"j({"format":"0.0;(0.0);\"–\"","decimals":2})j"}}},
      {"in turns",
       {{R"({"format":"$#,##0.0"})", R"({"scale":"M"})"}, {R"({"format":"$0.0 M"})", R"({"decimals":2})"},
        {R"({"format":"#,##0"})", R"({"prefix":"£"})"}, {R"({"prefix":"$","scale":"M","decimals":2})", R"({"format":"#,##0"})"},
        {R"({"format":"€0.0k"})", R"({"thousandSeparator":"."})"}, {R"({"decimals":1})", R"({"format":"0.0%"})"},
        {R"j({"format":"0.0;(0.0);\"–\""})j", R"({"prefix":"$"})"},
        {R"({"format":"#,##0.0,, \"M\""})", R"({"scale":"K"})"}, {R"({"scale":"K"})", R"({"postfix":" u"})"},
        {R"({"format":"0.0"})", R"({"decimalSeparator":","})"},
        {R"({"format":"$#,##0.0"})", R"({"scale":"M"})", R"({"decimals":2})"}}},
      {"spreadsheet patterns",
       {{R"({"format":"#,##0.0,, \"M\""})"}, {R"({"format":"#,##0,"})"}, {R"({"format":"$#,##0,,\"M\""})"},
        {R"j({"format":"0.0;(0.0);\"–\""})j"}, {R"({"format":"#,##0;-#,##0;\"nil\""})"},
        {R"({"format":"0,0.00;;"})"}, {R"({"format":"[Red]#,##0.0"})"}, {R"j({"format":"[Blue]$0.00;[Red]($0.00)"})j"},
        {R"({"format":"0.0E+00"})"}, {R"({"format":"0,0,0"})"}}},
      // The sign of a % pattern goes with its hundredfold: a field beside the pattern or after it
      // sets its own part around the number and the sign.
      {"a percent pattern beside every field",
       {{R"({"format":"0.0%","prefix":"$"})"}, {R"({"format":"0.0%","postfix":" YoY"})"}, {R"({"format":"0%","decimals":2})"},
        {R"({"format":"0.0%","thousandSeparator":"."})"}, {R"({"format":"0.0%","decimalSeparator":","})"},
        {R"({"format":"0.0%","scale":"none"})"}, {R"({"format":"#,##0.0% \"YoY\"","postfix":" pts"})"},
        {R"({"format":"0.0 %","postfix":" YoY","prefix":"Δ "})"}}},
      {"a percent pattern before every field",
       {{R"({"format":"0.0%"})", R"({"prefix":"$"})"}, {R"({"format":"0%"})", R"({"postfix":" pts"})"},
        {R"({"format":"0.0%"})", R"({"decimals":0})"}, {R"({"format":"0.0%"})", R"({"thousandSeparator":" "})"},
        {R"({"format":"0.0%"})", R"({"decimalSeparator":","})"}, {R"({"format":"0.0%"})", R"({"scale":"none"})"},
        {R"({"format":"#,##0.0% \"YoY\""})", R"({"postfix":" pts"})"},
        {R"({"format":"0.0 %"})", R"({"postfix":" YoY"})", R"({"decimals":2})"}}},
  };
  return shapes;
}

std::vector<std::string> numbers_sweep::chart_types() { return listed_types(); }
Json numbers_sweep::series_for(const std::string& type, double magnitude, bool negative) {
  return values_for(type, magnitude, negative);
}
Json numbers_sweep::merged_calls(const std::vector<Json>& calls) {
  Json merged = Json::object();
  for (const Json& c : calls) merged = merged_in_turns(merged, c);
  return merged;
}
std::string numbers_sweep::formatted_by(Json& doc, int road, const std::vector<Json>& calls) {
  return formatted_by_road(doc, road, calls);
}
void numbers_sweep::read_back(const Json& doc, const Json& merged, const std::string& name, Tally& tally,
                              const std::optional<std::set<std::size_t>>& totals) {
  Sweep sweep;
  sweep_one(doc, reading_of(merged), name, sweep, totals);
  tally.charts += sweep.charts, tally.texts += sweep.texts, tally.wrong += sweep.wrong;
  tally.faults += sweep.faults, tally.flagged += sweep.flagged;
  for (std::string& d : sweep.disagreements)
    if (tally.disagreements.size() < 40) tally.disagreements.push_back(std::move(d));
  for (std::string& f : sweep.faulty)
    if (tally.faulty.size() < 40) tally.faulty.push_back(std::move(f));
}

namespace {

TEST(ChartNumbersSweep, EveryCallShapeDrawsEveryPartItNames) {
  const std::vector<std::string> types = listed_types();
  ASSERT_EQ(types.size(), 14u);
  using numbers_sweep::Calls;
  const numbers_sweep::Shapes& shapes = numbers_sweep::call_shapes();
  const double magnitudes[] = {0.05, 3, 42, 8200, 51000, 730000, 4.6e6, 2.9e8, 3.2e9};
  static const char* const kRoads[] = {"format_numbers", "apply_chart_ops", "create_chart's list", "configure_axes"};
  std::size_t turn = 0;
  Sweep all;
  for (const auto& [shape, cases] : shapes) {
    Sweep sweep;
    for (std::size_t t = 0; t < types.size(); ++t) {
      const std::string& type = types[t];
      for (const Calls& calls : cases) {
        ++turn;
        // Each case on each type once, at a magnitude and by a road that turn with it.
        const double magnitude = magnitudes[(turn * 5) % std::size(magnitudes)];
        const int road = static_cast<int>(turn % 4);
        std::vector<Json> parsed;
        Json merged = Json::object();
        for (const char* c : calls) {
          parsed.push_back(Json::parse(c));
          merged = merged_in_turns(merged, parsed.back());
        }
        Json doc = made(Json{{"type", type}, {"categories", {"A", "B", "C", "D"}},
                             {"series", values_for(type, magnitude, turn % 3 == 0)}});
        (void)chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
        std::string name = type + " ";
        for (const char* c : calls) name += std::string(c) + " ";
        name += "at " + std::to_string(magnitude) + " by " + kRoads[road];
        const std::string refused = formatted_by_road(doc, road, parsed);
        if (!refused.empty()) {
          ++sweep.charts;
          ++sweep.wrong;
          ++sweep.faults;
          if (sweep.faulty.size() < 40) sweep.faulty.push_back(name + ": refused: " + refused);
          continue;
        }
        sweep_one(doc, reading_of(merged), name, sweep);
      }
    }
    std::cout << "[call shapes] " << shape << ": " << sweep.charts << " charts, " << sweep.texts << " texts read, "
              << sweep.wrong << " charts read wrong, " << sweep.flagged << " called misread by check_chart, "
              << sweep.faults << " drawn otherwise than their formats say\n";
    EXPECT_EQ(sweep.faults, 0u) << shape << ": " << testing::PrintToString(sweep.faulty);
    EXPECT_TRUE(sweep.disagreements.empty()) << shape << ": " << testing::PrintToString(sweep.disagreements);
  }
}

TEST(ChartNumbersSweep, FormatsGivenInTurnsAndBridgesWithDriversAtTheRunningTotalReadAsAsked) {
  const std::vector<std::string> types = listed_types();
  ASSERT_EQ(types.size(), 14u);
  const char* const firsts[] = {R"({"prefix":"$","scale":"M","decimals":2})", R"({"scale":"K"})",
                                R"({"decimals":1,"thousandSeparator":","})", R"({"postfix":" units","decimals":0})",
                                R"({"format":"€0.0k"})"};
  const char* const seconds[] = {R"({"format":"#,##0"})", R"({"format":"0.0"})", R"({"format":"$0.0 M"})",
                                 R"({"decimals":0})",     R"({"scale":"B"})",   R"({"prefix":"£"})",
                                 R"({"format":"0.0%"})"};
  const double magnitudes[] = {0.7, 42, 8200, 730000, 4.6e6, 3.2e9};
  Sweep sweep;
  std::size_t turn = 0;
  for (const std::string& type : types) {
    for (const char* first : firsts) {
      for (const char* second : seconds) {
        const Json a = Json::parse(first), b = Json::parse(second);
        const Reading reading = reading_of(merged_in_turns(a, b));
        const Road road = static_cast<Road>(turn % 3);
        const double magnitude = magnitudes[turn % std::size(magnitudes)];
        ++turn;
        Json doc = made(Json{{"type", type}, {"categories", {"A", "B", "C", "D"}},
                             {"series", values_for(type, magnitude, turn % 4 == 0)}});
        (void)chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
        Json one = a, two = b;
        one["target"] = two["target"] = "all";
        formatted_by(doc, road, {one, two});
        const auto fractions = shares_on_axis(type);
        (void)chart_document_apply(doc, "manage_annotations",
                                   Json{{"action", "add"}, {"kind", "horizontalLine"},
                                        {"value", fractions ? (*fractions ? 0.37 : 37.0) : 0.37 * magnitude}});
        static const char* const kRoads[] = {"format_numbers", "apply_chart_ops", "create_chart's list"};
        sweep_one(doc, reading, type + " " + first + " then " + second + " at " + std::to_string(magnitude) + " by " +
                                    kRoads[static_cast<int>(road)],
                  sweep);
      }
    }
  }
  // Each bridge recipe's worked example with its first driver equal to the running total before
  // it: a step all the same, the last column (and the subtotals the recipe names) its totals.
  for (const Json& recipe : Json::parse(documents::builtin_recipes_json())) {
    if (recipe.value("type", "") != "waterfall") continue;
    Json example = recipe["example"];
    Json& values = example["series"][0]["values"];
    values[1] = values[0];
    std::set<std::size_t> totals{values.size() - 1};
    for (std::size_t c = 1; c + 1 < values.size(); ++c) {
      const std::string category = example["categories"][c];
      for (const char* subtotal : {"Gross profit", "EBITDA", "EBIT"})
        if (category == subtotal) totals.insert(c);
    }
    // The subtotals and the closing total hold their running totals, so that no cell differs.
    double running = 0;
    for (std::size_t c = 0; c < values.size(); ++c) {
      if (totals.contains(c)) values[c] = running;
      else running += values[c].get<double>();
    }
    for (const char* format : {static_cast<const char*>(nullptr), R"({"prefix":"$","decimals":1})"}) {
      Json doc = made(Json{{"recipe", recipe["id"]}, {"categories", example["categories"]}, {"series", example["series"]}});
      (void)chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
      Reading reading = plain_reading();
      if (format) {
        Json args = Json::parse(format);
        reading = reading_of(args);
        args["target"] = "all";
        ASSERT_TRUE(chart_document_apply(doc, "format_numbers", args).ok);
      }
      EXPECT_EQ(marked_totals(doc), totals) << recipe["id"];
      EXPECT_FALSE(chart_model_of(doc).note.has_value()) << recipe["id"] << ": " << chart_model_of(doc).note.value_or("");
      sweep_one(doc, reading, "recipe " + recipe["id"].get<std::string>() + " with a driver at the running total " +
                                  (format ? format : "(no format)"),
                sweep, totals);
    }
  }
  std::cout << "[sweep in turns] " << sweep.charts << " charts, " << sweep.texts << " texts read, " << sweep.wrong
            << " charts read wrong, " << sweep.flagged << " called misread by check_chart, " << sweep.faults
            << " drawn otherwise than their formats say\n";
  EXPECT_EQ(sweep.faults, 0u) << testing::PrintToString(sweep.faulty);
  EXPECT_TRUE(sweep.disagreements.empty()) << testing::PrintToString(sweep.disagreements);
}

}  // namespace
}  // namespace pelnor::pages
