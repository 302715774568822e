// Bars, lines, areas, trendlines, error bars, pies, stock marks, radar webs, box plots and data labels.
#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "chart_support.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_helpers.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/chart/chart_paint.h"

namespace quarvelin::render {
namespace series_test {

using namespace chart_testing;
namespace ck = model::chart_kind;

constexpr model::Rgba kBaseLineGrey = chart_rgba(0xBF, 0xBF, 0xBF);
// A 220 x 220 frame without title or legend: s = 10, plot rows 8.8 .. 193.2.
constexpr double kTop = 8.8, kBottom = 193.2;

double y_of(double v, double lo, double hi) { return kBottom - (kBottom - kTop) * (v - lo) / (hi - lo); }

model::Chart fixed(model::Chart c, double lo, double hi, double unit) {
  c.primary_axis = {lo, hi, unit};
  return c;
}

std::vector<Drawn::Rect> bars(const Drawn& d) { return d.rects(); }

struct Span {
  double x0, x1;
};
Span plot_columns(const Drawn& d) {
  const auto strokes = d.strokes();
  for (auto it = strokes.rbegin(); it != strokes.rend(); ++it) {
    if (it->color == kBaseLineGrey) return {it->path[0].p[0].x, it->path[1].p[0].x};
  }
  ADD_FAILURE() << "no base line";
  return {};
}

std::vector<std::optional<double>> one(double v) { return {v}; }

model::ChartSeries series_with(std::vector<std::optional<double>> values, std::vector<std::optional<double>> xs = {}) {
  model::ChartSeries s;
  s.values = std::move(values);
  s.x_values = std::move(xs);
  return s;
}
model::LineProps line_with(std::optional<double> width, std::optional<model::Fill> fill) {
  model::LineProps l;
  l.width = width;
  l.fill = std::move(fill);
  return l;
}

TEST(ChartBars, WidthsFollowGapAndOverlap) {
  const struct {
    double gap, overlap, divisor;
  } cases[] = {{1.5, 0, 4.5}, {2.19, -0.27, 3 + 0.27 * 2 + 2.19}, {0, 1, 1}};
  for (const auto& c : cases) {
    auto chart = bare_chart(ck::kClusteredColumn, {one(1), one(2), one(3)});
    chart.gap_width = c.gap;
    chart.overlap = c.overlap;
    const auto d = draw(chart, 220, 220);
    const Span p = plot_columns(d);
    const double band = p.x1 - p.x0, barW = band / c.divisor, step = (1 - c.overlap) * barW;
    const double g = (band - (2 * step + barW)) / 2;
    const auto r = bars(d);
    ASSERT_EQ(r.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(r[j].x0, p.x0 + g + j * step, 1e-9) << c.gap;
      EXPECT_NEAR(r[j].x1 - r[j].x0, barW, 1e-9) << c.gap;
    }
  }
}

TEST(ChartBars, StacksAndPercentStacks) {
  {
    const auto d = draw(fixed(bare_chart(ck::kStackedColumn, {one(5), one(-3), one(4)}), -5, 10, 5), 220, 220);
    const auto r = bars(d);
    ASSERT_EQ(r.size(), 3u);
    const double want[3][2] = {{0, 5}, {-3, 0}, {5, 9}};
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(r[j].y0, y_of(want[j][1], -5, 10), 1e-9) << j;
      EXPECT_NEAR(r[j].y1, y_of(want[j][0], -5, 10), 1e-9) << j;
    }
  }
  {
    auto chart = fixed(bare_chart(ck::kPercentStackedColumn, {{1, std::nullopt}, {3, std::nullopt}}), 0, 1, 0.25);
    const auto r = bars(draw(chart, 220, 220));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(r[0].y0, y_of(0.25, 0, 1), 1e-9);
    EXPECT_NEAR(r[0].y1, y_of(0, 0, 1), 1e-9);
    EXPECT_NEAR(r[1].y0, y_of(1, 0, 1), 1e-9);
    EXPECT_NEAR(r[1].y1, y_of(0.25, 0, 1), 1e-9);
    EXPECT_NEAR(r[2].y0, r[2].y1, 1e-9);  // absent values: zero-height bars
  }
}

TEST(ChartBars, Colours) {
  {
    auto chart = bare_chart(ck::kWaterfall, {{5, -2, 3, -1}}, {"a", "b", "c", "d"});
    chart.subtotal_points = {2};
    const auto d = draw(chart, 220, 220);
    const auto r = bars(d);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].color, accent(0));
    EXPECT_EQ(r[1].color, accent(1));
    EXPECT_EQ(r[2].color, accent(2));  // subtotal, whatever its direction
    EXPECT_EQ(r[3].color, accent(1));
    int connectors = 0;
    for (const auto& s : d.strokes()) connectors += s.color == chart_rgba(0xA6, 0xA6, 0xA6);
    EXPECT_EQ(connectors, 3);
  }
  {
    auto chart = bare_chart(ck::kClusteredColumn, {{1, 2, 3}});
    chart.vary_colors = true;
    auto r = bars(draw(chart, 220, 220));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i].color, accent(i));
    // A point override without a solid fill falls back to the series colour.
    chart.series[0].data_points.push_back({1, model::NoFill{}});
    r = bars(draw(chart, 220, 220));
    EXPECT_EQ(r[1].color, accent(0));
    chart.series.push_back(chart.series[0]);
    r = bars(draw(chart, 220, 220));
    EXPECT_EQ(r[0].color, accent(0));
    EXPECT_EQ(r[2].color, accent(0));  // category 1, series 1
    EXPECT_EQ(r[3].color, accent(1));
  }
}

TEST(ChartBars, SecondaryBarSeriesUseTheSecondaryScale) {
  auto chart = bare_chart(ck::kCombo, {one(10), one(1)});
  chart.series[0].kind = ck::kClusteredColumn;
  chart.series[1].kind = ck::kClusteredColumn;
  chart.series[1].secondary = true;
  chart.primary_axis = {0, 20, 5};
  chart.secondary_axis = {0, 4, 1};
  const auto r = bars(draw(chart, 220, 220));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[0].y0, y_of(10, 0, 20), 1e-9);
  EXPECT_NEAR(r[1].y0, y_of(1, 0, 4), 1e-9);
}

TEST(ChartBars, DataLabelsShowRawValuesInStackedSegmentsAndPastOtherBars) {
  auto chart = bare_chart(ck::kStackedColumn, {one(5.5), one(4.25)});
  chart.data_labels = true;
  auto d = draw(chart, 220, 220);
  ASSERT_NE(d.text("4.25"), nullptr);
  const auto r = bars(d);
  // Centred in its own segment, drawn after every bar so the segment above cannot cover it.
  const auto& lower = d.text("5.5")->call;
  EXPECT_NEAR(lower.box.y0, r[0].y0, 1e-9);
  EXPECT_NEAR(lower.box.y1, r[0].y1, 1e-9);
  EXPECT_EQ(lower.anchor, ChartAnchor::middle);
  EXPECT_EQ(lower.color, 0xFFFFFFFFu);  // white on the dark accent
  EXPECT_NEAR(d.text("4.25")->call.size, 9, 1e-12);
  std::size_t last_rect = 0;
  for (std::size_t i = 0; i < d.log.size(); ++i)
    if (d.log[i].kind == CanvasOp::Kind::fill_rect) last_rect = i;
  EXPECT_GT(d.text("5.5")->at, last_rect);
  // Clustered: above the column, beside a bar.
  chart.kind = ck::kClusteredColumn;
  d = draw(chart, 220, 220);
  EXPECT_NEAR(d.text("4.25")->call.box.y1, bars(d)[1].y0, 1e-9);
  EXPECT_EQ(d.text("4.25")->call.anchor, ChartAnchor::bottom);
  chart.kind = ck::kClusteredBar;
  d = draw(chart, 220, 220);
  EXPECT_EQ(d.text("5.5")->call.align, ChartAlign::left);
}

