#pragma once
// EMF+ playback of one EMF picture: the records that EMF comment records carry, played through
// the same player as the EMF records (one drawing list, one mapping). Pictures written in both
// forms (the Header's dual flag set) draw from their EMF records alone.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "slide-editor/metafile/clip.h"
#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/mapping.h"
#include "slide-editor/metafile/player.h"

namespace quarvelin::metafile {

// Six values, x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
using PlusMatrix = WorldTransform;

inline constexpr std::size_t kPlusObjectSlots = 64;
inline constexpr std::size_t kPlusSavedStates = 64;
inline constexpr std::uint32_t kPlusMaxObjectBytes = 0x4000000;  // 64 MiB collected for one object
inline constexpr std::uint32_t kPlusMaxPoints = 100'000;
inline constexpr std::uint32_t kPlusMaxRects = 50'000;
inline constexpr std::uint32_t kPlusMaxTextUnits = 32'768;
inline constexpr std::uint32_t kPlusMaxColours = 256;
inline constexpr std::uint32_t kPlusMaxNameUnits = 64;
inline constexpr std::uint32_t kPlusMaxRegionDepth = 32;
inline constexpr double kPlusMaxPenWidth = 100'000;
inline constexpr std::uint32_t kPlusMaxCapBytes = 1'048'576;
inline constexpr std::uint64_t kPlusMaxImagePixels = 40'000'000;
inline constexpr std::uint32_t kPlusMaxImageSide = 32'768;
inline constexpr std::uint32_t kPlusMaxPictureDepth = 2;  // the deepest picture whose objects may nest one more

// ---- Objects ----

struct GradientStop {
  double position = 0;
  Color colour{0, 0, 0, 0};
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct PlusSolid {
  Color colour{0, 0, 0, 255};
};
struct PlusHatch {
  std::uint32_t style = 0;
  Color foreground{0, 0, 0, 255}, background{0, 0, 0, 255};
};
struct PlusTexture {
  std::shared_ptr<const DecodedBitmap> bitmap;
  PlusMatrix transform;
  std::uint32_t wrap_mode = 0;
};
struct PlusPathGradient {
  std::vector<GradientStop> stops;  // centre colour at 0, outer colour at 1
  PointD centre, radii;
  PlusMatrix transform;
};
struct PlusLinearGradient {
  std::vector<GradientStop> stops;  // sorted by position
  std::array<double, 4> rect{};     // x, y, width, height
  std::uint32_t wrap_mode = 0;
  PlusMatrix transform;
};
using PlusBrush = std::variant<PlusSolid, PlusHatch, PlusTexture, PlusPathGradient, PlusLinearGradient>;

struct PlusPen {
  double width = 0;  // world units, 0..100,000
  Color colour{0, 0, 0, 255};
};
struct PlusPath {
  Path elements;  // world units
};
struct PlusRegion {
  std::optional<ClipPolygon> polygon;  // none: the infinite region
};
struct PlusFont {
  std::string family;
  double em_size = 0;
  std::uint32_t size_unit = 0;
  std::uint32_t style = 0;  // bold 1, italic 2, underline 4, strike-out 8
};
struct PlusStringFormat {
  std::uint32_t flags = 0;
  std::uint32_t alignment = 0;
  std::uint32_t line_alignment = 0;
};
// A parsed image: a top-down RGBA bitmap, or a nested picture of positive width and height.
// Immutable once made; shared by its slot and the draws that use it.
using PlusImage = std::variant<DecodedBitmap, MetafileDrawing>;

using EmfPlusObject = std::variant<PlusBrush, PlusPen, PlusPath, PlusRegion, std::shared_ptr<const PlusImage>, PlusFont,
                                   PlusStringFormat>;

// ---- Playback state ----

struct PlusSavedState {
  std::optional<ClipPolygon> clip;
  PlusMatrix world;
  double page_scale = 1;
  std::uint32_t index = 0;
};

struct PendingObject {
  std::vector<std::uint8_t> bytes;
  std::uint8_t id = 0;
  std::uint8_t type = 0;
  std::uint32_t total = 0;
};

struct EmfPlusState {
  bool enabled = false;
  double dpi = 96;
  PlusMatrix world;
  double page_scale = 1;
  std::optional<ClipPolygon> clip;  // none: unbounded; in the player's device space
  std::array<std::optional<EmfPlusObject>, kPlusObjectSlots> objects;
  std::vector<PlusSavedState> save_stack;
  std::optional<PendingObject> pending_object;
  // The picture's frame (origin x, y, size x, y in device units), when it has one.
  std::optional<std::array<double, 4>> picture_rect;
  // The picture tree nested pictures are parsed in (depth, shared budgets).
  PictureTree* tree = nullptr;
};

// What a drawing record draws under: a copy of the clip and the world transform times the
// page scale.
struct PlusDrawContext {
  std::optional<ClipPolygon> clip;
  PlusMatrix matrix;
};

// A new state; the tree's image budget starts again for an outermost picture.
std::unique_ptr<EmfPlusState> emfplus_state_new(PictureTree& tree);
// Plays the EMF+ records of one comment: the bytes after the comment's 16-byte prefix.
void emfplus_play_comment(EmfPlusState& state, PlayerState& player, std::span<const std::uint8_t> data);
void emfplus_play_record(EmfPlusState& state, PlayerState& player, std::uint16_t type, std::uint16_t flags,
                         std::span<const std::uint8_t> data);
void emfplus_object_record(EmfPlusState& state, std::uint16_t flags, std::span<const std::uint8_t> data);
PlusDrawContext emfplus_context(const EmfPlusState& state);
PlusMatrix emfplus_world_page_matrix(const EmfPlusState& state);
void emfplus_multiply_world(EmfPlusState& state, const PlusMatrix& m, std::uint16_t flags);

// ---- Matrices and record data ----

PlusMatrix affine_compose(const PlusMatrix& a, const PlusMatrix& b);  // a, then b
std::optional<PlusMatrix> affine_invert(const PlusMatrix& m);
PointD affine_apply(const PlusMatrix& m, PointD p);
// Six finite 32-bit floats at `at`, or none.
std::optional<PlusMatrix> read_plus_matrix(std::span<const std::uint8_t> data, std::uint64_t at);
// x, y, width, height: 16 bytes of finite floats, or none.
std::optional<std::array<double, 4>> read_plus_rectf(std::span<const std::uint8_t> data);
// Up to 100,000 points (16-bit integers when compressed, else finite floats), or none.
std::optional<std::vector<PointD>> read_plus_points(std::span<const std::uint8_t> data, std::uint64_t at,
                                                    std::uint64_t count, bool compressed);
// Up to 50,000 rectangles as corner pairs (x0, y0, x1, y1), or none.
std::optional<std::vector<std::array<double, 4>>> read_plus_rects(std::span<const std::uint8_t> data, std::uint64_t at,
                                                                   std::uint64_t count, bool compressed);
// Stored blue, green, red, alpha values at start + 4 i + 4 for i0 <= i < i1, or none.
std::optional<std::vector<Color>> read_argb_list(std::span<const std::uint8_t> data, std::uint64_t start,
                                                 std::uint64_t i0, std::uint64_t i1);
// Palette entries i0 <= i < i1 (entry i at 8 + 4 i), or none.
std::optional<std::vector<Color>> read_palette_argb(std::span<const std::uint8_t> data, std::uint64_t i0,
                                                    std::uint64_t i1);
Color plus_colour(std::uint32_t argb);  // a stored 0xAARRGGBB value
std::vector<GradientStop> drop_nonfinite_stops(std::vector<GradientStop> stops);

// ---- Objects ----

std::optional<EmfPlusObject> emfplus_parse_object(std::uint8_t type, std::span<const std::uint8_t> bytes,
                                                  PictureTree& tree);
std::optional<PlusBrush> emfplus_read_brush(std::span<const std::uint8_t> bytes, std::uint64_t at, PictureTree& tree);
std::optional<Path> emfplus_read_path(std::span<const std::uint8_t> bytes);
struct RegionNode {
  std::optional<ClipPolygon> polygon;  // none: unbounded
  std::uint64_t size = 0;
};
std::optional<RegionNode> emfplus_read_region_node(std::span<const std::uint8_t> bytes, std::uint64_t at,
                                                   std::uint32_t depth);
std::optional<ClipPolygon> clip_polygon_intersect(const std::optional<ClipPolygon>& a,
                                                  const std::optional<ClipPolygon>& b);
std::optional<ClipPolygon> clip_union_box(const std::optional<ClipPolygon>& a, const std::optional<ClipPolygon>& b);
ClipPolygon clip_polygon_from_path(std::span<const PathElement> path);
ClipPolygon region_from_path(std::span<const PathElement> path);
Color gradient_colour_at(std::span<const GradientStop> stops, double t);
// The one colour of a brush used for pens and text.
Color brush_single_colour(const PlusBrush& brush);

// ---- Images ----

std::optional<std::shared_ptr<const PlusImage>> emfplus_read_image(std::span<const std::uint8_t> bytes,
                                                                   PictureTree& tree);
std::optional<DecodedBitmap> emfplus_decode_compressed(std::span<const std::uint8_t> bytes, PictureTree& tree);
void bitmap_to_top_down(DecodedBitmap& bitmap);
Path map_path_elements(std::span<const PathElementF> path, const PlusMatrix& m);
void emfplus_draw_image(const PlusDrawContext& context, PlayerState& s, const std::shared_ptr<const PlusImage>& image,
                        std::span<const std::uint8_t> data, const std::array<double, 4>& dest);

// ---- Drawing bridge ----

void enter_plus_context(PlayerState& s, const PlusDrawContext& context, const PlusMatrix& extra);
void leave_plus_context(PlayerState& s);
void plus_fill_path(PlayerState& s, const PlusDrawContext& context, Path path, const PlusBrush& brush);
void plus_stroke_path(PlayerState& s, const PlusDrawContext& context, Path path, double width, Color colour);
struct PlusTextRequest {
  PointD at;
  std::string text;
  std::vector<float> advances;
  FontSpec font;
  Color colour{0, 0, 0, 255};
  std::uint32_t align = 0;
  std::optional<ClipRect> clip_rect;
};
void plus_draw_text(PlayerState& s, const PlusDrawContext& context, const PlusMatrix& extra, PlusTextRequest text);
// The brush and the inverse of the brush-to-device matrix, for sampled fills.
struct BrushColourContext {
  const PlusBrush* brush = nullptr;
  PlusMatrix inverse;
};
Color brush_colour_at(const BrushColourContext& c, double x, double y);
void save_stack_push(EmfPlusState& state, std::uint32_t index);
void save_stack_pop(EmfPlusState& state, std::uint32_t index);

// ---- Shapes ----

std::optional<PlusBrush> resolve_plus_brush(const EmfPlusState& state, std::uint16_t flags, std::uint32_t id);
Path polyline_path(std::span<const PointD> points, bool closed);
Path ellipse_path(const std::array<double, 4>& corners);
Path arc_path(const std::array<double, 4>& corners, double start, double sweep, bool pie);
Path cardinal_spline_path(std::span<const PointD> points, double tension, bool closed, std::uint32_t offset,
                          std::uint32_t segments);
void emfplus_shape_record(EmfPlusState& state, PlayerState& s, std::uint16_t type, std::uint16_t flags,
                          std::span<const std::uint8_t> data);

// ---- Text ----

FontSpec plus_font_style(double dpi, double page_scale, const PlusFont& font, float* em = nullptr);
double char_width_factor(std::uint16_t unit);
std::vector<std::vector<std::uint16_t>> wrap_paragraph(std::span<const std::uint16_t> units, double width, double em);
std::vector<std::vector<std::uint16_t>> wrap_string_lines(std::span<const std::uint16_t> text, bool wrap, double width,
                                                          double em);
std::vector<float> advances_from_positions(std::span<const PointD> positions);
void emfplus_draw_string(EmfPlusState& state, PlayerState& s, std::uint16_t flags, std::span<const std::uint8_t> data);
void emfplus_draw_driver_string(EmfPlusState& state, PlayerState& s, std::uint16_t flags,
                                std::span<const std::uint8_t> data);

// ---- Clipping ----

std::optional<ClipPolygon> transform_clip_polygon(const std::optional<ClipPolygon>& points, const PlusMatrix& m);
void emfplus_combine_clip(EmfPlusState& state, std::uint16_t flags, const std::optional<ClipPolygon>& clip);
void emfplus_clip_record(EmfPlusState& state, PlayerState& s, std::uint16_t type, std::uint16_t flags,
                         std::span<const std::uint8_t> data);

}  // namespace quarvelin::metafile
