#pragma once
// The drawing a parsed metafile picture becomes, and what playback hands the renderer: items
// in the picture's own drawing space, then canvas commands in destination pixels.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quarvelin::metafile {

// Red, green, blue, alpha; straight alpha.
using Color = std::array<std::uint8_t, 4>;

// A path element in drawing space (move, line, cubic, close).
struct PathElementF {
  enum class Kind : std::uint32_t { move_to = 0, line_to = 1, curve_to = 2, close = 3 };
  Kind kind = Kind::close;
  std::array<std::array<float, 2>, 3> points{};
};

struct ClipRectF {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  friend bool operator==(const ClipRectF&, const ClipRectF&) = default;
};

// An optional value that is never changed once made and may be shared by many holders (the
// clip of every command recorded under one clip is one value). Compares by value.
template <class T>
class Shared {
 public:
  Shared() = default;
  Shared(std::nullopt_t) {}
  Shared(T value) : p_(std::make_shared<const T>(std::move(value))) {}
  explicit Shared(std::shared_ptr<const T> p) : p_(std::move(p)) {}
  explicit operator bool() const { return p_ != nullptr; }
  bool has_value() const { return p_ != nullptr; }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  // The shared value itself, for telling whether two holders share it.
  const T* identity() const { return p_.get(); }
  friend bool operator==(const Shared& a, const Shared& b) {
    if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
    return *a.p_ == *b.p_;
  }

 private:
  std::shared_ptr<const T> p_;
};

// A clip in drawing space: absent (nothing clipped) or the rectangles whose union is visible.
using ClipListF = Shared<std::vector<ClipRectF>>;

// A pattern in drawing space, shared by every item filled with it and never changed.
struct PatternPaint {
  std::vector<std::uint8_t> pixels;  // width x height x 4, straight RGBA, top row first
  std::uint32_t width = 0, height = 0;
  float cell_width = 0, cell_height = 0;
  float origin_x = 0, origin_y = 0;
};

// One text output. A glyph at text-space (u, v) lies at origin + u x_axis + v y_axis.
struct MetafileText {
  std::string text;
  std::vector<float> advances;  // one per character, or empty
  std::string face;
  float height = 0;  // < 0 character height, > 0 cell height, 0 default
  float width = 0;   // average character width, 0 default
  std::uint16_t weight = 400;
  bool italic = false, underline = false, strike_out = false;
  std::uint8_t charset = 0;
  // The logical font's pitch and family byte: the kind of face a missing face name stands for.
  std::uint8_t pitch_family = 0;
  ClipListF clip;
  std::array<double, 2> x_axis{1, 0}, y_axis{0, 1}, origin{0, 0};
  std::optional<ClipRectF> rect;
  Color text_colour{0, 0, 0, 255};
  bool background_opaque = false;
  Color background_colour{255, 255, 255, 255};
  std::uint8_t h_align = 0;  // 0 left, 1 centre, 2 right
  std::uint8_t v_align = 0;  // 0 top, 1 baseline, 2 bottom
};

struct PathItem {
  std::vector<PathElementF> path;
  std::optional<Color> fill;
  bool even_odd = false;
  std::optional<std::pair<Color, float>> stroke;
  ClipListF clip;
};
struct BitmapItem {
  std::uint32_t width = 0, height = 0;
  float x = 0, y = 0, w = 0, h = 0;
  ClipListF clip;
  std::vector<std::uint8_t> pixels;
};
struct PatternFillItem {
  std::vector<PathElementF> path;
  std::shared_ptr<const PatternPaint> pattern;
  bool even_odd = false;
  ClipListF clip;
};
struct TextItem {
  MetafileText text;  // its clip is the item's clip
};
using DrawItem = std::variant<PathItem, BitmapItem, PatternFillItem, TextItem>;

// Items in painting order; width and height finite and not negative.
struct MetafileDrawing {
  std::vector<DrawItem> items;
  float width = 0, height = 0;
};

// ---- Record space: what the player records while records are played ----

struct PointD {
  double x = 0, y = 0;
  friend bool operator==(const PointD&, const PointD&) = default;
};

// A path element in record space (move, line, cubic, close), 64-bit coordinates.
struct PathElement {
  enum class Kind : std::uint8_t { move_to = 0, line_to = 1, curve_to = 2, close = 3 };
  Kind kind = Kind::close;
  std::array<PointD, 3> points{};  // move/line: [0]; curve: control, control, end

  static PathElement move(double x, double y) { return {Kind::move_to, {PointD{x, y}, {}, {}}}; }
  static PathElement line(double x, double y) { return {Kind::line_to, {PointD{x, y}, {}, {}}}; }
  static PathElement curve(PointD c1, PointD c2, PointD end) { return {Kind::curve_to, {c1, c2, end}}; }
  static PathElement close_path() { return {}; }
  friend bool operator==(const PathElement&, const PathElement&) = default;
};
using Path = std::vector<PathElement>;

struct ClipRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

// The most rectangles one clip list holds.
inline constexpr std::size_t kMaxClipRects = 64;