// A label stands past its bar's end, away from the base: below a negative column and left of a
// negative bar, so that labels of negative bars neither sit on the zero line nor run together.
TEST(ChartBars, DataLabelsOfNegativeBarsStandPastTheirEnds) {
  const std::vector<double> values = {-1.4, 0.6, -0.1, -2.1, -0.2};
  std::vector<std::vector<std::optional<double>>> series;
  for (double v : values) series.push_back(one(v));
  auto chart = fixed(bare_chart(ck::kClusteredColumn, series), -3, 4, 1);
  chart.data_labels = true;
  auto d = draw(chart, 220, 220);
  auto r = bars(d);
  ASSERT_EQ(r.size(), values.size());
  for (std::size_t j = 0; j < values.size(); ++j) {
    const ChartTextCall& label = d.text(base::format_f64(values[j]))->call;
    if (values[j] < 0) {
      EXPECT_NEAR(label.box.y0, r[j].y1, 1e-9) << values[j];
      EXPECT_GT(label.box.y0, y_of(0, -3, 4)) << values[j];
      EXPECT_EQ(label.anchor, ChartAnchor::top) << values[j];
    } else {
      EXPECT_NEAR(label.box.y1, r[j].y0, 1e-9) << values[j];
      EXPECT_EQ(label.anchor, ChartAnchor::bottom) << values[j];
    }
  }
  chart = bare_chart(ck::kClusteredBar, {one(-2), one(3)});
  chart.data_labels = true;
  d = draw(chart, 220, 220);
  r = bars(d);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(d.text("-2")->call.box.x1, r[0].x0 - 2, 1e-9);
  EXPECT_EQ(d.text("-2")->call.align, ChartAlign::right);
  EXPECT_NEAR(d.text("3")->call.box.x0, r[1].x1 + 2, 1e-9);
  EXPECT_EQ(d.text("3")->call.align, ChartAlign::left);
}

TEST(ChartBars, ASeriesOwnShowValuesSettingWinsOverTheCharts) {
  struct Case {
    const char* name;
    bool chart_flag;
    std::uint8_t series_flag;
    bool labelled;
  };
  const Case cases[] = {
      {"series shows, chart silent", false, model::kShowLabelsShown, true},
      {"series hides, chart shows", true, model::kShowLabelsHidden, false},
      {"series silent, chart shows", true, model::kShowLabelsNotStated, true},
      {"both silent", false, model::kShowLabelsNotStated, false},
  };
  for (const Case& c : cases) {
    for (const model::ChartKind kind : {ck::kClusteredColumn, ck::kClusteredBar, ck::kLine, ck::kArea, ck::kPie,
                                        ck::kDoughnut, ck::kRadar}) {
      auto chart = bare_chart(kind, {{5.5, 1, 2}});
      chart.data_labels = c.chart_flag;
      chart.series[0].show_labels = c.series_flag;
      EXPECT_EQ(draw(chart, 220, 220).text("5.5") != nullptr, c.labelled) << c.name << ", kind " << int{kind};
    }
  }
}

