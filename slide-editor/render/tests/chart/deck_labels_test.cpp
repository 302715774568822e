// Data labels of charts read from chart parts written as office programs write them (group
// labels off, flags on each series, per-point labels, positions, colours, formats), checked on
// the layout report: what each label says, its colour and where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/num.h"
#include "chart_support.h"
#include "deck_chart_xml.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/chart/chart_labels.h"
#include "slide-editor/render/chart/chart_paint.h"

namespace quarvelin::render {
namespace deck_labels {

using namespace chart_testing;

// ---- A chart part as office programs write it ----------------------------------------------

// The flags of a dLbls or a dLbl, every one written.
std::string flags(bool value, bool percent = false, bool category = false, bool series = false) {
  const auto flag = [](const char* name, bool on) { return std::string("<c:") + name + " val='" + (on ? "1" : "0") + "'/>"; };
  return flag("showLegendKey", false) + flag("showVal", value) + flag("showCatName", category) +
         flag("showSerName", series) + flag("showPercent", percent) + flag("showBubbleSize", false);
}

struct ProbeSeries {
  ProbeSeries(std::string name, std::vector<double> values, std::string labels, std::string extra = {})
      : name(std::move(name)), values(std::move(values)), labels(std::move(labels)), extra(std::move(extra)) {}
  std::string name;
  std::vector<double> values;
  // The inside of the series' dLbls: its dLbl children, numFmt, spPr, txPr, dLblPos and flags.
  std::string labels;
  std::string extra;  // more series markup (spPr, marker)
};

struct Probe {
  std::string group = "barChart";
  std::string head;  // the group's settings before its series (barDir, grouping, scatterStyle)
  std::vector<ProbeSeries> series;
  std::vector<std::string> categories;
  std::string tail;  // the group's settings after its series (gapWidth, overlap, holeSize)
  bool axes = true;
  std::optional<bool> vary;  // varyColors; unsaid, on for pies and doughnuts, else off
  std::string legend;  // a legendPos, or none for no legend
};

std::string chart_part(const Probe& p) {
  const bool scatter = p.group == "scatterChart";
  std::string xml =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
      "<c:chartSpace xmlns:c='http://schemas.openxmlformats.org/drawingml/2006/chart' "
      "xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main'><c:lang val='en-US'/>"
      "<c:chart><c:autoTitleDeleted val='1'/><c:plotArea><c:layout/><c:" + p.group + ">" + p.head +
      "<c:varyColors val='" + (p.vary.value_or(p.group == "pieChart" || p.group == "doughnutChart") ? "1" : "0") + "'/>";
  for (std::size_t j = 0; j < p.series.size(); ++j) {
    const ProbeSeries& s = p.series[j];
    std::vector<std::string> values;
    for (const double v : s.values) values.push_back(base::format_f64_shortest_fixed(v));
    xml += "<c:ser><c:idx val='" + std::to_string(j) + "'/><c:order val='" + std::to_string(j) +
           "'/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f>" + point_cache({s.name}, false) + "</c:strRef></c:tx>" + s.extra;
    if (!s.labels.empty()) xml += "<c:dLbls>" + s.labels + "</c:dLbls>";
    xml += scatter ? "<c:xVal><c:numRef><c:f>Sheet1!$A$2</c:f>" : "<c:cat><c:strRef><c:f>Sheet1!$A$2</c:f>";
    if (scatter) {
      std::vector<std::string> xs;
      for (std::size_t i = 0; i < s.values.size(); ++i) xs.push_back(std::to_string(i + 1));
      xml += point_cache(xs, true) + "</c:numRef></c:xVal><c:yVal>";
    } else {
      xml += point_cache(p.categories, false) + "</c:strRef></c:cat><c:val>";
    }
    xml += "<c:numRef><c:f>Sheet1!$B$2</c:f>" + point_cache(values, true) + "</c:numRef>";
    xml += scatter ? "</c:yVal>" : "</c:val>";
    xml += "</c:ser>";
  }
  // The group's own labels, off as office programs write them.
  xml += "<c:dLbls>" + flags(false) + "</c:dLbls>" + p.tail;
  if (p.axes) xml += "<c:axId val='10'/><c:axId val='20'/>";
  xml += "</c:" + p.group + ">";
  if (p.axes) {
    xml += scatter ? "<c:valAx><c:axId val='10'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
                     "<c:axPos val='b'/><c:crossAx val='20'/></c:valAx>"
                   : "<c:catAx><c:axId val='10'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
                     "<c:axPos val='b'/><c:crossAx val='20'/></c:catAx>";
    xml += "<c:valAx><c:axId val='20'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
           "<c:axPos val='l'/><c:majorGridlines/><c:numFmt formatCode='General' sourceLinked='1'/>"
           "<c:crossAx val='10'/></c:valAx>";
  }
  xml += "</c:plotArea>";
  if (!p.legend.empty()) xml += "<c:legend><c:legendPos val='" + p.legend + "'/><c:overlay val='0'/></c:legend>";
  return xml + "<c:plotVisOnly val='1'/></c:chart></c:chartSpace>";
}

model::Chart read(const Probe& p) { return chart_from_xml(chart_part(p)); }

struct Drawing {
  ChartLayout layout;
  ChartLeftOut left_out;
  std::vector<const ChartLayoutBox*> labels() const { return layout.all(ChartBoxKind::data_label); }
  const ChartLayoutBox* label(std::size_t series, std::size_t point) const {
    for (const auto* b : labels())
      if (b->series == series && b->point == point) return b;
    return nullptr;
  }
  const ChartLayoutBox* bar(std::size_t series, std::size_t point) const {
    for (const auto& b : layout.boxes)
      if (b.kind == ChartBoxKind::bar && b.series == series && b.point == point) return &b;
    return nullptr;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto* b : labels()) out.push_back(b->text);
    return out;
  }
};

Drawing draw_probe(const Probe& p, double w = 480, double h = 320) {
  const model::Chart chart = read(p);
  Drawing d;
  RenderCanvas canvas(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  render_chart_frame(canvas, theme_colors(), chart, Affine{}, w, h, d.layout);
  RenderCanvas one(1, 1);
  render_chart_frame(one, theme_colors(), chart, Affine{}, w, h, d.left_out);
  return d;
}

Probe columns(const std::string& grouping, std::vector<ProbeSeries> series, std::vector<std::string> categories) {
  Probe p;
  p.head = "<c:barDir val='col'/><c:grouping val='" + grouping + "'/>";
  p.tail = std::string("<c:gapWidth val='150'/>") + (grouping == "clustered" ? "" : "<c:overlap val='100'/>");
  p.series = std::move(series);
  p.categories = std::move(categories);
  return p;
}

std::vector<std::string> letters(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(std::string(1, static_cast<char>('A' + i)));
  return out;
}

// The chart's text colour where the chart part states none.
constexpr model::Rgba kText = model::rgba(0x59, 0x59, 0x59);
constexpr model::Rgba kWhite = model::rgba(255, 255, 255);
// The deck's dark text colour: what a label that states no colour takes on a light fill.
model::Rgba dark_text() { return model::color_resolve(theme_colors(), model::Color::scheme(model::SchemeSlot::kTx1)); }

// ---- Texts and colours ---------------------------------------------------------------------

// Labels that state no colour stand whole in the chart's text colour, inside a stack's
// segments as past a bar's end; a stated colour holds, a scheme colour resolved.
TEST(DeckChartLabels, StandInTheColourTheirDeckStatesElseTheTextColour) {
  const model::Rgba dark1 = model::color_resolve(theme_colors(), model::Color::scheme(model::SchemeSlot::kDk1));
  const struct Case {
    const char* name;
    std::string grouping;
    std::string color;  // what the series' txPr states
    model::Rgba want;
  } cases[] = {
      {"stacked, no colour stated", "stacked", "", dark_text()},
      {"100 % stack, no colour stated", "percentStacked", "", dark_text()},
      {"stacked, tx1 stated", "stacked", "tx1", dark1},
      {"stacked, a colour of its own", "stacked", "C00000", model::rgba(0xC0, 0, 0)},
      {"clustered, white stated", "clustered", "FFFFFF", kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> a, b;
    for (int i = 0; i < 12; ++i) a.push_back(1234 + i), b.push_back(4321 + i);
    const std::string labels = "<c:numFmt formatCode='#,##0' sourceLinked='0'/><c:spPr><a:noFill/></c:spPr>" +
                               text_props(c.color) + flags(true);
    const Drawing d = draw_probe(columns(c.grouping, {{"S1", a, labels}, {"S2", b, labels}}, letters(12)));
    ASSERT_EQ(d.labels().size(), 24u);
    const auto* first = d.label(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "1,234");
    for (const auto* l : d.labels()) EXPECT_EQ(l->color, c.want) << l->text;
  }
  // Every kind that draws labels takes the stated colour; without one, the text colour beside
  // its marks and the dark text colour on a light slice or across a radar's line.
  const struct Kind {
    std::string group, head;
    bool axes;
  } kinds[] = {{"lineChart", "<c:grouping val='standard'/>", true}, {"scatterChart", "", true},
               {"pieChart", "", false}, {"doughnutChart", "", false},
               {"radarChart", "<c:radarStyle val='marker'/>", true}};
  for (const Kind& k : kinds) {
    for (const std::string color : {"", "C00000"}) {
      SCOPED_TRACE(k.group + " " + color);
      Probe p;
      p.group = k.group;
      p.head = k.head;
      p.axes = k.axes;
      p.series = {{"S1", {5, 7, 6}, text_props(color) + flags(true)}};
      p.categories = letters(3);
      const Drawing d = draw_probe(p);
      ASSERT_EQ(d.labels().size(), 3u);
      const bool on_fill = k.group == "pieChart" || k.group == "doughnutChart";
      for (const auto* l : d.labels()) {
        // The last point's label lies over the edge that runs up from it to the first.
        const bool on_line = k.group == "radarChart" && l->text == "6";
        EXPECT_EQ(l->color, !color.empty() ? model::rgba(0xC0, 0, 0) : on_fill || on_line ? dark_text() : kText)
            << l->text;
      }
    }
  }
}

// What a deck's labels read: its number formats with ties rounded away from zero, as the
// program that wrote it shows them; percentages only on pies and doughnuts, a percentage
// left out of another kind's label counted as a part left out.
TEST(DeckChartLabels, ReadAsTheProgramThatWroteTheDeckShowsThem) {
  const struct Case {
    const char* name;
    std::string grouping;
    std::vector<double> values;
    std::string labels;
    std::vector<std::string> texts;
    std::uint32_t parts_left_out = 0;
  } cases[] = {
      {"a tie under 0", "clustered", {2.5, -2.5, 3.5}, "<c:numFmt formatCode='0' sourceLinked='0'/>" + flags(true),
       {"3", "-3", "4"}},
      {"a tie under #,##0", "clustered", {1234.5}, "<c:numFmt formatCode='#,##0' sourceLinked='0'/>" + flags(true),
       {"1,235"}},
      {"a tie under 0.0", "clustered", {0.25, 0.15}, "<c:numFmt formatCode='0.0' sourceLinked='0'/>" + flags(true),
       {"0.3", "0.2"}},
      {"a 100 % stack's value and percentage", "percentStacked", {8.2}, flags(true, true), {"8.2"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawing d = draw_probe(columns(c.grouping, {{"S1", c.values, c.labels}}, letters(c.values.size())));
    EXPECT_EQ(d.texts(), c.texts);
    EXPECT_EQ(d.left_out.label_parts, c.parts_left_out);
    if (c.parts_left_out > 0) {
      EXPECT_NE(chart_left_out_text(d.left_out).find("1 data label part is left out"), std::string::npos);
    }
  }
  // A pie's share rounds its tie away from zero too: 12.5 % reads 13%.
  Probe pie;
  pie.group = "pieChart";
  pie.axes = false;
  pie.series = {{"S1", {1, 7}, flags(false, true)}};
  pie.categories = letters(2);
  EXPECT_EQ(draw_probe(pie).texts(), (std::vector<std::string>{"13%", "88%"}));
}

// Each kind, with the group's labels and the series' saying the two ways office programs write
// them: the series decides where it says, the group where the series is silent; the value, the
// category and the series name in the office order.
TEST(DeckChartLabels, EachKindShowsWhatItsSeriesOrGroupSays) {
  const struct Kind {
    const char* name;
    std::string group, head;
    bool axes;
  } kinds[] = {
      {"columns", "barChart", "<c:barDir val='col'/><c:grouping val='clustered'/>", true},
      {"stacked bars", "barChart", "<c:barDir val='bar'/><c:grouping val='stacked'/>", true},
      {"lines", "lineChart", "<c:grouping val='standard'/>", true},
      {"areas", "areaChart", "<c:grouping val='standard'/>", true},
      {"scatter", "scatterChart", "<c:scatterStyle val='lineMarker'/>", true},
      {"pie", "pieChart", "", false},
      {"doughnut", "doughnutChart", "", false},
  };
  const struct Flags {
    const char* name;
    std::string group, series;  // the dLbls flags of the group and of the series (empty: none)
    std::vector<std::string> texts;
  } pairs[] = {
      {"series on, group off", flags(false), flags(true), {"5", "7"}},
      {"series off, group on", flags(true), flags(false), {}},
      {"series silent, group on", flags(true), "", {"5", "7"}},
      {"series: category and value", flags(false), flags(true, false, true), {"A, 5", "B, 7"}},
      {"series: name and value", flags(false), flags(true, false, false, true), {"S1, 5", "S1, 7"}},
  };
  for (const Kind& k : kinds) {
    for (const Flags& f : pairs) {
      SCOPED_TRACE(std::string(k.name) + ": " + f.name);
      Probe p;
      p.group = k.group;
      p.head = k.head;
      p.axes = k.axes;
      p.series = {{"S1", {5, 7}, f.series}};
      p.categories = letters(2);
      std::string xml = chart_part(p);
      // The group's own flags in place of the off ones the builder writes.
      const std::string off = "<c:dLbls>" + flags(false) + "</c:dLbls>";
      const std::size_t group_labels = xml.rfind(off);
      ASSERT_NE(group_labels, std::string::npos);
      xml.replace(group_labels, off.size(), "<c:dLbls>" + f.group + "</c:dLbls>");
      auto chart = pptx::chart_read_part_bytes(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
      ASSERT_TRUE(chart);
      ChartLayout layout;
      RenderCanvas canvas(480, 320);
      render_chart_frame(canvas, theme_colors(), *chart, Affine{}, 480, 320, layout);
      std::vector<std::string> texts;
      for (const auto* b : layout.all(ChartBoxKind::data_label)) texts.push_back(b->text);
      // Pies and doughnuts put a new line between parts; a scatter point's category is its x.
      std::vector<std::string> want = f.texts;
      if (k.group == "scatterChart")
        for (auto& t : want)
          if (t.starts_with("A,") || t.starts_with("B,")) t[0] = t[0] == 'A' ? '1' : '2';
      if (!k.axes)
        for (auto& t : want)
          if (const auto comma = t.find(", "); comma != std::string::npos) t.replace(comma, 2, "\n");
      EXPECT_EQ(texts, want);
    }
  }
}

// ---- Per-point labels ----------------------------------------------------------------------

// A point's own label overrides its series': deleted, shown alone, with its own format, text,
// colour and place.
TEST(DeckChartLabels, APointsOwnLabelOverridesItsSeries) {
  const std::vector<double> values = {10, 20, 30, 40};
  const struct Case {
    const char* name;
    std::string labels;
    std::vector<std::string> texts;
  } cases[] = {
      {"one point deleted", "<c:dLbl><c:idx val='1'/><c:delete val='1'/></c:dLbl>" + flags(true), {"10", "30", "40"}},
      {"the last point alone",
       "<c:dLbl><c:idx val='3'/><c:spPr><a:noFill/></c:spPr>" + text_props() + "<c:dLblPos val='outEnd'/>" +
           flags(true) + "</c:dLbl>" + flags(false),
       {"40"}},
      {"a format of its own",
       "<c:dLbl><c:idx val='0'/><c:numFmt formatCode='0.0\"k\"' sourceLinked='0'/>" + flags(true) + "</c:dLbl>" +
           flags(true),
       {"10.0k", "20", "30", "40"}},
      {"its own text and the category name",
       "<c:dLbl><c:idx val='2'/><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Peak</a:t></a:r></a:p></c:rich></c:tx>" +
           flags(true) + "</c:dLbl><c:dLbl><c:idx val='0'/>" + flags(false, false, true) + "</c:dLbl>" + flags(true),
       {"A", "20", "Peak", "40"}},
      {"a text of fields draws its flags",
       "<c:dLbl><c:idx val='1'/><c:tx><c:rich><a:bodyPr/><a:p><a:fld id='{1}' type='VALUE'><a:t>[VALUE]</a:t>"
       "</a:fld></a:p></c:rich></c:tx>" + flags(true) + "</c:dLbl>" + flags(true),
       {"10", "20", "30", "40"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawing d = draw_probe(columns("clustered", {{"S1", values, c.labels}}, letters(4)));
    EXPECT_EQ(d.texts(), c.texts);
  }
  // A colour stated on one point only.
  const std::string red = "<c:dLbl><c:idx val='1'/>" + text_props("FF0000") + flags(true) + "</c:dLbl>" + flags(true);
  const Drawing d = draw_probe(columns("clustered", {{"S1", values, red}}, letters(4)));
  ASSERT_NE(d.label(0, 1), nullptr);
  EXPECT_EQ(d.label(0, 1)->color, model::rgba(255, 0, 0));
  EXPECT_EQ(d.label(0, 0)->color, kText);
  // A size and boldness stated on one point only.
  const std::string big = "<c:dLbl><c:idx val='1'/><c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz='1400' "
                          "b='1'/></a:pPr><a:endParaRPr lang='en-US'/></a:p></c:txPr>" + flags(true) + "</c:dLbl>" +
                          text_props() + flags(true);
  // (Values no tick label shares.)
  const Drawn sized = draw(read(columns("clustered", {{"S1", {11, 23, 31, 42}, big}}, letters(4))), 480, 320);
  ASSERT_NE(sized.text("23"), nullptr);
  ASSERT_NE(sized.text("11"), nullptr);
  EXPECT_NEAR(sized.text("23")->call.size, 14, 1e-9);
  EXPECT_TRUE(sized.text("23")->call.bold);
  EXPECT_NEAR(sized.text("11")->call.size, 10, 1e-9);
  EXPECT_FALSE(sized.text("11")->call.bold);
  // Per-point labels on a kind that draws none are counted as left out, the deleted not.
  Probe stock;
  stock.group = "stockChart";
  stock.series = {{"H", {5, 6}, "<c:dLbl><c:idx val='0'/><c:delete val='1'/></c:dLbl>" + flags(true)},
                  {"L", {1, 2}, "<c:dLbl><c:idx val='1'/>" + flags(true) + "</c:dLbl>" + flags(false)}};
  stock.categories = letters(2);
  EXPECT_EQ(draw_probe(stock).left_out.data_labels, 2u);
  // A pie draws its first series alone: the labels of the others are left out.
  Probe pie;
  pie.group = "pieChart";
  pie.axes = false;
  pie.series = {{"S1", {1, 2}, flags(true)}, {"S2", {3, 4}, flags(true)}};
  pie.categories = letters(2);
  const Drawing pies = draw_probe(pie);
  EXPECT_EQ(pies.texts(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(pies.left_out.data_labels, 2u);
}

// ---- Places --------------------------------------------------------------------------------

// Labels stand where their dLblPos says: past a bar's end, inside its end, at its centre or
// inside its base (vertical and horizontal bars); unsaid, past a clustered bar's end and at a
// stacked segment's centre.
TEST(DeckChartLabels, BarLabelsStandWhereTheirPositionSays) {
  enum class Where { above, top_inside, centre, bottom_inside, right_of, right_inside, left_inside };
  const struct Case {
    const char* name;
    std::string dir, grouping, position;
    Where want;
  } cases[] = {
      {"column outEnd", "col", "clustered", "outEnd", Where::above},
      {"column inEnd", "col", "clustered", "inEnd", Where::top_inside},
      {"column ctr", "col", "clustered", "ctr", Where::centre},
      {"column inBase", "col", "clustered", "inBase", Where::bottom_inside},
      {"column unsaid", "col", "clustered", "", Where::above},
      {"stacked unsaid", "col", "stacked", "", Where::centre},
      {"stacked inBase", "col", "stacked", "inBase", Where::bottom_inside},
      {"bar outEnd", "bar", "clustered", "outEnd", Where::right_of},
      {"bar inEnd", "bar", "clustered", "inEnd", Where::right_inside},
      {"bar inBase", "bar", "clustered", "inBase", Where::left_inside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p = columns(c.grouping, {}, letters(2));
    p.head = "<c:barDir val='" + c.dir + "'/><c:grouping val='" + c.grouping + "'/>";
    const std::string place = c.position.empty() ? "" : "<c:dLblPos val='" + c.position + "'/>";
    p.series = {{"S1", {40, 30}, text_props() + place + flags(true)}};
    const Drawing d = draw_probe(p);
    const auto* label = d.label(0, 0);
    const auto* bar = d.bar(0, 0);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(bar, nullptr);
    const ChartRect& l = label->box;
    const ChartRect& b = bar->box;
    const double mid_y = (l.y0 + l.y1) / 2, mid_x = (l.x0 + l.x1) / 2;
    switch (c.want) {
      case Where::above: EXPECT_LE(l.y1, b.y0 + 0.5); break;
      case Where::top_inside: {
        EXPECT_GE(l.y0, b.y0 - 0.5);
        EXPECT_LT(mid_y, (b.y0 + b.y1) / 2 - 20);
        break;
      }
      case Where::centre: EXPECT_NEAR(mid_y, (b.y0 + b.y1) / 2, 1); break;
      case Where::bottom_inside: {
        EXPECT_LE(l.y1, b.y1 + 0.5);
        EXPECT_GT(mid_y, (b.y0 + b.y1) / 2 + 20);
        break;
      }
      case Where::right_of: EXPECT_GE(l.x0, b.x1 - 0.5); break;
      case Where::right_inside: {
        EXPECT_LE(l.x1, b.x1 + 0.5);
        EXPECT_GT(mid_x, (b.x0 + b.x1) / 2 + 20);
        break;
      }
      case Where::left_inside: {
        EXPECT_GE(l.x0, b.x0 - 0.5);
        EXPECT_LT(mid_x, (b.x0 + b.x1) / 2 - 20);
        break;
      }
    }
  }
}

// A label its author dragged keeps its place: its manual layout moves it from where it would
// stand by fractions of the chart's size, on bars, lines and pies alike.
TEST(DeckChartLabels, ADraggedLabelKeepsItsPlace) {
  const std::string moved = "<c:dLbl><c:idx val='0'/><c:layout><c:manualLayout><c:x val='0.1'/><c:y val='-0.05'/>"
                            "</c:manualLayout></c:layout>" + flags(true) + "</c:dLbl>" + flags(true);
  for (const std::string group : {"barChart", "lineChart", "pieChart"}) {
    SCOPED_TRACE(group);
    const auto label_box = [&](const std::string& labels) {
      Probe p = columns("clustered", {{"S1", {10, 30}, labels}}, letters(2));
      p.group = group;
      if (group == "lineChart") p.head = "<c:grouping val='standard'/>", p.tail = "";
      if (group == "pieChart") p.head = p.tail = "", p.axes = false;
      const Drawing d = draw_probe(p, 400, 300);
      return d.label(0, 0) ? d.label(0, 0)->box : ChartRect{};
    };
    const ChartRect at = label_box(flags(true)), dragged = label_box(moved);
    EXPECT_NEAR(dragged.x0 - at.x0, 40, 0.5);
    EXPECT_NEAR(dragged.y0 - at.y0, -15, 0.5);
  }
}

// A pie's labels stand past its arc at outEnd, inside it otherwise; a line's above, below,
// left or right of its point.
TEST(DeckChartLabels, PieAndLineLabelsStandWhereTheirPositionSays) {
  const auto pie_distances = [](const std::string& position, std::vector<double> values = {1, 1, 1, 1}) {
    Probe p;
    p.group = "pieChart";
    p.axes = false;
    const std::string place = position.empty() ? "" : "<c:dLblPos val='" + position + "'/>";
    p.series = {{"S1", std::move(values), text_props() + place + flags(true)}};
    p.categories = letters(4);
    const Drawing d = draw_probe(p, 400, 400);
    const auto* plot = d.layout.find(ChartBoxKind::plot_area);
    EXPECT_NE(plot, nullptr);
    std::vector<double> out;
    if (plot == nullptr) return out;
    const double cx = (plot->box.x0 + plot->box.x1) / 2, cy = (plot->box.y0 + plot->box.y1) / 2;
    // The pie's radius as drawn: the farthest end of a slice's outline from the centre.
    double r = 0;
    for (const auto& f : draw(read(p), 400, 400).fills()) {
      for (const auto& seg : f.path) {
        const Point end = seg.kind == geom::SegmentKind::cubic ? seg.p[2] : seg.p[0];
        if (seg.kind != geom::SegmentKind::close) r = std::max(r, std::hypot(end.x - cx, end.y - cy));
      }
    }
    EXPECT_GT(r, 0);
    for (const auto* l : d.labels()) {
      // The label's nearest corner or edge point to the centre, in radii; every label inside
      // the plot.
      const double x = std::clamp(cx, l->box.x0, l->box.x1), y = std::clamp(cy, l->box.y0, l->box.y1);
      out.push_back(std::hypot(x - cx, y - cy) / r);
      EXPECT_EQ(l->color, out.back() < 1.0 ? dark_text() : kText);
      EXPECT_GE(l->box.x0, plot->box.x0 - 0.5);
      EXPECT_LE(l->box.x1, plot->box.x1 + 0.5);
      EXPECT_GE(l->box.y0, plot->box.y0 - 0.5);
      EXPECT_LE(l->box.y1, plot->box.y1 + 0.5);
    }
    return out;
  };
  for (const double d : pie_distances("outEnd")) EXPECT_GE(d, 1.0);
  for (const double d : pie_distances("bestFit")) EXPECT_LT(d, 1.0);
  // Where it fits best (also unsaid): a slice too thin for its label has it past the arc.
  for (const std::string position : {"bestFit", ""}) {
    const std::vector<double> d = pie_distances(position, {1000, 1});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_LT(d[0], 1.0);
    EXPECT_GE(d[1], 1.0);
  }

  const struct Case {
    std::string position;
    int dx, dy;  // the side of the point the label's centre lies on
  } cases[] = {{"t", 0, -1}, {"b", 0, 1}, {"l", -1, 0}, {"r", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Probe p;
    p.group = "lineChart";
    p.head = "<c:grouping val='standard'/>";
    p.tail = "<c:marker val='1'/>";
    p.series = {{"S1", {10, 30, 20}, text_props() + "<c:dLblPos val='" + c.position + "'/>" + flags(true)}};
    p.categories = letters(3);
    const Drawing d = draw_probe(p);
    const ChartLayoutBox* point = nullptr;
    for (const auto& b : d.layout.boxes)
      if (b.kind == ChartBoxKind::point && b.point == 1u) point = &b;
    const auto* label = d.label(0, 1);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(label, nullptr);
    const double px = (point->box.x0 + point->box.x1) / 2, py = (point->box.y0 + point->box.y1) / 2;
    const double lx = (label->box.x0 + label->box.x1) / 2, ly = (label->box.y0 + label->box.y1) / 2;
    if (c.dx != 0) {
      EXPECT_GT((lx - px) * c.dx, 5);
    }
    if (c.dy != 0) {
      EXPECT_GT((ly - py) * c.dy, 5);
    }
  }
}

// ---- Kinds ---------------------------------------------------------------------------------

// A doughnut of two series draws two rings, the first inside, each with its labels.
TEST(DeckChartLabels, EveryDoughnutRingIsDrawn) {
  Probe p;
  p.group = "doughnutChart";
  p.axes = false;
  p.series = {{"Inner", {1, 3}, flags(true)}, {"Outer", {2, 2}, flags(true)}};
  p.categories = letters(2);
  p.tail = "<c:firstSliceAng val='0'/><c:holeSize val='50'/>";
  const Drawing d = draw_probe(p, 400, 400);
  EXPECT_EQ(d.texts(), (std::vector<std::string>{"1", "3", "2", "2"}));
  const auto* plot = d.layout.find(ChartBoxKind::plot_area);
  ASSERT_NE(plot, nullptr);
  const double cx = (plot->box.x0 + plot->box.x1) / 2, cy = (plot->box.y0 + plot->box.y1) / 2;
  const auto distance = [&](const ChartLayoutBox* b) {
    return std::hypot((b->box.x0 + b->box.x1) / 2 - cx, (b->box.y0 + b->box.y1) / 2 - cy);
  };
  ASSERT_NE(d.label(0, 0), nullptr);
  ASSERT_NE(d.label(1, 0), nullptr);
  EXPECT_LT(distance(d.label(0, 0)) + 10, distance(d.label(1, 0)));
  // Both rings' slices are painted: two per series.
  std::size_t slices = 0;
  const Drawn drawn = draw(read(p), 400, 400);
  for (const auto& f : drawn.fills())
    if (f.color != kWhite) ++slices;
  EXPECT_EQ(slices, 4u);
}

// A 100 % stacked area stands as shares: its axis reads 0 to 100 % and the top series reaches
// the top of the plot in every category.
TEST(DeckChartLabels, APercentStackedAreaStandsAsShares) {
  Probe p;
  p.group = "areaChart";
  p.head = "<c:grouping val='percentStacked'/>";
  p.series = {{"A", {10, 30, 5}, ""}, {"B", {30, 10, 15}, ""}};
  p.categories = letters(3);
  const Drawing d = draw_probe(p);
  const ChartValueAxis* axis = d.layout.value_axis(ChartAxisId::value);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->minimum, 0);
  EXPECT_EQ(axis->maximum, 1);
  std::vector<std::string> ticks;
  for (const auto& b : d.layout.boxes)
    if (b.kind == ChartBoxKind::tick_label && b.axis == ChartAxisId::value) ticks.push_back(b.text);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), "0%");
  EXPECT_EQ(ticks.back(), "100%");
  for (const auto& b : d.layout.boxes) {
    if (b.kind == ChartBoxKind::point && b.series == 1u) {
      EXPECT_NEAR(b.value.value_or(0), 1.0, 1e-9);
    }
  }
}

// A scatter series of a style with lines is joined by one where it states no line, and not
// where it says its line has no fill or the style is markers alone.
TEST(DeckChartLabels, ScatterSeriesOfALineStyleGetALine) {
  const struct Case {
    const char* name;
    std::string style, extra;
    bool line;
  } cases[] = {
      {"lineMarker, no line stated", "lineMarker", "", true},
      {"lineMarker, no line fill", "lineMarker", "<c:spPr><a:ln w='19050'><a:noFill/></a:ln></c:spPr>", false},
      {"marker, no line stated", "marker", "", false},
      {"marker, a line stated", "marker",
       "<c:spPr><a:ln w='19050'><a:solidFill><a:srgbClr val='00B050'/></a:solidFill></a:ln></c:spPr>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p;
    p.group = "scatterChart";
    p.head = "<c:scatterStyle val='" + c.style + "'/>";
    p.series = {{"S1", {1, 3, 2}, "", c.extra}};
    std::size_t lines = 0;
    for (const auto& s : draw(read(p), 480, 320).strokes())
      if (s.path.size() == 3 && s.width > 0.75) ++lines;
    EXPECT_EQ(lines, c.line ? 1u : 0u);
  }
}


// ---- Contrast, legends, fields and places ---------------------------------------------------

// A series fill of the colour given (RRGGBB).
std::string series_fill(const std::string& color) {
  return "<c:spPr><a:solidFill><a:srgbClr val='" + color + "'/></a:solidFill></c:spPr>";
}

// A point's own fill.
std::string point_fill(std::size_t i, const std::string& fill) {
  return "<c:dPt><c:idx val='" + std::to_string(i) + "'/><c:bubble3D val='0'/><c:spPr>" + fill + "</c:spPr></c:dPt>";
}

// The chart drawn at twice its size into pixels, with its layout (boxes in those pixels).
struct Pixels {
  ChartLayout layout;
  CanvasPixels pixels;
  // The opaque colour at a point (a pixel's premultiplied colour: what shows over black).
  model::Rgba at(double x, double y) const {
    const auto px = static_cast<std::size_t>(std::clamp(x, 0.0, pixels.width - 1.0));
    const auto py = static_cast<std::size_t>(std::clamp(y, 0.0, pixels.height - 1.0));
    const std::uint8_t* p = &pixels.rgba[(py * pixels.width + px) * 4];
    return model::rgba(p[0], p[1], p[2]);
  }
};
bool near(model::Rgba a, model::Rgba b) {
  const auto off = [](std::uint8_t x, std::uint8_t y) { return std::abs(int{x} - int{y}) <= 2; };
  return off(model::rgba_red(a), model::rgba_red(b)) && off(model::rgba_green(a), model::rgba_green(b)) &&
         off(model::rgba_blue(a), model::rgba_blue(b));
}
Pixels draw_pixels(const Probe& p, double w = 480, double h = 320) {
  const model::Chart chart = read(p);
  Pixels out;
  RenderCanvas canvas(static_cast<std::uint32_t>(2 * w), static_cast<std::uint32_t>(2 * h));
  render_chart_frame(canvas, theme_colors(), chart, Affine{2, 0, 0, 2, 0, 0}, w, h, out.layout);
  out.pixels = canvas.finish();
  return out;
}

// What lies under a label (the commonest pixel of its ink's box) and how far its glyphs stand
// from it: the contrast of the pixel that differs most.
std::pair<model::Rgba, double> drawn_contrast(const Pixels& d, const ChartLayoutBox& label) {
  std::map<model::Rgba, std::size_t> count;
  const ChartRect& r = label.ink.x1 > label.ink.x0 ? label.ink : label.box;
  for (double y = r.y0; y < r.y1; ++y)
    for (double x = r.x0; x < r.x1; ++x) ++count[d.at(x, y)];
  model::Rgba under = 0;
  std::size_t most = 0;
  for (const auto& [c, n] : count)
    if (n > most) under = c, most = n;
  double best = 1;
  for (const auto& [c, n] : count) best = std::max(best, chart_contrast_ratio(c, under));
  return {under, best};
}

// A label that states no colour and lies on a fill reads on it, 3:1 at least, in the deck's
// dark text colour where that reads and its light one where it does not: on a pie's slices of
// the default palette and of dark colours of their own, on dark stacked segments, inside a
// bar's end and in a doughnut's ring. Labels beside their marks keep the text colour.
TEST(DeckChartLabels, ALabelOnAFillReadsOnIt) {
  const std::string dark = "1F3864", darker = "203020";
  const struct Case {
    const char* name;
    Probe probe;
    std::vector<model::Rgba> want;  // per label, in drawing order; empty: any readable colour
  } cases[] = {
      {"pie, default palette", [] {
         Probe p;
         p.group = "pieChart", p.axes = false;
         p.series = {{"S1", {3, 2, 2, 1, 1}, flags(true)}};
         p.categories = letters(5);
         return p;
       }(), std::vector<model::Rgba>(5, dark_text())},
      {"pie, dark slices of its own", [&] {
         Probe p;
         p.group = "pieChart", p.axes = false;
         p.series = {{"S1", {3, 2, 2}, flags(true),
                      point_fill(0, "<a:solidFill><a:srgbClr val='" + dark + "'/></a:solidFill>") +
                          point_fill(1, "<a:solidFill><a:srgbClr val='" + darker + "'/></a:solidFill>")}};
         p.categories = letters(3);
         return p;
       }(), {kWhite, kWhite, dark_text()}},
      {"dark stacked segments", columns("stacked", {{"S1", {4, 5}, flags(true), series_fill(dark)},
                                                    {"S2", {3, 2}, flags(true), series_fill(darker)}}, letters(2)),
       std::vector<model::Rgba>(4, kWhite)},
      {"inside a dark bar's end", columns("clustered", {{"S1", {40, 30}, "<c:dLblPos val='inEnd'/>" + flags(true),
                                                         series_fill(dark)}}, letters(2)),
       {kWhite, kWhite}},
      {"doughnut", [] {
         Probe p;
         p.group = "doughnutChart", p.axes = false;
         p.series = {{"S1", {1, 3}, flags(true)}, {"S2", {2, 2}, flags(true), series_fill("1F3864")}};
         p.categories = letters(2);
         p.tail = "<c:holeSize val='50'/>";
         return p;
       }(), {}},
      {"past a bar's end", columns("clustered", {{"S1", {40, 30}, flags(true), series_fill(dark)}}, letters(2)),
       {kText, kText}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels d = draw_pixels(c.probe, 400, 400);
    const auto labels = d.layout.all(ChartBoxKind::data_label);
    ASSERT_FALSE(labels.empty());
    if (!c.want.empty()) {
      ASSERT_EQ(labels.size(), c.want.size());
    }
    for (std::size_t k = 0; k < labels.size(); ++k) {
      SCOPED_TRACE(labels[k]->text);
      ASSERT_TRUE(labels[k]->color);
      if (!c.want.empty()) {
        EXPECT_EQ(*labels[k]->color, c.want[k]);
      }
      const auto [under, contrast] = drawn_contrast(d, *labels[k]);
      if (c.want.empty() || c.want[k] != kText) {
        EXPECT_GE(chart_contrast_ratio(*labels[k]->color, under), 3.0);
        EXPECT_GE(contrast, 3.0);
      }
    }
  }
}

// A legend keys each entry in the colour its point is drawn in: a pie's and a doughnut's
// categories by their own fills (colours of their own, or a palette of one accent's shades),
// and a bar chart of one series that varies its colours lists its categories.
TEST(DeckChartLabels, ALegendKeysTheColoursItsPointsAreDrawnIn) {
  const auto own = [](const std::string& color) { return "<a:solidFill><a:srgbClr val='" + color + "'/></a:solidFill>"; };
  const auto shade = [](const std::string& mod) {
    return "<a:solidFill><a:schemeClr val='accent1'>" + mod + "</a:schemeClr></a:solidFill>";
  };
  const struct Case {
    const char* name;
    std::string group, extra;
    bool vary;
  } cases[] = {
      {"pie, colours of its own", "pieChart", point_fill(0, own("C00000")) + point_fill(1, own("00B050")) +
                                                  point_fill(2, own("7030A0")), true},
      {"doughnut, shades of one accent", "doughnutChart",
       point_fill(0, shade("<a:shade val='58000'/>")) + point_fill(1, shade("")) +
           point_fill(2, shade("<a:tint val='58000'/>")), true},
      {"columns of one series, varied", "barChart", point_fill(1, own("C00000")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p = columns("clustered", {{"S1", {3, 2, 1}, "", c.extra}}, {"North", "South", "West"});
    p.group = c.group;
    p.vary = c.vary;
    p.legend = "r";
    if (c.group != "barChart") p.head = p.tail = "", p.axes = false;
    const model::Chart chart = read(p);
    // The record: the keys (the legend's rectangles) against the marks, in the order drawn.
    const Drawn drawn = draw(chart, 400, 300);
    std::vector<model::Rgba> marks, keys;
    if (c.group == "barChart") {
      for (const auto& r : drawn.rects())
        if (r.x1 - r.x0 > 20) marks.push_back(r.color);
    } else {
      for (const auto& f : drawn.fills())
        if (f.color != kWhite) marks.push_back(f.color);
    }
    for (const auto& r : drawn.rects())
      if (std::abs((r.x1 - r.x0) - 7) < 1e-6) keys.push_back(r.color);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(keys, marks);
    EXPECT_NE(marks[0], marks[2]);
    EXPECT_NE(drawn.text("South"), nullptr);
    EXPECT_EQ(drawn.text("S1"), nullptr);
    // The pixels: each key's colour as drawn.
    const Pixels d = draw_pixels(p, 400, 300);
    const auto entries = d.layout.all(ChartBoxKind::legend_entry);
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      // The key stands left of its label's room, 0.7 of the text size wide: its centre.
      const double s = 2 * kUnstatedChartTextSize;
      const model::Rgba key = d.at(entries[k]->room.x0 - 0.65 * s, entries[k]->room.y0 + 0.65 * s);
      EXPECT_TRUE(near(key, marks[k])) << std::hex << key << " " << marks[k];
    }
  }
  // A bar chart of one series that does not vary its colours keys the series.
  Probe plain = columns("clustered", {{"S1", {3, 2, 1}, ""}}, letters(3));
  plain.legend = "r";
  const Drawn drawn = draw(read(plain), 400, 300);
  EXPECT_NE(drawn.text("S1"), nullptr);
}

// A pie or a doughnut that does not vary its colours draws every slice of a series in the
// series' colour (a point's own fill still holds) and keys its series, not its categories.
TEST(DeckChartLabels, ASliceOfASeriesThatDoesNotVaryTakesTheSeriesColour) {
  const std::string red = "<a:solidFill><a:srgbClr val='C00000'/></a:solidFill>";
  const std::string green = "<a:solidFill><a:srgbClr val='00B050'/></a:solidFill>";
  const model::Rgba kRed = model::rgba(0xC0, 0, 0), kGreen = model::rgba(0, 0xB0, 0x50);
  const struct Case {
    const char* name;
    std::string group;
    bool vary;
    std::vector<ProbeSeries> series;
    std::vector<model::Rgba> slices;  // in the order drawn, ring by ring
    std::vector<std::string> keys;    // the legend's labels
  } cases[] = {
      {"a pie in its series' automatic colour", "pieChart", false, {{"S1", {3, 2, 1}, ""}},
       {accent(0), accent(0), accent(0)}, {"S1"}},
      {"a pie's series fill, a point's own beside it", "pieChart", false,
       {{"S1", {3, 2, 1}, "", "<c:spPr>" + red + "</c:spPr>" + point_fill(1, green)}}, {kRed, kGreen, kRed}, {"S1"}},
      {"a doughnut's rings, a colour each", "doughnutChart", false, {{"S1", {3, 2}, ""}, {"S2", {1, 4}, ""}},
       {accent(0), accent(0), accent(1), accent(1)}, {"S1", "S2"}},
      {"a pie that varies", "pieChart", true, {{"S1", {3, 2, 1}, ""}}, {accent(0), accent(1), accent(2)},
       {"North", "South", "West"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p;
    p.group = c.group;
    p.axes = false;
    p.vary = c.vary;
    p.series = c.series;
    p.categories = {"North", "South", "West"};
    p.legend = "r";
    const Drawn drawn = draw(read(p), 400, 300);
    std::vector<model::Rgba> slices;
    for (const auto& f : drawn.fills())
      if (f.color != kWhite) slices.push_back(f.color);
    EXPECT_EQ(slices, c.slices);
    const Drawing d = draw_probe(p, 400, 300);
    std::vector<std::string> keys;
    for (const auto* e : d.layout.all(ChartBoxKind::legend_entry)) keys.push_back(e->text);
    EXPECT_EQ(keys, c.keys);
    std::vector<model::Rgba> key_colors;
    for (const auto& r : drawn.rects())
      if (std::abs((r.x1 - r.x0) - 7) < 1e-6) key_colors.push_back(r.color);
    ASSERT_EQ(key_colors.size(), c.keys.size());
    // Each key in the colour of its series' (or its category's) first slice.
    const std::size_t per = c.vary ? 1 : c.slices.size() / c.series.size();
    for (std::size_t k = 0; k < key_colors.size(); ++k) EXPECT_EQ(key_colors[k], c.slices[k * per]);
  }
}

// A label's own text that holds fields is drawn as its author wrote it, each field filled in
// with the point's value, category, series name or percentage in the label's format; a field
// not filled here keeps the text it was saved with and is counted, and said, as such.
TEST(DeckChartLabels, ALabelsOwnTextFillsItsFields) {
  const auto rich = [](const std::string& paragraphs) {
    return "<c:dLbl><c:idx val='1'/><c:tx><c:rich><a:bodyPr/><a:lstStyle/>" + paragraphs + "</c:rich></c:tx>" +
           flags(true) + "</c:dLbl>";
  };
  const auto field = [](const std::string& type) {
    return "<a:fld id='{00000000-0000-0000-0000-000000000001}' type='" + type + "'><a:rPr lang='en-US'/><a:pPr/>"
           "<a:t>[" + type + "]</a:t></a:fld>";
  };
  const auto words = [](const std::string& t) { return "<a:r><a:rPr lang='en-US'/><a:t>" + t + "</a:t></a:r>"; };
  const struct Case {
    const char* name;
    std::string group;
    std::string label;
    std::string want;
    std::uint32_t parts_left_out = 0;
  } cases[] = {
      {"words before the value", "barChart", rich("<a:p>" + words("Max: ") + field("VALUE") + "</a:p>"), "Max: 3.2"},
      {"the category before words", "barChart", rich("<a:p>" + field("CATEGORYNAME") + words(" sold") + "</a:p>"),
       "B sold"},
      {"the series name and the value", "barChart",
       rich("<a:p>" + field("SERIESNAME") + words(": ") + field("VALUE") + "</a:p>"), "S1: 3.2"},
      {"two paragraphs", "barChart", rich("<a:p>" + words("Peak") + "</a:p><a:p>" + field("VALUE") + "</a:p>"),
       "Peak\n3.2"},
      {"the value and its share on a pie", "pieChart",
       rich("<a:p>" + field("VALUE") + words(" (") + field("PERCENTAGE") + words(")") + "</a:p>"), "3.2 (59%)"},
      {"a field not filled here", "barChart", rich("<a:p>" + words("Cell ") + field("CELLREF") + "</a:p>"),
       "Cell [CELLREF]", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p = columns("clustered", {{"S1", {2.2, 3.2}, c.label + flags(false)}}, letters(2));
    p.group = c.group;
    if (c.group == "pieChart") p.head = p.tail = "", p.axes = false;
    const Drawing d = draw_probe(p);
    ASSERT_NE(d.label(0, 1), nullptr);
    EXPECT_EQ(d.label(0, 1)->text, c.want);
    EXPECT_EQ(d.label(0, 0), nullptr);
    EXPECT_EQ(d.left_out.label_parts, c.parts_left_out);
    EXPECT_EQ(d.left_out.label_fields, c.parts_left_out);
    const std::string said = chart_left_out_text(d.left_out);
    EXPECT_EQ(said.find("cannot show"), std::string::npos) << said;
    EXPECT_EQ(said.find("not filled in and drawn as saved") != std::string::npos, c.parts_left_out > 0) << said;
  }
}

// Labels whose text comes from cells of the sheet: the range's cache is the point's text, shown
// first of the parts the label shows, and filling a label's own CELLRANGE field; a point the
// range gives no text shows the other parts alone, with no separator left over.
TEST(DeckChartLabels, LabelsFromCellsShowTheirCellsText) {
  const auto from_cells = [](bool on) {
    return std::string("<c:extLst><c:ext uri='{CE6537A1-D6FC-4f65-9D91-7224C49458BB}'><c15:showDataLabelsRange "
                       "val='") + (on ? "1" : "0") + "'/><c15:showLeaderLines val='1'/></c:ext></c:extLst>";
  };
  // The series' range: a text for points 0 and 2, none for point 1.
  const std::string range =
      "<c:extLst><c:ext uri='{02D57815-91ED-43cb-92C2-25804820EDAC}'><c15:datalabelsRange><c15:f>Sheet1!$D$2:$D$4"
      "</c15:f><c15:dlblRangeCache><c:ptCount val='3'/><c:pt idx='0'><c:v>alpha</c:v></c:pt><c:pt idx='2'><c:v>gamma"
      "</c:v></c:pt></c15:dlblRangeCache></c15:datalabelsRange></c:ext></c:extLst>";
  const auto field = [](const std::string& type) {
    return "<a:fld id='{00000000-0000-0000-0000-000000000002}' type='" + type + "'><a:rPr lang='en-US'/><a:pPr/>"
           "<a:t>[" + type + "]</a:t></a:fld>";
  };
  const auto own_text = [&](int index, const std::string& runs) {
    return "<c:dLbl><c:idx val='" + std::to_string(index) + "'/><c:tx><c:rich><a:bodyPr/><a:p>" + runs +
           "</a:p></c:rich></c:tx>" + flags(true) + from_cells(true) + "</c:dLbl>";
  };
  const std::string words = "<a:r><a:rPr lang='en-US'/><a:t> (</a:t></a:r>";
  const std::string close = "<a:r><a:rPr lang='en-US'/><a:t>)</a:t></a:r>";
  const struct Case {
    const char* name;
    std::string group;
    std::string labels;  // the series' dLbls
    std::string extra;   // the series' range, or none
    std::vector<std::string> texts;
    std::uint32_t fields_left = 0;
  } cases[] = {
      {"cells and values", "barChart", flags(true) + from_cells(true), range, {"alpha, 8.2", "3.1", "gamma, 5"}},
      {"cells before category and series name", "barChart", flags(false, false, true, true) + from_cells(true), range,
       {"alpha, S1, A", "S1, B", "gamma, S1, C"}},
      {"cells alone", "barChart", flags(false) + from_cells(true), range, {"alpha", "gamma"}},
      {"cells not shown", "barChart", flags(true) + from_cells(false), range, {"8.2", "3.1", "5"}},
      {"a pie's cells and shares", "pieChart", flags(false, true) + from_cells(true), range,
       {"alpha\n50%", "19%", "gamma\n31%"}},
      {"a field of the point's own text", "barChart",
       own_text(0, field("CELLRANGE") + words + field("VALUE") + close) + own_text(1, field("CELLRANGE") + words +
       field("VALUE") + close) + flags(false), range, {"alpha (8.2)", " (3.1)"}},
      {"a field with no range to fill it", "barChart", own_text(0, field("CELLRANGE")) + flags(false), "",
       {"[CELLRANGE]"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p = columns("clustered", {{"S1", {8.2, 3.1, 5}, c.labels, c.extra}}, letters(3));
    p.group = c.group;
    if (c.group == "pieChart") p.head = p.tail = "", p.axes = false;
    const Drawing d = draw_probe(p);
    EXPECT_EQ(d.texts(), c.texts);
    EXPECT_EQ(d.left_out.label_fields, c.fields_left);
    EXPECT_EQ(d.left_out.label_parts, c.fields_left);
  }
}

// An area's labels stand in the middle of its band, between its top and the series below it
// (or the axis), also on a 100 % area, whose top band's labels stay inside the plot.
TEST(DeckChartLabels, AnAreaLabelLiesInsideItsBand) {
  for (const std::string grouping : {"standard", "stacked", "percentStacked"}) {
    SCOPED_TRACE(grouping);
    Probe p;
    p.group = "areaChart";
    p.head = "<c:grouping val='" + grouping + "'/>";
    p.series = {{"A", {10, 30, 20}, flags(true)}, {"B", {30, 10, 25}, flags(true)}};
    p.categories = letters(3);
    const Drawing d = draw_probe(p);
    const auto* plot = d.layout.find(ChartBoxKind::plot_area);
    ASSERT_NE(plot, nullptr);
    const auto top = [&](std::size_t series, std::size_t point) {
      for (const auto& b : d.layout.boxes)
        if (b.kind == ChartBoxKind::point && b.series == series && b.point == point) return (b.box.y0 + b.box.y1) / 2;
      ADD_FAILURE() << "no point " << series << " " << point;
      return 0.0;
    };
    for (std::size_t j = 0; j < 2; ++j) {
      for (std::size_t i = 0; i < 3; ++i) {
        const auto* l = d.label(j, i);
        ASSERT_NE(l, nullptr);
        const double mid = (l->box.y0 + l->box.y1) / 2;
        const double band_top = top(j, i);
        const double band_floor = grouping == "standard" || j == 0 ? plot->box.y1 : top(j - 1, i);
        EXPECT_GT(mid, std::min(band_top, band_floor)) << l->text;
        EXPECT_LT(mid, std::max(band_top, band_floor)) << l->text;
        EXPECT_GE(l->box.y0, plot->box.y0 - 0.5);
      }
    }
  }
}

// A doughnut's labels are drawn after every ring and its hole, so that none covers one.
TEST(DeckChartLabels, ADoughnutsLabelsAreDrawnOverItsRingsAndHole) {
  Probe p;
  p.group = "doughnutChart";
  p.axes = false;
  p.series = {{"Inner", {1, 3}, flags(true)}, {"Outer", {2, 2}, flags(true)}};
  p.categories = letters(2);
  p.tail = "<c:holeSize val='50'/>";
  const std::string list = draw(read(p), 400, 400).display_list();
  const std::size_t first_text = list.find("text \"");
  ASSERT_NE(first_text, std::string::npos);
  EXPECT_EQ(list.find("\nfill ", first_text), std::string::npos) << list;
}

// Horizontal clustered bars stand in the office order: the first series nearest the axis's
// start (at the bottom of each group, as its first category is the lowest); columns from the left.
TEST(DeckChartLabels, ClusteredBarsStandInTheOfficeOrder) {
  for (const std::string dir : {"bar", "col"}) {
    SCOPED_TRACE(dir);
    Probe p = columns("clustered", {{"S1", {3, 2}, ""}, {"S2", {2, 3}, ""}}, letters(2));
    p.head = "<c:barDir val='" + dir + "'/><c:grouping val='clustered'/>";
    const Drawing d = draw_probe(p);
    for (std::size_t c = 0; c < 2; ++c) {
      const auto* first = d.bar(0, c);
      const auto* second = d.bar(1, c);
      ASSERT_NE(first, nullptr);
      ASSERT_NE(second, nullptr);
      if (dir == "bar") {
        EXPECT_GE(first->box.y0, second->box.y1 - 0.5);
      } else {
        EXPECT_LE(first->box.x1, second->box.x0 + 0.5);
      }
    }
    // The first category is the lowest bar group.
    if (dir == "bar") {
      EXPECT_GT(d.bar(0, 0)->box.y0, d.bar(0, 1)->box.y1);
    }
  }
}

// A value axis whose scale runs from its maximum draws its bars from the other side: columns
// hang from the plot's top, bars reach in from its right, the ticks run the other way and each
// label stands past its bar's end, also for a negative value.
TEST(DeckChartLabels, AReversedValueAxisDrawsItsBarsFromTheOtherSide) {
  for (const bool reversed : {false, true}) {
    for (const std::string dir : {"col", "bar"}) {
      SCOPED_TRACE(dir + (reversed ? " reversed" : ""));
      Probe p = columns("clustered", {{"S1", {4, -2, 8}, flags(true)}}, letters(3));
      p.head = "<c:barDir val='" + dir + "'/><c:grouping val='clustered'/>";
      std::string xml = chart_part(p);
      const std::string upright = "<c:valAx><c:axId val='20'/><c:scaling><c:orientation val='minMax'/>";
      const std::size_t at = xml.find(upright);
      ASSERT_NE(at, std::string::npos);
      if (reversed) xml.replace(at, upright.size(), "<c:valAx><c:axId val='20'/><c:scaling><c:orientation val='maxMin'/>");
      const auto chart = pptx::chart_read_part_bytes(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
      ASSERT_TRUE(chart);
      Drawing d;
      RenderCanvas canvas(480, 320);
      render_chart_frame(canvas, theme_colors(), *chart, Affine{}, 480, 320, d.layout);
      const bool columns = dir == "col";
      // Along the value axis, from the plot's start (its top, or its left): does the axis grow
      // that way? Upright columns grow up, that is away from the top; bars grow right.
      const bool grows_from_start = columns ? reversed : !reversed;
      ASSERT_EQ(d.layout.value_axes.size(), 1u);
      const ChartValueAxis& axis = d.layout.value_axes[0];
      EXPECT_EQ(axis.pixel_at_minimum < axis.pixel_at_maximum, grows_from_start);
      const auto lead = [&](const ChartRect& r) { return columns ? r.y0 : r.x0; };
      const auto tail = [&](const ChartRect& r) { return columns ? r.y1 : r.x1; };
      // The tick labels, from the plot's start: rising the way the axis grows.
      std::vector<std::pair<double, double>> ticks;
      for (const auto& b : d.layout.boxes)
        if (b.kind == ChartBoxKind::tick_label && b.axis == ChartAxisId::value)
          ticks.push_back({lead(b.box), base::parse_decimal_f64(b.text).value_or(NAN)});
      std::sort(ticks.begin(), ticks.end());
      ASSERT_GE(ticks.size(), 3u);
      EXPECT_EQ(ticks.front().second < ticks.back().second, grows_from_start);
      for (std::size_t c = 0; c < 3; ++c) {
        const auto* bar = d.bar(0, c);
        const auto* label = d.label(0, c);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(label, nullptr);
        // A positive bar's end lies away from its base the way the axis grows; its label past it.
        const bool end_at_tail = (c != 1) == grows_from_start;
        if (end_at_tail) {
          EXPECT_GE(lead(label->box), tail(bar->box) - 0.5) << label->text;
        } else {
          EXPECT_LE(tail(label->box), lead(bar->box) + 0.5) << label->text;
        }
      }
    }
  }
}

// The chart part with its value axis's orientation and the category axis's crossing changed.
std::string with_axes(std::string xml, bool reversed, const std::string& crossing) {
  if (reversed) {
    const std::string upright = "<c:valAx><c:axId val='20'/><c:scaling><c:orientation val='minMax'/>";
    const std::size_t at = xml.find(upright);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
      xml.replace(at, upright.size(), "<c:valAx><c:axId val='20'/><c:scaling><c:orientation val='maxMin'/>");
  }
  const std::string end = "<c:crossAx val='20'/></c:catAx>";
  const std::size_t at = xml.find(end);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) xml.replace(at, end.size(), "<c:crossAx val='20'/>" + crossing + "</c:catAx>");
  return xml;
}

Drawing draw_part(const std::string& xml, double w = 480, double h = 320) {
  const auto chart = pptx::chart_read_part_bytes(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
  EXPECT_TRUE(chart);
  Drawing d;
  if (!chart) return d;
  RenderCanvas canvas(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  render_chart_frame(canvas, theme_colors(), *chart, Affine{}, w, h, d.layout);
  return d;
}

// The category axis stands at the end of the value scale where it crosses it: a reversed scale
// carries it (its labels and their room) to the top of a column or line chart's plot and to
// the right of a bar chart's, unless it crosses at the maximum; the labels stay in the frame
// and off the plot, turned ones too.
TEST(DeckChartLabels, TheCategoryAxisStandsWhereItCrossesTheValueAxis) {
  const std::string auto_zero = "<c:crosses val='autoZero'/>";
  const std::string at_max = "<c:crosses val='max'/>";
  const std::vector<std::string> long_names = {"Northern region", "Southern region", "Eastern region",
                                               "Western region", "Central region", "Coastal region",
                                               "Mountain region", "Island region"};
  const struct Case {
    const char* name;
    std::string kind;  // col, bar or line
    bool reversed;
    std::string crossing;
    bool far;  // the labels above the plot (right of it for bars)
    bool turned = false;
  } cases[] = {
      {"columns", "col", false, "", false},
      {"columns, crossing at the maximum", "col", false, at_max, true},
      {"reversed columns", "col", true, auto_zero, true},
      {"reversed columns, crossing at the maximum", "col", true, at_max, false},
      {"reversed columns, crossing at a value past the maximum", "col", true, "<c:crossesAt val='100'/>", false},
      {"reversed columns, crossing at a value inside the scale", "col", true, "<c:crossesAt val='3'/>", true},
      {"reversed columns, turned labels", "col", true, auto_zero, true, true},
      {"bars", "bar", false, "", false},
      {"bars, crossing at the maximum", "bar", false, at_max, true},
      {"reversed bars", "bar", true, auto_zero, true},
      {"reversed bars, crossing at the maximum", "bar", true, at_max, false},
      {"reversed lines", "line", true, auto_zero, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> names = c.turned ? long_names : letters(3);
    std::vector<double> values;
    for (std::size_t i = 0; i < names.size(); ++i) values.push_back(static_cast<double>(2 + (i * 3) % 7));
    Probe p = columns("clustered", {{"S1", values, flags(true)}}, names);
    if (c.kind == "bar") p.head = "<c:barDir val='bar'/><c:grouping val='clustered'/>";
    if (c.kind == "line") p.group = "lineChart", p.head = "<c:grouping val='standard'/>", p.tail = "";
    const Drawing d = c.turned ? draw_part(with_axes(chart_part(p), c.reversed, c.crossing), 240, 260)
                               : draw_part(with_axes(chart_part(p), c.reversed, c.crossing));
    const ChartLayoutBox* plot = d.layout.find(ChartBoxKind::plot_area);
    ASSERT_NE(plot, nullptr);
    const ChartRect& r = plot->box;
    const bool columns = c.kind != "bar";
    // Off the plot on the side the case names: a point's distance past the plot's edge there.
    const auto past = [&](double x, double y) {
      if (columns) return c.far ? r.y0 - y : y - r.y1;
      return c.far ? x - r.x1 : r.x0 - x;
    };
    std::size_t seen = 0;
    for (const auto& b : d.layout.boxes) {
      if (b.axis != ChartAxisId::category) continue;
      if (b.kind == ChartBoxKind::axis) {
        EXPECT_GE(past(columns ? 0 : b.box.x1, columns ? b.box.y1 : 0), -0.5) << "the axis band";
        EXPECT_GE(past(columns ? 0 : b.box.x0, columns ? b.box.y0 : 0), -0.5) << "the axis band";
      }
      if (b.kind != ChartBoxKind::tick_label) continue;
      ++seen;
      EXPECT_FALSE(b.clipped) << b.text;
      const ChartRect& ink = b.ink.empty() ? b.box : b.ink;
      EXPECT_TRUE(ink.x0 >= 0 && ink.y0 >= 0 && ink.x1 <= d.layout.width && ink.y1 <= d.layout.height) << b.text;
      std::vector<ChartPoint> corners = {{ink.x0, ink.y0}, {ink.x1, ink.y0}, {ink.x0, ink.y1}, {ink.x1, ink.y1}};
      if (b.turned_ink) corners.assign(b.turned_ink->begin(), b.turned_ink->end());
      for (const ChartPoint& q : corners) EXPECT_GE(past(q.x, q.y), -0.5) << b.text;
    }
    EXPECT_EQ(seen, names.size());
    if (c.turned) {
      EXPECT_EQ(d.layout.category_labels_drawn, ChartLabelFitDrawn::turned);
    }
  }
}

// A combination chart's secondary value axis that runs from its maximum draws its line the
// other way up: its minimum at the plot's top, its ticks and its points following.
TEST(DeckChartLabels, AReversedSecondaryAxisTurnsItsSeriesOver) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "upright");
    Probe p = columns("clustered", {{"S1", {4, 2, 8}, flags(false)}}, letters(3));
    std::string xml = chart_part(p);
    std::string line = "<c:lineChart><c:grouping val='standard'/><c:varyColors val='0'/><c:ser><c:idx val='1'/>"
                       "<c:order val='1'/><c:cat><c:strRef><c:f>Sheet1!$A$2</c:f>" + point_cache(letters(3), false) +
                       "</c:strRef></c:cat><c:val><c:numRef><c:f>Sheet1!$C$2</c:f>" +
                       point_cache({"10", "30", "20"}, true) +
                       "</c:numRef></c:val></c:ser><c:axId val='30'/><c:axId val='40'/></c:lineChart>";
    const std::size_t groups_end = xml.find("</c:barChart>") + std::string("</c:barChart>").size();
    xml.insert(groups_end, line);
    const std::string axes = "<c:catAx><c:axId val='30'/><c:scaling><c:orientation val='minMax'/></c:scaling>"
                             "<c:delete val='1'/><c:axPos val='b'/><c:crossAx val='40'/></c:catAx>"
                             "<c:valAx><c:axId val='40'/><c:scaling><c:orientation val='" +
                             std::string(reversed ? "maxMin" : "minMax") +
                             "'/></c:scaling><c:delete val='0'/><c:axPos val='r'/><c:crossAx val='30'/>"
                             "<c:crosses val='max'/></c:valAx>";
    xml.insert(xml.find("</c:plotArea>"), axes);
    const Drawing d = draw_part(xml);
    const ChartValueAxis* second = d.layout.value_axis(ChartAxisId::secondary);
    ASSERT_NE(second, nullptr);
    // Canvas y grows downwards: the minimum above the maximum on a reversed axis.
    EXPECT_EQ(second->pixel_at_minimum < second->pixel_at_maximum, reversed);
    std::vector<std::pair<double, double>> ticks;  // (y, value)
    for (const auto& b : d.layout.boxes)
      if (b.kind == ChartBoxKind::tick_label && b.axis == ChartAxisId::secondary)
        ticks.push_back({b.box.y0, base::parse_decimal_f64(b.text).value_or(NAN)});
    std::sort(ticks.begin(), ticks.end());
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks.front().second < ticks.back().second, reversed);
    // The line's highest value (30, the second point) stands lowest on a reversed axis.
    std::vector<std::pair<double, std::size_t>> points;  // (y, point)
    for (const auto& b : d.layout.boxes)
      if (b.kind == ChartBoxKind::point && b.series == 1u && b.point) points.push_back({b.box.y0, *b.point});
    std::sort(points.begin(), points.end());
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points.front().second, reversed ? 0u : 1u);
    EXPECT_EQ(points.back().second, reversed ? 1u : 0u);
  }
}

// A label whose text properties turn it is drawn turned: its box as tall as its text is long,
// past its bar's end or in its middle as its place says, and judged over what that box covers
// (a turned value on a narrow dark bar lies on the bar alone). The angle office programs write
// where they state none leaves it flat, and a point's own angle wins over its series'.
TEST(DeckChartLabels, TurnedLabelTextIsDrawnTurned) {
  const auto labels = [](const std::string& rot, const std::string& place, const std::string& points = {}) {
    return points + "<c:txPr><a:bodyPr rot='" + rot + "' vert='horz'/><a:lstStyle/><a:p><a:pPr><a:defRPr sz='1000'/>"
           "</a:pPr><a:endParaRPr lang='en-US'/></a:p></c:txPr><c:dLblPos val='" + place + "'/>" + flags(true);
  };
  const std::string flat_point = "<c:dLbl><c:idx val='1'/><c:txPr><a:bodyPr rot='0'/><a:lstStyle/><a:p><a:pPr>"
                                 "<a:defRPr sz='1000'/></a:pPr><a:endParaRPr lang='en-US'/></a:p></c:txPr>"
                                 "<c:dLblPos val='outEnd'/>" + flags(true) + "</c:dLbl>";
  const std::string dark = "<c:spPr><a:solidFill><a:srgbClr val='1F3864'/></a:solidFill></c:spPr>";
  const struct Case {
    const char* name;
    std::string labels;
    bool centred;                // in the bar's middle, else past its end
    std::vector<bool> turned;    // per point
  } cases[] = {
      {"a quarter turn back, past the end", labels("-5400000", "outEnd"), false, {true, true, true}},
      {"a quarter turn back, centred", labels("-5400000", "ctr"), true, {true, true, true}},
      {"a quarter turn, centred", labels("5400000", "ctr"), true, {true, true, true}},
      {"none said", labels("-60000000", "outEnd"), false, {false, false, false}},
      {"a point said flat", labels("-5400000", "outEnd", flat_point), false, {true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawing d =
        draw_probe(columns("clustered", {{"S1", {123456, 456789, 654321}, c.labels, dark}}, letters(3)), 240, 320);
    for (std::size_t i = 0; i < 3; ++i) {
      const ChartLayoutBox* label = d.label(0, i);
      const ChartLayoutBox* bar = d.bar(0, i);
      ASSERT_NE(label, nullptr);
      ASSERT_NE(bar, nullptr);
      const ChartRect& box = label->box;
      const ChartRect& b = bar->box;
      EXPECT_EQ(box.y1 - box.y0 > box.x1 - box.x0, c.turned[i]) << label->text;
      EXPECT_NEAR((box.x0 + box.x1) / 2, (b.x0 + b.x1) / 2, 1.0) << label->text;
      if (c.centred) {
        EXPECT_NEAR((box.y0 + box.y1) / 2, (b.y0 + b.y1) / 2, 1.0) << label->text;
        // Wider than its bar flat, inside it turned: drawn in a colour that reads on the bar.
        EXPECT_GT(box.x0, b.x0) << label->text;
        ASSERT_TRUE(label->color);
        EXPECT_GE(chart_contrast_ratio(*label->color, model::rgba(0x1F, 0x38, 0x64)), 3.0) << label->text;
      } else {
        EXPECT_LE(box.y1, b.y0 + 0.5) << label->text;
      }
    }
  }
}

// A label that would run past the chart frame is moved inside it; one larger than the frame is
// drawn where it stands and counted.
TEST(DeckChartLabels, ALabelIsKeptInsideTheChartFrame) {
  const auto own_text = [](const std::string& text) {
    return "<c:dLbl><c:idx val='2'/><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></c:rich>"
           "</c:tx>" + flags(true) + "</c:dLbl>" + flags(true);
  };
  const Drawing fits = draw_probe(columns("clustered", {{"S1", {1, 2, 3}, own_text("A label that runs wide")}},
                                          letters(3)), 300, 200);
  const auto* wide = fits.label(0, 2);
  ASSERT_NE(wide, nullptr);
  EXPECT_LE(wide->box.x1, 300.5);
  EXPECT_GE(wide->box.x0, -0.5);
  EXPECT_EQ(fits.left_out.labels_cut, 0u);
  const Drawing cut = draw_probe(columns("clustered", {{"S1", {1, 2, 3}, own_text(std::string(120, 'W'))}}, letters(3)),
                                 300, 200);
  EXPECT_EQ(cut.left_out.labels_cut, 1u);
  EXPECT_NE(chart_left_out_text(cut.left_out).find("1 data label is larger than the chart and cut at its edge"),
            std::string::npos);
}

// A label larger than its chart stays inside the chart's frame, whatever its kind: broken at its
// spaces to the frame's width where that holds it, else cut at the frame's edge; never drawn
// over what lies beside the chart. The drawing's count says which.
TEST(DeckChartLabels, ALabelLargerThanItsChartStaysInItsFrame) {
  const auto own_text = [](const std::string& text) {
    std::string paragraphs;
    for (std::size_t at = 0; at <= text.size();) {
      const auto lf = text.find('\n', at);
      paragraphs += "<a:p><a:r><a:t>" + text.substr(at, lf == std::string::npos ? lf : lf - at) + "</a:t></a:r></a:p>";
      if (lf == std::string::npos) break;
      at = lf + 1;
    }
    return "<c:dLbl><c:idx val='1'/><c:tx><c:rich><a:bodyPr/>" + paragraphs + "</c:rich></c:tx>" + flags(true) +
           "</c:dLbl>" + flags(true);
  };
  std::string tall;
  for (int i = 0; i < 20; ++i) tall += i ? "\nline" : "line";
  const struct Text {
    const char* name;
    std::string text;
    std::uint32_t wrapped, cut;
    const char* said;
  } texts[] = {
      {"words wider than the chart", "Revenue from the northern region in the third quarter of the year", 1, 0,
       "1 data label is wider than the chart and wrapped to its width"},
      {"a word wider than the chart", std::string(60, 'W'), 0, 1,
       "1 data label is larger than the chart and cut at its edge"},
      {"more lines than the chart is tall", tall, 0, 1, "1 data label is larger than the chart and cut at its edge"},
  };
  const struct Kind {
    std::string group, head;
    bool axes;
  } kinds[] = {{"barChart", "<c:barDir val='col'/><c:grouping val='clustered'/>", true},
               {"lineChart", "<c:grouping val='standard'/>", true},
               {"areaChart", "<c:grouping val='standard'/>", true},
               {"pieChart", "", false}};
  const double w = 200, h = 160, pad = 120;
  for (const Kind& k : kinds) {
    for (const Text& t : texts) {
      SCOPED_TRACE(k.group + ": " + t.name);
      Probe p = columns("clustered", {{"S1", {1, 2, 3}, own_text(t.text)}}, letters(3));
      p.group = k.group;
      p.head = k.head;
      p.axes = k.axes;
      if (!k.axes) p.tail = "";
      const Drawing d = draw_probe(p, w, h);
      EXPECT_EQ(d.left_out.labels_wrapped, t.wrapped);
      EXPECT_EQ(d.left_out.labels_cut, t.cut);
      EXPECT_NE(chart_left_out_text(d.left_out).find(t.said), std::string::npos) << chart_left_out_text(d.left_out);
      const auto* label = d.label(0, 1);
      ASSERT_NE(label, nullptr);
      if (t.wrapped > 0) {
        EXPECT_TRUE(label->wrapped);
        EXPECT_NE(label->text.find('\n'), std::string::npos);
        EXPECT_GE(label->box.x0, -0.5);
        EXPECT_LE(label->box.x1, w + 0.5);
      }
      // The chart amid empty canvas: nothing is drawn outside its frame.
      RenderCanvas canvas(static_cast<std::uint32_t>(w + 2 * pad), static_cast<std::uint32_t>(h + 2 * pad));
      render_chart_frame(canvas, theme_colors(), read(p), Affine{1, 0, 0, 1, pad, pad}, w, h);
      const CanvasPixels pixels = canvas.finish();
      std::size_t outside = 0;
      for (std::size_t y = 0; y < pixels.height; ++y)
        for (std::size_t x = 0; x < pixels.width; ++x) {
          const bool in_frame = x + 1 >= pad && x <= pad + w && y + 1 >= pad && y <= pad + h;
          if (!in_frame && pixels.rgba[(y * pixels.width + x) * 4 + 3] != 0) ++outside;
        }
      EXPECT_EQ(outside, 0u);
    }
  }
}

}  // namespace deck_labels
}  // namespace quarvelin::render
