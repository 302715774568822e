// The SVG canvas: a chart written as an SVG document is well-formed XML of outlines (no text
// elements, no glyph pictures) and, read back by an SVG reader where one is installed, draws
// like the pixel canvas; and its misuse fails as the pixel canvas's does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/image.h"
#include "chart_support.h"
#include "slide-editor/render/chart/chart.h"

namespace quarvelin::render {
namespace {

using namespace chart_testing;
namespace ck = model::chart_kind;
using V = std::vector<std::optional<double>>;

// Well-formed enough to be read: every element closed in order, attributes quoted, one root.
// Returns the first fault, or nothing.
std::optional<std::string> xml_fault(std::string_view xml) {
  // Names of the elements opened and not yet closed, innermost last. A closing tag must match the
  // back, so `<a><b></a>` is reported at `</a>`.
  std::vector<std::string> open;
  std::size_t roots = 0, i = 0;
  while ((i = xml.find('<', i)) != std::string_view::npos) {
    // Comments are skipped before the general tag handling, because a `>` or a quote inside one
    // would otherwise be read as markup.
    if (xml.substr(i, 4) == "<!--") {
      const auto end = xml.find("-->", i);
      if (end == std::string_view::npos) return "an unterminated comment";
      i = end + 3;
      continue;
    }
    const auto end = xml.find('>', i);
    if (end == std::string_view::npos) return "an unterminated tag";
    std::string_view tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    // The XML declaration and any doctype are neither opened nor counted as roots.
    if (tag.starts_with('?') || tag.starts_with('!')) continue;
    if (std::count(tag.begin(), tag.end(), '"') % 2 != 0) return "unbalanced quotes in <" + std::string(tag) + ">";
    const bool closing = tag.starts_with('/'), empty = tag.ends_with('/');
    std::string_view name = tag.substr(closing ? 1 : 0);
    // Cutting at a slash as well as at whitespace makes `g/` yield `g`. With no such character the
    // whole tag is the name.
    name = name.substr(0, name.find_first_of(" \t\r\n/"));
    if (name.empty()) return "a tag without a name";
    if (closing) {
      if (open.empty() || open.back() != name) return "</" + std::string(name) + "> closes nothing open";
      open.pop_back();
    } else if (!empty) {
      // An element that opens while nothing else is open is a root; a self-closing one at that
      // level counts too, below.
      if (open.empty()) ++roots;
      open.emplace_back(name);
    } else if (open.empty()) {
      ++roots;
    }
  }
  if (!open.empty()) return "<" + open.back() + "> is never closed";
  // Input without any element ends here as "0 root elements", so an empty document is a fault.
  if (roots != 1) return std::to_string(roots) + " root elements";
  return std::nullopt;
}

// Title, legend, axis title, category names and data labels together send many kinds of text
// through the canvas, next to bars and gridlines.
model::Chart text_heavy_chart() {
  auto chart = bare_chart(ck::kClusteredColumn, {V{4, 5, 3, 6}, V{2, 3, 4, 1}}, {"North", "South", "East", "West"});
  chart.title = "Quarterly sales";
  chart.legend_position = "r";
  chart.value_axis_title = "Units";
  chart.data_labels = true;
  chart.major_gridlines = true;
  return chart;
}

// The chart on a white canvas of either kind at scale 2.
void draw_on_white(RenderCanvas& canvas, const model::Chart& chart, double w, double h) {
  // The background is filled under the identity transform, in canvas units: a 300 x 200 chart
  // covers 600 x 400. It has to come before the chart, which it would otherwise cover.
  canvas.set_transform(Affine{});
  canvas.set_paint(PaintColor{1, 1, 1, 1});
  canvas.fill_rect(0, 0, 2 * w, 2 * h);
  render_chart_frame(canvas, theme_colors(), chart, Affine{2, 0, 0, 2, 0, 0}, w, h);
}

// Returns the first executable match along PATH, or an empty string, on which the caller skips its
// test. An unset PATH is searched as an empty one.
std::string rsvg_convert() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const auto candidate = std::filesystem::path(dir) / "rsvg-convert";
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

TEST(ChartSvg, AWellFormedDocumentOfOutlines) {
  const auto chart = text_heavy_chart();
  RenderCanvas canvas(SvgDocument{}, 600, 400);
  EXPECT_TRUE(canvas.vector_output());
  draw_on_white(canvas, chart, 300, 200);
  const std::string svg = canvas.finish_svg();
  const auto fault = xml_fault(svg);
  // The message is evaluated only when the expectation fails, so the optional is dereferenced only
  // when it holds a fault.
  EXPECT_FALSE(fault) << *fault;
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 80);
  EXPECT_NE(svg.find("viewBox=\"0 0 600 400\""), std::string::npos) << svg.substr(0, 400);
  EXPECT_NE(svg.find("<path"), std::string::npos);
  // Glyphs come as outlines: no text elements, no glyph symbols and no pictures of them.
  EXPECT_EQ(svg.find("<text"), std::string::npos);
  // Searched as a bare word, so an id or a reference containing it fails the test as well as an
  // element.
  EXPECT_EQ(svg.find("glyph"), std::string::npos);
  EXPECT_EQ(svg.find("<image"), std::string::npos);
}

TEST(ChartSvg, AnSvgReaderDrawsItLikeThePixels) {
  const std::string reader = rsvg_convert();
  if (reader.empty()) GTEST_SKIP() << "rsvg-convert is not installed (Debian librsvg2-bin): SVG not read back";
  const auto chart = text_heavy_chart();
  RenderCanvas svg_canvas(SvgDocument{}, 600, 400);
  // Both canvases go through the same helper with the same chart and size, so a difference can
  // come only from the canvas kind or the reader.
  draw_on_white(svg_canvas, chart, 300, 200);
  const std::string svg = svg_canvas.finish_svg();
  RenderCanvas pixel_canvas(600, 400);
  draw_on_white(pixel_canvas, chart, 300, 200);
  const CanvasPixels pixels = pixel_canvas.finish();

  // The process id keeps test processes running at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("chart-svg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto in = dir / "chart.svg", out = dir / "chart.png";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the reader starts.
  std::ofstream(in, std::ios::binary) << svg;
  const std::string command = "'" + reader + "' -w 600 -h 400 -o '" + out.string() + "' '" + in.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream png_file(out, std::ios::binary);
  const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(png_file), {}};
  // The PNG is already in memory, so the directory can go before the assertions below, which may
  // return early.
  std::filesystem::remove_all(dir);
  const auto read = base::decode_png(png);
  ASSERT_TRUE(read) << read.error();
  // Equal dimensions keep the shared index into both pixel buffers in range in the loop below.
  ASSERT_EQ(read->width, 600u);
  ASSERT_EQ(read->height, 400u);