// A label shows the parts it asks for in their order, joined by its separator (a new line on
// pies unless it names one); percentages are shares of a pie or of a 100 % stack's category, in
// the label's percentage format, else whole percents. Where the kind has no shares, a label of
// percentages alone is not drawn and is counted as left out.
TEST(ChartLabels, PartsInTheirOrderWithTheSeparator) {
  using Part = model::DataLabelPart;
  struct Case {
    const char* name;
    model::ChartKind kind;
    std::vector<std::vector<std::optional<double>>> values;
    std::vector<Part> parts;
    std::optional<std::string> separator, format;
    std::vector<std::string> texts;  // drawn
    std::uint32_t left_out = 0;
  };
  const std::vector<Case> cases = {
      {"pie percentages", ck::kPie, {{59, 23, 10, 8}}, {Part::percentage}, {}, {}, {"59%", "23%", "10%", "8%"}},
      {"pie names over percentages", ck::kPie, {{59, 41}}, {Part::category_name, Part::percentage}, {}, {},
       {"A\n59%", "B\n41%"}},
      {"doughnut in the label's format", ck::kDoughnut, {{1, 3}}, {Part::category_name, Part::percentage}, "; ",
       "0.0%", {"A; 25.0%", "B; 75.0%"}},
      {"columns: series, category, value", ck::kClusteredColumn, {{5.5, 2}}, {Part::series_name, Part::category_name,
       Part::value}, {}, {}, {"S1, A, 5.5", "S1, B, 2"}},
      {"100 % stack shares", ck::kPercentStackedColumn, {{1, 3}, {3, 1}}, {Part::percentage}, {}, {},
       {"25%", "75%", "75%", "25%"}},
      {"percentages on columns", ck::kClusteredColumn, {{5.5, 2}}, {Part::percentage}, {}, {}, {}, 2},
      {"values and percentages on lines", ck::kLine, {{5.5, 2}}, {Part::value, Part::percentage}, {}, {},
       {"5.5", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> names = {"A", "B", "C", "D"};
    auto chart = bare_chart(c.kind, c.values, {names.begin(), names.begin() + c.values[0].size()});
    for (auto& series : chart.series) {
      series.show_labels = model::kShowLabelsShown;
      series.label_content = model::DataLabelContent{c.parts, c.separator};
      series.label_number_format = c.format;
    }
    const Drawn drawn = draw(chart, 220, 220);
    for (const auto& text : c.texts) EXPECT_NE(drawn.text(text), nullptr) << text;
    if (c.texts.empty()) {
      EXPECT_EQ(drawn.text("5.5"), nullptr);
    }
    const auto colors = theme_colors();
    RenderCanvas canvas(1, 1);
    ChartLeftOut left_out;
    render_chart_frame(canvas, colors, chart, Affine{}, 220, 220, left_out);
    EXPECT_EQ(left_out.data_labels, c.left_out);
    if (c.left_out > 0) {
      EXPECT_NE(chart_left_out_text(left_out).find("2 data labels are not drawn"), std::string::npos);
    }
  }
}

// Data labels are drawn at the size the chart states for them, on every kind that draws them.
TEST(ChartLabels, DrawnAtTheSizeTheChartStates) {
  for (const model::ChartKind kind : {ck::kClusteredColumn, ck::kStackedBar, ck::kLine, ck::kScatter, ck::kPie,
                                      ck::kRadar}) {
    auto chart = bare_chart(kind, {{5.5, 1, 2}});
    chart.data_labels = true;
    chart.data_label_text_size = 14;
    const Drawn drawn = draw(chart, 220, 220);
    const auto* label = drawn.text("5.5");
    ASSERT_NE(label, nullptr) << int{kind};
    EXPECT_NEAR(label->call.size, 14, 1e-9) << int{kind};
  }
}

// A pie as office programs write it: the group's dLbls shows nothing and the series' own says
// what its labels show, or the other way round.
TEST(ChartLabels, DeckPiesDrawWhatTheirSeriesLabelsShow) {
  const auto pie = [](const std::string& group_flags, const std::string& series_flags) {
    std::string values = "<c:numLit><c:ptCount val='4'/>";
    const char* v[] = {"59", "23", "10", "8"};
    for (int i = 0; i < 4; ++i) values += "<c:pt idx='" + std::to_string(i) + "'><c:v>" + v[i] + "</c:v></c:pt>";
    const std::string xml = "<c:chartSpace xmlns:c='urn:c'><c:chart><c:plotArea><c:pieChart><c:varyColors val='1'/>"
                            "<c:ser><c:dLbls>" + series_flags + "</c:dLbls><c:val>" + values +
                            "</c:numLit></c:val></c:ser><c:dLbls>" + group_flags +
                            "</c:dLbls></c:pieChart></c:plotArea></c:chart></c:chartSpace>";
    auto chart = pptx::chart_read_part_bytes(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
    EXPECT_TRUE(chart);
    return chart ? draw(*chart, 220, 220) : Drawn{};
  };
  const std::string off = "<c:showVal val='0'/><c:showPercent val='0'/>";
  const Drawn values = pie(off, "<c:showVal val='1'/><c:showPercent val='0'/>");
  for (const char* text : {"59", "23", "10", "8"}) EXPECT_NE(values.text(text), nullptr) << text;
  const Drawn shares = pie(off, "<c:showVal val='0'/><c:showPercent val='1'/>");
  for (const char* text : {"59%", "23%", "10%", "8%"}) EXPECT_NE(shares.text(text), nullptr) << text;
  const Drawn hidden = pie("<c:showVal val='1'/>", off);
  EXPECT_EQ(hidden.text("59"), nullptr);
}

TEST(ChartLines, PointsStacksWidthsAndAlpha) {
  {
    auto chart = fixed(bare_chart(ck::kStackedLine, {{1, 2}, {3, 4}}), 0, 10, 2);
    const auto s = draw(chart, 220, 220).strokes();
    ASSERT_GE(s.size(), 2u);
    EXPECT_NEAR(s[0].path[0].p[0].y, y_of(1, 0, 10), 1e-9);
    EXPECT_NEAR(s[1].path[0].p[0].y, y_of(4, 0, 10), 1e-9);
    EXPECT_NEAR(s[1].path[1].p[0].y, y_of(6, 0, 10), 1e-9);
  }
  {
    auto chart = bare_chart(ck::kLine, {{1, std::nullopt, 3, 4}});
    const auto s = draw(chart, 220, 220).strokes();
    ASSERT_EQ(s[0].path.size(), 3u);  // three points, joined across the gap
    EXPECT_EQ(s[0].width, 2.25);
  }
  const struct {
    std::optional<double> width;
    double drawn;
  } widths[] = {{0.1, 0.25}, {40, 20}, {std::nullopt, 2.25}, {0, 2.25}};
  for (const auto& w : widths) {
    auto chart = bare_chart(ck::kLine, {{1, 2}});
    chart.series[0].line = line_with(w.width, solid(0xFF0000FFu));
    const auto s = draw(chart, 220, 220).strokes();
    EXPECT_EQ(s[0].width, w.drawn);
    EXPECT_EQ(s[0].color, 0xFF0000FFu);
  }
  {
    // An outline of no fill: no line, the markers stay.
    auto chart = bare_chart(ck::kLineMarkers, {{1, 2, 3}});
    chart.series[0].line = line_with(2, model::Fill(model::NoFill{}));
    const Drawn d = draw(chart, 220, 220);
    for (const auto& st : d.strokes()) EXPECT_NE(st.width, 2) << "no series line";
    EXPECT_EQ(d.fills().size(), 3u);
    chart.series[0].line = line_with(2, solid(0xFF0000FFu));
    EXPECT_EQ(draw(chart, 220, 220).strokes()[0].width, 2);
  }
  {
    auto chart = bare_chart(ck::kArea, {{1, 2}});
    chart.series[0].fill = solid(0xFF336699u);
    const auto f = draw(chart, 220, 220).fills();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].color, 0xD9336699u);
    // Stacked, each area lies on the one below instead of reaching down to the axis over it.
    chart = bare_chart(ck::kStackedArea, {{1, 3}, {2, 2}});
    const auto s = draw(chart, 220, 220).fills();
    ASSERT_EQ(s.size(), 2u);
    ASSERT_EQ(s[1].path.size(), 5u);  // two tops, the two tops below, close
    EXPECT_EQ(s[1].path[2].p[0].y, s[0].path[1].p[0].y);
    EXPECT_EQ(s[1].path[3].p[0].y, s[0].path[0].p[0].y);
  }
  {
    // A smoothed line of two points stays straight; of three it curves.
    auto chart = bare_chart(ck::kLine, {{1, 2}});
    chart.series[0].smooth = true;
    EXPECT_EQ(draw(chart, 220, 220).strokes()[0].path[1].kind, geom::SegmentKind::line);
    chart.series[0].values = {1, 3, 2};
    EXPECT_EQ(draw(chart, 220, 220).strokes()[0].path[1].kind, geom::SegmentKind::cubic);
  }
}

TEST(ChartLines, AutomaticColoursCycleAndMonochromeWalksAccentOne) {
  auto chart = bare_chart(ck::kLine, {});
  for (int i = 0; i < 8; ++i) chart.series.push_back(series_with({1.0, 2.0}));
  const auto colors = theme_colors();
  auto s = draw(chart, 220, 220).strokes();
  for (std::uint64_t i = 0; i < 8; ++i) EXPECT_EQ(s[i].color, chart_auto_color(colors, chart, i)) << i;
  EXPECT_EQ(s[6].color, chart_auto_color(colors, chart, 6));
  EXPECT_NE(s[6].color, accent(0));
  chart.color_style = "monochromePalette3";
  s = draw(chart, 220, 220).strokes();
  EXPECT_EQ(s[0].color, accent(0));
  EXPECT_EQ(s[1].color, chart_auto_color(colors, chart, 1));
  EXPECT_NE(s[1].color, accent(1));
}

TEST(ChartLines, ALonePointOrANamedSymbolIsDrawnAsMarkers) {
  // Opaque fills in the series colour: markers (an area's own fill is translucent).
  const auto markers = [](const Drawn& d) {
    std::size_t n = 0;
    for (const auto& f : d.fills()) n += f.color == accent(0);
    return n;
  };
  const struct {
    model::ChartKind kind;
    std::vector<std::optional<double>> values;
    std::optional<std::string> symbol;
    std::size_t drawn;
  } cases[] = {
      {ck::kLine, {7}, std::nullopt, 1},
      {ck::kStackedLine, {std::nullopt, 7, std::nullopt}, std::nullopt, 1},
      {ck::kArea, {7}, std::nullopt, 1},
      {ck::kStackedArea, {7}, "none", 1},
      {ck::kLine, {1, 2, 3}, std::nullopt, 0},
      {ck::kLine, {1, 2, 3}, "circle", 3},
      {ck::kArea, {1, 2, 3}, "square", 3},
      {ck::kStackedArea, {1, 2, 3}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    auto chart = bare_chart(c.kind, {c.values});
    chart.series[0].marker_symbol = c.symbol;
    const Drawn d = draw(chart, 220, 220);
    EXPECT_EQ(markers(d), c.drawn) << c.kind << " " << c.values.size() << " " << c.symbol.value_or("-");
  }
}

TEST(ChartColours, LegacyStyleNumbersShadeOneAccentOrGreyAcrossTheSeries) {
  const auto colors_of = [](std::uint32_t style, std::size_t series) {
    auto chart = bare_chart(ck::kClusteredColumn, {});
    for (std::size_t i = 0; i < series; ++i) chart.series.push_back(series_with({1.0}));
    chart.style = style;
    std::vector<model::Rgba> out;
    for (const auto& r : bars(draw(chart, 220, 220))) out.push_back(r.color);
    return out;
  };
  // The colourful columns (2, 10, ... 42) and the model's default keep the accents in turn.
  for (const std::uint32_t style : {0u, 2u, 10u, 42u, 60u})
    EXPECT_EQ(colors_of(style, 3), (std::vector<model::Rgba>{accent(0), accent(1), accent(2)})) << style;
  // Style 12 (and 4, 20, ... 44) shades accent2 from dark to light; the middle series is accent2 itself.
  for (const std::uint32_t style : {4u, 12u, 44u}) {
    const auto c = colors_of(style, 3);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1], accent(1)) << style;
    const double hue = model::color_to_hsl(accent(1)).hue;
    double lightness = -1;
    for (const model::Rgba color : c) {
      const auto hsl = model::color_to_hsl(color);
      EXPECT_NEAR(hsl.hue, hue, 12) << style;
      EXPECT_GT(hsl.luminance, lightness + 0.05) << style;
      lightness = hsl.luminance;
    }
  }
  // Style 1 (and 9 ... 41): greys.
  for (const model::Rgba color : colors_of(9, 4)) {
    EXPECT_EQ(model::rgba_red(color), model::rgba_green(color));
    EXPECT_EQ(model::rgba_green(color), model::rgba_blue(color));
  }
  // One series is the accent itself; a series' own fill and a monochrome colour style still win.
  EXPECT_EQ(colors_of(3, 1), std::vector<model::Rgba>{accent(0)});
  auto chart = bare_chart(ck::kClusteredColumn, {{1.0}, {1.0}});
  chart.style = 12;
  chart.series[0].fill = solid(0xFF0000FFu);
  EXPECT_EQ(bars(draw(chart, 220, 220))[0].color, 0xFF0000FFu);
  chart.color_style = "monochromePalette1";
  const model::ColorTransform shade{model::ColorTransformKind::kShade, 60000};
  EXPECT_EQ(bars(draw(chart, 220, 220))[1].color,
            model::color_apply_transforms(accent(0), std::span<const model::ColorTransform>(&shade, 1)));
}

