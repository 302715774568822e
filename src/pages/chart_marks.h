#pragma once
// What the page draws over the renderer's chart: the document's annotations (reference lines at
// a value, brackets between two bars or two levels, with their labels) and its free-text boxes,
// placed on the axes the renderer reports (its layout). The operations that keep them in the
// document check them with the same rules, so that what is kept is what is drawn.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "slide-editor/model/chart.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart_layout.h"

namespace pelnor::pages {

// Why the annotation cannot stand on a chart of this document, or nothing when it can: its kind,
// its categories and series, its value.
std::optional<std::string> annotation_refusal(const base::json::Json& document, const base::json::Json& annotation);

// The automatic label of an annotation ("+12 (+9.5%)", "CAGR +7.2%", the line's value), or
// its own non-empty label.
std::string annotation_label(const base::json::Json& document, const base::json::Json& annotation);

// Draws the annotations and text boxes of `document` over a chart drawn at `scale` device
// pixels per canvas pixel, whose layout (in device pixels) the renderer gave.
void draw_chart_marks(quarvelin::render::RenderCanvas& canvas, const quarvelin::model::ColorContext& colors,
                      const base::json::Json& document, const quarvelin::model::Chart& chart,
                      const quarvelin::render::ChartLayout& layout, double scale);

// Plain text of a text box: tags removed, <br> and <p> as line breaks, the five XML entities.
std::string text_box_plain_text(std::string_view html);

}  // namespace pelnor::pages
