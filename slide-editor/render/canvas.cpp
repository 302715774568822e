#include "slide-editor/render/canvas.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/num.h"
#include "slide-editor/render/blur.h"
#include "slide-editor/render/coverage_raster.h"
#include "slide-editor/render/images/drawn_size_cache.h"

namespace quarvelin::render {

namespace {

// cairo keeps coordinates in 24.8 fixed point; stay well inside it.
constexpr double kDeviceClamp = 4'000'000.0;
// Where coordinates or a pen's reach pass this, the rasteriser's fixed point can no longer hold them.
constexpr double kFixedReach = 8e6;
// The rasteriser's own flattening tolerance, in pixels.
constexpr double kDefaultTolerance = 0.1;

cairo_t* as_cr(void* p) {
  if (p == nullptr) throw RenderFailure("the canvas was already finished");
  return static_cast<cairo_t*>(p);
}

double clamp_device(double v) { return std::clamp(v, -kDeviceClamp, kDeviceClamp); }

cairo_matrix_t to_cairo(const Affine& m) {
  cairo_matrix_t out;
  cairo_matrix_init(&out, m.a, m.b, m.c, m.d, m.e, m.f);
  return out;
}

bool invertible(const Affine& m) {
  const double det = affine_det(m);
  return affine_is_finite(m) && std::isfinite(det) && det != 0;
}

// The pen a stroke of this half width draws under `m`: m's image of a disc, an ellipse whose axes
// are m's singular values times the half width. Returns the pen's matrix with each axis kept
// within `reach` (the path itself is not drawn through it), and the longer axis as it was.
struct Pen {
  Affine matrix;
  double major_reach = 0;
  bool shrunk = false;
};

Pen pen_within(const Affine& m, double half_width, double reach) {
  // The axes are the eigenvectors of the Gram matrix [p q; q r] of m scaled to entries of at most
  // 1, so that no square overflows.
  const double scale = std::max({std::abs(m.a), std::abs(m.b), std::abs(m.c), std::abs(m.d)});
  const double a = m.a / scale, b = m.b / scale, c = m.c / scale, d = m.d / scale;
  const double p = a * a + b * b, q = a * c + b * d, r = c * c + d * d;
  const double mean = (p + r) / 2, spread = std::hypot((p - r) / 2, q);
  const double major = scale * std::sqrt(mean + spread);
  const double minor = scale * std::abs(a * d - b * c) / std::sqrt(mean + spread);
  Pen pen{.matrix = m, .major_reach = half_width * major};
  const double limit = half_width > 0 ? reach / half_width : major;
  if (!(major > limit)) return pen;
  double vx = 1, vy = 0;  // the major axis, in the pen's own space
  if (q != 0) {
    vx = mean + spread - r, vy = q;
  } else if (p < r) {
    vx = 0, vy = 1;
  }
  const double len = std::hypot(vx, vy);
  vx /= len, vy /= len;
  // m times N, where N scales the major axis by f1 and the minor one by f2.
  const double f1 = limit / major, f2 = minor > limit ? limit / minor : 1;
  const double n11 = f1 * vx * vx + f2 * vy * vy, n12 = (f1 - f2) * vx * vy, n22 = f1 * vy * vy + f2 * vx * vx;
  pen.matrix.a = m.a * n11 + m.c * n12;
  pen.matrix.b = m.b * n11 + m.d * n12;
  pen.matrix.c = m.a * n12 + m.c * n22;
  pen.matrix.d = m.b * n12 + m.d * n22;
  pen.shrunk = true;
  return pen;
}

// The length of the current path in user space, its curves flattened.
double dash_length(cairo_t* cr) {
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  double length = 0, x = 0, y = 0, start_x = 0, start_y = 0;
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* d = &flat->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        x = start_x = d[1].point.x, y = start_y = d[1].point.y;
        break;
      case CAIRO_PATH_LINE_TO:
        length += std::hypot(d[1].point.x - x, d[1].point.y - y);
        x = d[1].point.x, y = d[1].point.y;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        length += std::hypot(start_x - x, start_y - y);
        x = start_x, y = start_y;
        break;
      case CAIRO_PATH_CURVE_TO:  // a flat copy holds none
        break;
    }
  }
  cairo_path_destroy(flat);
  return length;
}

// The rasteriser holds a pattern's matrix in 16.16 fixed point, and a matrix beyond that range
// fails the whole context for good (as out of memory).
bool fits_pattern_matrix(const cairo_matrix_t& m) {
  constexpr double kLimit = 32767;
  return std::abs(m.xx) < kLimit && std::abs(m.yx) < kLimit && std::abs(m.xy) < kLimit && std::abs(m.yy) < kLimit;
}

// The device points where a linear gradient's parameter is 0 and 1. The parameter at paint point
// p is (p - start) . (end - start) / |end - start|^2, so at device point q it is g . q + h.
std::optional<std::pair<Point, Point>> linear_ends_in_device(const GradientPaint& g,
                                                             const cairo_matrix_t& device_to_paint) {
  const double dx = g.end.x - g.start.x, dy = g.end.y - g.start.y, dd = dx * dx + dy * dy;
  if (!(dd > 0) || !std::isfinite(dd)) return std::nullopt;
  const cairo_matrix_t& m = device_to_paint;
  const double gx = (m.xx * dx + m.yx * dy) / dd, gy = (m.xy * dx + m.yy * dy) / dd;
  const double h = ((m.x0 - g.start.x) * dx + (m.y0 - g.start.y) * dy) / dd;
  const double gg = gx * gx + gy * gy;
  if (!(gg > 0) || !std::isfinite(gg) || !std::isfinite(h)) return std::nullopt;
  const Point from{-h * gx / gg, -h * gy / gg};
  return std::pair{from, Point{from.x + gx / gg, from.y + gy / gg}};
}

cairo_extend_t to_cairo(Extend e) {
  switch (e) {
    case Extend::pad: return CAIRO_EXTEND_PAD;
    case Extend::repeat: return CAIRO_EXTEND_REPEAT;
    case Extend::reflect: return CAIRO_EXTEND_REFLECT;
    case Extend::none: return CAIRO_EXTEND_NONE;
  }
  return CAIRO_EXTEND_PAD;
}

cairo_filter_t to_cairo(Sampling s) {
  switch (s) {
    case Sampling::nearest: return CAIRO_FILTER_NEAREST;
    case Sampling::low: return CAIRO_FILTER_FAST;
    case Sampling::medium: return CAIRO_FILTER_GOOD;
    // High quality is the reduced copy of a large picture (reduced_for_drawing) sampled by
    // cairo's good filter. Its best filter runs a convolution kernel at every device pixel even
    // one to one or enlarging, some ten times the cost of a whole slide for a picture that
    // fills it, for a difference of under a level in 255 on average.
    case Sampling::high: return CAIRO_FILTER_GOOD;
  }
  return CAIRO_FILTER_GOOD;
}

// Whether the operator leaves the destination unchanged where the source is transparent.
bool operator_is_bounded(cairo_operator_t op) {
  switch (op) {
    case CAIRO_OPERATOR_CLEAR:
    case CAIRO_OPERATOR_SOURCE:
    case CAIRO_OPERATOR_IN:
    case CAIRO_OPERATOR_OUT:
    case CAIRO_OPERATOR_DEST_IN:
    case CAIRO_OPERATOR_DEST_ATOP:
      return false;
    default:
      return true;
  }
}

cairo_operator_t to_cairo(const std::optional<BlendMode>& blend) {
  if (!blend) return CAIRO_OPERATOR_OVER;
  switch (blend->compose) {
    case Compose::source_over: break;
    case Compose::source_in: return CAIRO_OPERATOR_IN;
    case Compose::destination_in: return CAIRO_OPERATOR_DEST_IN;
    case Compose::destination_out: return CAIRO_OPERATOR_DEST_OUT;
    case Compose::clear: return CAIRO_OPERATOR_CLEAR;
    case Compose::copy: return CAIRO_OPERATOR_SOURCE;
    case Compose::destination: return CAIRO_OPERATOR_DEST;
    case Compose::destination_over: return CAIRO_OPERATOR_DEST_OVER;
    case Compose::source_out: return CAIRO_OPERATOR_OUT;
    case Compose::source_atop: return CAIRO_OPERATOR_ATOP;
    case Compose::destination_atop: return CAIRO_OPERATOR_DEST_ATOP;
    case Compose::xor_: return CAIRO_OPERATOR_XOR;
    case Compose::plus: return CAIRO_OPERATOR_ADD;
  }
  switch (blend->mix) {
    case Mix::normal: return CAIRO_OPERATOR_OVER;
    case Mix::multiply: return CAIRO_OPERATOR_MULTIPLY;
    case Mix::screen: return CAIRO_OPERATOR_SCREEN;
    case Mix::darken: return CAIRO_OPERATOR_DARKEN;
    case Mix::lighten: return CAIRO_OPERATOR_LIGHTEN;
    case Mix::overlay: return CAIRO_OPERATOR_OVERLAY;
    case Mix::color_dodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case Mix::color_burn: return CAIRO_OPERATOR_COLOR_BURN;
    case Mix::hard_light: return CAIRO_OPERATOR_HARD_LIGHT;
    case Mix::soft_light: return CAIRO_OPERATOR_SOFT_LIGHT;
    case Mix::difference: return CAIRO_OPERATOR_DIFFERENCE;
    case Mix::exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case Mix::hue: return CAIRO_OPERATOR_HSL_HUE;
    case Mix::saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case Mix::color: return CAIRO_OPERATOR_HSL_COLOR;
    case Mix::luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
  }
  return CAIRO_OPERATOR_OVER;
}

