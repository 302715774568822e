#pragma once
// The device context that playback emulates: objects, selected pen, brush and font, colours
// and modes, mapping, current position, path bracket, rectangle clip and saved states; and
// the operations that turn shapes, fills, bitmaps and texts into recorded commands under
// fixed limits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "slide-editor/metafile/clip.h"
#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/mapping.h"

namespace quarvelin::metafile {

inline constexpr std::size_t kMaxObjects = 4096;
inline constexpr std::size_t kMaxSavedDcs = 1024;
inline constexpr std::size_t kMaxBracketElements = 2'000'000;
inline constexpr std::size_t kMaxCommands = 200'000;
inline constexpr std::uint64_t kMaxRecordBytes = 0x10000000;
inline constexpr std::uint64_t kMaxPatternSide = 256;

// Bytes a recorded path element is charged.
inline constexpr std::uint64_t kPathElementCost = 56;

// What recording may use: commands and estimated bytes. One player alone owns one with the
// per-picture limits; a caller playing several pictures together passes its own.
struct RecordBudget {
  std::size_t max_commands = kMaxCommands;
  std::uint64_t max_bytes = kMaxRecordBytes;
  std::size_t commands = 0;
  std::uint64_t bytes = 0;

  // Charges pattern or other bytes alone; false (nothing charged) past the byte limit.
  bool charge_bytes(std::uint64_t cost);
  // Charges one command of `cost` bytes; false (nothing charged) past either limit.
  bool charge_command(std::uint64_t cost);
};

// What one outermost picture and every picture nested in it use together. Every player of the
// tree charges `record` besides its own budget; sampled fills and replayed items of nested
// pictures are counted as work, so that drawing that is clipped away still ends.
inline constexpr std::uint64_t kMaxTreeSamples = 134'217'728;
inline constexpr std::uint64_t kMaxTreeReplayedItems = 2'000'000;
inline constexpr std::uint64_t kImageBudgetBytes = 160'000'000;
struct PictureTree {
  RecordBudget record;
  std::uint64_t max_samples = kMaxTreeSamples, samples = 0;
  std::uint64_t max_replayed = kMaxTreeReplayedItems, replayed = 0;
  // Bytes that decoded EMF+ bitmaps of the tree may still use.
  std::uint64_t image_budget = kImageBudgetBytes;
  // How many nested pictures are being parsed right now (0 while the outermost one is).
  std::uint32_t picture_depth = 0;

  // Charges `n` units of work; false, with the counter at its bound, when they do not fit.
  static bool charge_work(std::uint64_t& counter, std::uint64_t max, std::uint64_t n) {
    if (n > max - std::min(counter, max)) {
      counter = max;
      return false;
    }
    counter += n;
    return true;
  }
};

enum Rop2 : std::uint32_t { kR2XorPen = 7, kR2MaskPen = 9, kR2Nop = 11, kR2CopyPen = 13 };
enum BrushStyle : std::uint32_t {
  kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsPattern = 3, kBsDibPattern = 5, kBsDibPatternPt = 6,
};
inline constexpr std::uint32_t kPsNull = 5;
inline constexpr std::uint32_t kStockObject = 0x80000000;
enum TernaryRop : std::uint32_t { kBlackness = 0x00000042, kWhiteness = 0x00FF0062, kPatCopy = 0x00F00021 };

struct PenState {
  double width = 0;  // logical units; 0 the thinnest line
  std::uint32_t style = 0;
  Color colour{0, 0, 0, 255};
  friend bool operator==(const PenState&, const PenState&) = default;
};

// A brush pattern, shared by the object table, the selection and saved states.
class PatternBrush {
 public:
  PatternBrush(std::vector<std::uint8_t> pixels, std::uint64_t width, std::uint64_t height, bool recolour)
      : pixels(std::move(pixels)), width(width), height(height), recolour(recolour) {}
  const std::vector<std::uint8_t> pixels;
  const std::uint64_t width, height;
  const bool recolour;
  // The pattern image of these pixels, made once (with the cell size of the first call) and
  // shared by every later fill.
  std::shared_ptr<const PatternImage> shared_image(double cell) const;

 private:
  mutable std::once_flag once_;
  mutable std::shared_ptr<const PatternImage> image_;
};

struct BrushState {
  std::shared_ptr<const PatternBrush> pattern;
  std::uint32_t style = kBsSolid;
  Color colour{255, 255, 255, 255};
  std::uint32_t hatch = 0;
};

struct FontSpec {
  std::string face;
  float height = 0;  // < 0 character height, > 0 cell height
  float width = 0;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0, underline = 0, strike_out = 0, charset = 0;
  std::uint8_t pitch_family = 0;  // pitch in the low two bits, family in the high four
  double escapement = 0;  // tenths of a degree
};

struct EmptySlot {};
struct PlaceholderObject {};
using GdiObject = std::variant<EmptySlot, PenState, BrushState, std::shared_ptr<const FontSpec>, PlaceholderObject>;

struct SavedDc {
  ClipRegion clip;
  std::shared_ptr<const FontSpec> font;
  Color text_colour, bk_colour;
  std::uint32_t text_align;
  bool bk_opaque;
  MappingState mapping;
  PenState pen;
  BrushState brush;
  std::uint32_t rop2;
  bool even_odd;
};

// What a brush paints: nothing, a colour or a pattern.
using FillPaint = std::variant<std::monostate, Color, std::shared_ptr<const PatternImage>>;
// What a pen strokes: colour and width in device units, or nothing.
using StrokeSpec = std::optional<std::pair<Color, double>>;

class PlayerState {
 public:
  PlayerState();                                // owns a budget with the per-picture limits
  explicit PlayerState(RecordBudget& budget);  // charges a caller's budget
  PlayerState(PlayerState&&) noexcept = default;
  PlayerState& operator=(PlayerState&&) noexcept = default;

