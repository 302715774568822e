// The colour of deck chart labels that state none, checked on pixels: every glyph of every
// label stands out from what lies under that very pixel, over marks far larger and far smaller
// than the label, fills from dark to light, every position a kind offers, on white and dark
// slides; and charts on dark colour maps and transparent fills over a dark slide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "base/num.h"
#include "chart_support.h"
#include "deck_chart_xml.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_label_color.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/state.h"
#include "testing/zip_fixtures.h"

namespace quarvelin::render {
namespace label_colour {

using namespace chart_testing;

// ---- A chart part as office programs write it ----------------------------------------------

struct Series {
  std::vector<double> values;
  std::string fill;  // an srgbClr value; empty: the palette
  std::string alpha;  // the fill's alpha in 1/1000 %, empty for opaque
  // Pies and doughnuts colour their slices by point: the fill is given to every other point
  // (every point where `all_points`), the palette keeps the rest.
  bool points = false, all_points = false;
};

// A second group of a combo chart, on the same axes.
struct Group {
  std::string group, head;
  std::vector<Series> series;
};

struct Part {
  std::string group = "barChart";
  std::string head;  // barDir and grouping
  std::vector<Series> series;
  std::vector<std::string> categories;
  std::string tail;  // gapWidth, overlap, holeSize
  bool axes = true;
  // The labels: none, or their flags, position and format; in a stated colour where given.
  bool labels = true;
  bool category = false;
  std::string position;  // a dLblPos value, or empty
  std::string format = "General";
  std::string label_color;  // an srgbClr value, or empty
  std::string chart_text_color;  // the chart's own text colour (chartSpace txPr), or empty
  std::string axis_text_color;   // both axes' text colour, or empty
  std::string chart_fill;        // the chart area's srgbClr, or empty for none
  std::vector<Group> also;       // the groups drawn after the first in a combo
  std::vector<double> sizes;     // every bubble series' sizes
};

std::string chart_part(const Part& p) {
  const auto flag = [](const char* name, bool on) { return std::string("<c:") + name + " val='" + (on ? "1" : "0") + "'/>"; };
  std::string xml =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
      "<c:chartSpace xmlns:c='http://schemas.openxmlformats.org/drawingml/2006/chart' "
      "xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main'><c:lang val='en-US'/>"
      "<c:chart><c:autoTitleDeleted val='1'/><c:plotArea><c:layout/><c:" + p.group + ">" + p.head +
      "<c:varyColors val='" + (p.group == "pieChart" || p.group == "doughnutChart" ? "1" : "0") + "'/>";
  std::size_t index = 0;
  const auto series_xml = [&](const Series& s) {
    const std::size_t j = index++;
    std::string xml;
    std::vector<std::string> values;
    for (const double v : s.values) values.push_back(base::format_f64_shortest_fixed(v));
    xml += "<c:ser><c:idx val='" + std::to_string(j) + "'/><c:order val='" + std::to_string(j) +
           "'/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f>" + point_cache({"S" + std::to_string(j + 1)}, false) +
           "</c:strRef></c:tx>";
    if (!s.fill.empty() && !s.points) xml += "<c:spPr>" + solid_fill(s.fill, s.alpha) + "</c:spPr>";
    for (std::size_t i = 0; s.points && !s.fill.empty() && i < s.values.size(); i += s.all_points ? 1 : 2) {
      xml += "<c:dPt><c:idx val='" + std::to_string(i) + "'/><c:bubble3D val='0'/><c:spPr>" + solid_fill(s.fill, s.alpha) +
             "</c:spPr></c:dPt>";
    }
    if (p.labels) {
      xml += "<c:dLbls><c:numFmt formatCode='" + p.format + "' sourceLinked='0'/><c:spPr><a:noFill/></c:spPr>" +
             text_props(p.label_color) + (p.position.empty() ? "" : "<c:dLblPos val='" + p.position + "'/>") +
             flag("showLegendKey", false) + flag("showVal", true) + flag("showCatName", p.category) +
             flag("showSerName", false) + flag("showPercent", false) + flag("showBubbleSize", false) + "</c:dLbls>";
    }
    xml += "<c:cat><c:strRef><c:f>Sheet1!$A$2</c:f>" + point_cache(p.categories, false) + "</c:strRef></c:cat>";
    xml += "<c:val><c:numRef><c:f>Sheet1!$B$2</c:f>" + point_cache(values, true) + "</c:numRef></c:val>";
    if (!p.sizes.empty()) {
      std::vector<std::string> sizes;
      for (const double v : p.sizes) sizes.push_back(base::format_f64_shortest_fixed(v));
      xml += "<c:bubbleSize><c:numRef><c:f>Sheet1!$C$2</c:f>" + point_cache(sizes, true) + "</c:numRef></c:bubbleSize>";
    }
    return xml + "</c:ser>";
  };
  for (const Series& s : p.series) xml += series_xml(s);
  xml += "<c:dLbls>" + flag("showVal", false) + "</c:dLbls>" + p.tail;
  if (p.axes) xml += "<c:axId val='10'/><c:axId val='20'/>";
  xml += "</c:" + p.group + ">";
  for (const Group& g : p.also) {
    xml += "<c:" + g.group + ">" + g.head + "<c:varyColors val='0'/>";
    for (const Series& s : g.series) xml += series_xml(s);
    xml += "<c:axId val='10'/><c:axId val='20'/></c:" + g.group + ">";
  }
  if (p.axes) {
    const std::string axis_text = p.axis_text_color.empty() ? "" : text_props(p.axis_text_color);
    xml += "<c:catAx><c:axId val='10'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
           "<c:axPos val='b'/>" + axis_text + "<c:crossAx val='20'/></c:catAx>"
           "<c:valAx><c:axId val='20'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
           "<c:axPos val='l'/><c:numFmt formatCode='General' sourceLinked='1'/>" + axis_text +
           "<c:crossAx val='10'/></c:valAx>";
  }
  xml += "</c:plotArea><c:plotVisOnly val='1'/></c:chart>";
  if (!p.chart_fill.empty()) xml += "<c:spPr>" + solid_fill(p.chart_fill) + "</c:spPr>";
  if (!p.chart_text_color.empty()) xml += text_props(p.chart_text_color);
  return xml + "</c:chartSpace>";
}

model::Chart read(const Part& p) { return chart_from_xml(chart_part(p)); }

// ---- Drawing on a slide --------------------------------------------------------------------

constexpr double kW = 300, kH = 200, kScale = 2;
constexpr model::Rgba kNavy = model::rgba(0x10, 0x1C, 0x3C);
constexpr model::Rgba kMagenta = model::rgba(0xFF, 0x00, 0xFF);

// The slide under the chart while it is drawn, as the slide renderer leaves it.
class SlideUnder {
 public:
  // `styled`: as a background taken from the theme's styles, its placeholder colour given.
  explicit SlideUnder(std::optional<model::Rgba> color, bool styled = false) {
    if (styled && color) {
      render_state().background = BackgroundRecord{model::fill_solid(model::Color::scheme(model::SchemeSlot::kPhClr)),
                                                   *color, theme_colors(), Affine{}};
    } else if (color) {
      render_state().background = BackgroundRecord{solid(*color), std::nullopt, theme_colors(), Affine{}};
    }
  }
  ~SlideUnder() { render_state().background.reset(); }
};

struct Picture {
  CanvasPixels pixels;
  ChartLayout layout;
  model::Rgba at(std::size_t x, std::size_t y) const {
    const std::uint8_t* p = &pixels.rgba[(y * pixels.width + x) * 4];
    return model::rgba(p[0], p[1], p[2]);
  }
  // Whether the pixel lies inside one colour rather than on the edge between two, where it is
  // a blend of both.
  bool flat(std::size_t x, std::size_t y) const;
};

bool Picture::flat(std::size_t x, std::size_t y) const {
  for (std::size_t v = y > 0 ? y - 1 : 0; v <= y + 1 && v < pixels.height; ++v)
    for (std::size_t u = x > 0 ? x - 1 : 0; u <= x + 1 && u < pixels.width; ++u)
      if (!same_color(at(u, v), at(x, y), 6)) return false;
  return true;
}

// A slide painted with more than one colour: a gradient from navy at the left to white at the
// right, or a picture of navy and white blocks.
enum class Ground { plain, gradient, picture };

void paint_ground(RenderCanvas& canvas, Ground ground) {
  const auto paint = [](model::Rgba c) { return paint_color_with_opacity(c, 1); };
  if (ground == Ground::gradient) {
    GradientPaint g;
    g.start = {0, 0}, g.end = {kW * kScale, 0};
    g.stops = {{0, paint(kNavy)}, {1, paint(model::rgba(255, 255, 255))}};
    canvas_set_gradient_paint(canvas, std::move(g));
  } else {
    // Blocks of 60 x 40 points, navy and white by turns along rows and columns.
    constexpr std::uint32_t kBlocksX = 5, kBlocksY = 5;
    const model::Rgba blocks[] = {kNavy, model::rgba(255, 255, 255)};
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < kBlocksY; ++y) {
      for (std::uint32_t x = 0; x < kBlocksX; ++x) {
        const model::Rgba c = blocks[(x + y) % 2];
        rgba.insert(rgba.end(), {model::rgba_red(c), model::rgba_green(c), model::rgba_blue(c), 255});
      }
    }
    canvas_set_image_paint(canvas, ImagePaint{pixmap_from_premultiplied_rgba(kBlocksX, kBlocksY, rgba), Extend::pad,
                                              Extend::pad, Sampling::nearest, 1});
    canvas_set_paint_transform(canvas, Affine{kW * kScale / kBlocksX, 0, 0, kH * kScale / kBlocksY, 0, 0});
  }
  canvas_fill_rect(canvas, 0, 0, kW * kScale, kH * kScale);
  canvas_set_paint_transform(canvas, Affine{});
}

Picture draw_on(const model::Chart& chart, std::optional<model::Rgba> slide, bool styled = false,
                Ground ground = Ground::plain) {
  const model::ColorContext colors = theme_colors();
  const SlideUnder under(ground == Ground::plain ? slide : std::nullopt, styled);
  Picture out;
  RenderCanvas canvas(static_cast<std::uint32_t>(kW * kScale), static_cast<std::uint32_t>(kH * kScale));
  const model::Rgba back = slide.value_or(model::rgba(255, 255, 255));
  canvas_set_solid_paint(canvas, paint_color_with_opacity(back, 1));
  canvas_fill_rect(canvas, 0, 0, kW * kScale, kH * kScale);
  if (ground != Ground::plain) paint_ground(canvas, ground);
  render_chart_frame(canvas, colors, chart, Affine{kScale, 0, 0, kScale, 0, 0}, kW, kH, out.layout);
  out.pixels = canvas.finish();
  return out;
}

// A glyph pixel stands out where its colour and what lies under it differ by this much at least:
// well above a colour drawn on itself (1:1), below any two colours one tells apart at a glance.
constexpr double kStandsOut = 1.3;

struct Tally {
  std::size_t labels = 0, glyph_pixels = 0, lost_pixels = 0, labels_with_part_lost = 0;
  // Labels with a part lost whatever their colour: over a picture of dark and light blocks and a
  // mid-tone mark, neither text colour nor the one between them stands out from all three
  // where the label's ink lies.
  std::size_t lost_whatever_colour = 0;
  std::vector<std::string> lost;  // which, for the failure message
};

// Draws the chart with its labels in their own colours, in pure magenta, and invisible;
// the glyph pixels are those fully magenta in the second drawing, and each must stand out, in
// the first, from the third at that pixel. Pixels on the edge between two colours of the third
// (a blend of both) and where two labels overlap are left out: no colour stands out from all
// of those.
void check_labels_stand_out(const Part& part, std::optional<model::Rgba> slide, const std::string& name,
                            Tally& tally, Ground ground = Ground::plain) {
  // Labels drawn fully transparent leave the chart as it is laid out with them (a pie makes
  // room for labels past its arc) while drawing none of their glyphs.
  Part stated = part, none = part;
  stated.label_color = "FF00FF";
  none.label_color = "FF00FF/0";
  const Picture drawn = draw_on(read(part), slide, false, ground), pure = draw_on(read(stated), slide, false, ground),
                bare = draw_on(read(none), slide, false, ground);
  const auto labels = pure.layout.all(ChartBoxKind::data_label);
  // How many labels' boxes (a pixel around each) reach each pixel.
  std::vector<std::uint16_t> reach(std::size_t{pure.pixels.width} * pure.pixels.height, 0);
  for (const ChartLayoutBox* other : labels) {
    const ChartRect& o = other->ink.x1 > other->ink.x0 ? other->ink : other->box;
    const auto from = [](double v) { return static_cast<std::size_t>(std::max(std::ceil(v - 1), 0.0)); };
    for (std::size_t y = from(o.y0); y <= o.y1 + 1 && y < pure.pixels.height; ++y)
      for (std::size_t x = from(o.x0); x <= o.x1 + 1 && x < pure.pixels.width; ++x) ++reach[y * pure.pixels.width + x];
  }
  for (const ChartLayoutBox* label : labels) {
    const ChartRect& r = label->ink.x1 > label->ink.x0 ? label->ink : label->box;
    std::size_t glyphs = 0, lost = 0;
    std::vector<model::Rgba> under;  // what lies under the label's ink, glyphs or not
    const auto clampx = [&](double v) { return static_cast<std::size_t>(std::clamp(v, 0.0, kW * kScale)); };
    const auto clampy = [&](double v) { return static_cast<std::size_t>(std::clamp(v, 0.0, kH * kScale)); };
    for (std::size_t y = clampy(r.y0); y < clampy(r.y1 + 1) && y < pure.pixels.height; ++y) {
      for (std::size_t x = clampx(r.x0); x < clampx(r.x1 + 1) && x < pure.pixels.width; ++x) {
        if (bare.flat(x, y)) under.push_back(bare.at(x, y));
        if (!same_color(pure.at(x, y), kMagenta, 8) || same_color(bare.at(x, y), kMagenta, 8) || !bare.flat(x, y)) continue;
        // Where two labels run into each other, one is drawn over the other whatever their colours.
        if (reach[y * pure.pixels.width + x] > 1) continue;
        ++glyphs;
        if (chart_contrast_ratio(drawn.at(x, y), bare.at(x, y)) < kStandsOut) ++lost;
      }
    }
    ++tally.labels;
    tally.glyph_pixels += glyphs;
    tally.lost_pixels += lost;
    const auto keeps_whole = [&](model::Rgba text) {
      return std::all_of(under.begin(), under.end(), [&](model::Rgba c) { return chart_contrast_ratio(text, c) >= kStandsOut; });
    };
    const model::Rgba black = model::rgba(0, 0, 0), white = model::rgba(255, 255, 255);
    if (lost > 0 && ground == Ground::picture && !keeps_whole(black) && !keeps_whole(white) &&
        !keeps_whole(chart_blend_over(chart_scale_alpha(white, 0.5), black))) {
      ++tally.lost_whatever_colour;
    } else if (lost > 0) {
      ++tally.labels_with_part_lost;
      tally.lost.push_back(name + " \"" + label->text + "\" " + std::to_string(lost) + "/" + std::to_string(glyphs));
    }
  }
}

double thread_seconds();

// ---- The space -----------------------------------------------------------------------------

std::vector<std::string> names(std::size_t n) {
  static const char* const kNames[] = {"North", "South", "East", "West", "Upper", "Lower", "Inner", "Outer",
                                       "Left", "Right", "Front", "Back"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(kNames[i % 12]);
  return out;
}

// A kind, the marks it draws (far larger and far smaller than a label) and the positions it offers.
struct Kind {
  const char* name;
  std::string group, head, tail;
  bool axes;
  std::vector<std::vector<double>> values;
  std::vector<std::string> positions;
  std::vector<double> sizes = {};  // bubbles'
  std::vector<Group> also = {};    // a combo's further groups, their series in the kind's fill too
  bool many = false;               // of many points: drawn in fewer fills, labels and slides
};

std::vector<Kind> kinds() {
  const std::string clustered = "<c:gapWidth val='150'/>", stacked = "<c:gapWidth val='150'/><c:overlap val='100'/>";
  const std::vector<std::string> bar_places = {"", "outEnd", "inEnd", "ctr", "inBase"};
  const std::vector<std::string> stack_places = {"", "ctr", "inEnd", "inBase"};
  return {
      {"wide columns", "barChart", "<c:barDir val='col'/><c:grouping val='clustered'/>", clustered, true,
       {{9, 0.25}}, bar_places},
      {"narrow columns", "barChart", "<c:barDir val='col'/><c:grouping val='clustered'/>", clustered, true,
       {{1234.5, 987.25, 15, 1100, 40, 1000, 1200, 5}}, bar_places},
      {"short bars", "barChart", "<c:barDir val='bar'/><c:grouping val='clustered'/>", clustered, true,
       {{10, 0.25, 0.2, 0.15, 6}}, bar_places},
      {"tiny stacked segments", "barChart", "<c:barDir val='col'/><c:grouping val='stacked'/>", stacked, true,
       {{8, 6, 7}, {0.2, 3, 0.1}}, stack_places},
      {"tiny 100 % segments", "barChart", "<c:barDir val='bar'/><c:grouping val='percentStacked'/>", stacked, true,
       {{9, 5}, {0.3, 5}}, stack_places},
      {"stacked area ends", "areaChart", "<c:grouping val='stacked'/>", "", true, {{2, 5, 6}, {3, 1, 0.5}}, {""}},
      {"thin slices", "pieChart", "", "<c:firstSliceAng val='0'/>", false, {{20, 1, 0.5, 15, 9}},
       {"", "bestFit", "outEnd", "inEnd", "ctr"}},
      {"doughnut rings", "doughnutChart", "", "<c:firstSliceAng val='0'/><c:holeSize val='50'/>", false,
       {{6, 0.4, 3}}, {""}},
      {"bubbles", "bubbleChart", "", "<c:bubbleScale val='100'/>", true, {{4, 8, 2, 6}}, {"", "ctr", "r", "t"},
       {9, 1, 4, 0.2}},
      {"combo of a line over columns", "barChart", "<c:barDir val='col'/><c:grouping val='clustered'/>", clustered,
       true, {{9, 7, 8, 0.5}}, {""}, {},
       {{"lineChart", "<c:grouping val='standard'/>", {{{8, 6, 7.5, 0.4}, "", {}, false, false}}},
        {"lineChart", "<c:grouping val='standard'/>", {{{4, 3, 5, 2}, "", {}, false, false}}}}},
  };
}

// The slides a chart is drawn on: white, navy, and painted with more than one colour.
struct Slide {
  const char* name;
  std::optional<model::Rgba> color;
  Ground ground;
};
const Slide kSlides[] = {{"", std::nullopt, Ground::plain},
                         {"/dark slide", kNavy, Ground::plain},
                         {"/gradient slide", std::nullopt, Ground::gradient},
                         {"/picture slide", std::nullopt, Ground::picture}};

// A kind's chart part with its series in the fill, with the labels and at the position given.
Part kind_part(const Kind& k, const char* fill, const std::string& position) {
  Part p;
  p.group = k.group, p.head = k.head, p.tail = k.tail, p.axes = k.axes;
  for (const auto& v : k.values) p.series.push_back({v, fill, {}, !k.axes, false});
  p.sizes = k.sizes;
  for (Group g : k.also) {
    for (Series& s : g.series) s.fill = fill;
    p.also.push_back(std::move(g));
  }
  p.categories = names(k.values.front().size());
  p.position = position;
  return p;
}

struct Labels {
  const char* name;
  bool category;
  std::string format;
};
const Labels kLabels[] = {{"value", false, "General"}, {"value and category", true, "General"},
                          {"long number format", false, "#,##0.00"}};
const char* const kFills[] = {"", "1F3864", "808080", "DDEBF7"};  // the palette, dark, mid-grey, light

// On plain and gradient slides no label loses a part; over the picture's blocks, beside a
// label that loses a part whatever its colour, few do that a colour of the rule would keep whole
// (the rule reads the slide in cells of two points, so a block's edge can fall between them).
TEST(DeckLabelColour, EveryGlyphOfEveryLabelStandsOutFromWhatLiesUnderIt) {
  const double start = thread_seconds();
  Tally plain, picture;
  std::vector<Kind> all = kinds();
  // Charts of many points, whose labels run into each other and over their neighbours' marks.
  for (const std::size_t n : {4u, 100u, 400u, 1600u}) {
    std::vector<double> a, b;
    for (std::size_t i = 0; i < n; ++i) a.push_back(2 + static_cast<double>(i % 7)), b.push_back(1 + static_cast<double>(i % 3));
    all.push_back({"many columns", "barChart", "<c:barDir val='col'/><c:grouping val='clustered'/>",
                   "<c:gapWidth val='50'/>", true, {a}, {"", "ctr"}});
    all.back().name = n == 4 ? "4 columns" : n == 100 ? "100 columns" : n == 400 ? "400 columns" : "1,600 columns";
    all.back().many = true;
    all.push_back({"many area points", "areaChart", "<c:grouping val='stacked'/>", "", true, {a, b}, {""}});
    all.back().name = n == 4 ? "4 area points" : n == 100 ? "100 area points" : n == 400 ? "400 area points" : "1,600 area points";
    all.back().many = true;
  }
  for (const Kind& k : all) {
    // Charts of many points in the palette and dark, with their values, where they fall unsaid,
    // on white and a gradient.
    const bool many = k.many;
    for (const Labels& l : kLabels) {
      if (many && &l != &kLabels[0]) continue;
      for (std::size_t fi = 0; fi < std::size(kFills); ++fi) {
        if (many && fi != 0 && fi != 1) continue;
        for (const std::string& position : k.positions) {
          if (many && !position.empty()) continue;
          for (const Slide& slide : kSlides) {
            if (many && (slide.ground == Ground::picture || slide.color)) continue;
            Part p = kind_part(k, kFills[fi], position);
            p.category = l.category, p.format = l.format;
            const std::string name = std::string(k.name) + "/" + l.name + "/" + (fi ? kFills[fi] : "palette") + "/" +
                                     (position.empty() ? "unsaid" : position) + slide.name;
            check_labels_stand_out(p, slide.color, name, slide.ground == Ground::picture ? picture : plain,
                                   slide.ground);
          }
        }
      }
    }
  }
  for (const auto& [name, tally] : {std::pair{"plain and gradient slides", &plain}, std::pair{"picture slide", &picture}}) {
    std::printf("%s: labels %zu, glyph pixels %zu, pixels lost %zu, labels with a part lost %zu (and %zu whatever "
                "their colour)\n",
                name, tally->labels, tally->glyph_pixels, tally->lost_pixels, tally->labels_with_part_lost,
                tally->lost_whatever_colour);
  }
  std::printf("%.1f s of processor time\n", thread_seconds() - start);
  EXPECT_GT(plain.labels, 4000u);
  std::string lost;
  for (std::size_t i = 0; i < std::min<std::size_t>(plain.lost.size(), 40); ++i) lost += plain.lost[i] + "\n";
  EXPECT_EQ(plain.labels_with_part_lost, 0u) << lost;
  lost.clear();
  for (std::size_t i = 0; i < std::min<std::size_t>(picture.lost.size(), 40); ++i) lost += picture.lost[i] + "\n";
  EXPECT_LE(picture.labels_with_part_lost, picture.labels / 50) << lost;
}

// ---- Named cases ---------------------------------------------------------------------------

model::Rgba scheme(const model::ColorContext& colors, model::SchemeSlot slot) {
  return model::color_resolve(colors, model::Color::scheme(slot));
}

// The theme's colours under a dark colour map: the text colour mapped to the light one.
model::ColorContext dark_map_colors() {
  model::ColorContext colors = theme_colors();
  colors.color_map.entries = {{"bg1", "dk1"}, {"tx1", "lt1"}, {"bg2", "dk2"}, {"tx2", "lt2"}};
  return colors;
}

const ChartLayoutBox* first_label(const Picture& d) {
  const auto labels = d.layout.all(ChartBoxKind::data_label);
  return labels.empty() ? nullptr : labels.front();
}

// A colour the deck states holds at every level, the chart's own text colour too; a label its
// frame moves over its bar is judged on the bar, not drawn in the colour it has beside it.
TEST(DeckLabelColour, AStatedColourHoldsAndAMovedLabelIsJudgedWhereItLies) {
  const auto colors = theme_colors();
  const model::Rgba tx1 = scheme(colors, model::SchemeSlot::kTx1), bg1 = scheme(colors, model::SchemeSlot::kBg1);
  Part dark_bars;
  dark_bars.head = "<c:barDir val='col'/><c:grouping val='clustered'/>";
  dark_bars.series = {{{9, 7}, "1F3864", {}, false, false}};
  dark_bars.categories = names(2);
  dark_bars.position = "inEnd";
  // Horizontal bars as long as the plot, their labels past the frame's edge unless moved.
  Part long_bars;
  long_bars.head = "<c:barDir val='bar'/><c:grouping val='clustered'/>";
  long_bars.series = {{{1234567.89, 1200000}, "1F3864", {}, false, false}};
  long_bars.categories = names(2);
  long_bars.position = "outEnd";
  long_bars.format = "#,##0.00";
  const struct Case {
    const char* name;
    Part part;
    std::string chart_text, label, axis;  // stated colours
    model::Rgba want;
  } cases[] = {
      {"no colour stated, on a dark bar", dark_bars, "", "", "", bg1},
      {"the chart's text colour stated", dark_bars, "tx1", "", "", tx1},
      {"the chart's text colour and the labels' stated", dark_bars, "tx1", "C00000", "", model::rgba(0xC0, 0, 0)},
      // The axes' grey, as office programs write it, is the axes' own: the labels do not inherit it.
      {"the axes' text colour stated", dark_bars, "", "", "595959", bg1},
      // Over the bar and the plot beside it: the text colour that reads over both, not the grey
      // it has beside the bar.
      {"moved inside the frame over its bar", long_bars, "", "", "", tx1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Part p = c.part;
    p.chart_text_color = c.chart_text, p.label_color = c.label, p.axis_text_color = c.axis;
    const Picture d = draw_on(read(p), std::nullopt);
    const ChartLayoutBox* label = first_label(d);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->color);
    EXPECT_EQ(*label->color, c.want) << label->text;
    EXPECT_LE(label->box.x1, kW * kScale + 0.5);
  }
}

// What lies under an unfilled chart is the slide: a transparent slice is judged blended over
// it, and a doughnut's hole shows it. A dark colour map's light text colour is the chart's
// text colour where none is stated: titles, axes and labels beside their marks; a light map
// keeps the grey.
TEST(DeckLabelColour, AChartFollowsTheSlideUnderItAndItsColourMap) {
  const model::Rgba white = model::rgba(255, 255, 255), grey = model::rgba(0x59, 0x59, 0x59);
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "a white slice at 20 % on a navy slide of the theme's styles"
                        : "a white slice at 20 % on a navy slide");
    Part p;
    p.group = "pieChart", p.axes = false, p.tail = "<c:firstSliceAng val='0'/>";
    p.series = {{{3, 2}, "FFFFFF", "20000", true, true}};
    p.categories = names(2);
    p.position = "ctr";
    const Picture d = draw_on(read(p), kNavy, styled);
    for (const auto* label : d.layout.all(ChartBoxKind::data_label)) EXPECT_EQ(label->color, white) << label->text;
  }
  {
    SCOPED_TRACE("a doughnut's hole on a navy slide");
    Part p;
    p.group = "doughnutChart", p.axes = false, p.tail = "<c:firstSliceAng val='0'/><c:holeSize val='50'/>";
    p.series = {{{3, 2}, "", {}, false, false}};
    p.categories = names(2);
    p.labels = false;
    const Picture d = draw_on(read(p), kNavy);
    const auto* plot = d.layout.find(ChartBoxKind::plot_area);
    ASSERT_NE(plot, nullptr);
    const auto cx = static_cast<std::size_t>((plot->box.x0 + plot->box.x1) / 2);
    const auto cy = static_cast<std::size_t>((plot->box.y0 + plot->box.y1) / 2);
    EXPECT_TRUE(same_color(d.at(cx, cy), kNavy, 2)) << std::hex << d.at(cx, cy);
  }
  const struct Map {
    const char* name;
    model::ColorContext colors;
    std::string chart_fill;
    model::Rgba want;
  } maps[] = {{"dark colour map", dark_map_colors(), "000000", white}, {"light colour map", theme_colors(), "", grey}};
  for (const Map& m : maps) {
    SCOPED_TRACE(m.name);
    Part p;
    p.head = "<c:barDir val='col'/><c:grouping val='clustered'/>";
    p.series = {{{9, 7}, "", {}, false, false}};
    p.categories = names(2);
    p.position = "outEnd";
    p.chart_fill = m.chart_fill;
    SlideUnder none(std::nullopt);
    ChartLayout layout;
    RenderCanvas canvas(static_cast<std::uint32_t>(kW), static_cast<std::uint32_t>(kH));
    render_chart_frame(canvas, m.colors, read(p), Affine{}, kW, kH, layout);
    std::size_t texts = 0;
    for (const auto& b : layout.boxes) {
      if (!b.color || b.text.empty()) continue;
      ++texts;
      EXPECT_EQ(*b.color, m.want) << b.text;
    }
    EXPECT_GE(texts, 4u);  // tick labels of both axes and the labels
  }
}