TEST(ChartLines, ScatterWithoutXValuesSitsOnCategoriesOrOnTheXScale) {
  auto chart = bare_chart(ck::kScatter, {{1, 2, 3}});
  auto f = draw(chart, 220, 220).fills();
  ASSERT_EQ(f.size(), 3u);
  const double x0 = f[0].path[0].p[0].x - 3.5, x1 = f[1].path[0].p[0].x - 3.5;
  EXPECT_GT(x1, x0);
  // Another series brings an x scale 0..x: the first series sits at x = 1, 2, 3.
  chart.series.push_back(series_with({1.0}, {6.0}));
  f = draw(chart, 220, 220).fills();
  ASSERT_EQ(f.size(), 4u);
  const double d1 = f[1].path[0].p[0].x - f[0].path[0].p[0].x, d2 = f[2].path[0].p[0].x - f[1].path[0].p[0].x;
  EXPECT_NEAR(d1, d2, 1e-9);
}

model::Trendline linear(bool equation = false) {
  model::Trendline t;
  t.kind = model::TrendlineKind::kLinear;
  t.display_equation = equation;
  return t;
}

std::vector<Drawn::Stroke> trend_strokes(const Drawn& d) {
  std::vector<Drawn::Stroke> out;
  for (const auto& s : d.strokes()) {
    if (s.dashes.size() == 2) out.push_back(s);
  }
  return out;
}

TEST(ChartTrendlines, ClippedStyledCappedAndLabelled) {
  {
    // y = x over 4 categories with the axis ending at 3: cut at the plot's top.
    auto chart = fixed(bare_chart(ck::kLine, {{1, 2, 3, 4}}), 0, 3, 1);
    chart.series[0].trendlines.push_back(linear());
    const auto t = trend_strokes(draw(chart, 220, 220));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].color, chart_rgba(0x22, 0x22, 0x22));
    EXPECT_EQ(t[0].width, 1.6);
    EXPECT_EQ(t[0].dashes, (std::vector<double>{6, 3.5}));
    EXPECT_NEAR(t[0].path.back().p[0].y, kTop, 1e-9);
  }
  {
    // A parabola peaking above the axis leaves and re-enters: two sub-paths.
    auto chart = fixed(bare_chart(ck::kLine, {{0, 3, 0}}), 0, 2, 1);
    model::Trendline t;
    t.kind = model::TrendlineKind::kPolynomial;
    t.order = 2;
    chart.series[0].trendlines.push_back(t);
    const auto s = trend_strokes(draw(chart, 220, 220));
    ASSERT_EQ(s.size(), 1u);
    int moves = 0;
    for (const auto& seg : s[0].path) moves += seg.kind == geom::SegmentKind::move;
    EXPECT_EQ(moves, 2);
    for (const auto& seg : s[0].path) EXPECT_GE(seg.p[0].y, kTop - 1e-9);
  }
  {
    auto chart = bare_chart(ck::kLine, {{1, 2, 4}});
    for (int i = 0; i < 10; ++i) chart.series[0].trendlines.push_back(linear());
    chart.series[0].trendlines[1].kind = model::TrendlineKind::kMovingAverage;
    chart.series[0].trendlines[1].period = 2;
    const auto t = trend_strokes(draw(chart, 220, 220));
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[1].color, chart_rgba(0xB0, 0x30, 0x30));
    EXPECT_EQ(t[2].color, chart_rgba(0x1A, 0x5C, 0x7A));
    EXPECT_EQ(t[7].color, chart_rgba(0xA0, 0x68, 0x00));
  }
  {
    // Three labelled trendlines: k = 0, 1, 2 stack without overlapping.
    auto chart = bare_chart(ck::kLine, {{1, 2, 3}, {3, 2, 1}, {2, 2, 2.5}});
    for (auto& s : chart.series) s.trendlines.push_back(linear(true));
    const auto d = draw(chart, 300, 300);
    std::vector<Drawn::Rect> boxes;
    for (const auto& r : d.rects()) {
      if (r.color == kChartWhite) boxes.push_back(r);
    }
    ASSERT_EQ(boxes.size(), 3u);
    for (std::size_t a = 0; a < 3; ++a) {
      for (std::size_t b = a + 1; b < 3; ++b) {
        const bool apart = boxes[a].y1 <= boxes[b].y0 || boxes[b].y1 <= boxes[a].y0 || boxes[a].x1 <= boxes[b].x0 ||
                           boxes[b].x1 <= boxes[a].x0;
        EXPECT_TRUE(apart) << a << " " << b;
      }
    }
  }
  {
    // No equation and no R squared: no label box.
    auto chart = bare_chart(ck::kLine, {{1, 2, 3}});
    chart.series[0].trendlines.push_back(linear());
    EXPECT_TRUE(draw(chart, 220, 220).rects().empty());
  }
  {
    // Four categories: fitted to 1..4, drawn from the first centre to the last.
    auto chart = bare_chart(ck::kClusteredColumn, {{1, 2, 3, 4}});
    chart.series[0].trendlines.push_back(linear());
    const auto d = draw(chart, 220, 220);
    const auto t = trend_strokes(d);
    const auto r = d.rects();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].path.front().p[0].x, (r[0].x0 + r[0].x1) / 2, 1e-9);
    EXPECT_NEAR(t[0].path.back().p[0].x, (r[3].x0 + r[3].x1) / 2, 1e-9);
  }
}

