/*
 * Records where the parts of a drawn chart land, in canvas pixels, and what the drawing had to
 * leave out. Drawing code reaches both records through thread-local pointers, and the
 * chart_layout_add functions do nothing while no layout is installed. The render_chart_frame
 * overloads here install a record, call the overload without one and put the earlier pointer back.
 * Texts take their kind, axis, series and point from a thread-local role, which must be set before
 * the text is added. The rest converts between values and pixels on recorded axes and words the
 * left-out counts for a reader.
 */
#include "slide-editor/render/chart/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "slide-editor/model/inheritance.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout_sink.h"

namespace quarvelin::render {

namespace {

// Borrowed pointers, null unless a recorder or a recording render call is active on this thread.
// Whoever installs one saves the previous value and restores it, so recordings nest, and the
// record must outlive its installer.
thread_local ChartLayout* t_layout = nullptr;
thread_local ChartLeftOut* t_left_out = nullptr;
thread_local ChartTextRole t_role;

// A text may reach a hair past its room through rounding in the layout.
constexpr double kOverflowSlack = 0.5;  // canvas pixels

// Half a pixel of tolerance on each side: on a canvas 200 wide, a right edge at 200.4 is inside
// and one at 200.6 is outside.
bool outside_canvas(const ChartRect& r, const ChartLayout& layout) {
  constexpr double e = 0.5;
  return r.x0 < -e || r.y0 < -e || r.x1 > layout.width + e || r.y1 > layout.height + e;
}

// A text's extent, room and ink, in canvas pixels: whether it runs out of its room (by its
// extent, as laid out) and past the canvas (by its ink where measured: the gap between lines
// and the space around the glyphs is not cut off).
void finish_text(ChartLayoutBox& out, const ChartRect& extent, const ChartRect& room, const ChartTextInk& ink,
                 const ChartLayout& layout) {
  out.box = extent;
  out.room = room;
  if (ink.ink) out.ink = *ink.ink;
  out.unmapped = ink.unmapped;
  // Overflow is judged against the room alone and clipping against the canvas alone, so a text can
  // have either flag without the other.
  out.overflows = extent.x0 < room.x0 - kOverflowSlack || extent.y0 < room.y0 - kOverflowSlack ||
                  extent.x1 > room.x1 + kOverflowSlack || extent.y1 > room.y1 + kOverflowSlack;
  out.clipped = outside_canvas(ink.ink ? *ink.ink : extent, layout);
}

// Whether a transform turns its frame's axes off the canvas's: under a scale and a move, or a
// quarter turn, a box maps onto a box, and the upright box around it is exact.
bool turns_off_the_axes(const Affine& m) {
  const double scale = std::max({std::abs(m.a), std::abs(m.b), std::abs(m.c), std::abs(m.d)});
  // Each row of the pair sums is zero when one of its two terms is: a plain scale has b = c = 0, a
  // quarter turn a = d = 0. A turn by 30 degrees gives 0.5 + 0.5 = 1. The test is relative to the
  // scale, so the rounding residue of a quarter turn's cosine does not count as a turn.
  const double off = std::min(std::abs(m.a), std::abs(m.b)) + std::min(std::abs(m.c), std::abs(m.d));
  return scale > 0 && off > 1e-9 * scale;
}

}  // namespace

ChartLayout* chart_layout_sink() { return t_layout; }
ChartLeftOut* chart_left_out_sink() { return t_left_out; }

// The new role carries an empty ref, so a ref set by texts_as is hidden until this scope ends.
// Scopes must end in the reverse order of their start, since each puts back the role it found.
ChartTextRoleScope::ChartTextRoleScope(ChartBoxKind kind, ChartAxisId axis, std::optional<std::size_t> series,
                                       std::optional<std::size_t> point, bool wrapped)
    : previous_(std::exchange(t_role, ChartTextRole{kind, axis, series, point, wrapped, {}})) {}
ChartTextRoleScope::~ChartTextRoleScope() { t_role = std::move(previous_); }
const ChartTextRole& chart_text_role() { return t_role; }

// All four corners are mapped because under a turn any of them can be the outermost: a 10 by 10
// box turned by 45 degrees gives an upright box about 14.1 wide. Taking the minimum and maximum
// also keeps x0 <= x1 and y0 <= y1 under a mirroring transform.
ChartRect chart_canvas_rect(const Affine& transform, const Box& box) {
  const Point corners[4] = {transform.apply({box.x0, box.y0}), transform.apply({box.x1, box.y0}),
                            transform.apply({box.x0, box.y1}), transform.apply({box.x1, box.y1})};
  ChartRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point& p : corners) {
    r.x0 = std::min(r.x0, p.x), r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x), r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

void chart_layout_add_area(ChartBoxKind kind, ChartAxisId axis, const Affine& transform, const Box& box) {
  if (t_layout == nullptr) return;
  ChartLayoutBox out;
  out.kind = kind;
  out.axis = axis;
  // An area is its own room, so only clipping is worked out for it.
  out.box = out.room = chart_canvas_rect(transform, box);
  out.clipped = outside_canvas(out.box, *t_layout);
  t_layout->boxes.push_back(std::move(out));
}

void chart_layout_add_text(std::string_view text, const Affine& transform, const Box& extent, const Box& room,
                           const ChartTextInk& ink, std::optional<model::Rgba> color) {
  if (t_layout == nullptr || text.empty()) return;
  ChartLayoutBox out;
  out.color = color;
  out.kind = t_role.kind;
  out.axis = t_role.axis;
  out.series = t_role.series;
  out.point = t_role.point;
  out.wrapped = t_role.wrapped;
  out.ref = t_role.ref;
  out.text = std::string(text);
  // The ink arrives in the transform's local units and is mapped below; without measured ink,
  // finish_text judges clipping by the extent instead.
  ChartTextInk canvas_ink{std::nullopt, ink.unmapped};
  if (ink.ink) {
    const Box local{ink.ink->x0, ink.ink->y0, ink.ink->x1, ink.ink->y1};
    canvas_ink.ink = chart_canvas_rect(transform, local);
    if (turns_off_the_axes(transform)) {
      // The corners go round the outline, unlike the order in chart_canvas_rect, so that they join
      // up as a quadrilateral. It is kept beside the upright box because that box covers more than
      // slanted glyphs do.
      const Point corners[4] = {transform.apply({local.x0, local.y0}), transform.apply({local.x1, local.y0}),
                                transform.apply({local.x1, local.y1}), transform.apply({local.x0, local.y1})};
      std::array<ChartPoint, 4> turned;
      for (std::size_t i = 0; i < 4; ++i) turned[i] = {corners[i].x, corners[i].y};
      out.turned_ink = turned;
    }
  }
  finish_text(out, chart_canvas_rect(transform, extent), chart_canvas_rect(transform, room), canvas_ink, *t_layout);
  t_layout->boxes.push_back(std::move(out));
}

void chart_layout_add_mark(ChartBoxKind kind, ChartAxisId axis, const Affine& transform, const Box& box,
                           std::size_t series, std::size_t point, Point at, bool value_across, double value,
                           bool cut) {
  if (t_layout == nullptr) return;
  ChartLayoutBox out;
  out.kind = kind;
  out.axis = axis;
  out.box = out.room = chart_canvas_rect(transform, box);
  out.series = series;
  out.point = point;
  // Along the canvas axis nearest to the value axis's own direction.
  const Point a = transform.apply(at);
  // A step of one unit along the value axis is mapped to see which way it runs on the canvas. With
  // value_across false and a quarter turn, the step runs horizontally and level is the x
  // coordinate; on a tie x is taken as well.
  const Point b = transform.apply(value_across ? Point{at.x + 1, at.y} : Point{at.x, at.y + 1});
  out.level = std::abs(b.x - a.x) >= std::abs(b.y - a.y) ? a.x : a.y;
  out.value = value;
  out.clipped = outside_canvas(out.box, *t_layout);
  // Whether the plot cuts the mark is the caller's finding; clipped above concerns the canvas edge
  // only.
  out.cut_by_plot = cut;
  t_layout->boxes.push_back(std::move(out));
}

// The role starts afresh, so texts recorded here do not inherit one from an enclosing drawing. The
// destructor restores both pointer and role, hence nested recorders must end innermost first.
ChartLayoutRecorder::ChartLayoutRecorder(ChartLayout& layout)
    : layout_(layout), previous_(std::exchange(t_layout, &layout)),
      previous_role_(std::make_unique<ChartTextRole>(std::exchange(t_role, {}))) {}

ChartLayoutRecorder::~ChartLayoutRecorder() {
  t_layout = previous_;
  t_role = std::move(*previous_role_);
}

void ChartLayoutRecorder::texts_as(ChartBoxKind kind, std::string ref) {
  // Starting from an empty role drops any axis, series or point left from before. The new role
  // holds until the next call, a role scope or the recorder's end.
  t_role = ChartTextRole{};
  t_role.kind = kind;
  t_role.ref = std::move(ref);
}

// Takes a box already in canvas pixels, so no transform is applied, and writes to the recorder's
// own layout rather than to the thread's current one.
void ChartLayoutRecorder::add_area(ChartBoxKind kind, const ChartRect& box, std::string ref) {
  ChartLayoutBox out;
  out.kind = kind;
  out.box = out.room = box;
  out.ref = std::move(ref);
  out.clipped = outside_canvas(box, layout_);
  layout_.boxes.push_back(std::move(out));
}

void ChartLayoutRecorder::add_text(std::string_view text, const ChartRect& extent, const ChartRect& room,
                                   const ChartTextInk& ink) {
  if (text.empty()) return;
  ChartLayoutBox out;
  // Only the kind and ref are taken from the role; axis, series, point and wrapped keep their
  // defaults.
  out.kind = t_role.kind;
  out.ref = t_role.ref;
  out.text = std::string(text);
  finish_text(out, extent, room, ink, layout_);
  layout_.boxes.push_back(std::move(out));
}

std::optional<double> ChartValueAxis::pixel(double value) const {
  if (!std::isfinite(value)) return std::nullopt;
  double lo = minimum, hi = maximum, v = value;
  if (log) {
    // Written as negated comparisons so that NaN is refused too. A base of 1 has a logarithm of
    // zero, which would be divided by below.
    if (!(value > 0) || !(minimum > 0) || !(maximum > 0) || !(log_base > 0) || log_base == 1) return std::nullopt;
    const double l = std::log(log_base);
    lo = std::log(minimum) / l, hi = std::log(maximum) / l, v = std::log(value) / l;
  }
  const double span = hi - lo;
  // An axis with no span puts every finite value at the minimum's pixel instead of dividing by
  // zero.
  if (!(std::abs(span) > 0)) return pixel_at_minimum;
  // Values outside the axis are extrapolated, not clamped, and the pixels may run either way. On a
  // base 10 axis from 1 to 1000 over pixels 400 to 100, the value 10 has lo = 0, hi = 3, v = 1 and
  // lands at 400 - 300 / 3 = 300.
  return pixel_at_minimum + (pixel_at_maximum - pixel_at_minimum) * (v - lo) / span;
}

std::optional<double> ChartValueAxis::value_at(double p) const {
  const double length = pixel_at_maximum - pixel_at_minimum;
  if (!(std::abs(length) > 0) || !std::isfinite(p)) return std::nullopt;
  const double t = (p - pixel_at_minimum) / length;
  if (log) {
    if (!(minimum > 0) || !(maximum > 0)) return std::nullopt;
    // The inverse of pixel(): the base cancels out, so it is not needed. With that same axis,
    // pixel 300 gives t = 1/3 and a value of 10.
    return std::exp(std::log(minimum) + t * (std::log(maximum) - std::log(minimum)));
  }
  return minimum + t * (maximum - minimum);
}

double ChartBubbleScale::radius(double size) const {
  if (!std::isfinite(size) || !(size > 0) || !(largest_size > 0)) return 0;
  // The area, not the radius, grows with the size: if the largest size is 100 at radius 40, a size
  // of 25 gets radius 20. Zero, negative and non-finite sizes were given no radius above.
  return largest_radius * std::sqrt(size / largest_size);
}

const ChartValueAxis* ChartLayout::value_axis(ChartAxisId id) const {
  for (const auto& a : value_axes)
    if (a.axis == id) return &a;
  return nullptr;
}

// The first box of the kind in recording order, or null. The pointer goes stale once boxes are
// added, as do those from all().
const ChartLayoutBox* ChartLayout::find(ChartBoxKind kind) const {
  for (const auto& b : boxes)
    if (b.kind == kind) return &b;
  return nullptr;
}

std::vector<const ChartLayoutBox*> ChartLayout::all(ChartBoxKind kind) const {
  std::vector<const ChartLayoutBox*> out;
  for (const auto& b : boxes)
    if (b.kind == kind) out.push_back(&b);
  return out;
}

void render_chart_frame(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, double w, double h, ChartLayout& layout) {
  layout = ChartLayout{};
  layout.width = canvas.width();
  layout.height = canvas.height();
  // Restoring in a destructor puts the pointer and role back even when the drawing throws.
  struct Sink {
    ChartLayout* previous;
    ChartTextRole role;
    explicit Sink(ChartLayout* l) : previous(std::exchange(t_layout, l)), role(std::exchange(t_role, {})) {}
    ~Sink() {
      t_layout = previous;
      t_role = std::move(role);
    }
  } sink(&layout);
  render_chart_frame(canvas, colors, chart, transform, w, h);
}

void render_chart_frame(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, double w, double h, ChartLeftOut& left_out) {
  left_out = ChartLeftOut{};
  // Only the left-out pointer is exchanged; a layout being recorded on this thread stays installed
  // during this drawing.
  ChartLeftOut* const previous = std::exchange(t_left_out, &left_out);
  struct Restore {
    ChartLeftOut* previous;
    ~Restore() { t_left_out = previous; }
  } restore{previous};
  render_chart_frame(canvas, colors, chart, transform, w, h);
}

namespace {

std::string ordinal(std::uint32_t n) {
  // The last two digits are tested first, so 11, 12 and 113 take "th" while 21 takes "st".
  const char* suffix = n % 100 >= 11 && n % 100 <= 13 ? "th"
                       : n % 10 == 1                  ? "st"
                       : n % 10 == 2                  ? "nd"
                       : n % 10 == 3                  ? "rd"
                                                      : "th";
  return std::to_string(n) + suffix;
}

}  // namespace

std::string chart_left_out_text(const ChartLeftOut& left_out) {
  std::string out;
  const auto add = [&](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
  const bool thinned = left_out.labels_drawn < left_out.labels;
  // Also decides the wording of the next clause: with 4 of 12 labels drawn, every 3rd, and 2
  // shortened, the text reads "only every 3rd category label is drawn for want of room (4 of 12);
  // 2 of them shortened with" and the ellipsis.
  if (thinned) {
    std::string part = left_out.every > 1 ? "only every " + ordinal(left_out.every) + " category label is drawn"
                                          : "some category labels are not drawn";
    part += " for want of room (" + std::to_string(left_out.labels_drawn) + " of " + std::to_string(left_out.labels) +
            ")";
    add(part);
  }
  if (left_out.labels_shortened > 0) {
    const std::uint32_t n = left_out.labels_shortened;
    add(std::to_string(n) + (thinned ? " of them" : n == 1 ? " category label is" : " category labels are") +
        " shortened with \u201c\u2026\u201d");
  }
  if (left_out.legend_entries > 0) {
    const std::uint32_t n = left_out.legend_entries;
    add(std::to_string(n) + (n == 1 ? " legend entry is" : " legend entries are") + " left out for want of room");
  }
  if (left_out.data_labels > 0) {
    const std::uint32_t n = left_out.data_labels;
    add(std::to_string(n) + (n == 1 ? " data label is" : " data labels are") +
        " not drawn: the chart kind cannot show them");
  }
  // Fields are counted among the parts but have their own clause below, so they are subtracted: 5
  // parts with 2 fields report 3 here. The comparison also keeps the unsigned subtraction from
  // wrapping.
  if (left_out.label_parts > left_out.label_fields) {
    const std::uint32_t n = left_out.label_parts - left_out.label_fields;
    add(std::to_string(n) + (n == 1 ? " data label part is" : " data label parts are") +
        " left out of labels that are drawn: the chart kind cannot show them");
  }
  if (left_out.label_fields > 0) {
    const std::uint32_t n = left_out.label_fields;
    add(std::to_string(n) + (n == 1 ? " field of a data label's own text is" : " fields of data labels' own text are") +
        " not filled in and drawn as saved");
  }
  if (left_out.labels_wrapped > 0) {
    const std::uint32_t n = left_out.labels_wrapped;
    add(std::to_string(n) + (n == 1 ? " data label is" : " data labels are") +
        " wider than the chart and wrapped to its width");
  }
  if (left_out.labels_cut > 0) {
    const std::uint32_t n = left_out.labels_cut;
    add(std::to_string(n) + (n == 1 ? " data label is" : " data labels are") +
        " larger than the chart and cut at its edge");
  }
  return out;
}

std::optional<ChartLeftOut> slide_chart_left_out(const model::Presentation& presentation, std::uint64_t index,
                                                 std::uint32_t shape_id) {
  const model::Shape* shape = model::presentation_slide_shape(presentation, index, shape_id);
  if (shape == nullptr) return std::nullopt;
  // The index is used directly here, which relies on the lookup above having found a shape on that
  // slide.
  const model::Slide& slide = *presentation.slides[index];
  const auto* chart = std::get_if<model::ChartShape>(&shape->kind);
  if (chart == nullptr || chart->chart.get() == nullptr) return std::nullopt;
  const auto colors = model::color_context_for_slide(presentation, slide);
  if (!colors) return std::nullopt;
  const model::Xfrm frame = model::shape_effective_xfrm(*colors, *shape);
  // The scale below divides by the longer side, so an empty or non-finite frame gives no answer.
  if (!(std::isfinite(frame.cx) && std::isfinite(frame.cy) && frame.cx > 0 && frame.cy > 0)) return std::nullopt;
  // What is left out depends on the frame's size alone: drawn into one pixel.
  RenderCanvas canvas(1, 1);
  // Fits the longer side to the one pixel: a frame of 8000 by 4000 is drawn 1 by 0.5 pixels. The
  // width and height are still passed in frame units, so the chart is laid out at its real size.
  const double scale = 1 / std::max(frame.cx, frame.cy);
  ChartLeftOut left_out;
  try {
    render_chart_frame(canvas, *colors, *chart->chart, Affine{scale, 0, 0, scale, 0, 0}, frame.cx, frame.cy, left_out);
  } catch (...) {
    // A chart that fails to draw fails its slide's drawing, which says so; here it tells nothing.
    return std::nullopt;
  }
  // A result whose counts are all zero means the chart was drawn in full, unlike nullopt, which
  // means nothing could be told.
  return left_out;
}

}  // namespace quarvelin::render