// A label that states no colour stands at least 1.5:1 from all that lies under its glyphs: on
// dark bubbles, a combo's line labels over dark columns, and on a slide's gradient, judged
// over the gradient where it lies, not as if on white.
TEST(DeckLabelColour, ALabelStandsOutFromEveryMarkKindAndTheSlidePaintedUnderIt) {
  const struct Case {
    const char* name;
    Part part;
    Ground ground;
  } cases[] = {
      {"dark bubbles", kind_part(kinds()[8], "1F3864", "ctr"), Ground::plain},
      {"a line's labels over dark columns", kind_part(kinds()[9], "1F3864", ""), Ground::plain},
      {"columns on a gradient", kind_part(kinds()[0], "DDEBF7", "outEnd"), Ground::gradient},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Part none = c.part;
    none.label_color = "FF00FF/0";
    const Picture drawn = draw_on(read(c.part), std::nullopt, false, c.ground),
                  bare = draw_on(read(none), std::nullopt, false, c.ground);
    const auto labels = drawn.layout.all(ChartBoxKind::data_label);
    ASSERT_GE(labels.size(), 2u);
    for (const ChartLayoutBox* label : labels) {
      ASSERT_TRUE(label->color);
      const ChartRect& r = label->ink.x1 > label->ink.x0 ? label->ink : label->box;
      double lowest = 21;
      for (auto y = static_cast<std::size_t>(std::max(r.y0, 0.0)); y < std::min<double>(r.y1, kH * kScale); ++y)
        for (auto x = static_cast<std::size_t>(std::max(r.x0, 0.0)); x < std::min<double>(r.x1, kW * kScale); ++x)
          if (bare.flat(x, y)) lowest = std::min(lowest, chart_contrast_ratio(*label->color, bare.at(x, y)));
      EXPECT_GE(lowest, 1.5) << label->text << std::hex << " " << *label->color;
    }
  }
}