double unit(float v) { return std::isfinite(v) ? std::clamp(static_cast<double>(v), 0.0, 1.0) : 0.0; }

// The colour of a stop list at t (stops in the order given, offsets clamped).
PaintColor stops_color_at(const std::vector<GradientStopPaint>& stops, double t) {
  if (stops.empty()) return {0, 0, 0, 0};
  if (t <= unit(stops.front().offset)) return stops.front().color;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const double a = unit(stops[i - 1].offset), b = unit(stops[i].offset);
    if (t <= b) {
      const double u = b > a ? (t - a) / (b - a) : 1.0;
      const auto mix = [&](float x, float y) { return static_cast<float>(x + (y - x) * u); };
      const PaintColor& p = stops[i - 1].color;
      const PaintColor& q = stops[i].color;
      return {mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b), mix(p.a, q.a)};
    }
  }
  return stops.back().color;
}

// The extend mode applied to the position along the sweep.
double sweep_position(double t, Extend extend) {
  if (!std::isfinite(t)) return 0;
  switch (extend) {
    case Extend::repeat: return t - std::floor(t);
    case Extend::reflect: {
      const double m = t - 2 * std::floor(t / 2);
      return m <= 1 ? m : 2 - m;
    }
    default: return std::clamp(t, 0.0, 1.0);
  }
}

// A sweep as a mesh of narrow sectors about its centre, reaching past every corner of the
// canvas in paint coordinates; within a sector colours are interpolated.
cairo_pattern_t* sweep_mesh(const GradientPaint& g, const cairo_matrix_t& device_to_paint, std::uint32_t w,
                            std::uint32_t h) {
  constexpr int kSectors = 360;
  constexpr double kTurn = 6.283185307179586;
  const double cx = g.start.x, cy = g.start.y;
  double radius = 1;
  for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {double(w), 0.0}, {0.0, double(h)}, {double(w), double(h)}}) {
    double px = dx, py = dy;
    cairo_matrix_transform_point(&device_to_paint, &px, &py);
    radius = std::max(radius, std::hypot(px - cx, py - cy));
  }
  radius = std::isfinite(radius) ? radius * 1.01 / std::cos(kTurn / kSectors / 2) + 1 : 1e6;
  const double a0 = g.start_angle, a1 = g.end_angle;
  const double span = a1 - a0;
  const auto color_at = [&](double angle) {
    // Angles are taken from the start angle going round, so a full turn covers every stop.
    const double t = std::abs(span) > 1e-12 ? (angle - a0) / span : (angle >= a0 ? 1.0 : 0.0);
    return stops_color_at(g.stops, sweep_position(t, g.extend));
  };
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  for (int i = 0; i < kSectors; ++i) {
    const double s0 = a0 + kTurn * i / kSectors, s1 = a0 + kTurn * (i + 1) / kSectors;
    // Colours at angles past the end wrap to the angle below the start for pad and none.
    const auto angle_for = [&](double a) { return span >= 0 || a <= a0 ? a : a - kTurn; };
    const PaintColor c0 = color_at(angle_for(s0)), c1 = color_at(angle_for(s1));
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, cx, cy);
    cairo_mesh_pattern_line_to(mesh, cx + radius * std::cos(s0), cy + radius * std::sin(s0));
    cairo_mesh_pattern_line_to(mesh, cx + radius * std::cos(s1), cy + radius * std::sin(s1));
    cairo_mesh_pattern_line_to(mesh, cx, cy);
    const PaintColor corners[4] = {c0, c0, c1, c1};
    for (unsigned k = 0; k < 4; ++k) {
      cairo_mesh_pattern_set_corner_color_rgba(mesh, k, unit(corners[k].r), unit(corners[k].g), unit(corners[k].b),
                                               unit(corners[k].a));
    }
    cairo_mesh_pattern_end_patch(mesh);
  }
  return mesh;
}

// Reflecting along one axis while repeating along the other has no single extend mode: the
// tile is doubled with its mirror image along the reflecting axis and then repeated.
PixmapPtr doubled_tile(const Pixmap& p, bool mirror_x) {
  auto out = std::make_shared<Pixmap>();
  out->width = mirror_x ? p.width * 2 : p.width;
  out->height = mirror_x ? p.height : p.height * 2;
  out->argb.resize(std::size_t{out->width} * out->height);
  for (std::uint32_t y = 0; y < out->height; ++y) {
    for (std::uint32_t x = 0; x < out->width; ++x) {
      std::uint32_t sx = x, sy = y;
      if (mirror_x && x >= p.width) sx = 2 * p.width - 1 - x;
      if (!mirror_x && y >= p.height) sy = 2 * p.height - 1 - y;
      out->argb[std::size_t{y} * out->width + x] = p.argb[std::size_t{sy} * p.width + sx];
    }
  }
  return out;
}

// How many points of a segment are its own (a close has none).
int segment_point_count(geom::SegmentKind kind) {
  switch (kind) {
    case geom::SegmentKind::cubic: return 3;
    case geom::SegmentKind::quadratic: return 2;
    case geom::SegmentKind::close: return 0;
    default: return 1;
  }
}

}  // namespace

BlurFilter blur_filter_new(double sigma, std::optional<PaintColor> color) {
  return {base::clamp_f64(sigma, 0, 500), color};
}

bool affine_is_finite(const Affine& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

double affine_det(const Affine& m) { return m.a * m.d - m.b * m.c; }

Path rect_path(double x0, double y0, double x1, double y1) {
  using geom::PathSegment;
  return {PathSegment::move_to({x0, y0}), PathSegment::line_to({x1, y0}), PathSegment::line_to({x1, y1}),
          PathSegment::line_to({x0, y1}), PathSegment::close()};
}

std::array<double, 4> path_device_box(const Path& path, const Affine& m, double margin) {
  std::array<double, 4> box{kDeviceClamp, kDeviceClamp, -kDeviceClamp, -kDeviceClamp};
  for (const auto& seg : path) {
    for (int i = 0; i < segment_point_count(seg.kind); ++i) {
      if (std::isnan(seg.p[i].x) || std::isnan(seg.p[i].y)) continue;
      Point p = m.apply(seg.p[i]);
      // An infinity times zero: nothing is known of where the point lands.
      if (std::isnan(p.x) || std::isnan(p.y)) return {-kDeviceClamp, -kDeviceClamp, kDeviceClamp, kDeviceClamp};
      p = {clamp_device(p.x), clamp_device(p.y)};
      box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
    }
  }
  if (box[0] > box[2] || !(margin >= 0)) return box;
  margin = std::min(margin, kDeviceClamp);
  return {clamp_device(box[0] - margin), clamp_device(box[1] - margin), clamp_device(box[2] + margin),
          clamp_device(box[3] + margin)};
}

PixmapPtr pixmap_from_premultiplied_rgba(std::uint32_t width, std::uint32_t height,
                                         const std::vector<std::uint8_t>& rgba) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return nullptr;
  if (rgba.size() != std::size_t{width} * height * 4) return nullptr;
  auto out = std::make_shared<Pixmap>();
  out->width = width;
  out->height = height;
  out->argb.resize(std::size_t{width} * height);
  for (std::size_t i = 0; i < out->argb.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    // Premultiplied input may hold a channel above its alpha; the rasteriser must not see one.
    const std::uint32_t a = p[3];
    const std::uint32_t r = std::min<std::uint32_t>(p[0], a);
    const std::uint32_t g = std::min<std::uint32_t>(p[1], a);
    const std::uint32_t b = std::min<std::uint32_t>(p[2], a);
    out->argb[i] = a << 24 | r << 16 | g << 8 | b;
  }
  return out;
}