TEST(ChartTrendlines, ErrorBarsAndTheBaseLine) {
  auto chart = fixed(bare_chart(ck::kClusteredColumn, {{2, 3}}), 0, 5, 1);
  chart.series[0].error_bars = model::error_bars_default();  // both ends, 1, capped
  auto strokes = draw(chart, 220, 220).strokes();
  const auto& bars = strokes[strokes.size() - 2];
  EXPECT_EQ(bars.color, 0xFF595959u);
  EXPECT_EQ(bars.path.size(), 12u);  // two bars: a line and two caps each
  EXPECT_NEAR(bars.path[0].p[0].y, y_of(1, 0, 5), 1e-9);
  EXPECT_NEAR(bars.path[1].p[0].y, y_of(3, 0, 5), 1e-9);
  chart.series[0].error_bars->end_cap = false;
  strokes = draw(chart, 220, 220).strokes();
  EXPECT_EQ(strokes[strokes.size() - 2].path.size(), 4u);
  // A value axis of 10..50 puts the base line at the bottom.
  chart = fixed(bare_chart(ck::kLine, {{20, 40}}), 10, 50, 10);
  strokes = draw(chart, 220, 220).strokes();
  EXPECT_EQ(strokes.back().color, kBaseLineGrey);
  EXPECT_NEAR(strokes.back().path[0].p[0].y, kBottom, 1e-9);
}

// The chart with its category axis crossing the value axis as said and its value axis run the
// way said.
model::Chart crossing(model::Chart chart, model::AxisCrossing where, double at, bool reversed) {
  chart.category_axis_crosses = where;
  chart.category_axis_crosses_at = at;
  chart.value_axis_reversed = reversed;
  return chart;
}

// The layout report of the chart drawn 220 x 220 (its drawing recorded in `drawn` where given).
ChartLayout layout_of(const model::Chart& chart, Drawn* drawn = nullptr) {
  ChartLayout layout;
  RenderCanvas canvas(220, 220, drawn ? &drawn->log : nullptr);
  render_chart_frame(canvas, theme_colors(), chart, Affine{}, 220, 220, layout);
  return layout;
}