// ---- Cost ----------------------------------------------------------------------------------

// Processor time of the calling thread, in seconds: a loaded machine's waits for a core do not count.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The best of three drawings of the chart on a slide-sized frame.
double best_draw_seconds(const model::Chart& chart) {
  const model::ColorContext colors = theme_colors();
  double best = 1e9;
  for (int k = 0; k < 3; ++k) {
    RenderCanvas canvas(720, 405);
    ChartLayout layout;
    const double start = thread_seconds();
    render_chart_frame(canvas, colors, chart, Affine{}, 720, 405, layout);
    best = std::min(best, thread_seconds() - start);
  }
  return best;
}

// Judging the colour of labels that state none costs about what drawing them costs, however
// many points the chart has: a stacked area's polygons span the plot under every label, and a
// doughnut's slices all share the bounds of its ring.
TEST(DeckLabelColour, JudgingLabelsCostsAboutWhatDrawingThemCosts) {
  std::vector<double> a, b, slices;
  for (int i = 0; i < 1600; ++i) a.push_back(5 + i % 7), b.push_back(3 + i % 5);
  for (int i = 0; i < 400; ++i) slices.push_back(1 + i % 9);
  Part area;
  area.group = "areaChart", area.head = "<c:grouping val='stacked'/>";
  area.series = {{a, "1F3864", {}, false, false}, {b, "DDEBF7", {}, false, false}};
  area.categories = names(a.size());
  Part doughnut;
  doughnut.group = "doughnutChart", doughnut.axes = false;
  doughnut.tail = "<c:firstSliceAng val='0'/><c:holeSize val='50'/>";
  doughnut.series = {{slices, "1F3864", {}, true, false}};
  doughnut.categories = names(slices.size());
  for (const auto& [name, part] : {std::pair{"stacked area of 2 x 1,600 points", area},
                                   std::pair{"doughnut of 400 slices", doughnut}}) {
    SCOPED_TRACE(name);
    Part stated = part;
    stated.label_color = "404040";
    const double judged_s = best_draw_seconds(read(part)), stated_s = best_draw_seconds(read(stated));
    std::printf("%s: judged %.3f s, stated %.3f s\n", name, judged_s, stated_s);
    // Against the same chart in one process, so that a sanitizer's or a loaded machine's pace
    // falls on both.
    EXPECT_LE(judged_s, 3 * stated_s);
  }
}