namespace {

// A context drawing on `surface`; when either failed, both are freed and the canvas is out of memory.
cairo_t* context_on(cairo_surface_t* surface) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::bad_alloc();
  }
  auto* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    throw std::bad_alloc();
  }
  return cr;
}

}  // namespace

namespace {

// Buffers below this are cheap to take anew; above the largest kept one stays with the thread.
constexpr std::size_t kRecycledPixelsMin = std::size_t{1} << 20;
constexpr std::size_t kRecycledPixelsMax = std::size_t{64} << 20;

std::vector<std::uint8_t>& recycled_pixels() {
  thread_local std::vector<std::uint8_t> spare;
  return spare;
}

// A buffer of `bytes` zeros in fresh memory. Its whole 2 MiB pages are offered to the kernel
// as huge pages before they are first touched: a slide-sized canvas then costs a few page
// faults rather than one per 4 KiB page, which is most of what a first slide's canvas costs.
void fresh_pixels(std::vector<std::uint8_t>& pixels, std::size_t bytes) {
  pixels.reserve(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(pixels.data());
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1), last = (begin + bytes) & ~(kHuge - 1);
  // Advice only: where it is refused the pages are ordinary ones.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  pixels.assign(bytes, 0);
}

}  // namespace

void canvas_pixels_recycle(std::vector<std::uint8_t>&& rgba) {
  if (rgba.capacity() < kRecycledPixelsMin || rgba.capacity() > kRecycledPixelsMax) return;
  auto& spare = recycled_pixels();
  if (spare.capacity() >= rgba.capacity()) return;
  spare = std::move(rgba);
}

RenderCanvas::RenderCanvas(std::uint32_t width, std::uint32_t height, CanvasLog* log, CanvasLimits limits)
    : width_(width), height_(height), log_(log), limits_(limits) {
  if (width < 1 || width > 16000 || height < 1 || height > 16000) {
    throw RenderFailure(fmt::format("canvas of {} x {} pixels", width, height));
  }
  // The canvas draws straight into the buffer that becomes the slide's pixels: no copy at
  // the end, only the byte order is changed in place. A recycled buffer is cleared only when
  // the drawing needs it clear (see settle_surface).
  const std::size_t bytes = std::size_t{width} * height * 4;
  auto& spare = recycled_pixels();
  if (spare.capacity() >= bytes) {
    pixels_ = std::move(spare);
    spare = {};
    pixels_.resize(bytes);
    dirty_buffer_ = true;
  } else {
    fresh_pixels(pixels_, bytes);
  }
  unsettled_ = true;
  auto* surface = cairo_image_surface_create_for_data(pixels_.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                      static_cast<int>(height), static_cast<int>(width * 4));
  cr_ = context_on(surface);
  surface_ = surface;
}

namespace {

cairo_status_t append_svg_bytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

RenderCanvas::RenderCanvas(SvgDocument, std::uint32_t width, std::uint32_t height, CanvasLog* log, CanvasLimits limits)
    : width_(width), height_(height), log_(log), limits_(limits), svg_(std::make_unique<std::string>()) {
  if (width < 1 || width > 16000 || height < 1 || height > 16000) {
    throw RenderFailure(fmt::format("canvas of {} x {} pixels", width, height));
  }
  auto* surface = cairo_svg_surface_create_for_stream(append_svg_bytes, svg_.get(), width, height);
  // One user unit a pixel, as the raster canvas counts them (a failed surface ignores it).
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cr_ = context_on(surface);
  surface_ = surface;
}

std::string RenderCanvas::finish_svg() {
  if (!svg_) throw RenderFailure("the canvas draws pixels, not an SVG document");
  if (!layers_.empty()) throw RenderFailure(fmt::format("{} layer(s) left open at the end of the drawing", layers_.size()));
  auto* surface = static_cast<cairo_surface_t*>(surface_);
  check_status("finish");
  cairo_destroy(as_cr(cr_));
  cr_ = nullptr;
  // Finishing writes the document's end; a failure on the way is the surface's status.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  surface_ = nullptr;
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (status != CAIRO_STATUS_SUCCESS) {
    throw RenderFailure(fmt::format("rasteriser failed in finish: {}", cairo_status_to_string(status)));
  }
  return std::move(*svg_);
}

RenderCanvas::~RenderCanvas() {
  // Blurred layers left open hold the contexts they replaced.
  for (auto it = layers_.rbegin(); it != layers_.rend() && cr_ != nullptr; ++it) {
    if (it->outer_cr == nullptr) continue;
    cairo_destroy(static_cast<cairo_t*>(cr_));
    cr_ = it->outer_cr;
  }
  for (void* s : spare_layers_) cairo_surface_destroy(static_cast<cairo_surface_t*>(s));
  if (cr_ != nullptr) cairo_destroy(static_cast<cairo_t*>(cr_));
  if (surface_ != nullptr) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
}

void RenderCanvas::check_status(const char* what) {
  const auto status = cairo_status(as_cr(cr_));
  if (status == CAIRO_STATUS_SUCCESS) return;
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  throw RenderFailure(fmt::format("rasteriser failed in {}: {}", what, cairo_status_to_string(status)));
}

void RenderCanvas::set_transform(const Affine& m) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::set_transform, .affine = m});
  transform_ = m;
}

void RenderCanvas::set_paint(Paint paint) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::set_paint, .paint = paint});
  paint_ = std::move(paint);
}

void RenderCanvas::set_paint_transform(const Affine& m) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::set_paint_transform, .affine = m});
  paint_transform_ = m;
}

void RenderCanvas::set_fill_rule(FillRule rule) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::set_fill_rule, .fill_rule = rule});
  fill_rule_ = rule;
}

void RenderCanvas::set_stroke(StrokeSettings stroke) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::set_stroke, .stroke = stroke});
  stroke_ = std::move(stroke);
}

void RenderCanvas::append_device_path(const Path& path, const Affine& m) {
  cairo_t* cr = as_cr(cr_);
  auto map = [&](Point p) {
    const Point d = m.apply(p);
    return Point{clamp_device(d.x), clamp_device(d.y)};
  };
  bool open = false;
  for (const auto& seg : path) {
    switch (seg.kind) {
      case geom::SegmentKind::move: {
        const Point p = map(seg.p[0]);
        cairo_move_to(cr, p.x, p.y);
        open = true;
        break;
      }
      case geom::SegmentKind::line: {
        const Point p = map(seg.p[0]);
        if (open) cairo_line_to(cr, p.x, p.y); else cairo_move_to(cr, p.x, p.y);
        open = true;
        break;
      }
      case geom::SegmentKind::quadratic: {
        if (!open) {
          const Point p = map(seg.p[1]);
          cairo_move_to(cr, p.x, p.y);
          open = true;
          break;
        }
        double x0 = 0, y0 = 0;
        cairo_get_current_point(cr, &x0, &y0);
        const Point c = map(seg.p[0]), p = map(seg.p[1]);
        cairo_curve_to(cr, x0 + 2.0 / 3.0 * (c.x - x0), y0 + 2.0 / 3.0 * (c.y - y0), p.x + 2.0 / 3.0 * (c.x - p.x),
                       p.y + 2.0 / 3.0 * (c.y - p.y), p.x, p.y);
        break;
      }
      case geom::SegmentKind::cubic: {
        const Point c1 = map(seg.p[0]), c2 = map(seg.p[1]), p = map(seg.p[2]);
        if (!open) {
          cairo_move_to(cr, p.x, p.y);
          open = true;
          break;
        }
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
        break;
      }
      case geom::SegmentKind::close:
        if (open) cairo_close_path(cr);
        break;
    }
  }
}