// Unbounded (nothing clipped) or a list of rectangles whose union is visible; an empty list
// shows nothing. The list is immutable and shared: every command recorded under one clip
// holds the same list.
class ClipRegion {
 public:
  ClipRegion() = default;  // unbounded
  static ClipRegion unbounded() { return {}; }
  static ClipRegion of(std::vector<ClipRect> rects) {
    ClipRegion r;
    r.rects_ = std::make_shared<const std::vector<ClipRect>>(std::move(rects));
    return r;
  }
  bool is_unbounded() const { return rects_ == nullptr; }
  bool is_empty_list() const { return rects_ != nullptr && rects_->empty(); }
  // The rectangles; empty when unbounded (ask is_unbounded first).
  std::span<const ClipRect> rects() const {
    return rects_ ? std::span<const ClipRect>(*rects_) : std::span<const ClipRect>();
  }
  // The shared list itself, for telling whether two regions share storage.
  const std::vector<ClipRect>* list_identity() const { return rects_.get(); }
  friend bool operator==(const ClipRegion& a, const ClipRegion& b) {
    if (a.is_unbounded() || b.is_unbounded()) return a.is_unbounded() == b.is_unbounded();
    return *a.rects_ == *b.rects_;
  }

 private:
  std::shared_ptr<const std::vector<ClipRect>> rects_;
};

// Straight RGBA pixels, top row first. `bottom_up`: the DIB stored its rows last row first
// (read by the crop step as a source rectangle given from the bottom up).
struct DecodedBitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  bool bottom_up = false;
};

// A pattern in record space, shared by the commands that fill with it and never changed.
// Pixel (0, 0) sits at the record-space origin and repeats both ways; one pixel is
// `cell` record units wide and high.
struct PatternImage {
  std::vector<std::uint8_t> pixels;
  std::uint64_t width = 0, height = 0;
  double cell = 1.0;
};

namespace draw {
struct Path {
  metafile::Path path;
  std::optional<Color> fill;
  bool even_odd = false;
  std::optional<std::pair<Color, double>> stroke;  // colour, width in record units
  ClipRegion clip;
};
struct PatternFill {
  metafile::Path path;
  std::shared_ptr<const PatternImage> pattern;
  bool even_odd = false;
  ClipRegion clip;
};
struct Bitmap {
  DecodedBitmap bitmap;
  double x = 0, y = 0, w = 0, h = 0;  // pixel (0, 0) at (x, y); w, h the extent
  ClipRegion clip;
};
struct Text {
  MetafileText text;
  ClipRegion clip;
};
}  // namespace draw

// A command the player records, in record space.
using DrawCommand = std::variant<draw::Path, draw::PatternFill, draw::Bitmap, draw::Text>;

inline const ClipRegion& command_clip(const DrawCommand& c) {
  return std::visit([](const auto& v) -> const ClipRegion& { return v.clip; }, c);
}
inline ClipRegion& command_clip(DrawCommand& c) {
  return std::visit([](auto& v) -> ClipRegion& { return v.clip; }, c);
}

struct RgbaBitmap {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

enum class MetafileError : std::uint8_t { NotMetafile = 0, BadHeader = 1, NoRecords = 2 };

// A path in destination pixels: move, line, quadratic, cubic and close elements.
struct CanvasPathElement {
  enum class Kind : std::uint8_t { move_to, line_to, quad_to, cubic_to, close };
  Kind kind = Kind::close;
  std::array<std::array<double, 2>, 3> points{};
  friend bool operator==(const CanvasPathElement&, const CanvasPathElement&) = default;
};
using CanvasPath = std::vector<CanvasPathElement>;
// [a, b, c, d, e, f]: x' = a x + c y + e, y' = b x + d y + f.
using Affine6 = std::array<double, 6>;

struct PathCommand {
  std::optional<std::pair<Color, double>> stroke;  // colour, width in pixels
  CanvasPath path;
  Shared<CanvasPath> clip;  // one closed rectangle per visible rectangle
  std::optional<Color> fill;
  bool even_odd = false;
};
struct ImageCommand {
  Shared<CanvasPath> clip;  // one closed rectangle per visible rectangle
  std::size_t item = 0;  // position of the Bitmap item
  std::array<double, 4> rect{};
};
struct PatternFillCommand {
  CanvasPath path;
  Shared<CanvasPath> clip;  // one closed rectangle per visible rectangle
  std::size_t item = 0;  // position of the PatternFill item
  bool even_odd = false;
  Affine6 pattern_transform{1, 0, 0, 1, 0, 0};  // pattern pixels to destination pixels
};
struct TextCommand {
  std::optional<std::array<double, 4>> rect;
  Shared<CanvasPath> clip;  // one closed rectangle per visible rectangle
  std::size_t item = 0;  // position of the Text item
  std::array<double, 2> x_axis{1, 0}, y_axis{0, 1}, origin{0, 0};
};
using CanvasCommand = std::variant<PathCommand, ImageCommand, PatternFillCommand, TextCommand>;

// Limits of a bitmap taken for drawing.
inline constexpr std::uint32_t kMaxBitmapSide = 30'000;

// The pixels of a Bitmap item whose sides are 1..30000 and whose pixel length is exactly
// width x height x 4; they are moved out of the item either way (a refused bitmap's pixels
// are freed). Nothing, and no change, for other items.
std::optional<RgbaBitmap> bitmap_take_rgba(DrawItem& item);

// The drawing of EMF (with EMF+) or WMF bytes.
std::expected<MetafileDrawing, MetafileError> metafile_parse(std::span<const std::uint8_t> bytes);

// The drawing placed into the destination rectangle (x0, y0, x1, y1) after cutting the crop
// fractions (left, top, right, bottom) away, as canvas commands in item order.
std::vector<CanvasCommand> metafile_play_cropped(const MetafileDrawing& drawing, const std::array<double, 4>& dest,
                                                 const std::array<float, 4>& crop);

}  // namespace quarvelin::metafile