  // Both opaque: the same but for antialiasing along edges.
  std::size_t differing = 0, inked = 0;
  double total = 0;
  for (std::size_t i = 0; i < pixels.rgba.size(); i += 4) {
    int worst = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const int d = std::abs(int{pixels.rgba[i + c]} - int{read->rgba[i + c]});
      worst = std::max(worst, d);
      total += d;
    }
    // A pixel differs when its worst channel is off by more than 64: 255 against 200 is not
    // counted here, yet its 55 still adds to the total.
    differing += worst > 64;
    inked += pixels.rgba[i] < 250 || pixels.rgba[i + 1] < 250 || pixels.rgba[i + 2] < 250;
  }
  const std::size_t n = pixels.rgba.size() / 4;
  // With 600 x 400 = 240000 pixels, more than 12000 must be inked and fewer than 1200 may differ.
  EXPECT_GT(inked, n / 20);  // a chart was drawn, not a blank page
  EXPECT_LT(differing, n / 200) << differing << " of " << n << " pixels differ";
  EXPECT_LT(total / static_cast<double>(3 * n), 2.0);
}

TEST(ChartSvg, LayersAndMisuse) {
  // A blurred layer reaches the document as a picture; a clip as a clip path.
  {
    RenderCanvas canvas(SvgDocument{}, 100, 100);
    canvas.push_layer({.clip = rect_path(10, 10, 60, 60)});
    canvas.set_paint(PaintColor{1, 0, 0, 1});
    canvas.fill_rect(0, 0, 100, 100);
    canvas.pop_layer();
    canvas.push_layer({.filter = blur_filter_new(3)});
    canvas.fill_rect(20, 20, 40, 40);
    canvas.pop_layer();
    const std::string svg = canvas.finish_svg();
    EXPECT_FALSE(xml_fault(svg));
    EXPECT_NE(svg.find("clip"), std::string::npos);
    EXPECT_NE(svg.find("<image"), std::string::npos);
  }
  RenderCanvas pixels(10, 10);
  EXPECT_FALSE(pixels.vector_output());
  // Each kind of canvas accepts only its own finishing call.
  EXPECT_THROW(pixels.finish_svg(), RenderFailure);
  RenderCanvas svg(SvgDocument{}, 10, 10);
  EXPECT_THROW(svg.finish(), RenderFailure);
  // An open layer makes finishing throw, but the canvas survives that: once the layer is popped
  // the same call succeeds. After a successful finish, further drawing throws.
  svg.push_layer({.opacity = 0.5f});
  EXPECT_THROW(svg.finish_svg(), RenderFailure);
  svg.pop_layer();
  EXPECT_NO_THROW(svg.finish_svg());
  EXPECT_THROW(svg.fill_rect(0, 0, 1, 1), RenderFailure);
  EXPECT_THROW(RenderCanvas(SvgDocument{}, 0, 10), RenderFailure);
}

}  // namespace
}  // namespace quarvelin::render