namespace {

// Whether every coordinate of the path is a number (infinities are clamped later).
bool path_has_no_nan(const Path& path) {
  for (const auto& seg : path) {
    for (const auto& p : seg.p) {
      if (std::isnan(p.x) || std::isnan(p.y)) return false;
    }
  }
  return true;
}

struct SurfaceHolder {
  cairo_surface_t* surface = nullptr;
  ~SurfaceHolder() {
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

// A picture drawn at under three quarters of its size along an axis, without rotation or
// skew, is painted from a copy reduced to its drawn size (made once, shared by every canvas):
// the rasteriser's smoothing filter then samples about one to one instead of running a kernel
// several source pixels wide at every device pixel. A repeated or reflected tile qualifies
// when its drawn size is a whole number of device pixels (as picture tiles are), so that the
// pattern keeps its period exactly.
std::optional<PixmapPtr> reduced_for_drawing(const ImagePaint& image, const Affine& to_device) {
  constexpr double kReduceBelow = 0.75;
  if (image.quality != Sampling::high && image.quality != Sampling::medium) return std::nullopt;
  if (to_device.b != 0 || to_device.c != 0) return std::nullopt;
  const double sx = std::abs(to_device.a), sy = std::abs(to_device.d);
  if (!(sx < kReduceBelow || sy < kReduceBelow)) return std::nullopt;
  const auto side = [](double scale, std::uint32_t n, Extend extend) -> std::optional<std::uint32_t> {
    if (!(scale < kReduceBelow)) return n;
    const double drawn = scale * n;
    if (extend != Extend::pad && !(std::abs(drawn - std::round(drawn)) < 1e-6)) return std::nullopt;
    return std::clamp<std::uint32_t>(base::saturating_cast<std::uint32_t>(std::round(drawn)), 1, n);
  };
  const auto w = side(sx, image.pixmap->width, image.extend_x);
  const auto h = side(sy, image.pixmap->height, image.extend_y);
  if (!w || !h) return std::nullopt;
  PixmapPtr reduced = pixmap_at_drawn_size(image.pixmap, *w, *h);
  if (!reduced || reduced == image.pixmap) return std::nullopt;
  return reduced;
}

}  // namespace

// Sets the cairo source from the current paint, under an identity user matrix (device
// space). False when the paint cannot be placed (non-invertible paint geometry).
bool RenderCanvas::apply_paint() {
  cairo_t* cr = as_cr(cr_);
  if (const auto* solid = std::get_if<PaintColor>(&paint_)) {
    cairo_set_source_rgba(cr, unit(solid->r), unit(solid->g), unit(solid->b), unit(solid->a));
    return true;
  }
  const Affine to_device = transform_.after(paint_transform_);
  if (!invertible(to_device)) return false;
  cairo_matrix_t device_to_paint = to_cairo(to_device);
  if (cairo_matrix_invert(&device_to_paint) != CAIRO_STATUS_SUCCESS) return false;

  const bool fits = fits_pattern_matrix(device_to_paint);
  if (const auto* g = std::get_if<GradientPaint>(&paint_)) {
    cairo_pattern_t* pattern = nullptr;
    if (g->kind == GradientPaint::Kind::sweep) {
      pattern = sweep_mesh(*g, device_to_paint, width_, height_);
    } else if (g->kind == GradientPaint::Kind::linear && !fits) {
      // A linear gradient stays one under any affine map: drawn from its ends in device space,
      // it needs no pattern matrix.
      const auto ends = linear_ends_in_device(*g, device_to_paint);
      if (!ends) return false;
      pattern = cairo_pattern_create_linear(ends->first.x, ends->first.y, ends->second.x, ends->second.y);
      cairo_matrix_init_identity(&device_to_paint);
    } else if (g->kind == GradientPaint::Kind::linear) {
      pattern = cairo_pattern_create_linear(g->start.x, g->start.y, g->end.x, g->end.y);
    } else if (!fits) {
      return false;
    } else {
      const double r0 = std::isfinite(g->start_radius) ? std::max(0.0, double{g->start_radius}) : 0.0;
      const double r1 = std::isfinite(g->end_radius) ? std::max(0.0, double{g->end_radius}) : 0.0;
      pattern = cairo_pattern_create_radial(g->start.x, g->start.y, r0, g->end.x, g->end.y, r1);
    }
    if (g->kind != GradientPaint::Kind::sweep) {
      for (const auto& stop : g->stops) {
        cairo_pattern_add_color_stop_rgba(pattern, unit(stop.offset), unit(stop.color.r), unit(stop.color.g),
                                          unit(stop.color.b), unit(stop.color.a));
      }
      cairo_pattern_set_extend(pattern, to_cairo(g->extend));
    }
    cairo_pattern_set_matrix(pattern, &device_to_paint);
    const bool ok = cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS;
    if (ok) cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    return ok;
  }

  const auto& image = std::get<ImagePaint>(paint_);
  if (!image.pixmap || image.pixmap->width == 0 || image.pixmap->height == 0) return false;
  if (!fits) return false;  // a device pixel spans more of the picture than the rasteriser can step
  // Kept until the next draw: cairo reads the pixels when the draw happens, after this returns.
  draw_tile_ = image.pixmap;
  PixmapPtr& tile = draw_tile_;
  Extend extend = image.extend_x;
  const bool mixed_x = image.extend_x == Extend::reflect && image.extend_y == Extend::repeat;
  const bool mixed_y = image.extend_x == Extend::repeat && image.extend_y == Extend::reflect;
  if (mixed_x || mixed_y) {
    tile = doubled_tile(*image.pixmap, mixed_x);
    extend = Extend::repeat;
  } else if (const auto reduced = reduced_for_drawing(image, to_device)) {
    device_to_paint = to_cairo(to_device.after(Affine{static_cast<double>(image.pixmap->width) / (*reduced)->width, 0, 0,
                                                      static_cast<double>(image.pixmap->height) / (*reduced)->height,
                                                      0, 0}));
    if (cairo_matrix_invert(&device_to_paint) != CAIRO_STATUS_SUCCESS) return false;
    tile = *reduced;
  }
  // A fresh surface object around the shared pixels for this draw only; cairo reads them and
  // never writes a source.
  SurfaceHolder holder{cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(tile->argb.data())), CAIRO_FORMAT_ARGB32,
      static_cast<int>(tile->width), static_cast<int>(tile->height), static_cast<int>(tile->width * 4))};
  if (cairo_surface_status(holder.surface) != CAIRO_STATUS_SUCCESS) return false;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(holder.surface);
  cairo_pattern_set_extend(pattern, to_cairo(extend));
  cairo_pattern_set_filter(pattern, to_cairo(image.quality));
  cairo_pattern_set_matrix(pattern, &device_to_paint);
  const bool ok = cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS;
  if (ok) cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  return ok;
}

bool RenderCanvas::fill_covers_canvas(const Path& path) const {
  if (svg_ != nullptr || !layers_.empty()) return false;
  if (const auto* solid = std::get_if<PaintColor>(&paint_)) {
    if (!(unit(solid->a) >= 1)) return false;
  } else if (const auto* g = std::get_if<GradientPaint>(&paint_)) {
    // A linear gradient of opaque stops is opaque wherever it extends; one that cannot be
    // placed draws nothing.
    if (g->kind != GradientPaint::Kind::linear || g->extend == Extend::none || g->stops.empty()) return false;
    if (!(std::isfinite(g->start.x) && std::isfinite(g->start.y) && std::isfinite(g->end.x) && std::isfinite(g->end.y)) ||
        (g->start.x == g->end.x && g->start.y == g->end.y)) {
      return false;
    }
    for (const auto& stop : g->stops) {
      if (!(unit(stop.color.a) >= 1)) return false;
    }
    if (!invertible(transform_.after(paint_transform_))) return false;
  } else {
    return false;
  }
  // A rectangle with sides along the axes: a move and three or four lines, maybe closed.
  Point corner[5];
  int count = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto& seg = path[i];
    if (seg.kind == geom::SegmentKind::close) {
      if (i + 1 != path.size()) return false;
      break;
    }
    if ((i == 0) != (seg.kind == geom::SegmentKind::move) || (i > 0 && seg.kind != geom::SegmentKind::line)) return false;
    if (count == 5) return false;
    const Point d = transform_.apply(seg.p[0]);
    corner[count++] = {clamp_device(d.x), clamp_device(d.y)};
  }
  if (count == 5 && !(corner[4].x == corner[0].x && corner[4].y == corner[0].y)) return false;
  if (count < 4) return false;
  const Point* c = corner;
  const bool along = c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x;
  const bool across = c[0].x == c[1].x && c[1].y == c[2].y && c[2].x == c[3].x && c[3].y == c[0].y;
  if (!along && !across) return false;
  // Inside the rasteriser's rounding of coordinates to 1/256 pixel, so every pixel is wholly covered.
  constexpr double kSlack = 1.0 / 1024;
  const double x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
  const double y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
  return x0 <= kSlack && y0 <= kSlack && x1 >= width_ - kSlack && y1 >= height_ - kSlack;
}

void RenderCanvas::settle_surface_now() {
  unsettled_ = false;
  if (held_fill_) {
    HeldFill fill = std::move(*held_fill_);
    held_fill_.reset();
    // The fill in the state it was held in, then the state of now back.
    const auto swap_state = [&] {
      std::swap(paint_, fill.paint);
      std::swap(transform_, fill.transform);
      std::swap(paint_transform_, fill.paint_transform);
      std::swap(fill_rule_, fill.fill_rule);
    };
    swap_state();
    // Opaque over every pixel: whatever the buffer held is covered.
    fill_path_now(fill.path);
    swap_state();
    dirty_buffer_ = false;
    return;
  }
  if (dirty_buffer_) {
    auto* surface = static_cast<cairo_surface_t*>(surface_);
    cairo_surface_flush(surface);
    std::memset(pixels_.data(), 0, pixels_.size());
    cairo_surface_mark_dirty(surface);
    dirty_buffer_ = false;
  }
}

