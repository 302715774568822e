// The chart page's one reader of its document: what a document made by the operations reads as,
// and what missing members and members of the wrong type read as (not given, never a throw).
#include "pages/chart_record.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelnor::pages {
namespace {

// Each call applies one operation to the same doc, which starts as null, so "create" must come
// first. The ASSERTs stop the test at a refused operation, because later expectations would
// otherwise read a half-built document.
TEST(ChartPageRecord, ReadsADocumentTheOperationsMade) {
  Json doc = nullptr;
  ASSERT_TRUE(chart_document_apply(doc, "create", Json::parse(R"({"type":"combo","title":"Churn",
    "categories":["Q1","Q2"],"series":[{"name":"Users","values":[10,20]},{"name":"Rate","values":[0.1,0.2]}]})")).ok);
  ASSERT_TRUE(chart_document_apply(doc, "setup_chart_type",
                                   Json::parse(R"({"combo":{"seriesTypes":[{"name":"Rate","type":"line"}],
                                     "rightAxisSeries":["Rate",0]}})")).ok);
  ASSERT_TRUE(chart_document_apply(doc, "configure_axes",
                                   Json::parse(R"({"target":"right","title":"Rate","min":0,"max":1})")).ok);
  ASSERT_TRUE(chart_document_apply(doc, "configure_axes",
                                   Json::parse(R"({"target":"bottom","overflowStrategy":"rotation"})")).ok);
  ASSERT_TRUE(chart_document_apply(doc, "format_numbers",
                                   Json::parse(R"({"target":"yAxis","decimals":1,"postfix":" pct"})")).ok);
  const ChartRecord r = chart_record_of(doc);
  EXPECT_EQ(r.type, "combo");
  EXPECT_EQ(r.title, "Churn");
  EXPECT_EQ(r.table.categories, (std::vector<std::string>{"Q1", "Q2"}));
  ASSERT_EQ(r.table.series.size(), 2u);
  // No operation gave a canvas size, so the record falls back to the default instead of leaving
  // the width empty.
  EXPECT_EQ(r.canvas_width, kDefaultCanvasWidth);
  ASSERT_EQ(r.setup.combo_series_types.size(), 1u);
  EXPECT_EQ(r.setup.combo_series_types[0].name, "Rate");
  EXPECT_EQ(r.setup.combo_series_types[0].type, "line");
  // Entries of rightAxisSeries may name a series or give its position: "Rate" fills name, and 0
  // fills index. Both stay in the order written.
  ASSERT_EQ(r.setup.combo_right_axis_series.size(), 2u);
  EXPECT_EQ(r.setup.combo_right_axis_series[0].name, "Rate");
  EXPECT_EQ(r.setup.combo_right_axis_series[1].index, 0);
  EXPECT_EQ(r.right.title, "Rate");
  EXPECT_EQ(r.right.max, 1.0);
  EXPECT_FALSE(r.left.title) << "the right axis's title stays on the right axis";
  EXPECT_EQ(r.bottom.overflow_strategy, "rotation");
  ASSERT_TRUE(r.y_axis_format);
  EXPECT_EQ(r.y_axis_format->decimals, 1.0);
  EXPECT_EQ(r.y_axis_format->postfix, " pct");
  // format_numbers was applied to yAxis alone, so the data label format must stay unset.
  EXPECT_FALSE(r.data_label_format);
}

TEST(ChartPageRecord, MissingMembersAndWrongTypesReadAsNotGiven) {
  // Four documents that hold nothing readable: null, an array, an empty object, and an object
  // whose members all have the wrong type. All must give the same empty record. The text streamed
  // after each check tells which document failed.
  for (const char* text : {R"(null)", R"([1,2])", R"({})",
                           R"({"chartType":7,"title":["x"],"seriesData":"no","canvas":{"width":"9"},"colors":3,
                               "series":{"name":"S"},"axes":[],"furniture":{"legend":"yes"},"numberFormats":{"yAxis":1},
                               "setup":{"combo":{"seriesTypes":{},"rightAxisSeries":"S"}},"layout":{"orientation":1},
                               "houseStyle":{"title":[]},"annotations":{"id":"a"},"textBoxes":"box","pointColors":[]})"}) {
    const ChartRecord r = chart_record_of(Json::parse(text));
    EXPECT_EQ(r.type, "") << text;
    EXPECT_EQ(r.title, "") << text;
    EXPECT_TRUE(r.table.categories.empty() && r.table.series.empty()) << text;
    // The width "9" is a string and is not converted to a number, so the default applies here too.
    EXPECT_EQ(r.canvas_width, kDefaultCanvasWidth) << text;
    EXPECT_FALSE(r.palette) << text;
    EXPECT_TRUE(r.series_styles.empty()) << text;
    EXPECT_FALSE(r.left.title || r.left.min || r.bottom.overflow_strategy) << text;
    EXPECT_FALSE(r.furniture.legend) << text;
    EXPECT_FALSE(r.y_axis_format) << text;
    EXPECT_TRUE(r.setup.combo_series_types.empty() && r.setup.combo_right_axis_series.empty()) << text;
    EXPECT_FALSE(r.horizontal) << text;
    EXPECT_FALSE(r.house.title_visible) << text;
    EXPECT_TRUE(r.annotations.empty() && r.text_boxes.empty() && r.point_colors.empty()) << text;
  }
}

// A bad entry inside a list loses its own value but keeps its slot, so the entries after it stay
// at their positions. A bad member inside an entry costs that member and leaves its neighbours
// readable.
TEST(ChartPageRecord, EntriesOfTheWrongShapeKeepWhatTheyCanSay) {
  Json doc = Json::parse(R"({"chartType":"bar",
    "colors":["#ff0000",5,null],
    "series":["S1",{"name":"S2","color":7,"visible":false,"categoryColors":[3,{"category":"B","color":"#00ff00"},
      {"categoryIndex":1.0,"category":-2,"color":"#0000ff"}],"line":{"width":"2"}}],
    "axes":{"left":{"min":0,"max":"9","tickInterval":2,"gridlines":0}},
    "annotations":[4,{"kind":"cagr","startCategory":1.5,"endCategory":"B","seriesIndex":null,
      "startSeriesIndex":"x","endSeriesName":"S2"}],
    "textBoxes":[{"text":"<b>Hi</b>","positionRelativeTo":"fullChart","width":-3}],
    "pointColors":{"P":"#123456","Q":1}})");
  // JSON text has no way to write infinity, so the value is put into the parsed document
  // afterwards.
  doc["axes"]["left"]["min"] = std::numeric_limits<double>::infinity();
  const ChartRecord r = chart_record_of(doc);
  ASSERT_TRUE(r.palette);
  ASSERT_EQ(r.palette->size(), 3u);
  EXPECT_EQ((*r.palette)[0], "#ff0000");
  // The 5 becomes an empty slot. Dropping it would shift later colours onto the wrong series,
  // hence the size of 3 above.
  EXPECT_FALSE((*r.palette)[1]);
  ASSERT_EQ(r.series_styles.size(), 2u);
  EXPECT_FALSE(r.series_styles[0].name) << "a style that is not an object names no series";
  const ChartSeriesStyle& s2 = r.series_styles[1];
  // Compared by address: style_of points into the record's own series_styles, so the pointer is
  // good only as long as the record. "S1" was a bare string, so no style goes by that name.
  EXPECT_EQ(r.style_of("S2"), &s2);
  EXPECT_EQ(r.style_of("S1"), nullptr);
  EXPECT_FALSE(s2.color);
  EXPECT_TRUE(s2.color_given) << "a colour of the wrong type is still a colour asked for";
  EXPECT_EQ(s2.visible, false);
  ASSERT_EQ(s2.category_colors.size(), 3u);
  EXPECT_FALSE(s2.category_colors[0].index || s2.category_colors[0].category || s2.category_colors[0].color);
  EXPECT_EQ(s2.category_colors[1].category, "B");
  // The entry holds categoryIndex 1.0 and category -2. The whole number 1.0 counts as an index
  // although it is written as a float, while -2 cannot be one and does not displace it.
  EXPECT_EQ(s2.category_colors[2].index, 1u) << "a negative category leaves the categoryIndex";
  EXPECT_FALSE(s2.line_width);
  EXPECT_FALSE(r.left.min) << "numbers only when finite";
  EXPECT_FALSE(r.left.max);
  EXPECT_EQ(r.left.tick_interval, 2.0);
  EXPECT_FALSE(r.left.gridlines);
  ASSERT_EQ(r.annotations.size(), 2u);
  EXPECT_EQ(r.annotations[0].kind, "");
  const ChartAnnotation& a = r.annotations[1];
  // A reference that was written but can't be used differs from one that is absent: given stays
  // true, index stays empty, and the JSON text is kept. That is why the string "x" below is kept
  // with its quotes.
  EXPECT_TRUE(a.start_category.given);
  EXPECT_FALSE(a.start_category.index) << "1.5 is no index";
  EXPECT_EQ(a.start_category.written, "1.5");
  EXPECT_EQ(a.end_category.name, "B");
  EXPECT_FALSE(a.series.index_given) << "a null index is not given";
  EXPECT_TRUE(a.start_series.index_given);
  EXPECT_FALSE(a.start_series.index);
  EXPECT_EQ(a.start_series.index_written, "\"x\"");
  EXPECT_EQ(a.end_series.name, "S2");
  // The entry has no dash style, so this is the default.
  EXPECT_EQ(a.dash_style, "solid");
  ASSERT_EQ(r.text_boxes.size(), 1u);
  EXPECT_TRUE(r.text_boxes[0].full_chart);
  EXPECT_EQ(r.text_boxes[0].width, -3.0) << "bounds are the drawing's";
  // Q is left out altogether. A map entry is found by its key, so no empty slot is needed to hold
  // a position, unlike in the lists above.
  EXPECT_EQ(r.point_colors, (std::map<std::string, std::string>{{"P", "#123456"}}));
}

}  // namespace
}  // namespace pelnor::pages
