// What lies over what on a deck's chart, checked on pixels: a combo's groups in the order its
// chart part lists them, every data label over all the marks, and the text that states no
// colour (data labels, a radar's labels, the chart's own title, axis text and legend) in one
// that reads over what lies under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/num.h"
#include "chart_support.h"
#include "deck_chart_xml.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/chart/chart_paint.h"

namespace quarvelin::render {
namespace deck_layers {

using namespace chart_testing;

// ---- A chart part as office programs write it ----------------------------------------------

struct Series {
  std::vector<double> values;
  std::string fill;     // an srgbClr value; empty: the palette
  bool labels = false;  // its values shown, where `position` says (or unsaid)
  std::string position;
};

// One group of the plot area (barChart, areaChart, lineChart, radarChart ...) and its series.
struct Group {
  std::string name, head;
  std::vector<Series> series;
};

struct Part {
  std::vector<Group> groups;  // in the order the plot area lists them
  std::vector<std::string> categories;
  std::string title;         // a title of its own text, or none
  bool legend = false;       // on the right
  std::string axis_title;    // the value axis's, or none
  std::string label_color;   // the data labels' stated colour, or none
  std::string text_color;    // the chart's own text colour (chartSpace txPr), or none
};

std::string rich(const std::string& text) {
  return "<c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></c:rich></c:tx>";
}

std::string chart_part(const Part& p) {
  std::string xml =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
      "<c:chartSpace xmlns:c='http://schemas.openxmlformats.org/drawingml/2006/chart' "
      "xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main'><c:lang val='en-US'/><c:chart>";
  xml += p.title.empty() ? "<c:autoTitleDeleted val='1'/>" : "<c:title>" + rich(p.title) + "<c:overlay val='0'/></c:title>";
  xml += "<c:plotArea><c:layout/>";
  std::size_t index = 0;
  bool radar = false;
  for (const Group& g : p.groups) {
    radar = radar || g.name == "radarChart";
    xml += "<c:" + g.name + ">" + g.head + "<c:varyColors val='0'/>";
    for (const Series& s : g.series) {
      const std::string j = std::to_string(index++);
      std::vector<std::string> values;
      for (const double v : s.values) values.push_back(base::format_f64_shortest_fixed(v));
      xml += "<c:ser><c:idx val='" + j + "'/><c:order val='" + j + "'/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f>" +
             point_cache({"Series " + j}, false) + "</c:strRef></c:tx>";
      if (!s.fill.empty()) xml += "<c:spPr><a:solidFill><a:srgbClr val='" + s.fill + "'/></a:solidFill></c:spPr>";
      if (s.labels) {
        xml += "<c:dLbls><c:spPr><a:noFill/></c:spPr>" + text_props(p.label_color) +
               (s.position.empty() ? "" : "<c:dLblPos val='" + s.position + "'/>") +
               "<c:showLegendKey val='0'/><c:showVal val='1'/><c:showCatName val='0'/><c:showSerName val='0'/>"
               "<c:showPercent val='0'/><c:showBubbleSize val='0'/></c:dLbls>";
      }
      xml += "<c:cat><c:strRef><c:f>Sheet1!$A$2</c:f>" + point_cache(p.categories, false) + "</c:strRef></c:cat>";
      xml += "<c:val><c:numRef><c:f>Sheet1!$B$2</c:f>" + point_cache(values, true) + "</c:numRef></c:val></c:ser>";
    }
    xml += "<c:axId val='10'/><c:axId val='20'/></c:" + g.name + ">";
  }
  xml += "<c:catAx><c:axId val='10'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
         "<c:axPos val='b'/><c:crossAx val='20'/></c:catAx>"
         "<c:valAx><c:axId val='20'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
         "<c:axPos val='l'/>" + std::string(radar ? "<c:majorGridlines/>" : "") +
         (p.axis_title.empty() ? "" : "<c:title>" + rich(p.axis_title) + "<c:overlay val='0'/></c:title>") +
         "<c:numFmt formatCode='General' sourceLinked='1'/><c:crossAx val='10'/></c:valAx></c:plotArea>";
  if (p.legend) xml += "<c:legend><c:legendPos val='r'/><c:overlay val='0'/></c:legend>";
  xml += "<c:plotVisOnly val='1'/></c:chart>";
  if (!p.text_color.empty()) xml += text_props(p.text_color);
  return xml + "</c:chartSpace>";
}

model::Chart read(const Part& p) { return chart_from_xml(chart_part(p)); }

// ---- Drawing on a slide --------------------------------------------------------------------

constexpr double kW = 300, kH = 200, kScale = 2;
constexpr model::Rgba kWhite = model::rgba(255, 255, 255);
constexpr model::Rgba kNavy = model::rgba(0x10, 0x1C, 0x3C);
constexpr model::Rgba kForest = model::rgba(0x14, 0x30, 0x1C);
constexpr model::Rgba kMagenta = model::rgba(0xFF, 0x00, 0xFF);

struct Picture {
  CanvasPixels pixels;
  ChartLayout layout;
  model::Rgba at(std::size_t x, std::size_t y) const {
    const std::uint8_t* p = &pixels.rgba[(y * pixels.width + x) * 4];
    return model::rgba(p[0], p[1], p[2]);
  }
};

// The chart on a white slide, or on a dark picture (blocks of navy and dark green, 30 x 20
// points each) that the slide painted under it.
Picture draw_on(const model::Chart& chart, bool dark_picture) {
  Picture out;
  RenderCanvas canvas(static_cast<std::uint32_t>(kW * kScale), static_cast<std::uint32_t>(kH * kScale));
  canvas_set_solid_paint(canvas, paint_color_with_opacity(kWhite, 1));
  canvas_fill_rect(canvas, 0, 0, kW * kScale, kH * kScale);
  if (dark_picture) {
    constexpr std::uint32_t kBlocksX = 10, kBlocksY = 10;
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < kBlocksY; ++y) {
      for (std::uint32_t x = 0; x < kBlocksX; ++x) {
        const model::Rgba c = (x + y) % 2 ? kNavy : kForest;
        rgba.insert(rgba.end(), {model::rgba_red(c), model::rgba_green(c), model::rgba_blue(c), 255});
      }
    }
    canvas_set_image_paint(canvas, ImagePaint{pixmap_from_premultiplied_rgba(kBlocksX, kBlocksY, rgba), Extend::pad,
                                              Extend::pad, Sampling::nearest, 1});
    canvas_set_paint_transform(canvas, Affine{kW * kScale / kBlocksX, 0, 0, kH * kScale / kBlocksY, 0, 0});
    canvas_fill_rect(canvas, 0, 0, kW * kScale, kH * kScale);
    canvas_set_paint_transform(canvas, Affine{});
  }
  render_chart_frame(canvas, theme_colors(), chart, Affine{kScale, 0, 0, kScale, 0, 0}, kW, kH, out.layout);
  out.pixels = canvas.finish();
  return out;
}

// How a text reads where it is drawn: its glyph pixels (those fully magenta when it is drawn in
// magenta and not under it when it is drawn invisible) and the lowest contrast between the
// drawing and what lies under it there.
struct Reading {
  std::string text;
  std::size_t glyphs = 0;
  double lowest = 21;
};

// Each text box of the kinds drawn, read with the text colour that `colour` sets: drawn as the
// part says, in magenta, and invisible. Pixels on the edge between two colours of what lies
// under it (a blend of both) are left out.
std::vector<Reading> readings(const Part& part, bool dark_picture, std::span<const ChartBoxKind> kinds,
                              std::string Part::*colour) {
  Part pure = part, none = part;
  pure.*colour = "FF00FF";
  none.*colour = "FF00FF/0";
  const Picture drawn = draw_on(read(part), dark_picture), magenta = draw_on(read(pure), dark_picture),
                bare = draw_on(read(none), dark_picture);
  const auto flat = [&](std::size_t x, std::size_t y) {
    for (std::size_t v = y > 0 ? y - 1 : 0; v <= y + 1 && v < bare.pixels.height; ++v)
      for (std::size_t u = x > 0 ? x - 1 : 0; u <= x + 1 && u < bare.pixels.width; ++u)
        if (!same_color(bare.at(u, v), bare.at(x, y), 6)) return false;
    return true;
  };
  std::vector<Reading> out;
  for (const ChartLayoutBox& b : magenta.layout.boxes) {
    if (std::find(kinds.begin(), kinds.end(), b.kind) == kinds.end() || b.text.empty()) continue;
    const ChartRect& r = b.ink.x1 > b.ink.x0 ? b.ink : b.box;
    Reading reading{b.text};
    const auto from = [](double v, double most) { return static_cast<std::size_t>(std::clamp(v, 0.0, most)); };
    for (std::size_t y = from(r.y0, kH * kScale); y < from(r.y1 + 1, kH * kScale); ++y) {
      for (std::size_t x = from(r.x0, kW * kScale); x < from(r.x1 + 1, kW * kScale); ++x) {
        if (!same_color(magenta.at(x, y), kMagenta, 8) || same_color(bare.at(x, y), kMagenta, 8) || !flat(x, y)) continue;
        ++reading.glyphs;
        reading.lowest = std::min(reading.lowest, chart_contrast_ratio(drawn.at(x, y), bare.at(x, y)));
      }
    }
    out.push_back(std::move(reading));
  }
  return out;
}

std::vector<std::string> names(std::size_t n) {
  static const char* const kNames[] = {"North", "South", "East", "West", "Upper", "Lower"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(kNames[i % 6]);
  return out;
}

const std::string kColumns = "<c:barDir val='col'/><c:grouping val='clustered'/><c:gapWidth val='100'/>";
const std::string kArea = "<c:grouping val='standard'/>";

// ---- A combo's groups ------------------------------------------------------------------------

// The groups are drawn in the order the chart part lists them: an area listed before the
// columns lies behind them, one listed after them over them; either way the columns' labels
// lie over both and read there.
TEST(DeckChartLayers, ACombosGroupsStandInTheOrderItsPartListsThem) {
  const Group columns{"barChart", kColumns, {{{4, 5, 3, 4}, "1F3864", true, "ctr"}}};
  const Group area{"areaChart", kArea, {{{6, 6, 6, 6}, "A9D18E", false, ""}}};
  const model::Rgba column_fill = model::rgba(0x1F, 0x38, 0x64);
  for (const bool area_first : {true, false}) {
    SCOPED_TRACE(area_first ? "the area listed first" : "the columns listed first");
    Part p;
    p.groups = area_first ? std::vector<Group>{area, columns} : std::vector<Group>{columns, area};
    p.categories = names(4);
    const Picture d = draw_on(read(p), false);
    const auto bars = d.layout.all(ChartBoxKind::bar);
    ASSERT_EQ(bars.size(), 4u);
    for (const ChartLayoutBox* bar : bars) {
      // Low in the column, clear of its label.
      const auto x = static_cast<std::size_t>((bar->box.x0 + bar->box.x1) / 2);
      const auto y = static_cast<std::size_t>(bar->box.y1 - 4);
      const model::Rgba seen = d.at(x, y);
      // The column as painted, or the translucent area over it.
      EXPECT_EQ(same_color(seen, column_fill, 2), area_first) << std::hex << seen;
    }
    const ChartBoxKind labels[] = {ChartBoxKind::data_label};
    const auto read_labels = readings(p, false, labels, &Part::label_color);
    ASSERT_EQ(read_labels.size(), 4u);
    for (const Reading& r : read_labels) {
      EXPECT_GT(r.glyphs, 0u) << r.text << ": covered";
      EXPECT_GE(r.lowest, 1.5) << r.text;
    }
  }
}

// ---- Text that states no colour ------------------------------------------------------------

// A filled radar's labels are judged on the polygons they lie over, as every kind's are: the
// labels of a series inside a dark one read at 3:1 and more (the rule's own bound on one fill),
// where the chart's grey stood near 1.2:1.
TEST(DeckChartLayers, ARadarsLabelsReadOverItsFilledSeries) {
  Part p;
  p.groups = {{"radarChart",
               "<c:radarStyle val='filled'/>",
               {{{9, 9, 9, 9, 9}, "1F3864", false, ""}, {{5, 6, 5, 6, 5}, "203864", true, ""}}}};
  p.categories = names(5);
  const ChartBoxKind labels[] = {ChartBoxKind::data_label};
  const auto read_labels = readings(p, false, labels, &Part::label_color);
  ASSERT_EQ(read_labels.size(), 5u);
  for (const Reading& r : read_labels) {
    EXPECT_GT(r.glyphs, 0u) << r.text << ": covered";
    EXPECT_GE(r.lowest, 3.0) << r.text;
  }
}

// The chart's own text that states no colour (its title, axis title, axis labels and legend) reads
// at 4.5:1 and more over a dark picture the slide painted under the chart, turned text too; over
// a white slide it keeps the chart's grey; a colour the chart states holds over the picture.
TEST(DeckChartLayers, TheChartsOwnTextReadsOverADarkPictureUnderIt) {
  Part p;
  p.groups = {{"barChart", kColumns, {{{4, 5, 3, 4}, "A9D18E", false, ""}, {{2, 3, 4, 1}, "F4B183", false, ""}}}};
  p.categories = {"North", "South", "East", "Far West End"};
  p.title = "Sales by region";
  p.axis_title = "Units";
  p.legend = true;
  const ChartBoxKind own[] = {ChartBoxKind::title, ChartBoxKind::axis_title, ChartBoxKind::tick_label,
                              ChartBoxKind::legend_entry};
  {
    SCOPED_TRACE("over a dark picture");
    const auto read_text = readings(p, true, own, &Part::text_color);
    ASSERT_GE(read_text.size(), 12u);  // the title, the axis title, 4 + 2 labels and 2 entries at least
    for (const Reading& r : read_text) {
      EXPECT_GT(r.glyphs, 0u) << r.text;
      EXPECT_GE(r.lowest, 4.5) << r.text;
    }
  }
  const model::Rgba grey = model::rgba(0x59, 0x59, 0x59);
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "a stated colour over a dark picture" : "no colour stated on a white slide");
    Part q = p;
    if (dark) q.text_color = "595959";
    const Picture d = draw_on(read(q), dark);
    std::size_t texts = 0;
    for (const ChartLayoutBox& b : d.layout.boxes) {
      if (std::find(std::begin(own), std::end(own), b.kind) == std::end(own) || b.text.empty()) continue;
      ++texts;
      EXPECT_EQ(b.color, grey) << b.text;
    }
    EXPECT_GE(texts, 12u);
  }
}

}  // namespace deck_layers
}  // namespace quarvelin::render