// The category axis line stands where the chart says the axis crosses the value axis: at zero,
// at the scale's minimum or maximum, or at a stated value kept to the scale.
TEST(ChartBars, TheBaseLineStandsWhereTheCategoryAxisCrosses) {
  using Crossing = model::AxisCrossing;
  const struct Case {
    const char* name;
    double lo, hi;
    Crossing crossing;
    double at;
    bool reversed;
    double want;  // the value the line stands at
  } cases[] = {
      {"at zero", -5, 5, Crossing::automatic, 0, false, 0},
      {"at the minimum", -5, 5, Crossing::minimum, 0, false, -5},
      {"at the maximum", -5, 5, Crossing::maximum, 0, false, 5},
      {"at a value", -5, 5, Crossing::value, 2, false, 2},
      {"at a value past the scale", -5, 5, Crossing::value, 9, false, 5},
      {"at zero on a reversed scale", 0, 5, Crossing::automatic, 0, true, 0},
      {"at the maximum on a reversed scale", 0, 5, Crossing::maximum, 0, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chart = crossing(fixed(bare_chart(ck::kClusteredColumn, {{2, 3}}), c.lo, c.hi, 1), c.crossing, c.at,
                                c.reversed);
    const ChartLayout layout = layout_of(chart);
    const ChartValueAxis* axis = layout.value_axis(ChartAxisId::value);
    ASSERT_NE(axis, nullptr);
    const auto strokes = draw(chart, 220, 220).strokes();
    ASSERT_FALSE(strokes.empty());
    EXPECT_EQ(strokes.back().color, kBaseLineGrey);
    EXPECT_NEAR(strokes.back().path[0].p[0].y, axis->pixel(c.want).value_or(NAN), 1e-6);
  }
}

// Bars and areas grow from where the category axis crosses the value axis (its maximum, a
// stated value kept to the scale, the minimum), on upright and reversed scales, columns and
// bars; a stack's segments stand on their own values wherever the axis crosses.
TEST(ChartBars, BarsGrowFromWhereTheCategoryAxisCrosses) {
  using Crossing = model::AxisCrossing;
  const struct Case {
    const char* name;
    model::ChartKind kind;
    double lo, hi;
    Crossing crossing;
    double at;
    bool reversed;
    std::vector<std::vector<double>> want;  // per bar (category by category), the values of its two ends
  } cases[] = {
      {"columns crossing at the maximum", ck::kClusteredColumn, 0, 10, Crossing::maximum, 0, false, {{2, 10}, {6, 10}}},
      {"columns crossing at a value", ck::kClusteredColumn, 0, 10, Crossing::value, 4, false, {{2, 4}, {4, 6}}},
      {"columns crossing past the scale", ck::kClusteredColumn, 0, 10, Crossing::value, 20, false, {{2, 10}, {6, 10}}},
      {"columns crossing at the minimum", ck::kClusteredColumn, -5, 10, Crossing::minimum, 0, false, {{-5, 2}, {-5, 6}}},
      {"reversed columns crossing at a value", ck::kClusteredColumn, 0, 10, Crossing::value, 4, true, {{2, 4}, {4, 6}}},
      {"reversed columns crossing at the maximum", ck::kClusteredColumn, 0, 10, Crossing::maximum, 0, true,
       {{2, 10}, {6, 10}}},
      {"bars crossing at the maximum", ck::kClusteredBar, 0, 10, Crossing::maximum, 0, false, {{2, 10}, {6, 10}}},
      {"stacked columns crossing at a value", ck::kStackedColumn, 0, 10, Crossing::value, 4, false,
       {{0, 2}, {2, 5}, {0, 6}, {6, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<std::optional<double>>> values = {{2, 6}};
    if (model::chart_kind_is_stacking(c.kind)) values.push_back({3, 3});
    const ChartLayout layout = layout_of(crossing(fixed(bare_chart(c.kind, values), c.lo, c.hi, 1), c.crossing, c.at,
                                                 c.reversed));
    const ChartValueAxis* axis = layout.value_axis(ChartAxisId::value);
    ASSERT_NE(axis, nullptr);
    std::vector<const ChartLayoutBox*> marks;
    for (const auto& b : layout.boxes)
      if (b.kind == ChartBoxKind::bar) marks.push_back(&b);
    ASSERT_EQ(marks.size(), c.want.size());
    const bool across = c.kind == ck::kClusteredBar;
    for (std::size_t j = 0; j < marks.size(); ++j) {
      const double a = axis->pixel(c.want[j][0]).value_or(NAN), b = axis->pixel(c.want[j][1]).value_or(NAN);
      const ChartRect& r = marks[j]->box;
      EXPECT_NEAR(across ? r.x0 : r.y0, std::min(a, b), 1e-6) << j;
      EXPECT_NEAR(across ? r.x1 : r.y1, std::max(a, b), 1e-6) << j;
    }
  }
}

// An area is filled down to where the category axis crosses; a stacked area's lowest layer
// too, the layer above it down to the layer below.
TEST(ChartLines, AreasGrowFromWhereTheCategoryAxisCrosses) {
  using Crossing = model::AxisCrossing;
  const struct Case {
    const char* name;
    model::ChartKind kind;
    Crossing crossing;
    double at;
  } cases[] = {
      {"an area crossing at a value", ck::kArea, Crossing::value, 4},
      {"a stacked area crossing at the maximum", ck::kStackedArea, Crossing::maximum, 0},
      {"a stacked area crossing at a value", ck::kStackedArea, Crossing::value, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool stacked = c.kind == ck::kStackedArea;
    std::vector<std::vector<std::optional<double>>> values = {{2, 6, 9}};
    if (stacked) values.push_back({1, 1, 1});
    const double floor = c.crossing == Crossing::maximum ? 10 : c.at;
    Drawn d;
    const ChartLayout layout = layout_of(crossing(fixed(bare_chart(c.kind, values), 0, 10, 1), c.crossing, c.at, false), &d);
    const ChartValueAxis* axis = layout.value_axis(ChartAxisId::value);
    ASSERT_NE(axis, nullptr);
    std::vector<Drawn::Fill> areas;
    for (std::size_t j = 0; j < values.size(); ++j) {
      for (const auto& f : d.fills())
        if (f.color == chart_scale_alpha(accent(static_cast<int>(j)), 0.85)) areas.push_back(f);
    }
    ASSERT_EQ(areas.size(), values.size());
    // The lowest layer: its three points, then the floor under them at the crossing.
    for (std::size_t i = 3; i + 1 < areas[0].path.size(); ++i)
      EXPECT_NEAR(areas[0].path[i].p[0].y, axis->pixel(floor).value_or(NAN), 1e-9) << i;
    if (stacked) {
      // The layer above: down to the top of the one below, point by point.
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(areas[1].path[5 - i].p[0].y, areas[0].path[i].p[0].y, 1e-9) << i;
    }
  }
}

// A scatter or bubble chart's value axes that run from their maximum are drawn that way: the
// points follow, a reversed x axis carries the y axis's labels right of the plot, a reversed y
// axis the x axis's labels above it.
TEST(ChartLines, ReversedScatterAxesAreDrawnReversed) {
  const struct Case {
    const char* name;
    model::ChartKind kind;
    bool x_reversed, y_reversed;
  } cases[] = {
      {"upright", ck::kScatter, false, false},
      {"x reversed", ck::kScatter, true, false},
      {"y reversed", ck::kScatter, false, true},
      {"bubbles, both reversed", ck::kBubble, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = bare_chart(c.kind, {});
    chart.series.push_back(series_with({1, 4, 2, 8}, {1, 2, 3, 6}));
    if (c.kind == ck::kBubble) chart.series[0].bubble_sizes = {1, 2, 3, 4};
    chart.category_axis_reversed = c.x_reversed;
    chart.value_axis_reversed = c.y_reversed;
    ChartLayout layout;
    RenderCanvas canvas(300, 220);
    render_chart_frame(canvas, theme_colors(), chart, Affine{}, 300, 220, layout);
    std::vector<ChartRect> points(4);
    for (const auto& b : layout.boxes)
      if (b.kind == ChartBoxKind::point && b.point && *b.point < 4) points[*b.point] = b.box;
    const auto cx = [&](std::size_t i) { return (points[i].x0 + points[i].x1) / 2; };
    const auto cy = [&](std::size_t i) { return (points[i].y0 + points[i].y1) / 2; };
    // x 1 < 6 and y 1 < 8: right and up on upright axes.
    EXPECT_EQ(cx(3) < cx(0), c.x_reversed);
    EXPECT_EQ(cy(3) > cy(0), c.y_reversed);
    const ChartValueAxis* x = layout.value_axis(ChartAxisId::x_value);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->pixel_at_maximum < x->pixel_at_minimum, c.x_reversed);
    EXPECT_NEAR(x->pixel(6).value_or(NAN), cx(3), 1e-6);
    const ChartLayoutBox* plot = layout.find(ChartBoxKind::plot_area);
    ASSERT_NE(plot, nullptr);
    std::size_t x_ticks = 0, y_ticks = 0;
    for (const auto& b : layout.boxes) {
      if (b.kind != ChartBoxKind::tick_label) continue;
      if (b.axis == ChartAxisId::x_value) {
        ++x_ticks;
        if (c.y_reversed) EXPECT_LE(b.box.y1, plot->box.y0 + 0.5) << b.text;
        else EXPECT_GE(b.box.y0, plot->box.y1 - 0.5) << b.text;
      } else if (b.axis == ChartAxisId::value) {
        ++y_ticks;
        if (c.x_reversed) EXPECT_GE(b.box.x0, plot->box.x1 - 0.5) << b.text;
        else EXPECT_LE(b.box.x1, plot->box.x0 + 0.5) << b.text;
      }
    }
    EXPECT_GE(x_ticks, 2u);
    EXPECT_GE(y_ticks, 2u);
  }
}

// ---- Pies --------------------------------------------------------------------------------------

TEST(ChartPies, SectorsFromTwelveOClockClockwise) {
  // 220 x 220 without title or legend: plot 8.8..211.2, centre 110, r = 202.4 x 0.475.
  const double c = 110, r = 202.4 * 0.5 * 0.95;
  const auto end_of = [](const Path& p) { return p[p.size() - 2].p[2]; };
  {
    const auto f = draw(bare_chart(ck::kPie, {{1, 1, 2}}), 220, 220).fills();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_NEAR(f[0].path[1].p[0].x, c, 1e-9);
    EXPECT_NEAR(f[0].path[1].p[0].y, c - r, 1e-9);
    EXPECT_NEAR(end_of(f[0].path).x, c + r, 1e-6);
    EXPECT_NEAR(end_of(f[1].path).y, c + r, 1e-6);
    EXPECT_NEAR(end_of(f[2].path).y, c - r, 1e-6);
    EXPECT_EQ(f[2].color, accent(2));
  }
  {
    // A negative value takes a slice of its size and keeps its sign in its label, as office
    // programs draw it; an absent one takes none.
    auto chart = bare_chart(ck::kPie, {{5, -3, std::nullopt, 2}});
    chart.data_labels = true;
    const auto d = draw(chart, 220, 220);
    const auto f = d.fills();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_NEAR(end_of(f[0].path).y, c + r, 1e-6);  // 5 of 10: the right half
    EXPECT_NEAR(end_of(f[1].path).x, c - r * std::sin(0.6 * M_PI), 1e-6);  // 3 of 10 more
    EXPECT_EQ(f[2].path.size(), 3u);  // the radius line only
    ASSERT_NE(d.text("-3"), nullptr);
    EXPECT_EQ(d.text("3"), nullptr);
    for (const auto& s : d.strokes()) {
      EXPECT_EQ(s.color, kChartWhite);
      EXPECT_EQ(s.width, 1.0);
    }
  }
  EXPECT_TRUE(draw(bare_chart(ck::kPie, {{0, std::nullopt}}), 220, 220).fills().empty());
  const struct {
    double hole, radius;
  } holes[] = {{0.95, 0.9 * r}, {0, 0.1 * r}, {0.5, 0.5 * r}};
  for (const auto& h : holes) {
    auto chart = bare_chart(ck::kDoughnut, {{1, 2}});
    chart.hole_size = h.hole;
    // The rings start at the hole's edge and nothing paints the hole: what lies under shows.
    const auto f = draw(chart, 220, 220).fills();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_NEAR(c - f[0].path[0].p[0].y, h.radius, 1e-9) << h.hole;
  }
  {
    auto chart = bare_chart(ck::kPie, {{1, 3}});
    chart.data_labels = true;
    const auto d = draw(chart, 220, 220);
    ASSERT_NE(d.text("3"), nullptr);
    EXPECT_EQ(d.text("3")->call.color, kChartWhite);
    // The second slice runs from 3 o'clock through 270 degrees: its middle is at half past 4.
    EXPECT_NEAR((d.text("3")->call.box.x0 + d.text("3")->call.box.x1) / 2, c + 0.65 * r * std::cos(0.75 * M_PI), 1e-6);
  }
}

// ---- Stock marks -------------------------------------------------------------------------------

TEST(ChartStock, CategoryMarks) {
  const auto colors = theme_colors();
  const ValueToPosition pos = [](double v) { return 100 - v; };
  const auto marks = [&](const model::Chart& chart) {
    Drawn d;
    RenderCanvas canvas(8, 8, &d.log);
    render_stock_category_marks(canvas, colors, chart, Affine{}, 50, 20, 0, pos);
    return d;
  };
  using V = std::vector<std::optional<double>>;
  const auto stock = [](std::vector<V> series, bool bars) {
    auto c = bare_chart(ck::kStock, std::move(series));
    c.up_down_bars = bars;
    return c;
  };
  // One value: nothing.
  EXPECT_TRUE(marks(stock({{std::nullopt}, {std::nullopt}, {5}}, false)).log.empty());
  {
    // Three series with bars asked: a close tick in the last series' colour.
    const auto d = marks(stock({{10}, {20}, {15}}, true));
    const auto s = d.strokes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].color, chart_rgba(64, 64, 64));
    EXPECT_NEAR(s[0].path[0].p[0].y, 80, 1e-12);
    EXPECT_NEAR(s[0].path[1].p[0].y, 90, 1e-12);
    EXPECT_EQ(s[1].color, accent(2));
    EXPECT_EQ(s[1].width, 2.5);
    EXPECT_NEAR(s[1].path[0].p[0].x, 50 - 2.4, 1e-12);
    EXPECT_NEAR(s[1].path[0].p[0].y, 85, 1e-12);
  }
  // Four series, no opening value: the high-low line only.
  EXPECT_EQ(marks(stock({{std::nullopt}, {20}, {5}, {15}}, true)).strokes().size(), 1u);
  {
    const auto d = marks(stock({{10}, {20}, {5}, {10}}, true));
    const auto r = d.rects();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].color, kChartWhite);
    EXPECT_NEAR(r[0].y1 - r[0].y0, 1.0, 1e-12);
    EXPECT_NEAR(r[0].x1 - r[0].x0, 8, 1e-12);
    EXPECT_EQ(d.strokes().size(), 2u);
  }
  EXPECT_EQ(marks(stock({{12}, {20}, {5}, {10}}, true)).rects()[0].color, chart_rgba(64, 64, 64));
  EXPECT_EQ(marks(stock({{12}, {20}, {std::nullopt}}, false)).strokes().size(), 1u);
  {
    auto chart = stock({{10}, {20}, {15}}, false);
    chart.series[2].fill = solid(0xFF00FF00u);
    chart.series[2].line = line_with(std::nullopt, solid(0xFF0000FFu));
    EXPECT_EQ(marks(chart).strokes()[1].color, 0xFF0000FFu);
    chart.series[2].line.reset();
    EXPECT_EQ(marks(chart).strokes()[1].color, 0xFF00FF00u);
  }
}

// ---- Radar -------------------------------------------------------------------------------------

struct RadarCase {
  Drawn d;
  Point centre;
  double R;
};
RadarCase radar(const model::Chart& chart) {
  Drawn d;
  RenderCanvas canvas(8, 8, &d.log);
  const auto previous = set_chart_text_recorder([&](const ChartTextCall& c) { d.texts.push_back({c, d.log.size()}); });
  render_radar_chart(canvas, theme_colors(), chart, Affine{}, Box{0, 0, 200, 200}, 10, 0xFF595959u);
  set_chart_text_recorder(previous);
  return {std::move(d), {100, 100}, 81};
}

TEST(ChartRadar, WebLabelsAndSeries) {
  using V = std::vector<std::optional<double>>;
  EXPECT_TRUE(radar(bare_chart(ck::kRadar, {{1, 2}}, {"a", "b"})).d.log.empty());
  auto chart = bare_chart(ck::kRadar, {V{1, 2, 3, 4}}, {"N", "E", "S", "W"});
  chart.primary_axis = {0, 4, 1};
  chart.series[0].marker_symbol = "circle";
  {
    const auto r = radar(chart);
    int grey = 0;
    for (const auto& s : r.d.strokes()) grey += s.color == kChartGridGrey;
    EXPECT_EQ(grey, 4);  // spokes only: no major gridlines
    EXPECT_EQ(r.d.fills().size(), 4u);  // markers
    const auto* e = r.d.text("E");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->call.align, ChartAlign::left);
    EXPECT_EQ(r.d.text("W")->call.align, ChartAlign::right);
    EXPECT_EQ(r.d.text("N")->call.align, ChartAlign::centre);
    EXPECT_NE(r.d.text("4"), nullptr);  // value labels up the first spoke
  }
  chart.major_gridlines = true;
  chart.value_axis_deleted = true;
  chart.series[0].values = {9, -3};  // above the maximum, below the minimum, then absent
  chart.series[0].line = line_with(50.0, std::nullopt);
  chart.data_labels = true;
  {
    const auto r = radar(chart);
    int grey = 0;
    for (const auto& s : r.d.strokes()) grey += s.color == kChartGridGrey;
    EXPECT_EQ(grey, 4 + 4);
    EXPECT_EQ(r.d.text("4"), nullptr);
    const auto strokes = r.d.strokes();
    const auto& poly = strokes.back();
    EXPECT_EQ(poly.width, 20);
    EXPECT_NEAR(poly.path[0].p[0].y, 100 - 1.2 * 81, 1e-9);
    EXPECT_NEAR(poly.path[1].p[0].x, 100, 1e-9);
    EXPECT_NEAR(poly.path[2].p[0].y, 100, 1e-9);
    EXPECT_EQ(r.d.fills().size(), 4u);  // markers at the centre too
    EXPECT_EQ(r.d.text_strings().size(), 4u + 2u);  // categories, then two value labels
  }
  {
    auto filled = bare_chart(ck::kFilledRadar, {V{1, 2, 3}, V{}}, {"a", "b", "c"});
    filled.series[0].fill = solid(0xFF112233u);
    const auto f = radar(filled).d.fills();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].color, 0xBF112233u);
    // No numeric data: rings step by 0.2 from 0 to 1.
    filled.series[0].values = {std::nullopt, std::nullopt, std::nullopt};
    filled.major_gridlines = true;
    const auto r = radar(filled);
    int rings = 0;
    for (const auto& s : r.d.strokes()) rings += s.path.back().kind == geom::SegmentKind::close;
    EXPECT_EQ(rings, 5);
    EXPECT_NE(r.d.text("0.2"), nullptr);
  }
}