namespace {

// The same paint: pictures are the same pixels (the very pixmap, held by the ground kept).
bool same_paint(const Paint& a, const Paint& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<ImagePaint>(&a)) {
    const auto& y = std::get<ImagePaint>(b);
    return x->pixmap == y.pixmap && x->extend_x == y.extend_x && x->extend_y == y.extend_y &&
           x->quality == y.quality && x->alpha == y.alpha;
  }
  if (const auto* x = std::get_if<GradientPaint>(&a)) return *x == std::get<GradientPaint>(b);
  return std::get<PaintColor>(a) == std::get<PaintColor>(b);
}

bool same_layer(const LayerParams& a, const LayerParams& b) {
  const bool clips = a.clip.has_value() == b.clip.has_value() && (!a.clip || *a.clip == *b.clip);
  return clips && a.blend == b.blend && a.opacity == b.opacity && a.mask == b.mask && !a.filter && !b.filter &&
         a.bounds == b.bounds && a.direct == b.direct;
}

// Grounds drawn lately on this thread, the latest first: their steps and the pixels they gave.
struct KeptGround {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
constexpr std::size_t kKeptGrounds = 2;
constexpr std::size_t kKeptGroundMaxBytes = std::size_t{16} << 20;  // 2048 x 2048 pixels

template <class Step>
struct GroundKeep {
  std::vector<std::pair<std::vector<Step>, KeptGround>> grounds;
};

}  // namespace

void RenderCanvas::ground_begin() {
  if (svg_ != nullptr || !layers_.empty() || ground_open_) return;
  ground_open_ = true;
  ground_depth_ = 0;
  ground_.clear();
}

void RenderCanvas::ground_draw() {
  ground_open_ = false;
  ground_depth_ = 0;
  std::vector<GroundStep> steps = std::move(ground_);
  ground_.clear();
  // Each step in the state it was taken in; the state of now comes back afterwards.
  struct StateBack {
    RenderCanvas* canvas;
    CanvasLog* log;
    Paint paint;
    Affine transform, paint_transform;
    FillRule fill_rule;
    ~StateBack() {
      canvas->log_ = log;
      canvas->paint_ = std::move(paint);
      canvas->transform_ = transform;
      canvas->paint_transform_ = paint_transform;
      canvas->fill_rule_ = fill_rule;
    }
  } back{this, log_, paint_, transform_, paint_transform_, fill_rule_};
  log_ = nullptr;  // logged when they were taken
  for (auto& step : steps) {
    transform_ = step.transform;
    fill_rule_ = step.fill_rule;
    switch (step.kind) {
      case CanvasOp::Kind::fill_path:
        paint_ = step.paint;
        paint_transform_ = step.paint_transform;
        fill_path(step.path);
        break;
      case CanvasOp::Kind::push_layer: push_layer(std::move(step.layer)); break;
      default: pop_layer(); break;
    }
  }
}

void RenderCanvas::ground_end() {
  if (!ground_open_) return;
  if (ground_depth_ != 0) {
    ground_draw();
    return;
  }
  // Plain colours cost no more to draw than to copy (a held fill is one pass); pictures and
  // gradients are kept.
  const bool costly = std::any_of(ground_.begin(), ground_.end(), [](const GroundStep& step) {
    return step.kind == CanvasOp::Kind::fill_path && !std::holds_alternative<PaintColor>(step.paint);
  });
  const std::size_t bytes = pixels_.size();
  if (!costly || bytes > kKeptGroundMaxBytes) {
    ground_draw();
    return;
  }
  thread_local GroundKeep<GroundStep> keep;
  const auto same_steps = [&](const std::vector<GroundStep>& kept) {
    if (kept.size() != ground_.size()) return false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const GroundStep& a = kept[i];
      const GroundStep& b = ground_[i];
      if (a.kind != b.kind || !(a.transform == b.transform) || a.fill_rule != b.fill_rule) return false;
      if (a.kind == CanvasOp::Kind::fill_path &&
          !(same_paint(a.paint, b.paint) && a.paint_transform == b.paint_transform && a.path == b.path)) {
        return false;
      }
      if (a.kind == CanvasOp::Kind::push_layer && !same_layer(a.layer, b.layer)) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < keep.grounds.size(); ++i) {
    auto& [steps, ground] = keep.grounds[i];
    if (ground.width != width_ || ground.height != height_ || ground.pixels.size() != bytes || !same_steps(steps)) {
      continue;
    }
    ground_open_ = false;
    ground_.clear();
    auto* surface = static_cast<cairo_surface_t*>(surface_);
    cairo_surface_flush(surface);
    std::memcpy(pixels_.data(), ground.pixels.data(), bytes);
    cairo_surface_mark_dirty(surface);
    held_fill_.reset();
    unsettled_ = dirty_buffer_ = false;
    std::rotate(keep.grounds.begin(), keep.grounds.begin() + static_cast<std::ptrdiff_t>(i),
                keep.grounds.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return;
  }
  std::vector<GroundStep> steps = ground_;
  ground_draw();
  settle_surface();
  auto* surface = static_cast<cairo_surface_t*>(surface_);
  cairo_surface_flush(surface);
  KeptGround ground{width_, height_, {}};
  if (keep.grounds.size() == kKeptGrounds) {
    ground.pixels = std::move(keep.grounds.back().second.pixels);  // its memory serves again
    keep.grounds.pop_back();
  }
  ground.pixels.assign(pixels_.begin(), pixels_.end());
  keep.grounds.insert(keep.grounds.begin(), {std::move(steps), std::move(ground)});
}

void RenderCanvas::fill_path(const Path& path) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::fill_path, .path = path});
  if (!affine_is_finite(transform_) || !path_has_no_nan(path)) return;
  if (ground_open_) {
    ground_.push_back({CanvasOp::Kind::fill_path, paint_, transform_, paint_transform_, fill_rule_, path, {}});
    return;
  }
  if (unsettled_ && fill_covers_canvas(path)) {
    // Covers all that came before: only the last such fill is drawn, when something needs it.
    held_fill_ = HeldFill{paint_, transform_, paint_transform_, fill_rule_, path};
    return;
  }
  settle_surface();
  fill_path_now(path);
}

bool RenderCanvas::start_device_path() {
  cairo_t* cr = as_cr(cr_);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  return apply_paint();
}

bool RenderCanvas::begin_painted_draw() {
  if (ground_open_) ground_draw();
  settle_surface();
  return start_device_path();
}

void RenderCanvas::fill_path_now(const Path& path) {
  if (!start_device_path()) return;
  cairo_t* cr = as_cr(cr_);
  append_device_path(path, transform_);
  if (blurred_layers_ > 0) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    note_ink(x0 - 1, y0 - 1, x1 + 1, y1 + 1);  // the edge pixels partly covered
  }
  cairo_set_fill_rule(cr, fill_rule_ == FillRule::even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  const auto* image = std::get_if<ImagePaint>(&paint_);
  if (image != nullptr && image->alpha < 1) {
    cairo_save(cr);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, unit(image->alpha));
    cairo_restore(cr);
  } else {
    cairo_fill(cr);
  }
  // Drop the source so no surface around shared pixels outlives the draw.
  cairo_set_source_rgb(cr, 0, 0, 0);
  check_status("fill");
}

void RenderCanvas::fill_rect(double x0, double y0, double x1, double y1) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::fill_rect, .rect = {x0, y0, x1, y1}});
  CanvasLog* log = log_;
  log_ = nullptr;  // logged once, as the rectangle
  fill_path(rect_path(x0, y0, x1, y1));
  log_ = log;
}

