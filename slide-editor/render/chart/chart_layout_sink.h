#pragma once
// The chart renderer's side of the layout report (chart_layout.h): while a layout is asked for,
// the drawing code adds what it places to this thread's sink; with none, every call here is a
// test of one pointer.
#include <optional>
#include <string>
#include <string_view>

#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

// The layout being filled on this thread, or none.
ChartLayout* chart_layout_sink();
// The count of what the drawing leaves out being filled on this thread, or none.
struct ChartLeftOut;
ChartLeftOut* chart_left_out_sink();

// What the texts drawn while it lives stand for (texts outside any scope count as data labels).
struct ChartTextRole {
  ChartBoxKind kind = ChartBoxKind::data_label;
  ChartAxisId axis = ChartAxisId::none;
  std::optional<std::size_t> series;
  std::optional<std::size_t> point;
  bool wrapped = false;
  std::string ref;  // the caller's name for what it draws (ChartLayoutRecorder)
};
class ChartTextRoleScope {
 public:
  explicit ChartTextRoleScope(ChartBoxKind kind, ChartAxisId axis = ChartAxisId::none,
                              std::optional<std::size_t> series = std::nullopt,
                              std::optional<std::size_t> point = std::nullopt, bool wrapped = false);
  ~ChartTextRoleScope();
  ChartTextRoleScope(const ChartTextRoleScope&) = delete;
  ChartTextRoleScope& operator=(const ChartTextRoleScope&) = delete;

 private:
  ChartTextRole previous_;
};
const ChartTextRole& chart_text_role();

// The canvas box of a frame box under the transform.
ChartRect chart_canvas_rect(const Affine& transform, const Box& box);
// Adds a box that is not text (plot area, axis band, legend, legend swatch).
void chart_layout_add_area(ChartBoxKind kind, ChartAxisId axis, const Affine& transform, const Box& box);
// Adds a text of the current role: its laid-out extent, its room and its ink, all frame boxes.
void chart_layout_add_text(std::string_view text, const Affine& transform, const Box& extent, const Box& room,
                           const ChartTextInk& ink = {}, std::optional<model::Rgba> color = std::nullopt);
// Adds a bar or a point of a series at a category: its frame box, and the frame point at which
// its value stands (`value_across`: the value axis runs left to right); `cut`: a value of the
// mark lies past the value axis's range, so the mark is drawn only up to the plot area's edge.
void chart_layout_add_mark(ChartBoxKind kind, ChartAxisId axis, const Affine& transform, const Box& box,
                           std::size_t series, std::size_t point, Point at, bool value_across, double value,
                           bool cut = false);

}  // namespace quarvelin::render