// ---- Box and whisker ---------------------------------------------------------------------------

TEST(ChartBoxWhisker, SlotsBoxesWhiskersAndOutliers) {
  const ValueToPosition pos = [](double v) { return 100 - v; };
  model::BoxStats st{.outliers = {90}, .whisker_low = 10, .q1 = 20, .median = 30, .q3 = 40, .whisker_high = 50, .mean = 35};
  const auto run = [&](const BoxWhiskerInput& input, double gap, double w) {
    auto chart = bare_chart(ck::kClusteredColumn, {});
    chart.gap_width = gap;
    Drawn d;
    RenderCanvas canvas(8, 8, &d.log);
    render_box_whisker_series(canvas, theme_colors(), chart, input, Affine{}, Box{0, 0, 300, 100}, w, false, pos);
    return d;
  };
  {
    const auto d = run({{std::nullopt, st}}, 0, 100);
    const auto r = d.rects();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].x0, 110, 1e-9);  // category 1 keeps its place
    EXPECT_NEAR(r[0].x1, 190, 1e-9);
    EXPECT_NEAR(r[0].y0, 60, 1e-9);
    EXPECT_NEAR(r[0].y1, 80, 1e-9);
    EXPECT_EQ(r[0].color, accent(0));
    const auto s = d.strokes();
    ASSERT_EQ(s.size(), 4u);  // whiskers, box outline, mean cross, outlier
    EXPECT_EQ(s[0].width, 1.25);
    EXPECT_EQ(s[0].color, chart_rgba(64, 64, 64));
    EXPECT_NEAR(s[0].path[1].p[0].y, 50, 1e-9);
    EXPECT_NEAR(s[3].path[0].p[0].x - 150, 5, 1e-9);  // radius 0.08 x 100, at most 5
  }
  {
    // Gap above 5 counts as 5; equal quartiles still get an outline; tiny slots keep radius 1.5.
    auto flat = st;
    flat.q3 = flat.q1;
    const auto d = run({{flat}, {flat}}, 9, 12);
    const auto r = d.rects();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].x0, (12 - 2) / 2.0 + 0.1, 1e-9);
    EXPECT_EQ(r[1].color, accent(1));
    EXPECT_NEAR(r[0].y0, r[0].y1, 1e-12);
    const auto s = d.strokes();
    EXPECT_NEAR(s[3].path[0].p[0].x - (r[0].x0 + r[0].x1) / 2, 1.5, 1e-9);
  }
  EXPECT_NEAR(run({{st}}, -2, 100).rects()[0].x0, 10, 1e-9);
}