  RecordBudget& budget() { return *budget_; }
  const RecordBudget& budget() const { return *budget_; }

  std::optional<ClipRect> bounds;
  std::vector<DrawCommand> commands;
  std::vector<SavedDc> saved_dcs;
  std::vector<GdiObject> objects;
  Path path;
  ClipRegion clip;
  std::optional<ClipPolygon> clip_polygon;
  std::shared_ptr<const FontSpec> font;
  Color text_colour{0, 0, 0, 255};
  Color bk_colour{255, 255, 255, 255};
  std::uint32_t text_align = 0;
  bool bk_opaque = true;
  MappingState mapping;
  PenState pen;
  BrushState brush;
  double pattern_cell = 1.0;
  PointD current_position{0, 0};
  std::uint32_t rop2 = kR2CopyPen;
  bool window_ext_set = false;
  bool viewport_ext_set = false;
  bool even_odd = true;
  bool xor_colour_set = false;
  Color xor_colour{0, 0, 0, 0};
  bool in_path = false;
  bool stop = false;
  // The picture tree this player belongs to, charged besides its own budget; none alone.
  PictureTree* tree = nullptr;

 private:
  std::unique_ptr<RecordBudget> own_budget_;
  RecordBudget* budget_;
};

void create_object(PlayerState& s, bool indexed, std::uint32_t index, GdiObject object);
void select_object(PlayerState& s, std::uint32_t index);
void delete_object(PlayerState& s, std::uint32_t index);
// A pattern brush object of a 1..256 x 1..256 bitmap, or none.
std::optional<GdiObject> dib_pattern_brush(const DecodedBitmap& bitmap, bool recolour);
void save_dc(PlayerState& s);
void restore_dc(PlayerState& s, std::int32_t n);
void begin_path(PlayerState& s);
void end_path(PlayerState& s);
void move_to(PlayerState& s, double x, double y);
void close_figure(PlayerState& s);
void draw_current_path(PlayerState& s, bool fill, bool stroke);
void draw_path(PlayerState& s, Path logical, bool fill, bool stroke);
void polyline_to(PlayerState& s, std::span<const PointD> points);
void polyline(PlayerState& s, std::span<const PointD> points, bool close, bool fill, bool stroke);
void poly_bezier(PlayerState& s, PointD first, std::span<const PointD> further);
void poly_bezier_to(PlayerState& s, std::span<const PointD> points);
void record_fill_stroke(PlayerState& s, Path device, const FillPaint& paint, const StrokeSpec& stroke);
FillPaint brush_paint(PlayerState& s);
StrokeSpec pen_stroke(const PlayerState& s);
// 8 x 8 RGBA pixels of a hatch style (0..5), or none; background none is transparent.
std::optional<std::vector<std::uint8_t>> hatch_pattern(std::uint32_t style, Color foreground,
                                                       std::optional<Color> background);
void fill_rect_colour(PlayerState& s, double x0, double y0, double x1, double y1, Color colour);
void pat_blt(PlayerState& s, double x, double y, double width, double height, std::uint32_t rop);
void draw_bitmap(PlayerState& s, double x, double y, double width, double height, DecodedBitmap bitmap);
void exclude_clip_rect(PlayerState& s, double left, double top, double right, double bottom);
void intersect_clip_rect(PlayerState& s, double left, double top, double right, double bottom);
void select_clip_rects(PlayerState& s, std::span<const ClipRect> rects, std::uint32_t mode);
void record_command(PlayerState& s, DrawCommand command);
void push_command(PlayerState& s, DrawCommand command);
// Charges bytes to the player's budget and its tree's; false (nothing charged) past either.
bool charge_player_bytes(PlayerState& s, std::uint64_t cost);
// Whether every command recorded now would be dropped: the rectangle clip is an empty list or
// the polygon clip has fewer than 3 points.
bool player_discards(const PlayerState& s);

// ---- Services for EMF+ playback ----

// The logical-to-device mapping as a matrix (exact, the mapping being affine).
WorldTransform mapping_affine(const MappingState& m);
Path rect_path(double x0, double y0, double x1, double y1);
// One curve per (control, control, end) triple.
void append_curve_triples(Path& path, std::span<const std::array<PointD, 3>> triples);
// Records a PatternFill of the logical path with the pattern (nothing under two elements).
void fill_with_pattern(PlayerState& s, Path logical, std::shared_ptr<const PatternImage> pattern);
// A device point to a colour; called once per cell of the sampled image.
using ColourFunction = std::function<Color(double, double)>;
// Records a PatternFill of the logical path with an image of at most 129 x 129 samples of `f`
// over the path's device bounds.
void fill_with_colour_function(PlayerState& s, Path logical, const ColourFunction& f);
void set_brush(PlayerState& s, BrushState brush);
void set_text_state(PlayerState& s, Color text_colour, const FontSpec& font, std::uint32_t text_align);

// Text placement.
inline constexpr std::uint32_t kEtoOpaque = 0x0002, kEtoClipped = 0x0004;
inline constexpr std::uint32_t kTaUpdateCp = 0x1;
// Records an opaque background rectangle and/or a Text command, and in update mode moves the
// current position by the text's advance.
void text_out(PlayerState& s, double x, double y, std::string text, std::vector<float> advances,
              std::uint32_t options, std::optional<ClipRect> rect);

}  // namespace quarvelin::metafile
