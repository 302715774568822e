#pragma once
// What the page draws over the renderer's chart: the document's annotations (reference lines at
// a value, brackets between two bars or two levels, with their labels) and its free-text boxes.
// They are placed only from what the renderer reports it drew (its layout): the axes' mappings,
// the category bands, and the box and value of each bar and point, so the page keeps no copy of
// the renderer's gap, stacking or waterfall rules. What they draw is reported into the drawing's
// layout as well (kinds annotation, annotation_label and text_box), so that the checks see it.
// The operations that keep them in the document check them with the same rules, so that what is
// kept is what is drawn.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "pages/chart_drawing.h"
#include "pages/chart_record.h"
#include "slide-editor/model/chart.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart_layout.h"

namespace pelnor::pages {

// Why the annotation cannot stand on a chart of this document, or nothing when it can: its kind,
// its categories and series, its value.
std::optional<std::string> annotation_refusal(const ChartRecord& document, const ChartAnnotation& annotation);
// The same for an entry of a document's "annotations" (as the operations keep them).
std::optional<std::string> annotation_refusal(const base::json::Json& document, const base::json::Json& annotation);

// A chart as drawn: its model and what the renderer reported (canvas pixels of the drawing).
struct DrawnChart {
  const ModelChart& built;
  const quarvelin::render::ChartLayout& layout;
};

// The label of an annotation: its own non-empty label; a line's value; for brackets and arrows
// the difference ("+12 (+9.5%)") or growth rate ("CAGR +7.2%") between the values the drawing
// reports at their two ends. Without a drawing an automatic bracket label is empty.
std::string annotation_label(const ChartRecord& document, const ChartAnnotation& annotation,
                             const DrawnChart* drawn = nullptr);
std::string annotation_label(const base::json::Json& document, const base::json::Json& annotation,
                             const DrawnChart* drawn = nullptr);

// Draws the annotations and text boxes of `document` over a chart drawn at `scale` device
// pixels per canvas pixel, whose layout (in device pixels) the renderer gave, and reports what
// it drew into `overlay` (device pixels; its width and height are the canvas's).
void draw_chart_marks(quarvelin::render::RenderCanvas& canvas, const quarvelin::model::ColorContext& colors,
                      const ChartRecord& document, const ModelChart& built,
                      const quarvelin::render::ChartLayout& layout, double scale,
                      quarvelin::render::ChartLayout& overlay);

// Plain text of a text box: tags removed, <br> and <p> as line breaks, the five XML entities.
std::string text_box_plain_text(std::string_view html);

}  // namespace pelnor::pages