void RenderCanvas::stroke_path(const Path& path) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::stroke_path, .path = path});
  // The pen is shaped by the transform, so it must be invertible.
  if (!invertible(transform_) || !path_has_no_nan(path)) return;
  if (!(stroke_.width >= 0) || !std::isfinite(stroke_.width)) return;
  if (!begin_painted_draw()) return;
  cairo_t* cr = as_cr(cr_);
  append_device_path(path, transform_);
  const double miter_limit = std::isfinite(stroke_.miter_limit) ? std::max(stroke_.miter_limit, 1.0) : 4.0;
  // Path points are clamped to kDeviceClamp, and a pen that reaches further again from them (its
  // miters and square caps included) overflows the rasteriser's fixed point, which then draws
  // nothing or crashes. So a pen is shrunk where it reaches further: such a line covers millions
  // of pixels either way. (The rasteriser bounds a mitred line by 2√2 times the miter limit
  // times the pen's reach.)
  const bool mitred = stroke_.join == LineJoin::miter;
  const double spread = std::max(mitred ? 2 * std::sqrt(2.0) * miter_limit : 1.0,
                                 stroke_.start_cap == LineCap::square ? std::sqrt(2.0) : 1.0);
  const Pen pen = pen_within(transform_, stroke_.width / 2, kDeviceClamp / spread);
  const double pen_reach = std::min(pen.major_reach, kDeviceClamp);
  if (blurred_layers_ > 0) {
    // Ink reaches the pen's reach times the miter limit or a square cap's root of two.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    const double reach = pen_reach * std::max(miter_limit, 2.0) + 2;
    note_ink(x0 - reach, y0 - reach, x1 + reach, y1 + reach);
  }
  const cairo_matrix_t pen_matrix = to_cairo(pen.matrix);
  cairo_set_matrix(cr, &pen_matrix);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw RenderFailure("rasteriser rejected a stroke transform");
  cairo_set_line_width(cr, stroke_.width);
  cairo_set_line_join(cr, stroke_.join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                          : stroke_.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, miter_limit);
  cairo_set_line_cap(cr, stroke_.start_cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                         : stroke_.start_cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                                : CAIRO_LINE_CAP_BUTT);
  // Round joins and caps are drawn with a polygon of the pen whose vertex count grows with the
  // root of its reach over the tolerance, so a very wide pen's edge is loosened in step: a line
  // 40,000 pixels wide is drawn as true as any, and one of 400,000 within a pixel.
  constexpr double kTruePenReach = 2e4;
  cairo_set_tolerance(cr, kDefaultTolerance * std::max(1.0, pen_reach / kTruePenReach));
  // Dashes are measured in the pen's space; a shrunk pen would measure them wrong, so its line is solid.
  bool dashed = !stroke_.dashes.empty() && !pen.shrunk;
  if (dashed) {
    // Dashes are laid out in the pen's space (the path's extents here are measured in it, after
    // the pen's matrix is set). Along a path that reaches far beyond the rasteriser's 24.8 fixed
    // point range there, dashing costs it minutes; such a line is drawn solid.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    if (!(std::max({-x0, -y0, x1, y1}) < kFixedReach)) dashed = false;
  }
  double total = 0;
  for (double d : stroke_.dashes) {
    if (!(d >= 0) || !std::isfinite(d)) dashed = false;
    total += d;
  }
  dashed = dashed && total > 0 && std::isfinite(total);
  if (dashed) {
    // Each dash costs the rasteriser about the rows it spans. Dashes far shorter than the pen is
    // wide, along a long path, would cost it minutes; past a budget no real line comes near,
    // the line is drawn solid.
    constexpr double kDashRowBudget = 2e7;
    const double pieces = dash_length(cr) / total * static_cast<double>(stroke_.dashes.size());
    if (!(pieces * (2 * pen_reach + 1) <= kDashRowBudget)) dashed = false;
  }
  if (dashed) {
    cairo_set_dash(cr, stroke_.dashes.data(), static_cast<int>(stroke_.dashes.size()),
                   std::isfinite(stroke_.dash_offset) ? stroke_.dash_offset : 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  const auto* image = std::get_if<ImagePaint>(&paint_);
  if (image != nullptr && image->alpha < 1) {
    cairo_push_group(cr);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_identity_matrix(cr);
    cairo_paint_with_alpha(cr, unit(image->alpha));
  } else {
    cairo_stroke(cr);
  }
  cairo_identity_matrix(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_tolerance(cr, kDefaultTolerance);
  cairo_set_source_rgb(cr, 0, 0, 0);
  check_status("stroke");
}

void RenderCanvas::push_layer(LayerParams params) {
  if (log_ != nullptr) {
    CanvasOp op{.kind = CanvasOp::Kind::push_layer};
    if (params.clip) op.path = *params.clip;
    op.has_clip = params.clip.has_value();
    op.blend = params.blend;
    op.opacity = params.opacity;
    op.has_mask = params.mask != nullptr;
    if (params.filter) op.blur_sigma = params.filter->sigma;
    log_->push_back(std::move(op));
  }
  if (ground_open_) {
    if (!params.filter && !params.mask) {
      ++ground_depth_;
      GroundStep step{.kind = CanvasOp::Kind::push_layer, .transform = transform_, .fill_rule = fill_rule_};
      step.layer = std::move(params);
      ground_.push_back(std::move(step));
      return;
    }
    ground_draw();
  }
  settle_surface();
  if (params.direct && params.clip && !params.blend && !params.opacity && !params.mask && !params.filter &&
      !params.bounds && svg_ == nullptr) {
    cairo_t* cr = as_cr(cr_);
    cairo_identity_matrix(cr);
    layers_.reserve(layers_.size() + 1);  // so that recording the layer cannot fail
    cairo_save(cr);
    Layer layer{};
    layer.direct = true;
    layers_.push_back(std::move(layer));
    check_status("push_layer");
    cairo_new_path(cr);
    if (affine_is_finite(transform_) && path_has_no_nan(*params.clip)) append_device_path(*params.clip, transform_);
    cairo_set_fill_rule(cr, fill_rule_ == FillRule::even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    return;
  }
  const std::uint64_t bytes = std::uint64_t{width_} * height_ * 4;
  if (layer_bytes_ + bytes > limits_.max_layer_bytes) {
    throw RenderLimitExceeded(fmt::format("open layers would hold more than {} bytes", limits_.max_layer_bytes));
  }
  cairo_t* cr = as_cr(cr_);
  cairo_identity_matrix(cr);
  // A blurred layer is drawn without the clips around it, so what lies just outside them can
  // blur inwards; those clips still cut the result when the layer is composed back.
  const bool unclipped = params.filter && params.filter->sigma > 0;
  // Bounds make the layer's surface (and its clearing, blurring and compositing) as small as
  // what counts of it; they are applied as a clip of whole pixels, so that nothing within
  // them is drawn otherwise than on an unbounded layer.
  const bool bounded = params.bounds && std::all_of(params.bounds->begin(), params.bounds->end(),
                                                    [](double v) { return std::isfinite(v); }) &&
                       (*params.bounds)[0] <= (*params.bounds)[2] && (*params.bounds)[1] <= (*params.bounds)[3];
  // An unbounded blurred layer (a text shadow, say) draws through a context of its own on a
  // spare canvas-sized surface, which is left transparent again after the blur by clearing
  // the blurred box only: a fresh group would be the canvas's size and cleared whole.
  // On an SVG canvas a group is no picture the blur could reach, so a blurred layer always
  // draws into pixels of its own.
  const bool own_context = unclipped && (!bounded || svg_ != nullptr);
  void* outer_cr = nullptr;
  layers_.reserve(layers_.size() + 1);  // so that recording the layer cannot fail
  if (own_context) {
    cairo_surface_t* target = nullptr;
    if (spare_layers_.empty()) {
      target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width_), static_cast<int>(height_));
    } else {
      target = static_cast<cairo_surface_t*>(spare_layers_.back());
      spare_layers_.pop_back();
    }
    cairo_t* inner = cairo_create(target);
    cairo_surface_destroy(target);  // the context holds it now
    if (cairo_status(inner) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(inner);
      throw std::bad_alloc();
    }
    outer_cr = cr_;
    cr_ = cr = inner;
  } else if (unclipped || bounded) {
    cairo_save(cr);
    if (unclipped) cairo_reset_clip(cr);
  }
  if (bounded) {
    const double reach = (unclipped ? gaussian_blur_reach(params.filter->sigma) : 0) + 1;
    const auto& b = *params.bounds;
    const double x0 = std::floor(clamp_device(b[0] - reach)), y0 = std::floor(clamp_device(b[1] - reach));
    const double x1 = std::ceil(clamp_device(b[2] + reach)), y1 = std::ceil(clamp_device(b[3] + reach));
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
  }
  if (!own_context) cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
  // Recorded before the check, so that the canvas still knows every context it holds.
  layers_.push_back({std::move(params), bytes, std::nullopt, !own_context && (unclipped || bounded), outer_cr});
  if (unclipped) ++blurred_layers_;
  layer_bytes_ += bytes;
  check_status("push_layer");
  LayerParams& pushed = layers_.back().params;
  std::optional<std::array<double, 4>> extent;
  const bool has_clip = pushed.clip.has_value();
  if (has_clip) {
    cairo_new_path(cr);
    if (affine_is_finite(transform_) && path_has_no_nan(*pushed.clip)) {
      append_device_path(*pushed.clip, transform_);
    }
    cairo_set_fill_rule(cr, fill_rule_ == FillRule::even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // An empty path clips everything away, as a clip under a broken transform should.
    cairo_clip(cr);
    pushed.clip.reset();
  }
  // Whatever the layer draws stays inside its clip and bounds; a blur spreads it, and then its
  // own box counts.
  if (!unclipped && (has_clip || bounded)) {
    std::array<double, 4> e{};
    cairo_clip_extents(cr, &e[0], &e[1], &e[2], &e[3]);
    extent = e;
  }
  layers_.back().extent = extent;
}

void RenderCanvas::pop_layer() {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::pop_layer});
  if (ground_open_) {
    if (ground_depth_ > 0) {
      --ground_depth_;
      ground_.push_back({.kind = CanvasOp::Kind::pop_layer});
      return;
    }
    ground_draw();
  }
  if (layers_.empty()) throw RenderFailure("layer popped without a push");
  Layer layer = std::move(layers_.back());
  layers_.pop_back();
  layer_bytes_ -= layer.bytes;
  if (layer.direct) {
    cairo_restore(as_cr(cr_));
    check_status("pop_layer");
    // What was drawn through the clip is the enclosing layer's ink.
    if (blurred_layers_ > 0) {
      if (layer.ink_unbounded) {
        layers_.back().ink_unbounded = true;
      } else if (layer.ink[0] <= layer.ink[2]) {
        note_ink(layer.ink[0], layer.ink[1], layer.ink[2], layer.ink[3]);
      }
    }
    return;
  }
  cairo_pattern_t* group = nullptr;
  if (layer.outer_cr != nullptr) {
    cairo_t* inner = as_cr(cr_);
    cr_ = layer.outer_cr;
    const cairo_status_t status = cairo_status(inner);
    if (status == CAIRO_STATUS_SUCCESS) group = cairo_pattern_create_for_surface(cairo_get_target(inner));
    cairo_destroy(inner);
    if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
    if (status != CAIRO_STATUS_SUCCESS) {
      throw RenderFailure(fmt::format("rasteriser failed in a blurred layer: {}", cairo_status_to_string(status)));
    }
  } else {
    group = cairo_pop_group(as_cr(cr_));
  }
  cairo_t* cr = as_cr(cr_);
  struct PatternHolder {
    cairo_pattern_t* p;
    ~PatternHolder() { cairo_pattern_destroy(p); }
  } holder{group};
  check_status("pop_layer");
  if (layer.restore_clip) cairo_restore(cr);
  cairo_surface_t* spare = nullptr;  // a blurred layer's surface, to be cleared for the next
  std::optional<PixelBox> spare_dirty;  // where it may not be transparent; all of it when unknown

  if (layer.params.filter && layer.params.filter->sigma > 0) {
    --blurred_layers_;
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(group, &surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
      cairo_surface_flush(surface);
      double dx = 0, dy = 0;  // surface pixel = canvas pixel + offset
      cairo_surface_get_device_offset(surface, &dx, &dy);
      std::optional<PixelBox> within;
      if (!layer.ink_unbounded && layer.ink[0] <= layer.ink[2]) {
        const auto pixel = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
        within = PixelBox{pixel(std::floor(layer.ink[0] + dx)), pixel(std::floor(layer.ink[1] + dy)),
                          pixel(std::ceil(layer.ink[2] + dx)), pixel(std::ceil(layer.ink[3] + dy))};
      } else if (!layer.ink_unbounded) {
        within = PixelBox{};  // nothing drawn
      }
      auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
      const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
      const int stride = cairo_image_surface_get_stride(surface) / 4;
      const BlurFilter& filter = *layer.params.filter;
      const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(unit(v) * 255)); };
      const auto box = filter.color ? gaussian_blur_alpha_argb(data, w, h, stride, filter.sigma,
                                                               byte(filter.color->r) << 16 | byte(filter.color->g) << 8 |
                                                                   byte(filter.color->b),
                                                               within)
                                    : gaussian_blur_argb(data, w, h, stride, filter.sigma, within);
      cairo_surface_mark_dirty(surface);
      if (layer.outer_cr != nullptr) {
        spare = surface;
        spare_dirty = box;
      }
      if (box) {
        layer.extent = box->x1 < box->x0 ? std::array<double, 4>{}
                                         : std::array<double, 4>{box->x0 - dx, box->y0 - dy, box->x1 + 1 - dx,
                                                                 box->y1 + 1 - dy};
      }
    }
  }

  const double opacity = layer.params.opacity ? unit(*layer.params.opacity) : 1.0;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  const cairo_operator_t op = to_cairo(layer.params.blend);
  cairo_set_operator(cr, op);
  // Where the layer is transparent a bounded operator leaves the canvas as it is, so only
  // the layer's extent is composed (whole pixels: the clip cuts no pixel in part).
  if (layer.extent && operator_is_bounded(op)) {
    const auto& e = *layer.extent;
    const double x0 = std::floor(e[0]), y0 = std::floor(e[1]);
    cairo_rectangle(cr, x0, y0, std::ceil(e[2]) - x0, std::ceil(e[3]) - y0);
    cairo_clip(cr);
  }
  cairo_set_source(cr, group);
  const auto& mask = layer.params.mask;
  if (mask && mask->width == width_ && mask->height == height_ &&
      mask->alpha.size() == std::size_t{width_} * height_) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, static_cast<int>(width_));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stride) * height_);
    for (std::uint32_t y = 0; y < height_; ++y) {
      for (std::uint32_t x = 0; x < width_; ++x) {
        const double v = mask->alpha[std::size_t{y} * width_ + x] * opacity;
        bytes[std::size_t{y} * stride + x] = static_cast<unsigned char>(std::lround(v));
      }
    }
    SurfaceHolder m{cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, static_cast<int>(width_),
                                                        static_cast<int>(height_), stride)};
    cairo_mask_surface(cr, m.surface, 0, 0);
  } else {
    cairo_paint_with_alpha(cr, opacity);
  }
  cairo_restore(cr);
  check_status("pop_layer");
  if (spare != nullptr) {
    cairo_surface_flush(spare);
    auto* data = cairo_image_surface_get_data(spare);
    const int stride = cairo_image_surface_get_stride(spare), h = cairo_image_surface_get_height(spare);
    const PixelBox dirty = spare_dirty.value_or(PixelBox{0, 0, cairo_image_surface_get_width(spare) - 1, h - 1});
    for (int y = dirty.y0; y <= dirty.y1 && dirty.x0 <= dirty.x1; ++y) {
      std::memset(data + static_cast<std::size_t>(y) * stride + std::size_t{4} * dirty.x0, 0,
                  std::size_t{4} * (dirty.x1 - dirty.x0 + 1));
    }
    cairo_surface_mark_dirty(spare);
    spare_layers_.push_back(cairo_surface_reference(spare));
  }
  // What the composite may have covered is the enclosing layer's ink.
  if (blurred_layers_ > 0) {
    if (!operator_is_bounded(op) || (!layer.extent && layer.ink_unbounded)) {
      layers_.back().ink_unbounded = true;
    } else if (layer.extent) {
      const auto& e = *layer.extent;
      note_ink(e[0], e[1], e[2], e[3]);
    } else if (layer.ink[0] <= layer.ink[2]) {
      note_ink(layer.ink[0], layer.ink[1], layer.ink[2], layer.ink[3]);
    }
  }
}

