#pragma once
// The slide renderer's entry: one slide of a shared presentation into premultiplied RGBA
// pixels, and those pixels into a PNG.
//
// Rendering never fails towards the caller. A failure while drawing one slide (a broken
// model, a spent budget, memory exhausted) is contained: the slide comes out opaque white at
// the size it would have had, `failed` is set, the calling thread's render state is replaced
// and "[quarvelin_render] rendering slide <index> panicked; showing a blank slide" is logged.
// When not even the white buffer can be had, width and height are 0 with `failed` set.
//
// Budgets of one render: at most 1,000,000 shape-tree visits and 4 GiB of open layer
// surfaces (group shadows redraw their subtree, so nested shadowed groups grow as 2^depth).
//
// Renders may run on several threads at once; each thread keeps its own state. All drawing
// happens on the calling thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/model/presentation.h"

namespace quarvelin::render {

struct TextAnimationState {
  std::uint64_t paragraph_key = 0;
  double opacity = 1;
  double offset_x = 0;
  double offset_y = 0;
  bool visible = true;
};

struct ClipRect {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // fractions of the shape's width and height
};

struct ShapeAnimState {
  bool visible = true;
  double opacity = 1.0;
  double offset_x = 0, offset_y = 0;  // points
  double scale_x = 1, scale_y = 1;
  double rotation = 0;  // degrees
  std::optional<ClipRect> clip;
  std::optional<model::Rgba> color;
  std::vector<TextAnimationState> paragraphs;
};

struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct SlideRenderOptions {
  std::optional<std::string> date_text{};
  std::optional<std::uint32_t> editing_text_shape{};
  std::optional<std::uint32_t> editing_form_shape{};
  std::vector<std::uint32_t> hidden_shape_ids{};
  std::vector<std::pair<std::uint32_t, double>> media_times{};
  double scale = 1;  // device pixels per point
  std::function<ShapeAnimState(std::uint32_t)> shape_anim_state{};
  double offset_x = 0, offset_y = 0;  // device pixels added after scaling
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pixel_size{};
  std::optional<LocalDateTime> date_time{};
  std::uint16_t threads = 0;  // all drawing runs on the calling thread whatever this says
  bool show_prompts = false;
  bool show_hidden = false;
  std::optional<model::Rgba> background{};
  bool skip_background = false;
  // The pixels are left in the canvas's own byte order, B, G, R, A (RenderedSlide::bgra), which
  // encode_rgba_png takes as well: spares a pass over the picture where only the PNG is wanted.
  bool native_order = false;
};

// Something a render gave up, drawing a stand-in or nothing in its place: a picture that could
// not be read or decoded (the grey box with diagonals is drawn instead) or an object frame
// without a preview picture (drawn empty).
struct NotDrawn {
  // chart_left_out: a chart drew only some of its category labels or legend entries, or cut
  // labels short, for want of room.
  enum class What : std::uint8_t { picture, background_picture, object_frame, chart_series, chart_left_out };
  // The shape tree the shape belongs to (the background counts as the slide's).
  enum class Tree : std::uint8_t { slide, layout, master };
  What what = What::picture;
  Tree tree = Tree::slide;
  std::uint32_t shape_id = 0;  // 0 for the background
  std::string shape_name;
  std::uint32_t media = 0;  // the picture's media id (an object frame: 0; a chart series: its index)
  // A picture: what kept it out, naming its file ("image3.png is empty"); an object frame: what
  // it holds (its label), or "no kind"; a chart series drawn in the colour of what lies behind
  // it (the chart's graphic frame is the shape): which series, in which colour; what a chart
  // left out: what, and how many of how many ("only every 2nd category label is drawn for want
  // of room (13 of 25)").
  std::string why;
  bool operator==(const NotDrawn&) const = default;
};

// At most this many entries are kept in RenderedSlide::not_drawn; the rest are only counted.
inline constexpr std::size_t kNotDrawnKept = 1000;

struct RenderedSlide {
  std::vector<std::uint8_t> pixels;  // premultiplied RGBA8, rows top-down, width x 4 per row
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double content_min_x = 0, content_min_y = 0;  // points, never above (0, 0)
  double content_max_x = 0, content_max_y = 0;  // points, never below the slide size
  // The drawing failed and the pixels are the blank stand-in; never cache such a slide.
  bool failed = false;
  // The pixels' bytes are B, G, R, A (asked for by SlideRenderOptions::native_order).
  bool bgra = false;
  // Object frames (embedded objects) of the slide, its layout and its master that have no
  // preview picture and were drawn empty; each is also logged.
  std::uint32_t objects_without_preview = 0;
  // What was given up, in drawing order, each picture or object once per shape however often
  // its shape is drawn (a shadow or reflection draws it again): the first kNotDrawnKept of them.
  std::vector<NotDrawn> not_drawn;
  // Entries beyond those kept.
  std::uint32_t not_drawn_more = 0;
};

// Draws slide `index` (0-based). An index at or past the slide count gives width and height 0,
// no pixels, `failed` clear and nothing logged.
RenderedSlide render_slide_rgba(const model::Presentation& presentation, std::uint64_t index,
                                const SlideRenderOptions& options);
// The containment behind render_slide_rgba.
RenderedSlide render_slide_guarded(const model::Presentation& presentation, std::uint64_t index,
                                   const SlideRenderOptions& options);

// Gives a rendered slide's pixel buffer back once its pixels are used, so that the next render
// on this thread draws in it rather than in fresh memory.
void rendered_slide_recycle(RenderedSlide&& slide);

// Replaces the calling thread's render state by a fresh one.
void render_state_reset();

// Whether the slide, its layout or its master holds a shape with effects (shadow, glow,
// reflection, soft edge, bevel, fill overlay, or a text shadow or glow).
bool slide_needs_flag(const model::Presentation& presentation, const model::Slide& slide);

// PNG bytes of the slide (straight alpha, 8-bit RGBA, no chunk besides the image's own), or
// empty after logging "[quarvelin_render] PNG encode: <reason>". Missing pixels count as
// transparent black; the pixels may be in either byte order (`bgra`).
std::vector<std::uint8_t> encode_rgba_png(const RenderedSlide& slide);

// The canvas size a render of this slide size uses: round(size x scale) per side (or the
// pixel size when given), then 0 -> 1 and capped at 16000.
std::pair<std::uint32_t, std::uint32_t> canvas_size(double slide_width, double slide_height,
                                                    const SlideRenderOptions& options);

}  // namespace quarvelin::render
