#pragma once
// The one drawing surface of a slide render. Every drawing step goes through these
// operations; the rasteriser behind them is not visible to callers.
//
// Drawing happens at once, on the calling thread. The drawing state (transform, paint, paint
// transform, fill rule, stroke) belongs to the canvas, not to its layers: pushing or popping a
// layer neither saves nor restores it, so every step sets what it needs.
//
// What the canvas guarantees:
// - Paths are mapped to device pixels in doubles and clamped to +-4,000,000 pixels, so no
//   coordinate can overflow the rasteriser's fixed-point range.
// - A draw under a transform (or paint transform) that is not finite or not invertible does
//   nothing; the canvas never enters a lasting error state because of one.
// - A layer costs a surface of the size of its clip (the canvas's, unclipped) or of its bounds;
//   blurred layers without bounds share a canvas-sized one, kept transparent between them. The
//   bytes of open layers are bounded, counted at the canvas's size (`RenderLimitExceeded` once
//   they would pass the limit).
// - A rasteriser failure or an open layer at `canvas_finish` throws `RenderFailure`: both are
//   contained by the slide entry, never seen by the application.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::render {

using geom::Affine;
using geom::Point;
using Path = std::vector<geom::PathSegment>;

// A failure inside one slide's drawing; the slide entry turns it into a blank slide.
class RenderFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A per-render budget (shape visits, layer memory) was spent.
class RenderLimitExceeded : public RenderFailure {
 public:
  using RenderFailure::RenderFailure;
};

// A paint colour: straight (not premultiplied) components in 0..1.
struct PaintColor {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const PaintColor&) const = default;
};

enum class Extend : std::uint8_t { pad, repeat, reflect, none };

struct GradientStopPaint {
  float offset = 0;
  PaintColor color;
  bool operator==(const GradientStopPaint&) const = default;
};

// Linear from start to end, radial from (start, start_radius) to (end, end_radius), or a
// sweep about start from start_angle to end_angle (radians, clockwise on a y-down canvas);
// geometry in paint coordinates (mapped by the paint transform, then the transform). A sweep
// is drawn as a mesh of narrow sectors with the extend mode applied to the angle.
struct GradientPaint {
  enum class Kind : std::uint8_t { linear, radial, sweep } kind = Kind::linear;
  Point start;
  Point end;
  float start_radius = 0;
  float end_radius = 0;
  std::vector<GradientStopPaint> stops;
  Extend extend = Extend::pad;
  float start_angle = 0;
  float end_angle = 0;
  bool operator==(const GradientPaint&) const = default;
};

// A shared, immutable premultiplied image, width and height 1..65535. Stored in the
// rasteriser's native form (32-bit premultiplied ARGB words) so that drawing wraps it without
// a copy.
struct Pixmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> argb;  // width x height words, rows top-down
};
using PixmapPtr = std::shared_ptr<const Pixmap>;

// From premultiplied RGBA bytes (width x height x 4); nothing when a side is outside 1..65535
// or the buffer does not match.
PixmapPtr pixmap_from_premultiplied_rgba(std::uint32_t width, std::uint32_t height,
                                         const std::vector<std::uint8_t>& rgba);

enum class Sampling : std::uint8_t { nearest, low, medium, high };

// An image paint: pixel (u, v) of the pixmap lies at (u, v) in paint coordinates.
struct ImagePaint {
  PixmapPtr pixmap{};
  Extend extend_x = Extend::pad;
  Extend extend_y = Extend::pad;
  Sampling quality = Sampling::medium;
  float alpha = 1;
};

using Paint = std::variant<PaintColor, GradientPaint, ImagePaint>;

enum class FillRule : std::uint8_t { non_zero, even_odd };
enum class LineJoin : std::uint8_t { miter, round, bevel };
enum class LineCap : std::uint8_t { butt, round, square };

struct StrokeSettings {
  double width = 1;
  LineJoin join = LineJoin::miter;
  double miter_limit = 4;
  LineCap start_cap = LineCap::butt;
  LineCap end_cap = LineCap::butt;  // drawing Parts always pass the start cap here too
  std::vector<double> dashes{};
  double dash_offset = 0;
  bool operator==(const StrokeSettings&) const = default;
};