// A label over many bars thinner than the cells they are read in, of more colours than a node
// of the bars' tree keeps, some see-through, reads the colour of every bar its box overlaps,
// and none but those of the bars within a cell of it and what lies under them all.
TEST(DeckLabelColour, ALabelReadsEveryBarItsBoxOverlapsAmongThousands) {
  model::Chart chart = model::chart_new_default();
  chart.from_deck = true;
  const model::ColorContext colors = theme_colors();
  ChartCover cover(colors, chart, {0, 0, 720, 405});
  const model::Rgba backdrop = chart_under_marks_color(colors, chart);
  std::vector<model::Rgba> palette;
  for (int k = 0; k < 24; ++k)
    palette.push_back(model::rgba(10 * k, 255 - 9 * k, (40 * k) % 256, k % 5 == 0 ? 128 : 255));
  struct Bar {
    Box box;
    model::Rgba shows;
  };
  std::vector<Bar> bars;
  for (int i = 0; i < 6000; ++i) {
    // Columns a tenth of a point apart and half that wide, and opaque bars across them.
    const double top = 40 + (i * 37) % 300;
    const bool across = i % 10 == 9;
    const Box box = across ? Box{(i % 700) * 1.0, top, (i % 700) + 25.0, top + 0.2} : Box{i * 0.1, top, i * 0.1 + 0.05, 380};
    model::Rgba c = palette[static_cast<std::size_t>((i * 7) % 24)];
    if (across) c |= 0xFF000000u;
    cover.add_rect(box, c);
    bars.push_back({box, chart_blend_over(c, backdrop)});
  }
  const auto colours_of_bars_over = [&](Box box) {
    std::vector<model::Rgba> out;
    for (const Bar& b : bars) {
      const bool overlaps = b.box.x0 < box.x1 && box.x0 < b.box.x1 && b.box.y0 < box.y1 && box.y0 < b.box.y1;
      if (overlaps && std::find(out.begin(), out.end(), b.shows) == out.end()) out.push_back(b.shows);
    }
    return out;
  };
  int many = 0;
  for (int k = 0; k < 300; ++k) {
    const double x = (k * 53) % 700, y = (k * 29) % 390, w = 2 + (k % 7) * 4, h = 3 + (k % 5) * 3;
    const Box box{x, y, x + w, y + h};
    SCOPED_TRACE("box " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h));
    const std::vector<model::Rgba> overlapped = colours_of_bars_over(box);
    std::vector<model::Rgba> near = colours_of_bars_over({x - 1, y - 1, x + w + 1, y + h + 1});
    near.push_back(backdrop);
    const ChartCover::Under under = cover.under(box);
    for (const model::Rgba c : overlapped)
      EXPECT_NE(std::find(under.colors.begin(), under.colors.end(), c), under.colors.end()) << "missed " << c;
    for (const model::Rgba c : under.colors)
      EXPECT_NE(std::find(near.begin(), near.end(), c), near.end()) << "read " << c << ", of no bar near the box";
    EXPECT_TRUE(under.marks || overlapped.empty());
    many += overlapped.size() > 8;
  }
  EXPECT_GT(many, 50);  // many boxes over more colours than a node keeps
}

