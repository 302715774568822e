#pragma once
// Charts drawn into a recording canvas with their text calls recorded in place of being laid
// out, and a readable display list of both: chart geometry checked without fonts or pixels.
#include <optional>
#include <string>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart.h"

namespace quarvelin::render::chart_testing {

model::ColorContext theme_colors();
model::Rgba accent(int i);  // accent1 is 0
model::Fill solid(model::Rgba c);

struct Text {
  ChartTextCall call;
  std::size_t at = 0;  // canvas operations before it
};
struct Drawn {
  CanvasLog log;
  std::vector<Text> texts;
  // Operations and text calls in drawing order, numbers to 3 decimals.
  std::string display_list() const;
  // The fill rectangles and their colours, in order.
  struct Rect {
    double x0, y0, x1, y1;
    model::Rgba color;
  };
  std::vector<Rect> rects() const;
  // Stroked paths with their colour and width.
  struct Stroke {
    Path path;
    model::Rgba color;
    double width;
    std::vector<double> dashes;
  };
  std::vector<Stroke> strokes() const;
  struct Fill {
    Path path;
    model::Rgba color;
  };
  std::vector<Fill> fills() const;
  const Text* text(std::string_view s) const;
  std::vector<std::string> text_strings() const;
};

// The frame entry with an identity frame transform.
Drawn draw(const model::Chart& chart, double w, double h);
// Only the extended-kind painter in a plot rectangle.
Drawn draw_chartex(const model::Chart& chart, const Box& plot, double s);

// A chart without title or legend, with the given kind and series values.
model::Chart bare_chart(model::ChartKind kind, std::vector<std::vector<std::optional<double>>> series,
                        std::vector<std::string> categories = {});

}  // namespace quarvelin::render::chart_testing