// W3C compositing: a separable or non-separable mix and a Porter-Duff operator. The canvas
// draws each pair as one rasteriser operator: a compose other than source_over wins, with
// its mix left normal.
enum class Mix : std::uint8_t {
  normal, multiply, screen, darken, lighten,
  overlay, color_dodge, color_burn, hard_light, soft_light, difference, exclusion,
  hue, saturation, color, luminosity,
};
// destination_in keeps what lies below where the layer covers it; destination_out removes it there.
enum class Compose : std::uint8_t {
  source_over, source_in, destination_in, destination_out,
  clear, copy, destination, destination_over, source_out, source_atop, destination_atop, xor_, plus,
};
struct BlendMode {
  Mix mix = Mix::normal;
  Compose compose = Compose::source_over;
  bool operator==(const BlendMode&) const = default;
};

// A coverage mask of the canvas's size (one byte per pixel, rows top-down).
struct Mask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> alpha;
};

struct BlurFilter {
  double sigma = 0;  // device pixels, 0..500
  // For a layer drawn in one colour (a shadow, a glow, a mask): only its coverage is blurred,
  // and the result is this colour (its alpha unused) at the blurred coverage.
  std::optional<PaintColor> color{};
};
// A Gaussian-blur filter; the standard deviation is clamped to 0..500 (NaN gives 0).
BlurFilter blur_filter_new(double sigma, std::optional<PaintColor> color = std::nullopt);

struct LayerParams {
  std::optional<Path> clip{};  // mapped by the transform current at the push
  std::optional<BlendMode> blend{};
  std::optional<float> opacity{};
  std::shared_ptr<const Mask> mask{};  // ignored when its size differs from the canvas's
  std::optional<BlurFilter> filter{};
  // Canvas pixels (x0, y0, x1, y1) holding all of the layer's drawing that counts, when the
  // caller knows them: the layer keeps only these, and with a blur also the pixels within the
  // blur's reach of them, so that it spreads outwards and blurs inwards as on an unbounded layer.
  // Ignored when empty or not finite.
  std::optional<std::array<double, 4>> bounds{};
  // For a clip alone (no blend, opacity, mask, filter or bounds) around drawing that composes
  // only by source-over, its own layers included: the clip cuts the draws on the surface below
  // instead of in a surface of its own, which gives the same pixels without clearing and
  // compositing one.
  bool direct = false;
};

// One operation as the recording canvas logs it, before drawing it.
struct CanvasOp {
  enum class Kind : std::uint8_t {
    set_transform,
    set_paint,
    set_paint_transform,
    set_fill_rule,
    set_stroke,
    fill_path,
    stroke_path,
    fill_rect,
    push_layer,
    pop_layer,
  };
  Kind kind{};
  Affine affine{};         // set_transform, set_paint_transform
  Paint paint{};           // set_paint
  FillRule fill_rule{};    // set_fill_rule
  StrokeSettings stroke{}; // set_stroke
  Path path{};             // fill_path, stroke_path, push_layer's clip
  double rect[4] = {};     // fill_rect
  bool has_clip = false;   // push_layer
  std::optional<BlendMode> blend{};
  std::optional<float> opacity{};
  bool has_mask = false;
  std::optional<double> blur_sigma{};
};
using CanvasLog = std::vector<CanvasOp>;

// The canvas's limits, per render.
struct CanvasLimits {
  std::uint64_t max_layer_bytes = std::uint64_t{4} << 30;
};

struct CanvasPixels {
  std::vector<std::uint8_t> rgba;  // premultiplied RGBA8 (or BGRA8 when `bgra`), width x height x 4
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool bgra = false;
};

// Hands the pixel buffer of a finished canvas back to the calling thread, whose next canvas
// draws in it instead of taking fresh memory (one buffer is kept; small ones are dropped).
void canvas_pixels_recycle(std::vector<std::uint8_t>&& rgba);

// Selects the canvas that writes an SVG document in place of pixels.
struct SvgDocument {};