// A deck's chart of `points` labelled points of one series, its labels stating a colour or not.
model::Chart labelled_points(model::ChartKind kind, int points, bool stated) {
  model::Chart c = model::chart_new_default();
  c.kind = kind;
  c.from_deck = true;
  c.data_labels = true;
  model::ChartSeries s;
  s.name = "Series";
  for (int i = 0; i < points; ++i) {
    c.categories.push_back("C" + std::to_string(i));
    s.values.push_back(1 + (i * 7) % 9);
  }
  if (stated) s.label_color = model::Color::srgb(model::rgba(0x40, 0x40, 0x40));
  c.series.push_back(std::move(s));
  return c;
}

// How far drawing the chart once raises the resident memory of a process of its own (forked
// from this one), so that what one drawing let go of is not another's; none where that cannot
// be told.
std::optional<std::uint64_t> peak_drawing_bytes(const model::Chart& chart) {
  int fd[2];
  if (pipe(fd) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    std::uint64_t bytes = 0;
    {
      RenderCanvas canvas(720, 405);
      const pelnor::testing::PeakMemoryGrowth memory;
      render_chart_frame(canvas, theme_colors(), chart, Affine{}, 720, 405);
      bytes = memory.bytes();
    }
    const bool sent = ::write(fd[1], &bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
    _exit(sent ? 0 : 1);
  }
  close(fd[1]);
  std::uint64_t bytes = 0;
  const bool read_all = pid > 0 && ::read(fd[0], &bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
  close(fd[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return bytes;
}

// At 25,000 labelled bars or line points, judging the labels' colour costs at most half again
// what drawing them in a stated colour costs, in processor time and in peak memory (besides the
// cells the marks are drawn into, of a bounded number): a label reads the bars that may add a
// colour under its box, not all the bars near it, and a line of many points is drawn into the
// cells a row at a time, not held as every row each of its segments crosses.
TEST(DeckLabelColour, AtScaleJudgingCostsAtMostHalfAgainTheTimeAndMemoryOfStatedLabels) {
  constexpr double kCells = 4.0 * 1024 * 1024;  // the cells' bound: 2^19 of 8 bytes
  const struct {
    const char* name;
    model::ChartKind kind;
  } cases[] = {{"25,000 labelled bars", model::chart_kind::kClusteredBar},
               {"25,000 labelled line points", model::chart_kind::kLineMarkers}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model::Chart judged = labelled_points(c.kind, 25000, false), stated = labelled_points(c.kind, 25000, true);
    const auto judged_bytes = peak_drawing_bytes(judged), stated_bytes = peak_drawing_bytes(stated);
    ASSERT_TRUE(judged_bytes && stated_bytes) << "the drawing's peak memory could not be read";
    std::printf("%s: judged %.1f MB, stated %.1f MB at peak\n", c.name, *judged_bytes / 1048576.0,
                *stated_bytes / 1048576.0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (The sanitizers' allocators hold freed memory back and keep their own beside each block.)
    EXPECT_LE(static_cast<double>(*judged_bytes), 1.5 * static_cast<double>(*stated_bytes) + kCells);
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers slow this project's code and not the system's text and picture libraries.
    constexpr double kMargin = 2.5;
#else
    constexpr double kMargin = 1.5;
#endif
    // The best of the drawings of each, taken in turn in this process, so that a loaded
    // machine's pace falls on both. What else runs on the machine only ever adds time, so that
    // the best of more drawings comes nearer the work's own cost: up to eight of each are drawn
    // until the two stand within the margin.
    const model::ColorContext colors = theme_colors();
    const auto draw_seconds = [&](const model::Chart& chart) {
      RenderCanvas canvas(720, 405);
      const double start = thread_seconds();
      render_chart_frame(canvas, colors, chart, Affine{}, 720, 405);
      return thread_seconds() - start;
    };
    double judged_s = 1e9, stated_s = 1e9;
    int drawn = 0;
    for (; drawn < 8 && (drawn < 3 || judged_s > kMargin * stated_s); ++drawn) {
      stated_s = std::min(stated_s, draw_seconds(stated));
      judged_s = std::min(judged_s, draw_seconds(judged));
    }
    std::printf("%s: judged %.3f s, stated %.3f s, the best of %d each\n", c.name, judged_s, stated_s, drawn);
    EXPECT_LE(judged_s, kMargin * stated_s);
  }
}

}  // namespace label_colour
}  // namespace quarvelin::render