TEST(ChartBoxWhisker, PreparationRoundsTheLowestPointDown) {
  const struct {
    double lowest;
    std::optional<double> minimum;
  } cases[] = {{-37, -40}, {-0.37, -0.4}, {-5, -5}, {-123, -200}, {-5e-324, std::nullopt}, {3, std::nullopt}};
  for (const auto& c : cases) {
    auto chart = bare_chart(ck::kBoxWhisker, {{c.lowest}});
    const auto prepared = boxwhisker_prepare(chart);
    ASSERT_EQ(prepared.chart.primary_axis.min.has_value(), c.minimum.has_value()) << c.lowest;
    if (c.minimum) {
      EXPECT_NEAR(*prepared.chart.primary_axis.min, *c.minimum, 1e-12) << c.lowest;
    }
  }
  auto chart = bare_chart(ck::kBoxWhisker, {{-37}});
  chart.primary_axis.min = 5;
  EXPECT_EQ(boxwhisker_prepare(chart).chart.primary_axis.min, 5);
}

TEST(ChartBoxWhisker, PreparationByDistinctCategoriesAndQuartileMethod) {
  auto chart = bare_chart(ck::kBoxWhisker, {{1, 2, 3, 4, 100}});
  for (const bool inclusive : {false, true}) {
    chart.quartile_inclusive = inclusive;
    const auto p = boxwhisker_prepare(chart);
    EXPECT_EQ(p.chart.kind, ck::kClusteredColumn);
    ASSERT_EQ(p.stats.size(), 1u);
    ASSERT_EQ(p.stats[0].size(), 1u);
    const auto& st = *p.stats[0][0];
    EXPECT_EQ(p.chart.series[0].values, (std::vector<std::optional<double>>{100.0}));
    EXPECT_EQ(st.median, 3);
    EXPECT_EQ(st.mean, 22);
    if (inclusive) {
      EXPECT_EQ(st.q1, 2);
      EXPECT_EQ(st.q3, 4);
      EXPECT_EQ(st.whisker_high, 4);
      EXPECT_EQ(st.outliers, (std::vector<double>{100}));
    } else {
      EXPECT_EQ(st.q1, 1.5);
      EXPECT_EQ(st.q3, 52);
      EXPECT_EQ(st.whisker_high, 100);
      EXPECT_TRUE(st.outliers.empty());
    }
  }
  chart = bare_chart(ck::kBoxWhisker, {{1, 5, 3}}, {"A", "B", "A"});
  auto p = boxwhisker_prepare(chart);
  EXPECT_EQ(p.chart.categories, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(p.chart.series[0].values, (std::vector<std::optional<double>>{3.0, 5.0}));
  chart.series[0].values = {std::nullopt, 5, std::nullopt};
  p = boxwhisker_prepare(chart);
  EXPECT_EQ(p.chart.series[0].values[0], std::nullopt);
}

}  // namespace series_test
}  // namespace quarvelin::render