class RenderCanvas {
 public:
  // A transparent canvas of width x height pixels (each 1..16000). With a log, every
  // operation is appended to it before it is drawn.
  RenderCanvas(std::uint32_t width, std::uint32_t height, CanvasLog* log = nullptr, CanvasLimits limits = {});
  // A canvas of the same drawing written as an SVG document of width x height pixels: paths
  // stay paths (text arrives as glyph outlines), image paints, masks and blurred layers are
  // embedded as pictures. Finished by finish_svg, not finish.
  RenderCanvas(SvgDocument, std::uint32_t width, std::uint32_t height, CanvasLog* log = nullptr,
               CanvasLimits limits = {});
  ~RenderCanvas();
  RenderCanvas(const RenderCanvas&) = delete;
  RenderCanvas& operator=(const RenderCanvas&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // Slide points to device pixels: (scale, 0, 0, scale, offset x, offset y).
  Affine base_transform;

  void set_transform(const Affine& m);
  void set_paint(Paint paint);
  void set_paint_transform(const Affine& m);
  void set_fill_rule(FillRule rule);
  void set_stroke(StrokeSettings stroke);
  void fill_path(const Path& path);
  void stroke_path(const Path& path);
  void fill_rect(double x0, double y0, double x1, double y1);
  void push_layer(LayerParams params);
  void pop_layer();
  std::size_t open_layers() const { return layers_.size() + ground_depth_; }

  // The drawing from here to ground_end is the slide's ground (its background), kept back
  // until then: a ground drawn by the very steps of one of the last grounds drawn on this
  // thread, on a canvas of the same size, is copied from that one's pixels instead of being
  // drawn again. Only fills and layers without a blur or mask can be held; any other step
  // draws what was held at once and ends the ground.
  void ground_begin();
  void ground_end();

  const Affine& transform() const { return transform_; }

  // What the canvas shows at each device pixel of `at` so far, as 0xAABBGGRR words with straight
  // (not premultiplied) colour; false where no pixels can be read yet: an SVG canvas, a ground
  // still held or a layer open (what shows then is not yet composed).
  bool read_shown(std::span<const std::array<std::uint32_t, 2>> at, std::vector<std::uint32_t>& out);

  // Fills a small path like fill_path, reusing its coverage: under a solid paint and the
  // non-zero rule the path's exact pixel areas are found once per key, linear part of the
  // transform and quarter-pixel phase of its origin, then placed on whole pixels; so it lands
  // up to an eighth of a pixel from where fill_path puts it. Other paints, the even-odd rule
  // and large paths go to fill_path. The caller guarantees that one key always names the same
  // path.
  void fill_path_reusing_coverage(const Path& path, std::uint64_t key);

  // The pixels as premultiplied RGBA, or with `native_order` as the canvas keeps them (bytes
  // B, G, R, A), which spares a pass over the picture where only a PNG is made of it; throws
  // RenderFailure when a layer is still open. The canvas cannot draw afterwards.
  CanvasPixels finish(bool native_order = false);
  // The SVG document of an SVG canvas (UTF-8 XML); throws RenderFailure when a layer is still
  // open or the canvas draws pixels. The canvas cannot draw afterwards.
  std::string finish_svg();
  bool vector_output() const { return svg_ != nullptr; }

 private:
  static constexpr double kNoInk = 1e300;
  struct Layer {
    LayerParams params;
    std::uint64_t bytes = 0;
    // Canvas pixels outside which the layer holds nothing, when known: (x0, y0, x1, y1).
    std::optional<std::array<double, 4>> extent;
    // Whether the clip around the layer was changed at the push (the clips set aside for a
    // blur, or its bounds), to be restored before it is composed.
    bool restore_clip = false;
    // A blurred layer draws through a context of its own: the one it replaced (cairo_t).
    void* outer_cr = nullptr;
    // While a blurred layer is open: the canvas pixels the draws into this layer may cover
    // (x0, y0, x1, y1), or unbounded once one's reach is not known.
    std::array<double, 4> ink{kNoInk, kNoInk, -kNoInk, -kNoInk};
    bool ink_unbounded = false;
    bool direct = false;  // a clip on the surface below, no surface of its own
  };
  // Adds what a draw may cover to the ink of the innermost layer (only while a blurred layer is open).
  void note_ink(double x0, double y0, double x1, double y1);
  void check_status(const char* what);
  // Makes the surface what the drawing so far gives, before a draw that depends on it: clears
  // a recycled buffer, or draws the opaque fill that covers the whole canvas and was held back.
  void settle_surface() {
    if (unsettled_) settle_surface_now();
  }
  void settle_surface_now();
  // Whether this fill, with no layer open, covers every pixel of the canvas with an opaque
  // paint, so that what lay below it no longer shows.
  bool fill_covers_canvas(const Path& path) const;
  void fill_path_now(const Path& path);
  bool apply_paint();
  // Starts an empty path in device space under the current paint (apply_paint's answer).
  bool start_device_path();
  // The same for a draw that is never held back: the held ground is drawn and the surface
  // settled first.
  bool begin_painted_draw();
  void append_device_path(const Path& path, const Affine& m);

  std::uint32_t width_;
  std::uint32_t height_;
  CanvasLog* log_;
  CanvasLimits limits_;
  std::vector<std::uint8_t> pixels_;  // the surface's memory
  void* surface_ = nullptr;  // cairo_surface_t
  void* cr_ = nullptr;       // cairo_t
  Affine transform_;
  Paint paint_ = PaintColor{};
  Affine paint_transform_;
  FillRule fill_rule_ = FillRule::non_zero;
  StrokeSettings stroke_;
  std::vector<Layer> layers_;
  PixmapPtr draw_tile_;  // the pixels of the image paint of the current draw
  std::uint64_t layer_bytes_ = 0;
  int blurred_layers_ = 0;  // open layers with a blur
  std::vector<void*> spare_layers_;  // transparent canvas-sized surfaces for blurred layers (cairo_surface_t)
  std::unique_ptr<std::string> svg_;  // the document an SVG canvas writes
  // Until the first draw that depends on what lies below, the surface may hold old bytes (a
  // recycled buffer) and the last fill that covered the whole canvas opaquely is only noted:
  // a slide's white ground and the background over it cost one pass over the pixels, not two
  // and a clearing.
  struct HeldFill {
    Paint paint;
    Affine transform;
    Affine paint_transform;
    FillRule fill_rule = FillRule::non_zero;
    Path path;
  };
  // The steps of a ground being held: fills with the state they were drawn in, and layers.
  struct GroundStep {
    CanvasOp::Kind kind = CanvasOp::Kind::fill_path;  // fill_path, push_layer or pop_layer
    Paint paint{};
    Affine transform{};
    Affine paint_transform{};
    FillRule fill_rule = FillRule::non_zero;
    Path path{};  // a fill's
    LayerParams layer{};  // a push's
  };
  // Draws the held steps and ends the ground.
  void ground_draw();
  bool ground_open_ = false;
  std::size_t ground_depth_ = 0;  // layers pushed and not popped among the held steps
  std::vector<GroundStep> ground_;
  bool unsettled_ = false;
  bool dirty_buffer_ = false;  // the buffer holds old bytes
  std::optional<HeldFill> held_fill_;
};

// Named operations as the drawing code uses them.
inline void canvas_set_transform(RenderCanvas& c, const Affine& m) { c.set_transform(m); }
inline void canvas_set_solid_paint(RenderCanvas& c, PaintColor color) { c.set_paint(color); }
inline void canvas_set_gradient_paint(RenderCanvas& c, GradientPaint g) { c.set_paint(std::move(g)); }
inline void canvas_set_image_paint(RenderCanvas& c, ImagePaint p) { c.set_paint(std::move(p)); }
inline void canvas_set_paint_transform(RenderCanvas& c, const Affine& m) { c.set_paint_transform(m); }
inline void canvas_set_fill_rule(RenderCanvas& c, FillRule r) { c.set_fill_rule(r); }
inline void canvas_set_stroke(RenderCanvas& c, StrokeSettings s) { c.set_stroke(std::move(s)); }
inline void canvas_fill_path(RenderCanvas& c, const Path& p) { c.fill_path(p); }
inline void canvas_stroke_path(RenderCanvas& c, const Path& p) { c.stroke_path(p); }
inline void canvas_fill_rect(RenderCanvas& c, double x0, double y0, double x1, double y1) {
  c.fill_rect(x0, y0, x1, y1);
}
inline void canvas_push_layer(RenderCanvas& c, LayerParams p) { c.push_layer(std::move(p)); }
inline void canvas_push_clip_layer(RenderCanvas& c, Path clip) { c.push_layer({.clip = std::move(clip)}); }
inline void canvas_push_blend_layer(RenderCanvas& c, BlendMode mode) { c.push_layer({.blend = mode}); }
inline void canvas_pop_layer(RenderCanvas& c) { c.pop_layer(); }

// Paths the renderer builds itself.
Path rect_path(double x0, double y0, double x1, double y1);
// The canvas box (x0, y0, x1, y1) of a path's points under m, widened by `margin` pixels on
// each side; its curves lie within it too. Points are clamped as drawing clamps them, points
// that are not numbers left out (such a path is not drawn), and one that m maps to no number
// gives the whole range; an empty path gives an empty box.
std::array<double, 4> path_device_box(const Path& path, const Affine& m, double margin = 0);
bool affine_is_finite(const Affine& m);
double affine_det(const Affine& m);

}  // namespace quarvelin::render
