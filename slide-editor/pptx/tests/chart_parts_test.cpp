// Classic chart parts: kinds, group settings, titles, legends, series fields,
// axes, text sizes and colours, and the point texts of data references.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {
namespace chart_parts_test {

namespace kind = model::chart_kind;

// Views the string's bytes as uint8_t without copying them, so the string has to outlive the call;
// the temporaries that callers pass do, since they last to the end of the full expression. An
// empty result means the bytes were refused as a chart part.
std::optional<model::Chart> read(const std::string& xml) {
  return chart_read_part_bytes(std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
}

// A chart part with the given plot-area children, chart children after the
// plot area, and chart-space children after the chart.
std::optional<model::Chart> chart_of(const std::string& plot, const std::string& chart_extra = "",
                                     const std::string& space_extra = "") {
  // chart_extra is written inside c:chart ahead of c:plotArea, and space_extra after c:chart has
  // closed. A test that needs a child behind the plot area spells out the whole part and calls
  // read itself, as the legend checks further down do. The root declares the prefixes c and a and
  // no others.
  return read("<c:chartSpace xmlns:c=\"urn:c\" xmlns:a=\"urn:a\"><c:chart>" + chart_extra + "<c:plotArea>" + plot +
              "</c:plotArea></c:chart>" + space_extra + "</c:chartSpace>");
}

// An empty c:ser still counts as a series, so tests can call ser() when they need a group to have
// members but no data.
std::string ser(const std::string& inner = "") { return "<c:ser>" + inner + "</c:ser>"; }

// Builds a literal point list whose declared count equals the number of values, indexed from 0.
// Values go in verbatim, neither escaped nor checked, which lets tests pass texts such as "x" or
// "inf" to see how unreadable numbers are treated.
std::string num_lit(const std::vector<std::string>& values) {
  std::string s = "<c:numLit><c:ptCount val=\"" + std::to_string(values.size()) + "\"/>";
  for (size_t i = 0; i < values.size(); ++i) {
    s += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + values[i] + "</c:v></c:pt>";
  }
  return s + "</c:numLit>";
}

// Names a series the way a cell reference would, through a one-point string cache. The budget test
// at the end uses the other form, a literal c:v directly under c:tx.
std::string str_tx(const std::string& name) {
  return "<c:tx><c:strRef><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>" + name +
         "</c:v></c:pt></c:strCache></c:strRef></c:tx>";
}

// Checks which chart kind a single group element leads to, and that a plot area without a known
// group yields no chart at all.
TEST(ChartParts, GroupKinds) {
  struct Case {
    std::string group;
    // An empty value means the read as a whole must fail, which differs from a chart whose kind is
    // kNone.
    std::optional<model::ChartKind> want;
  };
  // Several rows pin down fallbacks. A bar group without barDir becomes columns, "standard"
  // grouping counts as clustered, and a percent-stacked area comes out as plain kStackedArea
  // because the expected kinds fold the two together. Markers switched on for a line group are
  // undone by a series whose own symbol is "none". Axes and layout in the plot area are not
  // groups, so a plot area holding nothing else is refused.
  const Case cases[] = {
      {"<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"percentStacked\"/></c:barChart>", kind::kPercentStackedBar},
      {"<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"percentStacked\"/></c:barChart>",
       kind::kPercentStackedColumn},
      {"<c:bar3DChart><c:grouping val=\"standard\"/></c:bar3DChart>", kind::kClusteredColumn},
      {"<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"stacked\"/></c:barChart>", kind::kStackedBar},
      {"<c:lineChart><c:marker val=\"1\"/>" + ser() + "</c:lineChart>", kind::kLineMarkers},
      {"<c:lineChart><c:marker val=\"true\"/>" + ser("<c:marker><c:symbol val=\"none\"/></c:marker>") +
           "</c:lineChart>",
       kind::kLine},
      {"<c:lineChart><c:grouping val=\"stacked\"/><c:marker val=\"1\"/></c:lineChart>", kind::kStackedLine},
      {"<c:lineChart><c:marker val=\"True\"/></c:lineChart>", kind::kLine},
      {"<c:area3DChart><c:grouping val=\"percentStacked\"/></c:area3DChart>", kind::kStackedArea},
      {"<c:ofPieChart/>", kind::kPie},
      {"<c:doughnutChart/>", kind::kDoughnut},
      {"<c:bubbleChart/>", kind::kBubble},
      {"<c:radarChart><c:radarStyle val=\"filled\"/></c:radarChart>", kind::kFilledRadar},
      {"<c:radarChart><c:radarStyle val=\"marker\"/></c:radarChart>", kind::kRadar},
      {"<c:stockChart/>", kind::kStock},
      {"<c:surface3DChart/>", kind::kSurface},
      {"<c:valAx/><c:catAx/><c:layout/>", std::nullopt},
      {"<c:fancyChart/>", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto chart = chart_of(c.group);
    // Compares presence first and stops the test on a mismatch, so that *c.want below is read only
    // when both sides hold a value.
    ASSERT_EQ(chart.has_value(), c.want.has_value()) << c.group;
    if (chart) {
      EXPECT_EQ(chart->kind, *c.want) << c.group;
    }
  }
}

// Covers the structural conditions for a chart part, then what is kept of the source text.
TEST(ChartParts, RefusesWhatIsNotAChartPart) {
  // The start tag is cut off, so this fails as XML before any chart structure is looked for.
  EXPECT_FALSE(read("<c:chartSpace"));
  // A chart element is not accepted as the root, even though everything below it is well placed.
  EXPECT_FALSE(read("<c:chart xmlns:c=\"urn:c\"><c:plotArea><c:pieChart/></c:plotArea></c:chart>"));
  // The plot area has to sit inside c:chart; one placed directly under the root is not found.
  EXPECT_FALSE(read("<c:chartSpace xmlns:c=\"urn:c\"><c:plotArea><c:pieChart/></c:plotArea></c:chartSpace>"));
  // A chart element without a plot area is refused too.
  EXPECT_FALSE(read("<c:chartSpace xmlns:c=\"urn:c\"><c:chart/></c:chartSpace>"));
  // Markup compatibility is resolved before the root is looked at.
  const auto chart = read(
      "<c:chartSpace xmlns:c=\"urn:c\" xmlns:mc=\"urn:mc\"><mc:AlternateContent><mc:Choice Requires=\"zz\">"
      "<c:style val=\"7\"/></mc:Choice><mc:Fallback><c:style val=\"3\"/></mc:Fallback></mc:AlternateContent>"
      "<c:chart><c:plotArea><c:pieChart/></c:plotArea></c:chart></c:chartSpace>");
  ASSERT_TRUE(chart);
  // The Choice requires a prefix, "zz", that the part does not declare, so the Fallback's 3 wins
  // over the 7.
  EXPECT_EQ(chart->style, 3u);
  ASSERT_TRUE(chart->source_xml);
  // The retained source still begins with the root's own namespace declarations as they were
  // written.
  EXPECT_TRUE(chart->source_xml->starts_with("<c:chartSpace xmlns:c=\"urn:c\" xmlns:mc"));
  // Invalid UTF-8 in the kept text becomes U+FFFD.
  const auto lossy = read("<c:chartSpace xmlns:c=\"urn:c\"><c:chart><c:plotArea><c:pieChart/></c:plotArea></c:chart>"
                          "<!-- \xff --></c:chartSpace>");
  // Byte 0xFF cannot occur in valid UTF-8. It sits in an XML comment here, so the chart itself
  // still reads and just the kept text has to be repaired.
  ASSERT_TRUE(lossy && lossy->source_xml);
  // These three bytes are the UTF-8 encoding of U+FFFD.
  EXPECT_NE(lossy->source_xml->find("\xEF\xBF\xBD"), std::string::npos);
}

// Checks how value axes are sorted into primary and secondary, how series of mixed groups get
// their own kind and flag, and the limit on series per group.
TEST(ChartParts, CombinationAndSecondaryAxes) {
  // Value axis 10 comes first in the markup but stands at the right and crosses at the maximum,
  // while axis 20 stands at the left. Axis 20 is therefore the primary one, which shows that
  // document order alone does not decide.
  const std::string axes =
      "<c:valAx><c:axId val=\"10\"/><c:axPos val=\"r\"/><c:crosses val=\"max\"/><c:scaling><c:max val=\"50\"/>"
      "</c:scaling><c:majorUnit val=\"5\"/><c:numFmt formatCode=\"0.0\" sourceLinked=\"0\"/><c:delete val=\"1\"/>"
      "</c:valAx><c:valAx><c:axId val=\"20\"/><c:axPos val=\"l\"/></c:valAx><c:catAx><c:axId val=\"1\"/></c:catAx>";
  const auto combo = chart_of("<c:barChart>" + ser() + "<c:axId val=\"1\"/><c:axId val=\"20\"/></c:barChart>" +
                              "<c:lineChart>" + ser() + "<c:axId val=\"1\"/><c:axId val=\"10\"/></c:lineChart>" + axes);
  ASSERT_TRUE(combo);
  // Two groups of different kinds make the chart a combination, and each series then carries the
  // kind of its own group.
  EXPECT_EQ(combo->kind, kind::kCombo);
  ASSERT_EQ(combo->series.size(), 2u);
  EXPECT_EQ(combo->series[0].kind, kind::kClusteredColumn);
  EXPECT_FALSE(combo->series[0].secondary);
  EXPECT_EQ(combo->series[1].kind, kind::kLine);
  // The line group names axis 10, the secondary one; the bar group names axis 20. Category axis 1
  // is shared by both and has no say in this.
  EXPECT_TRUE(combo->series[1].secondary);
  // The maximum, unit and number format come from axis 10 although that axis is marked as deleted:
  // a hidden axis still sets the scale its series are drawn to.
  EXPECT_EQ(combo->secondary_axis.max, 50);
  EXPECT_EQ(combo->secondary_axis.major_unit, 5);
  EXPECT_EQ(combo->secondary_number_format, "0.0");
  EXPECT_TRUE(combo->secondary_axis_deleted);

  // Two bar groups of one code on two axes: one kind, no secondary flags.
  const auto same = chart_of("<c:barChart>" + ser() + "<c:axId val=\"20\"/></c:barChart><c:barChart>" + ser() +
                             "<c:axId val=\"10\"/></c:barChart>" + axes);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->kind, kind::kClusteredColumn);
  // Outside a combination the kind is held by the chart, so each series keeps kNone.
  for (const auto& s : same->series) {
    EXPECT_EQ(s.kind, kind::kNone);
    EXPECT_FALSE(s.secondary);
  }
  // The second group does name axis 10, but with no series marked secondary that axis's maximum of
  // 50 must not leak into the settings.
  EXPECT_EQ(same->secondary_axis, model::ValueAxisSettings{});

  // 1001 series in one group give 1000; the next group reads its own.
  std::string many;
  for (int i = 0; i < 1001; ++i) many += ser();
  const auto big = chart_of("<c:barChart>" + many + "</c:barChart><c:barChart>" + ser() + "</c:barChart>");
  ASSERT_TRUE(big);
  // 1000 from the first group plus 1 from the second. No limit would give 1002 and a limit over
  // the whole chart 1000, so 1001 shows that the count restarts with each group.
  EXPECT_EQ(big->series.size(), 1001u);
}

// Checks ranges and defaults of the group settings, parsing of the style number, where the title
// text comes from, legend defaults, and flags gathered over several groups.
TEST(ChartParts, GroupSettingsTitleLegendAndStyle) {
  struct Case {
    std::string plot;
    double gap, overlap, hole;
  };
  // The markup holds percentages and the model fractions. A gap of 600 is held to 5 and -10 to 0,
  // an overlap of -150 to -1, and a hole of 95 to 0.9. Defaults depend on the group: a bar chart
  // that states nothing gets 1.5 and 0, whereas charts without bars keep 2.19 and -0.27.
  const Case cases[] = {
      {"<c:barChart><c:gapWidth val=\"600\"/><c:overlap val=\"-150\"/></c:barChart>", 5, -1, 0.5},
      {"<c:barChart><c:gapWidth val=\"-10\"/></c:barChart>", 0, 0, 0.5},
      {"<c:barChart/>", 1.5, 0, 0.5},
      {"<c:lineChart/>", 2.19, -0.27, 0.5},
      {"<c:doughnutChart><c:holeSize val=\"95\"/></c:doughnutChart>", 2.19, -0.27, 0.9},
  };
  for (const Case& c : cases) {
    const auto chart = chart_of(c.plot);
    ASSERT_TRUE(chart) << c.plot;
    EXPECT_DOUBLE_EQ(chart->gap_width, c.gap) << c.plot;
    EXPECT_DOUBLE_EQ(chart->overlap, c.overlap) << c.plot;
    EXPECT_DOUBLE_EQ(chart->hole_size, c.hole) << c.plot;
  }
  // A style must parse as a whole unsigned 32-bit number. 4294967296 is one too large, and like
  // "-1" and "7x" it falls back to 2, while 4294967295 just fits. Numbers 101 to 148 are brought
  // down by 100, so 112 gives 12; 149 lies past that band and stays as it is.
  for (const auto& [style, want] : std::vector<std::pair<std::string, uint32_t>>{
           {"+42", 42}, {"4294967296", 2}, {"-1", 2}, {"7x", 2}, {"4294967295", 4294967295u},
           {"112", 12}, {"101", 1}, {"148", 48}, {"149", 149}}) {
    EXPECT_EQ(chart_of("<c:pieChart/>", "", "<c:style val=\"" + style + "\"/>")->style, want) << style;
  }
  // The newer markup's style (numbered from 101) is the one taken where both are written.
  const auto alternate = read(
      "<c:chartSpace xmlns:c=\"urn:c\" xmlns:mc=\"urn:mc\"><mc:AlternateContent><mc:Choice Requires=\"c14\" "
      "xmlns:c14=\"urn:c14\"><c14:style val=\"112\"/></mc:Choice><mc:Fallback><c:style val=\"12\"/></mc:Fallback>"
      "</mc:AlternateContent><c:chart><c:plotArea><c:barChart/></c:plotArea></c:chart></c:chartSpace>");
  ASSERT_TRUE(alternate);
  // The Choice's 112 less 100 gives 12, the same number the Fallback states in the older
  // numbering.
  EXPECT_EQ(alternate->style, 12u);
  struct TitleCase {
    std::string chart_extra;
    std::string plot;
    // An absent title and an empty one are different results: no value means the chart shows no
    // title, "" means it has one without text.
    std::optional<std::string> title;
  };
  // A chart with a single series can take its title from that series' name; one with two series
  // cannot. Most rows use two so that the automatic title stays out of the way.
  const std::string two = "<c:pieChart>" + ser(str_tx("A")) + ser(str_tx("B")) + "</c:pieChart>";
  const std::string one = "<c:pieChart>" + ser(str_tx("Sales")) + "</c:pieChart>";
  // Runs of a paragraph are joined directly and paragraphs by a newline, so "A", "b" and an empty
  // second paragraph give "Ab\n". A title element with neither rich text nor a reference gets the
  // placeholder "Chart Title", unless autoTitleDeleted is 1. The series name steps in when
  // autoTitleDeleted is explicitly 0 and there is one series; leaving the element out, or giving
  // it an unreadable value, yields no title.
  const TitleCase titles[] = {
      {"<c:title><c:tx><c:rich/></c:tx></c:title>", two, ""},
      {"<c:title><c:tx><c:rich><a:p><a:r><a:t>A</a:t></a:r><a:r><a:t>b</a:t></a:r></a:p><a:p/></c:rich></c:tx>"
       "</c:title>",
       two, "Ab\n"},
      {"<c:title><c:tx><c:strRef><c:f>x</c:f><c:strCache><c:pt idx=\"0\"><c:v>Ref</c:v></c:pt></c:strCache></c:strRef>"
       "</c:tx></c:title>",
       two, "Ref"},
      {"<c:title><c:tx/></c:title>", two, "Chart Title"},
      {"<c:title/>", two, "Chart Title"},
      {"<c:title/><c:autoTitleDeleted val=\"1\"/>", two, std::nullopt},
      {"<c:autoTitleDeleted val=\"0\"/>", one, "Sales"},
      {"<c:autoTitleDeleted val=\"0\"/>", two, std::nullopt},
      {"<c:autoTitleDeleted val=\"maybe\"/>", one, std::nullopt},
      {"", one, std::nullopt},
      {"<c:legend><c:legendPos/><c:overlay val=\"1\"/></c:legend>", two, std::nullopt},
  };
  for (const TitleCase& c : titles) {
    const auto chart = chart_of(c.plot, c.chart_extra);
    ASSERT_TRUE(chart) << c.chart_extra;
    // Comparing the optionals themselves keeps "no title" apart from "empty title"; comparing
    // texts alone would merge them.
    EXPECT_EQ(chart->title, c.title) << c.chart_extra;
  }
  const auto legend = chart_of(two, "", "");
  // Without a legend element no position is set, which is how a chart without a legend is told
  // apart.
  EXPECT_FALSE(legend->legend_position);
  const auto no_pos = read("<c:chartSpace xmlns:c=\"u\"><c:chart><c:plotArea><c:pieChart/></c:plotArea><c:legend>"
                           "<c:legendPos/><c:overlay val=\"1\"/></c:legend></c:chart></c:chartSpace>");
  // A legendPos without a val attribute means the right side.
  EXPECT_EQ(no_pos->legend_position, "r");
  EXPECT_TRUE(no_pos->legend_overlay);
  const auto empty_pos = read("<c:chartSpace xmlns:c=\"u\"><c:chart><c:plotArea><c:pieChart/></c:plotArea><c:legend>"
                              "<c:legendPos val=\"\"/></c:legend></c:chart><c:lang val=\"en-GB\"/></c:chartSpace>");
  // An attribute that is present but empty is passed on as it stands and does not get the "r"
  // default.
  EXPECT_EQ(empty_pos->legend_position, "");
  // The language is a child of the chart space and is read from behind the chart element.
  EXPECT_EQ(empty_pos->language, "en-GB");
  // Vary colours: the last group decides; show values: any group sets it.
  const auto flags = chart_of("<c:barChart><c:varyColors val=\"1\"/><c:dLbls><c:showVal val=\"1\"/></c:dLbls></c:barChart>"
                              "<c:lineChart><c:varyColors val=\"True\"/></c:lineChart><c:stockChart><c:upDownBars/>"
                              "</c:stockChart><c:pieChart><c:varyColors/></c:pieChart>");
  // The pie group comes last and its varyColors has no val, which counts as true. The line group's
  // "True" before it has no effect on the result.
  EXPECT_TRUE(flags->vary_colors);
  // Just the first of the four groups asks for values, and that is enough for the chart-wide flag.
  EXPECT_TRUE(flags->data_labels);
  EXPECT_TRUE(flags->up_down_bars);
  // Booleans are case-sensitive: "True" is not taken as true, unlike a missing val.
  EXPECT_FALSE(chart_of("<c:pieChart><c:varyColors val=\"True\"/></c:pieChart>")->vary_colors);
}

// Checks category label rotation and skipping, and the manual layouts of plot area, title and
// legend, including how a stated zero differs from nothing stated.
TEST(ChartParts, LabelTurnSkipAndManualLayouts) {
  const auto chart = chart_of(
      "<c:layout><c:manualLayout><c:layoutTarget val=\"inner\"/><c:xMode val=\"edge\"/><c:yMode val=\"edge\"/>"
      "<c:x val=\"0.1\"/><c:y val=\"0.2\"/><c:w val=\"0.7\"/><c:h val=\"5\"/></c:manualLayout></c:layout>"
      "<c:barChart>" + ser() + "</c:barChart>"
      "<c:catAx><c:axId val=\"1\"/><c:txPr><a:bodyPr rot=\"-2700000\"/></c:txPr><c:tickLblSkip val=\"3\"/></c:catAx>"
      "<c:valAx><c:axId val=\"2\"/><c:txPr><a:bodyPr rot=\"0\"/></c:txPr></c:valAx>",
      "<c:title><c:layout><c:manualLayout><c:x val=\"-0.05\"/><c:y val=\"0\"/></c:manualLayout></c:layout></c:title>"
      "<c:legend><c:legendPos val=\"b\"/><c:layout><c:manualLayout><c:xMode val=\"edge\"/><c:x val=\"0.25\"/>"
      "<c:wMode val=\"edge\"/><c:w val=\"0.75\"/></c:manualLayout></c:layout></c:legend>");
  ASSERT_TRUE(chart);
  // Rotation is written in 60000ths of a degree: -2700000 / 60000 = -45. The value axis states 0
  // in the same chart, so this also shows that the angle is taken from the category axis.
  EXPECT_EQ(chart->category_label_angle, -45);
  EXPECT_EQ(chart->category_label_skip, 3u);
  ASSERT_TRUE(chart->plot_area_layout);
  const auto& plot = *chart->plot_area_layout;
  // All three flags are stated explicitly in this layout; without a mode element a coordinate is
  // an offset, as the title's layout below shows.
  EXPECT_TRUE(plot.inner && plot.x_edge && plot.y_edge);
  EXPECT_EQ(plot.x, 0.1);
  EXPECT_EQ(plot.w, 0.7);
  EXPECT_EQ(plot.h, 2);  // fractions are kept within -1..2
  ASSERT_TRUE(chart->title_layout);
  // No xMode is given, so -0.05 is a shift from the automatic position and may be negative.
  EXPECT_FALSE(chart->title_layout->x_edge);
  EXPECT_EQ(chart->title_layout->x, -0.05);
  // A size the layout leaves out stays unset and does not turn into 0.
  EXPECT_FALSE(chart->title_layout->w);
  ASSERT_TRUE(chart->legend_layout);
  // The right edge at 0.75 less the left edge at 0.25 leaves a width of 0.5.
  EXPECT_EQ(chart->legend_layout->w, 0.5);  // an edge-mode width is the right edge

  // Said flat: kept, since labels that leave their turn unsaid may be turned.
  const auto flat = chart_of("<c:barChart>" + ser() + "</c:barChart><c:catAx><c:axId val=\"1\"/>"
                             "<c:txPr><a:bodyPr rot=\"0\"/></c:txPr></c:catAx>");
  ASSERT_TRUE(flat);
  // The optional must hold 0.0; an empty one would not compare equal.
  EXPECT_EQ(flat->category_label_angle, 0.0);

  // Nothing stated: the renderer's own rules.
  const auto plain = chart_of("<c:barChart>" + ser() + "</c:barChart><c:catAx><c:axId val=\"1\"/>"
                              "<c:txPr><a:bodyPr rot=\"-60000000\"/></c:txPr><c:tickLblSkip val=\"0\"/><c:layout/>"
                              "</c:catAx>");
  ASSERT_TRUE(plain);
  // -60000000 / 60000 is -1000 degrees, which no label can mean, so it is treated as not stated.
  EXPECT_FALSE(plain->category_label_angle);
  // Zero is the model's value for "no skip stated", so a stated 0 reads the same as a missing
  // element.
  EXPECT_EQ(plain->category_label_skip, 0u);
  // The c:layout inside the category axis belongs to that axis and must not be mistaken for the
  // plot area's.
  EXPECT_FALSE(plain->plot_area_layout || plain->title_layout || plain->legend_layout);
}

// Bold said on the axes' text properties and on the title's first run is carried; a title bold
// only in a later run, or said not bold, stays regular.
TEST(ChartParts, BoldAxisLabelsAndTitle) {
  // The category axis says bold and the value axis says not bold, so mixing the two axes up would
  // fail both checks in the loop.
  const std::string axes =
      "<c:barChart>" + ser() + "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"
      "<c:catAx><c:axId val=\"1\"/><c:txPr><a:bodyPr/><a:p><a:pPr><a:defRPr sz=\"2000\" b=\"1\"/></a:pPr></a:p>"
      "</c:txPr><c:crossAx val=\"2\"/></c:catAx>"
      "<c:valAx><c:axId val=\"2\"/><c:txPr><a:bodyPr/><a:p><a:pPr><a:defRPr b=\"0\"/></a:pPr></a:p></c:txPr>"
      "<c:crossAx val=\"1\"/></c:valAx>";
  const auto title = [](const std::string& runs) {
    return "<c:title><c:tx><c:rich><a:bodyPr/><a:p>" + runs + "</a:p></c:rich></c:tx></c:title>";
  };
  struct Case {
    std::string title;
    bool bold;
  };
  // The rows show the order of precedence: the first run's own b attribute decides, and if it has
  // none, the paragraph's defRPr does. The third row has both and the run's 0 wins over the
  // paragraph's 1.
  const Case cases[] = {
      {title("<a:r><a:rPr lang=\"en-US\" b=\"1\"/><a:t>Growth</a:t></a:r>"), true},
      {title("<a:pPr><a:defRPr b=\"1\"/></a:pPr><a:r><a:rPr lang=\"en-US\"/><a:t>Growth</a:t></a:r>"), true},
      {title("<a:pPr><a:defRPr b=\"1\"/></a:pPr><a:r><a:rPr b=\"0\"/><a:t>Growth</a:t></a:r>"), false},
      {title("<a:r><a:rPr lang=\"en-US\"/><a:t>Growth </a:t></a:r><a:r><a:rPr b=\"1\"/><a:t>now</a:t></a:r>"), false},
  };
  for (const auto& c : cases) {
    const auto chart = chart_of(axes, c.title);
    ASSERT_TRUE(chart);
    // The axis flags are checked again for each title, which shows that the title's properties do
    // not spill over to the axis labels.
    EXPECT_TRUE(chart->category_labels_bold);
    EXPECT_FALSE(chart->value_labels_bold);
    EXPECT_EQ(chart->title_bold, c.bold) << c.title;
  }
  const auto plain = chart_of("<c:barChart>" + ser() + "</c:barChart>");
  ASSERT_TRUE(plain);
  // Where nothing is stated these flags are plain false; there is no third, unsaid state as there
  // is for axis titles and series labels.
  EXPECT_FALSE(plain->category_labels_bold || plain->value_labels_bold || plain->title_bold);
}

// Bold said on the legend's and the data labels' text properties is carried, a series' own
// data label properties beside the chart group's; an axis title says bold or not by its first
// run, or leaves it unsaid.
TEST(ChartParts, BoldLegendDataLabelsAndAxisTitles) {
  // The first literal is wrapped in std::string because two character pointers cannot be added.
  // The size 1800 is in hundredths of a point, hence the 18 expected below.
  const auto tx_pr = [](const char* b) {
    return std::string("<c:txPr><a:bodyPr/><a:p><a:pPr><a:defRPr sz=\"1800\" b=\"") + b +
           "\"/></a:pPr></a:p></c:txPr>";
  };
  // The group says bold, the first series says not bold and the second says nothing about it, so
  // each of the three possible states of a series' own setting can be told apart.
  const std::string plot =
      "<c:barChart>" + ser("<c:dLbls>" + tx_pr("0") + "<c:showVal val=\"1\"/></c:dLbls>") +
      ser("<c:dLbls><c:showVal val=\"1\"/></c:dLbls>") + "<c:dLbls>" + tx_pr("1") +
      "<c:showVal val=\"1\"/></c:dLbls><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"
      "<c:catAx><c:axId val=\"1\"/><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:rPr b=\"0\"/><a:t>Year</a:t>"
      "</a:r></a:p></c:rich></c:tx></c:title><c:crossAx val=\"2\"/></c:catAx>"
      "<c:valAx><c:axId val=\"2\"/><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Jobs</a:t></a:r></a:p>"
      "</c:rich></c:tx></c:title><c:crossAx val=\"1\"/></c:valAx>";
  const auto chart = chart_of(plot, "<c:legend><c:legendPos val=\"r\"/>" + tx_pr("1") + "</c:legend>");
  ASSERT_TRUE(chart);
  EXPECT_TRUE(chart->legend_bold);
  EXPECT_TRUE(chart->data_labels_bold);
  ASSERT_EQ(chart->series.size(), 2u);
  // An optional equals false only if it holds false, so this also rules out "unsaid".
  EXPECT_EQ(chart->series[0].labels_bold, false);
  // The group's bold is not copied into the series; the model leaves it to whoever uses the series
  // to fall back to the chart's value.
  EXPECT_EQ(chart->series[1].labels_bold, std::nullopt);
  EXPECT_EQ(chart->category_axis_title_bold, false);
  // The value axis title has a run without properties, so its weight stays unsaid, while the
  // category axis title states 0 and holds false.
  EXPECT_EQ(chart->value_axis_title_bold, std::nullopt);
  EXPECT_EQ(chart->data_label_text_size, 18);  // the labels' text size, the group's or a series'
  const auto plain = chart_of("<c:barChart>" + ser() + "</c:barChart>", "<c:legend><c:legendPos val=\"r\"/></c:legend>");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->legend_bold || plain->data_labels_bold);
  EXPECT_FALSE(plain->data_label_text_size);
}

// Walks one densely filled line series through its fields, then the trendline limit, scatter and
// error bar reading, and the sources of the label number format.
TEST(ChartParts, SeriesFields) {
  // Mixes usable and unusable entries on purpose, so the counts checked below show what is
  // dropped. The trendline name is split into two literals after \x01 because F is a hex digit and
  // would otherwise become part of the escape.
  const std::string series = ser(
      str_tx("North") +
      "<c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:ln w=\"25400\"><a:noFill/></a:ln></c:spPr>"
      "<c:marker><c:symbol val=\"diamond\"/></c:marker><c:dLbls><c:numFmt formatCode=\"0.0\" sourceLinked=\"0\"/>"
      "<c:showVal val=\"0\"/></c:dLbls>"
      "<c:dPt><c:idx val=\"-4\"/><c:spPr><a:pattFill/><a:noFill/></c:spPr></c:dPt>"
      "<c:dPt><c:spPr><a:noFill/></c:spPr></c:dPt>"
      "<c:dPt><c:idx val=\"2\"/><c:spPr><a:pattFill/></c:spPr></c:dPt>"
      "<c:dPt><c:idx val=\"3\"/><c:spPr><a:solidFill/><a:noFill/></c:spPr></c:dPt>"
      "<c:trendline><c:name> \x01" "Fit </c:name><c:trendlineType val=\"movingAvg\"/><c:period val=\"1\"/>"
      "<c:forward val=\"1e13\"/><c:backward val=\"2\"/><c:dispEq val=\"1\"/></c:trendline>"
      "<c:trendline><c:trendlineType val=\"poly\"/><c:order val=\"9\"/><c:dispRSqr val=\"on\"/></c:trendline>"
      "<c:trendline><c:trendlineType val=\"cubic\"/></c:trendline>"
      "<c:cat>" + num_lit({"a", "b"}) + "</c:cat><c:val>" + num_lit({"1", " 2 ", "x", "inf"}) +
      "</c:val><c:smooth val=\"1\"/>");
  const auto chart = chart_of("<c:lineChart>" + series + ser("<c:cat>" + num_lit({"z"}) + "</c:cat>") + "</c:lineChart>");
  ASSERT_TRUE(chart);
  ASSERT_EQ(chart->series.size(), 2u);
  const model::ChartSeries& s = chart->series[0];
  EXPECT_EQ(s.name, "North");
  ASSERT_TRUE(s.fill);
  EXPECT_TRUE(std::holds_alternative<model::SolidFill>(*s.fill));
  ASSERT_TRUE(s.line);
  // Line widths are in EMU, 12700 to the point: 25400 / 12700 = 2.
  EXPECT_EQ(s.line->width, 2);
  // The outline's noFill is kept as a stated fill, and the width beside it survives.
  EXPECT_EQ(s.line->fill, model::Fill(model::NoFill{}));
  EXPECT_EQ(s.marker_symbol, "diamond");
  // A showVal of 0 is a statement that labels are hidden, which differs from the second series,
  // where nothing is stated.
  EXPECT_EQ(s.show_labels, model::kShowLabelsHidden);
  EXPECT_EQ(s.label_number_format, "0.0");
  // Four entries leave one point. Index 2 has just a pattern fill and index 3 a solid fill without
  // a colour, so neither brings a usable fill. The other two, one with index -4 and one without an
  // index, both state noFill, and together they leave a single point at index 0.
  ASSERT_EQ(s.data_points.size(), 1u);
  EXPECT_EQ(s.data_points[0].index, 0u);
  // The third trendline has the unknown type "cubic" and is dropped whole.
  ASSERT_EQ(s.trendlines.size(), 2u);
  EXPECT_EQ(s.trendlines[0].kind, model::TrendlineKind::kMovingAverage);
  // The surrounding spaces and the control character are stripped from the name.
  EXPECT_EQ(s.trendlines[0].name, "Fit");
  // A moving average needs at least two points, so a period of 1 is raised to 2.
  EXPECT_EQ(s.trendlines[0].period, 2u);
  // A forward distance of 1e13 is out of range and is dropped, not clamped; the backward distance
  // beside it is unaffected.
  EXPECT_FALSE(s.trendlines[0].forward);
  EXPECT_EQ(s.trendlines[0].backward, 2);
  EXPECT_TRUE(s.trendlines[0].display_equation);
  // The polynomial order is held to 6 at most, so 9 becomes 6.
  EXPECT_EQ(s.trendlines[1].order, 6u);
  // "on" counts as true here, in addition to "1" and "true".
  EXPECT_TRUE(s.trendlines[1].display_r_squared);
  EXPECT_TRUE(s.smooth);
  // Blanks around a number are ignored. "x" and "inf" leave empty entries in place, so later
  // values would keep their positions against the categories.
  EXPECT_EQ(s.values, (std::vector<std::optional<double>>{1, 2, std::nullopt, std::nullopt}));
  EXPECT_TRUE(s.x_values.empty());
  // The chart's categories come from the first series; the "z" of the second does not replace or
  // extend them.
  EXPECT_EQ(chart->categories, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(chart->series[1].show_labels, model::kShowLabelsNotStated);

  // 17 trendlines: at most 16 examined.
  std::string lines;
  for (int i = 0; i < 17; ++i) lines += "<c:trendline><c:trendlineType val=\"linear\"/></c:trendline>";
  // Checking the first series directly is enough, as the group holds just that one.
  EXPECT_EQ(chart_of("<c:barChart>" + ser(lines) + "</c:barChart>")->series[0].trendlines.size(), 16u);

  // Scatter: x values from the category texts, infinities kept; x error bars skipped.
  const auto scatter = chart_of("<c:scatterChart>" +
                                ser("<c:errBars><c:errDir val=\"x\"/><c:errBarType val=\"plus\"/></c:errBars>"
                                    "<c:errBars><c:errDir val=\"y\"/><c:errValType val=\"percentage\"/><c:val val=\"5\"/>"
                                    "<c:noEndCap val=\"1\"/><c:minus>" + num_lit({"1", "q"}) + "</c:minus></c:errBars>"
                                    "<c:xVal>" + num_lit({"1", "2", "k", "inf"}) + "</c:xVal><c:yVal>" +
                                    num_lit({"3"}) + "</c:yVal><c:bubbleSize>" + num_lit({"4"}) + "</c:bubbleSize>") +
                                "</c:scatterChart>");
  const model::ChartSeries& sc = scatter->series[0];
  EXPECT_EQ(sc.x_values.size(), 4u);
  EXPECT_EQ(sc.x_values[0], 1);
  EXPECT_FALSE(sc.x_values[2]);
  // Infinity is kept among the x values, whereas the same text among the line series' values above
  // became an empty entry.
  EXPECT_TRUE(sc.x_values[3] && std::isinf(*sc.x_values[3]));
  // The raw texts of the x values also serve as the chart's categories, including "k", which is
  // not a number.
  EXPECT_EQ(scatter->categories, (std::vector<std::string>{"1", "2", "k", "inf"}));
  EXPECT_EQ(sc.values, (std::vector<std::optional<double>>{3}));
  EXPECT_EQ(sc.bubble_sizes, (std::vector<std::optional<double>>{4}));
  ASSERT_TRUE(sc.error_bars);
  // The x-direction bars come first and say "plus"; the y-direction ones that are taken give no
  // type, so "both" is the default.
  EXPECT_EQ(sc.error_bars->bar_type, "both");
  EXPECT_EQ(sc.error_bars->value_type, "percentage");
  EXPECT_EQ(sc.error_bars->value, 5);
  EXPECT_FALSE(sc.error_bars->end_cap);
  // As with values, an unreadable entry keeps its place as an empty one.
  EXPECT_EQ(sc.error_bars->minus, (std::vector<std::optional<double>>{1, std::nullopt}));
  // In a line chart the first errBars is read whatever its direction.
  const auto line = chart_of("<c:lineChart>" +
                             ser("<c:errBars><c:errDir val=\"x\"/><c:errBarType val=\"plus\"/></c:errBars>") +
                             "</c:lineChart>");
  // The direction matters for the scatter chart above but not for this one: the same x element is
  // taken here and its "plus" comes through.
  EXPECT_EQ(line->series[0].error_bars->bar_type, "plus");
  EXPECT_TRUE(line->series[0].error_bars->end_cap);

  // Label format: the group's dLbls, then the series' source format.
  const auto group_fmt = chart_of("<c:barChart><c:dLbls><c:numFmt formatCode=\"#,##0\"/></c:dLbls>" +
                                  ser("<c:dLbls><c:numFmt formatCode=\"x\" sourceLinked=\"1\"/></c:dLbls>") +
                                  ser("<c:val><c:numRef><c:numCache><c:formatCode>0%</c:formatCode></c:numCache>"
                                      "</c:numRef></c:val>") + "</c:barChart>");
  // The series has a format of its own, but it is linked to the source and the series has no
  // source format, so the group's format applies.
  EXPECT_EQ(group_fmt->series[0].label_number_format, "#,##0");
  // The group's format goes ahead of the 0% found in the series' number cache.
  EXPECT_EQ(group_fmt->series[1].label_number_format, "#,##0");
  const auto source_fmt = chart_of("<c:barChart>" +
                                   ser("<c:val><c:numRef><c:numCache><c:formatCode>0%</c:formatCode></c:numCache>"
                                       "</c:numRef></c:val>") + ser() + "</c:barChart>");
  EXPECT_EQ(source_fmt->series[0].label_number_format, "0%");
  // No label format, no group format and no cache: the field stays unset.
  EXPECT_FALSE(source_fmt->series[1].label_number_format);
}

// What a series' or a group's dLbls shows: the parts it turns on, in the office order whatever
// the element order, and its separator; a series' own flags count on every kind, either way.
TEST(ChartParts, DataLabelPartsAndSeparator) {
  using Part = model::DataLabelPart;
  const auto flags = [](const std::string& inner) { return "<c:dLbls>" + inner + "</c:dLbls>"; };
  struct Case {
    const char* name;
    std::string group, series;  // a group's and its series' dLbls
    // One of three states: shown, hidden or not stated. The last leaves the decision to the group.
    std::uint8_t shown;
    std::vector<Part> parts;  // the series' own, when it states any
    std::optional<std::string> separator;
  };
  // In the "no flag stated" row the series has a dLbls with just a number format, so it stays "not
  // stated" even though the group shows values. The c15 elements use a prefix that the root
  // written by chart_of does not declare, so these rows also rely on such names being readable.
  const std::vector<Case> cases = {
      {"series values over a silent group", flags("<c:showVal val='0'/>"), flags("<c:showVal val='1'/>"),
       model::kShowLabelsShown, {Part::value}, std::nullopt},
      {"series percentages", "", flags("<c:showVal val='0'/><c:showPercent val='1'/>"), model::kShowLabelsShown,
       {Part::percentage}, std::nullopt},
      {"series turns the group's labels off", flags("<c:showVal val='1'/>"), flags("<c:showVal val='0'/>"),
       model::kShowLabelsHidden, {}, std::nullopt},
      {"deleted", flags("<c:showVal val='1'/>"), flags("<c:delete val='1'/>"), model::kShowLabelsHidden, {},
       std::nullopt},
      {"every part in the office order",
       "", flags("<c:showPercent val='1'/><c:showVal val='1'/><c:showCatName val='1'/><c:showSerName val='1'/>"
                 "<c:separator>; </c:separator>"),
       model::kShowLabelsShown, {Part::series_name, Part::category_name, Part::value, Part::percentage}, "; "},
      {"no flag stated", flags("<c:showVal val='1'/>"), flags("<c:numFmt formatCode='0' sourceLinked='0'/>"),
       model::kShowLabelsNotStated, {}, std::nullopt},
      {"the text from cells first, from the labels' extension",
       "", flags("<c:showVal val='1'/><c:showCatName val='1'/><c:extLst><c:ext uri='{A}'><c15:other/></c:ext>"
                 "<c:ext uri='{B}'><c15:showDataLabelsRange val='1'/></c:ext></c:extLst>"),
       model::kShowLabelsShown, {Part::text, Part::category_name, Part::value}, std::nullopt},
      {"the text from cells alone", flags("<c:showVal val='1'/>"),
       flags("<c:showVal val='0'/><c:extLst><c:ext><c15:showDataLabelsRange val='1'/></c:ext></c:extLst>"),
       model::kShowLabelsShown, {Part::text}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row runs under three kinds of group, since the outcome must not depend on the kind.
    for (const std::string group : {"pieChart", "doughnutChart", "barChart"}) {
      const auto chart = chart_of("<c:" + group + ">" + ser(c.series + "<c:val>" + num_lit({"59", "41"}) + "</c:val>") +
                                  c.group + "</c:" + group + ">");
      ASSERT_TRUE(chart);
      const model::ChartSeries& s = chart->series[0];
      EXPECT_EQ(s.show_labels, c.shown) << group;
      // The content is present exactly when the labels are shown; a hidden or unstated series must
      // not carry a parts list that could be mistaken for a setting.
      if (c.shown == model::kShowLabelsShown) {
        ASSERT_TRUE(s.label_content) << group;
        EXPECT_EQ(s.label_content->parts, c.parts) << group;
        EXPECT_EQ(s.label_content->separator, c.separator) << group;
      } else {
        EXPECT_FALSE(s.label_content) << group;
      }
    }
  }
  // The labels' text from cells: the cache of the series' range, a point it skips left empty.
  const auto cells = chart_of(
      "<c:barChart>" +
      ser("<c:val>" + num_lit({"1", "2", "3"}) + "</c:val><c:extLst><c:ext uri='{X}'><c15:datalabelsRange><c15:f>"
          "Sheet1!$D$2:$D$4</c15:f><c15:dlblRangeCache><c:ptCount val='3'/><c:pt idx='2'><c:v>gamma</c:v></c:pt>"
          "<c:pt idx='0'><c:v>alpha</c:v></c:pt></c15:dlblRangeCache></c15:datalabelsRange></c:ext></c:extLst>") +
      ser("<c:val>" + num_lit({"1"}) + "</c:val>") + "</c:barChart>");
  ASSERT_TRUE(cells);
  // The cache lists index 2 before index 0 and leaves out 1. Texts are placed by index up to the
  // declared count of 3, which gives "alpha", an empty text, "gamma".
  EXPECT_EQ(cells->series[0].label_texts,
            (std::vector<std::optional<std::string>>{"alpha", "", "gamma"}));
  // Without a range the list itself is empty, unlike a range whose points are blank.
  EXPECT_TRUE(cells->series[1].label_texts.empty());
  // A group's flags are the chart's; its separator may be a new line.
  const auto chart = chart_of("<c:pieChart>" + ser() +
                              flags("<c:showCatName val='1'/><c:showPercent val='1'/><c:separator>\n</c:separator>") +
                              "</c:pieChart>");
  ASSERT_TRUE(chart);
  EXPECT_TRUE(chart->data_labels);
  // Group flags end up on the chart, in data_label_content, and follow the same order of parts as
  // those of a series.
  EXPECT_EQ(chart->data_label_content.parts, (std::vector<Part>{Part::category_name, Part::percentage}));
  // A separator made of nothing but white space must survive; trimming it, as trendline names are
  // trimmed, would lose the line break.
  EXPECT_EQ(chart->data_label_content.separator, "\n");
}

// The angle data label text is turned by: a group's, a series' and a point's text properties
// each say theirs (rot in 60000ths of a degree, vertical text a quarter turn); a rot past a
// quarter turn, as office programs write where they state none, says nothing.
TEST(ChartParts, DataLabelAngles) {
  // Puts the given attributes on the body properties; the empty paragraph after them says nothing
  // about rotation.
  const auto body = [](const std::string& attrs) { return "<c:txPr><a:bodyPr " + attrs + "/><a:p/></c:txPr>"; };
  // Sample conversions: -5400000 / 60000 = -90 and 2700000 / 60000 = 45. 6000000 would be 100
  // degrees, beyond the quarter turn, so no angle is expected.
  const struct Case {
    const char* name;
    std::string attrs;
    std::optional<double> angle;
  } cases[] = {
      {"a quarter turn back", "rot='-5400000'", -90},
      {"an eighth of a turn", "rot='2700000' vert='horz'", 45},
      {"flat", "rot='0'", 0},
      {"none said", "rot='-60000000' vert='horz'", std::nullopt},
      {"past a quarter turn", "rot='6000000'", std::nullopt},
      {"vertical text", "vert='vert'", 90},
      {"vertical text read upwards", "vert='vert270'", -90},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string labels = "<c:dLbls>" + body(c.attrs) + "<c:showVal val='1'/></c:dLbls>";
    // The properties sit on the label of point 1 alone, while the enclosing dLbls states no
    // rotation.
    const std::string point = "<c:dLbls><c:dLbl><c:idx val='1'/>" + body(c.attrs) +
                              "<c:showVal val='1'/></c:dLbl><c:showVal val='1'/></c:dLbls>";
    // The same attributes are read at three levels, each in a chart of its own, so a value found
    // at the wrong level cannot hide behind another.
    const auto group = chart_of("<c:barChart>" + ser() + labels + "</c:barChart>");
    const auto series = chart_of("<c:barChart>" + ser(labels) + "</c:barChart>");
    const auto one = chart_of("<c:barChart>" + ser(point) + "</c:barChart>");
    ASSERT_TRUE(group && series && one);
    EXPECT_EQ(group->data_label_angle, c.angle);
    EXPECT_EQ(series->series[0].label_angle, c.angle);
    ASSERT_EQ(one->series[0].point_labels.size(), 1u);
    EXPECT_EQ(one->series[0].point_labels[0].angle, c.angle);
    // A point's angle stays with that point and is not raised to the series.
    EXPECT_FALSE(one->series[0].label_angle);
  }
}

// Checks the choice of the primary value axis and what is read from it, then number formats,
// logarithm bases and the order in which text sizes are looked up.
TEST(ChartAxes, PrimaryAxisCategoryAxisAndFormats) {
  // The braces are a placeholder that the lambda below replaces with a format code.
  const std::string cache = "<c:val><c:numRef><c:numCache><c:formatCode>{}</c:formatCode></c:numCache></c:numRef></c:val>";
  auto series_with_format = [&](const std::string& code) {
    // Works on a copy, because replacing the placeholder in the shared template would leave
    // nothing for the next call to find.
    std::string s = cache;
    s.replace(s.find("{}"), 2, code);
    return ser(s);
  };
  // Two value axes: the first at "r" crossing at max, the second at "l": the second is primary.
  const auto chart = chart_of(
      "<c:barChart>" + series_with_format("General") + "<c:axId val=\"5\"/><c:axId val=\"2\"/></c:barChart>"
      "<c:lineChart>" + ser() + "<c:axId val=\"5\"/><c:axId val=\"1\"/></c:lineChart>"
      "<c:valAx><c:axId val=\"1\"/><c:axPos val=\"r\"/><c:crosses val=\"max\"/></c:valAx>"
      "<c:valAx><c:axId val=\"2\"/><c:axPos val=\"l\"/><c:scaling><c:logBase val=\"10\"/><c:min val=\"-5\"/>"
      "<c:max val=\"nan\"/></c:scaling><c:majorGridlines/><c:minorGridlines/><c:majorUnit val=\"2.5\"/>"
      "<c:numFmt formatCode=\"0.0%\" sourceLinked=\"1\"/><c:title><c:tx><c:rich/></c:tx></c:title>"
      "<c:txPr><a:p><a:pPr><a:defRPr sz=\"0\"/><a:defRPr sz=\"1800\"/></a:pPr></a:p></c:txPr></c:valAx>"
      "<c:catAx><c:axId val=\"5\"/><c:scaling><c:orientation val=\"maxMin\"/></c:scaling><c:title><c:tx/></c:title>"
      "</c:catAx>",
      "<c:title><c:tx><c:rich><a:p><a:r><a:rPr sz=\"90000\"/><a:t>T</a:t></a:r></a:p></c:rich></c:tx></c:title>",
      "<c:txPr><a:p><a:pPr><a:defRPr sz=\"1000\"><a:noFill/></a:defRPr></a:pPr><a:r><a:rPr><a:solidFill>"
      "<a:srgbClr val=\"00FF00\"/></a:solidFill></a:rPr></a:r></a:p></c:txPr>");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->kind, kind::kCombo);
  // The bar group names axis 2, the primary one at the left, and the line group axis 1, which
  // crosses at the maximum.
  EXPECT_FALSE(chart->series[0].secondary);
  EXPECT_TRUE(chart->series[1].secondary);
  EXPECT_EQ(chart->log_base, 10);
  // The negative minimum is passed on as written, although the axis also states a logarithm base.
  EXPECT_EQ(chart->primary_axis.min, -5);
  // "nan" is not a usable bound, so the maximum stays unset.
  EXPECT_FALSE(chart->primary_axis.max);
  EXPECT_EQ(chart->primary_axis.major_unit, 2.5);
  EXPECT_TRUE(chart->major_gridlines && chart->minor_gridlines);
  EXPECT_EQ(chart->primary_number_format, "0.0%");  // the source says "General"
  // An empty rich text gives an empty title, while the tx without content on the category axis
  // gives the placeholder "Axis Title", in parallel with the chart title rules.
  EXPECT_EQ(chart->value_axis_title, "");
  EXPECT_EQ(chart->category_axis_title, "Axis Title");
  EXPECT_TRUE(chart->category_axis_reversed);
  // The size of 0 is passed over and the next one, 1800, gives 18. The chart space's 1000 does not
  // count, as an axis states a size.
  EXPECT_EQ(chart->axis_text_size, 18);
  // 90000 hundredths would be 900 points; sizes are held to 400.
  EXPECT_EQ(chart->title_text_size, 400);
  ASSERT_TRUE(chart->text_color);
  // The noFill in the default properties does not settle the colour; the search goes on to the
  // run's solid fill. The expected value comes from the colour reader itself, so the test does not
  // depend on how colours are stored.
  EXPECT_EQ(chart->text_color, dml_read_color(*pptx_xml_parse(std::string("<a:srgbClr val=\"00FF00\"/>"))));

  struct FormatCase {
    std::string num_fmt;
    std::string source;
    std::optional<std::string> want;
  };
  // A linked format uses the source's code, an unlinked one its own. With no numFmt the source is
  // used, and "General" counts as no format at all.
  const FormatCase formats[] = {
      {"<c:numFmt formatCode=\"0.0%\" sourceLinked=\"1\"/>", "#,##0", "#,##0"},
      {"<c:numFmt formatCode=\"0.0%\" sourceLinked=\"0\"/>", "#,##0", "0.0%"},
      {"", "", std::nullopt},
      {"", "0.00", "0.00"},
      {"<c:numFmt sourceLinked=\"1\"/>", "General", std::nullopt},
  };
  for (const FormatCase& f : formats) {
    // An empty source means a series with no number cache, not one whose format code is empty.
    const std::string s = f.source.empty() ? ser() : series_with_format(f.source);
    const auto c = chart_of("<c:barChart>" + s + "<c:axId val=\"7\"/></c:barChart><c:valAx><c:axId val=\"7\"/>" +
                            f.num_fmt + "</c:valAx>");
    EXPECT_EQ(c->primary_number_format, f.want) << f.num_fmt << " " << f.source;
  }
  struct LogCase {
    std::string base;
    std::optional<double> want;
  };
  // A base of 1.5 is refused while 2 and 10 are accepted. The pie group names no axis and the
  // value axis has no id, yet its scaling is still read.
  for (const LogCase& l : {LogCase{"1.5", std::nullopt}, LogCase{"10", 10.0}, LogCase{"2", 2.0}}) {
    const auto c = chart_of("<c:pieChart/><c:valAx><c:scaling><c:logBase val=\"" + l.base + "\"/></c:scaling></c:valAx>");
    EXPECT_EQ(c->log_base, l.want) << l.base;
  }
  // Chart-space text properties decide only when no axis or legend states a size.
  const auto space_size = chart_of("<c:pieChart/>", "", "<c:txPr><a:p><a:pPr><a:defRPr sz=\"1000\"/></a:pPr></a:p></c:txPr>");
  // 1000 hundredths give 10 points; with no axis or legend in the chart this is the one size
  // stated.
  EXPECT_EQ(space_size->axis_text_size, 10);
  EXPECT_FALSE(space_size->text_color);
}

TEST(ChartAxes, FillsAndTextSearches) {
  // Dereferences the parse result at once, so each text passed in must be well-formed.
  auto parse = [](const std::string& xml) { return *pptx_xml_parse(xml); };
  const auto solid_without_color = parse("<s><a:solidFill/><a:gradFill/></s>");
  // A solid fill without a colour ends the search with no fill; the gradient after it is not
  // considered.
  EXPECT_FALSE(chart_read_shape_fill(&solid_without_color));
  const auto patt_then_no = parse("<s><a:pattFill/><a:noFill/></s>");
  // A pattern fill, by contrast, is skipped and the search goes on to the noFill behind it.
  EXPECT_EQ(chart_read_shape_fill(&patt_then_no), model::Fill(model::NoFill{}));
  const auto grad = parse("<s><a:gradFill/></s>");
  EXPECT_TRUE(std::holds_alternative<model::GradientFill>(*chart_read_shape_fill(&grad)));
  // A defRPr without a usable solid fill does not end the colour search.
  const auto tx = parse("<t><a:p><a:pPr><a:defRPr><a:noFill/></a:defRPr></a:pPr><a:r><a:rPr><a:solidFill>"
                        "<a:srgbClr val=\"0000FF\"/></a:solidFill></a:rPr></a:r></a:p></t>");
  ASSERT_TRUE(chart_find_text_color(tx, 0));
  // The searches stop 8 levels below their start.
  std::string deep = "<t>";
  // Nine wrappers put the size one level too deep; the second half of the test uses eight, and
  // there it is still found.
  for (int i = 0; i < 9; ++i) deep += "<x>";
  deep += "<a:rPr sz=\"1200\"/>";
  for (int i = 0; i < 9; ++i) deep += "</x>";
  deep += "</t>";
  EXPECT_FALSE(chart_find_font_size(parse(deep), 0));
  std::string shallow = "<t>";
  for (int i = 0; i < 8; ++i) shallow += "<x>";
  shallow += "<a:rPr sz=\"1200\"/>";
  for (int i = 0; i < 8; ++i) shallow += "</x>";
  shallow += "</t>";
  EXPECT_EQ(chart_find_font_size(parse(shallow), 0), 12);
}

// Checks how the points of a reference turn into a list of texts, and how each list is charged to
// a budget that the references of a chart share.
TEST(ChartPoints, ReferenceTexts) {
  auto parse = [](const std::string& xml) { return *pptx_xml_parse(xml); };
  // Takes the budget by reference, so charges add up over the calls and the total can be checked
  // at the end.
  auto texts = [&](const std::string& xml, ChartPointBudget& budget) { return chart_read_point_texts(parse(xml), budget); };
  ChartPointBudget budget;
  using V = std::vector<std::string>;
  // The declared count sets the length, so the indexes without a point, 1, 2 and 4, become empty
  // texts.
  EXPECT_EQ(texts("<c:val><c:numRef><c:numCache><c:ptCount val=\"5\"/><c:pt idx=\"0\"><c:v>a</c:v></c:pt>"
                  "<c:pt idx=\"3\"><c:v>d</c:v></c:pt></c:numCache></c:numRef></c:val>",
                  budget),
            (V{"a", "", "", "d", ""}));
  // An index past the declared count stretches the list: index 6 makes seven entries, not two. The
  // second point with index 6 has no value and replaces "g" with an empty text.
  EXPECT_EQ(texts("<c:val><c:numLit><c:ptCount val=\"2\"/><c:pt idx=\"6\"><c:v>g</c:v></c:pt><c:pt idx=\"6\"/></c:numLit>"
                  "</c:val>",
                  budget),
            (V{"", "", "", "", "", "", ""}));
  // A string cache is preferred to a number literal even when it comes later in the markup.
  EXPECT_EQ(texts("<c:cat><c:numRef><c:numLit><c:pt><c:v>n</c:v></c:pt></c:numLit><c:strCache><c:pt><c:v>s</c:v>"
                  "</c:pt></c:strCache></c:numRef></c:cat>",
                  budget),
            V{"s"});
  // Multi-level categories use the first level, and its points are taken in the order written:
  // index 5 comes first and ends up at position 0.
  EXPECT_EQ(texts("<c:cat><c:multiLvlStrRef><c:multiLvlStrCache><c:lvl><c:pt idx=\"5\"><c:v>x</c:v></c:pt><c:pt idx=\"0\">"
                  "<c:v>y</c:v></c:pt><c:pt/></c:lvl><c:lvl><c:pt><c:v>outer</c:v></c:pt></c:lvl></c:multiLvlStrCache>"
                  "</c:multiLvlStrRef></c:cat>",
                  budget),
            (V{"x", "y", ""}));
  EXPECT_EQ(texts("<c:tx><c:v>Literal</c:v></c:tx>", budget), V{"Literal"});
  // A reference without a cache gives an empty list and costs nothing.
  EXPECT_EQ(texts("<c:tx><c:strRef><c:f>A1</c:f></c:strRef></c:tx>", budget), V{});
  // Each call is charged the length of its list: 5, 7, 1, 3 and 1 for the literal name, 17 in all.
  EXPECT_EQ(budget.left, kChartPointBudget - 5 - 7 - 1 - 3 - 1);

  // 250,000 declared points: a list of 100,000; idx 100,000 is ignored.
  ChartPointBudget big;
  const auto clamped = texts("<c:val><c:numLit><c:ptCount val=\"250000\"/><c:pt idx=\"100000\"><c:v>z</c:v></c:pt>"
                             "<c:pt idx=\"99999\"><c:v>last</c:v></c:pt></c:numLit></c:val>",
                             big);
  ASSERT_EQ(clamped.size(), kChartPointsPerReference);
  // With the list cut to 100,000 entries, index 99,999 is the last valid one.
  EXPECT_EQ(clamped.back(), "last");
  // Once the chart's budget is spent, references read as empty lists, a literal name included.
  big.left = 3;
  // Ten points are declared but 3 are left, so the list is shortened to 3 and not refused.
  EXPECT_EQ(texts("<c:val><c:numLit><c:ptCount val=\"10\"/></c:numLit></c:val>", big).size(), 3u);
  EXPECT_EQ(big.left, 0u);
  // A literal name costs one point, so it too is lost once nothing is left.
  EXPECT_EQ(texts("<c:tx><c:v>Late</c:v></c:tx>", big), V{});
  EXPECT_EQ(texts("<c:val><c:numLit><c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numLit></c:val>", big), V{});
}

TEST(ChartPoints, BudgetIsChargedInSeriesOrder) {
  // Ten series of 100,000 declared points spend the chart's 1,000,000; the
  // eleventh gets neither a name nor values.
  std::string plot = "<c:barChart>";
  // The tenth series' labels take their text from cells: that range is charged after its data.
  const std::string range = "<c:extLst><c:ext><c15:datalabelsRange><c15:dlblRangeCache><c:ptCount val=\"5\"/>"
                            "</c15:dlblRangeCache></c15:datalabelsRange></c:ext></c:extLst>";
  for (int i = 0; i < 11; ++i) {
    // Each series costs 100,000: one for the literal name and 99,999 for the values. The tenth
    // also has a range of label texts, written ahead of its values in the markup.
    plot += ser("<c:tx><c:v>S" + std::to_string(i) + "</c:v></c:tx>" + (i == 9 ? range : "") +
                "<c:val><c:numLit><c:ptCount val=\"99999\"/></c:numLit></c:val>");
  }
  const auto chart = chart_of(plot + "</c:barChart>");
  ASSERT_EQ(chart->series.size(), 11u);
  EXPECT_EQ(chart->series[9].name, "S9");
  EXPECT_EQ(chart->series[9].values.size(), 99999u);
  // Nine series use 900,000, and the tenth's name and values use the rest. Had the range been
  // charged in markup order, its 5 points would have come first and the values would have been cut
  // to 99,994.
  EXPECT_TRUE(chart->series[9].label_texts.empty());
  // The eleventh series is still present, so the series count is right even though its name and
  // values are empty.
  EXPECT_EQ(chart->series[10].name, "");
  EXPECT_TRUE(chart->series[10].values.empty());
}

}  // namespace chart_parts_test
}  // namespace quarvelin::pptx