void RenderCanvas::note_ink(double x0, double y0, double x1, double y1) {
  if (layers_.empty()) return;
  Layer& top = layers_.back();
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) {
    top.ink_unbounded = true;
    return;
  }
  top.ink = {std::min(top.ink[0], x0), std::min(top.ink[1], y0), std::max(top.ink[2], x1), std::max(top.ink[3], y1)};
}

bool RenderCanvas::read_shown(std::span<const std::array<std::uint32_t, 2>> at, std::vector<std::uint32_t>& out) {
  out.clear();
  if (svg_ || ground_open_ || !layers_.empty() || surface_ == nullptr) return false;
  settle_surface();
  cairo_surface_flush(static_cast<cairo_surface_t*>(surface_));
  out.reserve(at.size());
  for (const auto& [x, y] : at) {
    if (x >= width_ || y >= height_) {
      out.push_back(0);
      continue;
    }
    std::uint32_t px;  // native ARGB, premultiplied
    std::memcpy(&px, pixels_.data() + (std::size_t{y} * width_ + x) * 4, 4);
    const std::uint32_t a = px >> 24;
    const auto straight = [a](std::uint32_t c) { return a == 0 ? 0u : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    out.push_back(straight((px >> 16) & 0xFF) | straight((px >> 8) & 0xFF) << 8 | straight(px & 0xFF) << 16 | a << 24);
  }
  return true;
}

CanvasPixels RenderCanvas::finish(bool native_order) {
  if (svg_) throw RenderFailure("an SVG canvas is finished by finish_svg");
  if (ground_open_) ground_draw();
  if (!layers_.empty()) throw RenderFailure(fmt::format("{} layer(s) left open at the end of the slide", layers_.size()));
  settle_surface();
  auto* surface = static_cast<cairo_surface_t*>(surface_);
  cairo_surface_flush(surface);
  check_status("finish");
  cairo_destroy(as_cr(cr_));
  cr_ = nullptr;
  cairo_surface_destroy(surface);
  surface_ = nullptr;
  CanvasPixels out;
  out.width = width_;
  out.height = height_;
  if (native_order) {
    out.bgra = true;
    out.rgba = std::move(pixels_);
    return out;
  }
  // Native 32-bit ARGB words (bytes B, G, R, A in memory) to R, G, B, A bytes: red and blue
  // change places; four pixels a step with SSE2, the rest one by one.
  std::uint8_t* p = pixels_.data();
  const std::size_t n = std::size_t{width_} * height_;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i green_alpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
  for (; i + 4 <= n; i += 4, p += 16) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i swapped = _mm_or_si128(_mm_and_si128(px, green_alpha),
                                         _mm_or_si128(_mm_and_si128(_mm_srli_epi32(px, 16), low),
                                                      _mm_slli_epi32(_mm_and_si128(px, low), 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), swapped);
  }
#endif
  for (; i < n; ++i, p += 4) {
    std::uint32_t px;
    std::memcpy(&px, p, 4);
    p[0] = static_cast<std::uint8_t>(px >> 16);
    p[1] = static_cast<std::uint8_t>(px >> 8);
    p[2] = static_cast<std::uint8_t>(px);
    p[3] = static_cast<std::uint8_t>(px >> 24);
  }
  out.rgba = std::move(pixels_);
  return out;
}


namespace {

// Coverage masks of small paths. A phase is a quarter pixel, so a path lands at most an
// eighth of a pixel from its exact place: that is below what the eye sees at any size, and it
// lets the glyphs of a slide share a few masks each instead of each being rasterised anew.
constexpr int kCoveragePhases = 4;
constexpr int kCoverageMaxSide = 160;  // device pixels; larger paths are filled directly
constexpr std::size_t kCoverageCacheBytes = std::size_t{24} << 20;

struct CoverageKey {
  std::uint64_t path = 0;
  double a = 0, b = 0, c = 0, d = 0;
  std::uint8_t phase_x = 0, phase_y = 0;
  bool operator==(const CoverageKey&) const = default;
};

struct CoverageKeyHash {
  std::size_t operator()(const CoverageKey& k) const {
    std::uint64_t h = k.path * 0x9E3779B97F4A7C15ull;
    for (const double v : {k.a, k.b, k.c, k.d}) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      h = (h ^ bits) * 0x100000001B3ull;
      h ^= h >> 29;
    }
    return static_cast<std::size_t>(h ^ (std::uint64_t{k.phase_x} << 8 | std::uint64_t{k.phase_y} << 16));
  }
};

// A rasterised mask and where its top-left pixel lies from the path's whole-pixel origin;
// no surface when the path covers nothing.
struct CoverageMask {
  cairo_surface_t* surface = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
};

struct CoverageCache {
  std::unordered_map<CoverageKey, CoverageMask, CoverageKeyHash> masks;
  std::size_t bytes = 0;
  void clear() {
    for (auto& entry : masks) {
      if (entry.second.surface != nullptr) cairo_surface_destroy(entry.second.surface);
    }
    masks.clear();
    bytes = 0;
  }
  ~CoverageCache() { clear(); }
};

CoverageCache& coverage_cache() {
  thread_local CoverageCache cache;
  return cache;
}

// The device box of the path's points under m (control points bound the curves).
std::optional<std::array<double, 4>> coverage_path_bounds(const Path& path, const Affine& m) {
  std::array<double, 4> box{1e300, 1e300, -1e300, -1e300};
  for (const auto& seg : path) {
    for (int i = 0; i < segment_point_count(seg.kind); ++i) {
      const Point p = m.apply(seg.p[static_cast<std::size_t>(i)]);
      box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
    }
  }
  if (!(std::isfinite(box[0]) && std::isfinite(box[1]) && std::isfinite(box[2]) && std::isfinite(box[3]))) {
    return std::nullopt;
  }
  return box;
}

// An A8 surface holding the coverage bytes (width a row); nothing when it cannot be made.
cairo_surface_t* coverage_mask_surface(const std::vector<std::uint8_t>& coverage, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  unsigned char* rows = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < height; ++row) {
    std::memcpy(rows + static_cast<std::ptrdiff_t>(row) * stride, &coverage[static_cast<std::size_t>(row) * width],
                static_cast<std::size_t>(width));
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

void RenderCanvas::fill_path_reusing_coverage(const Path& path, std::uint64_t key) {
  if (log_ != nullptr) log_->push_back({.kind = CanvasOp::Kind::fill_path, .path = path});
  CanvasLog* log = log_;
  log_ = nullptr;  // logged once, as the fill it stands for
  struct LogBack {
    RenderCanvas* canvas;
    CanvasLog* log;
    ~LogBack() { canvas->log_ = log; }
  } log_back{this, log};

  const Affine& m = transform_;
  // An SVG keeps the path itself (a glyph stays an outline).
  const bool placeable = svg_ == nullptr && std::holds_alternative<PaintColor>(paint_) && fill_rule_ == FillRule::non_zero &&
                         affine_is_finite(m) &&
                         std::abs(m.e) < 1e6 && std::abs(m.f) < 1e6;
  if (!placeable) {
    fill_path(path);
    return;
  }
  // The origin split into whole pixels and a phase.
  const auto split = [](double v, int& whole) {
    const double f = std::floor(v);
    int phase = static_cast<int>(std::lround((v - f) * kCoveragePhases));
    whole = static_cast<int>(f);
    if (phase == kCoveragePhases) {
      phase = 0;
      ++whole;
    }
    return static_cast<std::uint8_t>(phase);
  };
  int ix = 0, iy = 0;
  const CoverageKey k{.path = key, .a = m.a, .b = m.b, .c = m.c, .d = m.d, .phase_x = split(m.e, ix),
                      .phase_y = split(m.f, iy)};

  CoverageCache& cache = coverage_cache();
  auto it = cache.masks.find(k);
  if (it == cache.masks.end()) {
    // A key always names the same path, so a path found under its key was checked for NaN
    // when its mask was made.
    if (!path_has_no_nan(path)) {
      fill_path(path);
      return;
    }
    const Affine at_phase{m.a, m.b, m.c, m.d, static_cast<double>(k.phase_x) / kCoveragePhases,
                          static_cast<double>(k.phase_y) / kCoveragePhases};
    const auto box = coverage_path_bounds(path, at_phase);
    if (!box) {
      fill_path(path);
      return;
    }
    const auto [x0, y0, x1, y1] = *box;
    CoverageMask mask;
    if (x0 <= x1) {
      if (!(x1 - x0 < kCoverageMaxSide && y1 - y0 < kCoverageMaxSide)) {
        fill_path(path);
        return;
      }
      mask.x = static_cast<int>(std::floor(x0)) - 1;
      mask.y = static_cast<int>(std::floor(y0)) - 1;
      mask.width = static_cast<int>(std::ceil(x1)) + 1 - mask.x;
      mask.height = static_cast<int>(std::ceil(y1)) + 1 - mask.y;
    }
    if (mask.width > 0 && mask.height > 0) {
      mask.surface = coverage_mask_surface(
          coverage_raster(path, Affine{m.a, m.b, m.c, m.d, at_phase.e - mask.x, at_phase.f - mask.y}, mask.width,
                          mask.height),
          mask.width, mask.height);
      if (mask.surface == nullptr) {
        fill_path(path);
        return;
      }
    }
    const std::size_t bytes = sizeof(CoverageMask) + (mask.surface != nullptr
                                                          ? static_cast<std::size_t>(
                                                                cairo_image_surface_get_stride(mask.surface)) *
                                                                static_cast<std::size_t>(mask.height)
                                                          : 0);
    if (cache.bytes + bytes > kCoverageCacheBytes) cache.clear();
    cache.bytes += bytes;
    it = cache.masks.emplace(k, mask).first;
  }

  const CoverageMask& mask = it->second;
  if (mask.surface == nullptr) return;
  if (!begin_painted_draw()) return;
  cairo_t* cr = as_cr(cr_);
  const int x = ix + mask.x, y = iy + mask.y;
  if (blurred_layers_ > 0) note_ink(x, y, x + mask.width, y + mask.height);
  cairo_mask_surface(cr, mask.surface, x, y);
  cairo_set_source_rgb(cr, 0, 0, 0);
  check_status("fill");
}

}  // namespace quarvelin::render
