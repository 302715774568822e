#pragma once
// What one thread keeps while it renders: drawn bounds, the background and group-fill records
// that shapes draw from, the slide transform of the current top-level shape, and the budgets.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/render.h"

namespace quarvelin::render {

struct DeviceRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct BackgroundRecord {
  model::Fill fill;
  std::optional<model::Rgba> style_color;
  model::ColorContext context;
  Affine slide_transform;
};

struct GroupFillRecord {
  model::Fill fill;
  Affine transform;  // the owning group's box to device pixels
  double w = 0, h = 0;
};

// Real slides stay far below: three trees of at most 20,000 shapes.
inline constexpr std::uint64_t kMaxShapeVisits = 1'000'000;

struct RenderState {
  std::optional<DeviceRect> bounds;
  std::optional<BackgroundRecord> background;
  std::optional<GroupFillRecord> group_fill;
  Affine slide_transform;
  std::uint64_t visits = 0;
  std::uint64_t max_visits = kMaxShapeVisits;
  // Object frames of this slide drawn empty for want of a preview picture.
  std::uint32_t objects_without_preview = 0;
  // What is being drawn, for the record of what was given up: the shape tree, and the shape
  // (none while the background is drawn).
  NotDrawn::Tree drawing_tree = NotDrawn::Tree::slide;
  const model::Shape* drawing_shape = nullptr;
  // What this render gave up (RenderedSlide::not_drawn), the keys of those already noted, and
  // the count beyond those kept.
  std::vector<NotDrawn> not_drawn;
  std::set<std::tuple<NotDrawn::Tree, NotDrawn::What, std::uint32_t, std::uint32_t>> not_drawn_keys;
  std::uint32_t not_drawn_more = 0;
};

// Notes that the picture `media` of the shape being drawn (the background when there is none)
// is given up, for the reason `why` gives when first asked. Once per shape and picture: true
// when this is the first time.
bool render_state_note_picture_not_drawn(RenderState& state, std::uint32_t media,
                                         const std::function<std::string()>& why);
// Notes that the object frame `shape`, being drawn, has no preview picture; true the first time.
bool render_state_note_object_not_drawn(RenderState& state, const model::Shape& shape, const std::string& label);
// Notes that series `series` of the chart being drawn cannot be told from what lies behind it;
// once per shape and series: true the first time.
bool render_state_note_chart_series_hidden(RenderState& state, std::uint32_t series, const std::string& why);
// Notes what the chart being drawn left out for want of room (`why` says it); once per shape.
bool render_state_note_chart_left_out(RenderState& state, const std::string& why);

// Marks what a drawing belongs to, and puts back what was marked before when it ends.
class DrawingScope {
 public:
  DrawingScope(RenderState& state, const model::Shape* shape)
      : state_(state), tree_(state.drawing_tree), shape_(std::exchange(state.drawing_shape, shape)) {}
  DrawingScope(RenderState& state, NotDrawn::Tree tree)
      : state_(state), tree_(std::exchange(state.drawing_tree, tree)), shape_(std::exchange(state.drawing_shape, nullptr)) {}
  ~DrawingScope() {
    state_.drawing_tree = tree_;
    state_.drawing_shape = shape_;
  }
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;

 private:
  RenderState& state_;
  NotDrawn::Tree tree_;
  const model::Shape* shape_;
};

// The calling thread's state (created on first use).
RenderState& render_state();

// Widens the drawn bounds by the bounding box of the rectangle mapped by `m`, when finite.
void render_state_note_bounds(RenderState& state, const Affine& m, double x0, double y0, double x1, double y1);

// Counts one shape-tree visit; throws RenderLimitExceeded past the budget.
void render_state_count_visit(RenderState& state);

// Test seams: a log that every canvas of this thread records into, a hook called with the
// slide index at the start of each slide's drawing (it may throw), a visit budget, and the
// visits of the thread's last render. Production code never sets them.
struct RenderTestHooks {
  CanvasLog* canvas_log = nullptr;
  std::function<void(std::uint64_t)> before_slide;
  std::function<void(RenderCanvas&)> before_finish;
  std::optional<std::uint64_t> max_visits;
  std::uint64_t last_visits = 0;
};
RenderTestHooks& render_test_hooks();

}  // namespace quarvelin::render
