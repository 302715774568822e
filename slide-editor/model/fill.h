#pragma once
// How an area is painted (Fill), how an outline is stroked (LineProps) and
// which effects surround a shape or run (EffectList). Lengths are points,
// angles degrees, percentages fractions (1.0 = 100 %).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "slide-editor/model/color.h"

namespace quarvelin::model {

// Insets from the edges of a box as fractions of its size (0 = the edge itself).
struct RelativeRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const RelativeRect&) const = default;
};

struct NoFill {
  bool operator==(const NoFill&) const = default;
};

struct SolidFill {
  Color color;
  bool operator==(const SolidFill&) const = default;
};

struct GradientStop {
  double position = 0;  // fraction, [0, 1]
  Color color;
  bool operator==(const GradientStop&) const = default;
};

struct LinearShade {
  double angle = 90;  // degrees
  bool scaled = false;
  bool operator==(const LinearShade&) const = default;
};

struct PathShade {
  std::string kind = "circle";  // "circle", "rect" or "shape"
  RelativeRect fill_to_rect;
  bool operator==(const PathShade&) const = default;
};

using GradientShade = std::variant<LinearShade, PathShade>;

struct GradientFill {
  std::vector<GradientStop> stops;  // ascending position, ties in document order
  GradientShade shade = LinearShade{};
  RelativeRect tile_rect;
  bool rotate_with_shape = true;
  bool operator==(const GradientFill&) const = default;
};

struct BlipStretch {
  RelativeRect fill_rect;
  bool operator==(const BlipStretch&) const = default;
};

struct BlipTile {
  std::string flip = "none";  // "x", "y" or "xy" mirror the tiles
  std::string alignment = "tl";
  double offset_x = 0;  // points
  double offset_y = 0;
  double scale_x = 1;
  double scale_y = 1;
  bool operator==(const BlipTile&) const = default;
};

using BlipPlacement = std::variant<BlipStretch, BlipTile>;

// A pre-rendered artistic effect: its element name and the media holding the result.
struct ArtisticEffect {
  std::string name;
  std::uint32_t media = 0;
  bool operator==(const ArtisticEffect&) const = default;
};

// A picture used as a fill or as a picture shape's content.
struct BlipFill {
  std::uint32_t media = 0;  // media id of the picture
  RelativeRect source_rect;  // crop; negative values extend the picture
  BlipPlacement placement = BlipStretch{};
  std::optional<double> alpha;
  std::optional<double> bi_level_threshold;
  std::optional<std::pair<Color, Color>> duotone;
  double brightness = 0;  // [-1, 1]
  double contrast = 0;    // [-1, 1]
  bool grayscale = false;
  std::optional<Rgba> color_key;  // picture colour made transparent
  bool alpha_invert = false;
  std::optional<ArtisticEffect> artistic_effect;
  bool rotate_with_shape = true;
  bool operator==(const BlipFill&) const = default;
};

struct PatternFill {
  std::string preset = "pct5";
  Color foreground = Color::srgb(kOpaqueBlack);
  Color background = Color::srgb(kOpaqueWhite);
  bool operator==(const PatternFill&) const = default;
};

// The shape takes its group's fill.
struct GroupFill {
  bool operator==(const GroupFill&) const = default;
};

// The shape is filled with the slide background.
struct SlideBackgroundFill {
  bool operator==(const SlideBackgroundFill&) const = default;
};

// Where a fill may be absent, holders keep std::optional<Fill>: absent
// inherits, NoFill paints nothing.
using Fill = std::variant<NoFill, SolidFill, GradientFill, BlipFill, PatternFill, GroupFill,
                          SlideBackgroundFill>;

inline Fill fill_solid(Color color) { return SolidFill{std::move(color)}; }

// One-byte codes of an outline; 255 means unset.
inline constexpr std::uint8_t kCodeUnset = 255;
inline constexpr std::uint8_t kLineCapFlat = 0;
inline constexpr std::uint8_t kLineCapRound = 1;
inline constexpr std::uint8_t kLineCapSquare = 2;
inline constexpr std::uint8_t kLineJoinRound = 0;
inline constexpr std::uint8_t kLineJoinBevel = 1;
inline constexpr std::uint8_t kLineJoinMiter = 2;
inline constexpr std::uint8_t kCompoundSingle = 0;
inline constexpr std::uint8_t kCompoundDouble = 1;
inline constexpr std::uint8_t kCompoundThickThin = 2;
inline constexpr std::uint8_t kCompoundThinThick = 3;
inline constexpr std::uint8_t kCompoundTriple = 4;

struct PresetDash {
  std::string name = "solid";  // as written, compared case-sensitively
  bool operator==(const PresetDash&) const = default;
};

// One dash and the gap after it, as multiples of the line width.
struct DashStop {
  double dash = 1;
  double space = 1;
  bool operator==(const DashStop&) const = default;
};

struct CustomDash {
  std::vector<DashStop> stops;
  bool operator==(const CustomDash&) const = default;
};

using LineDash = std::variant<PresetDash, CustomDash>;

struct LineEnd {
  std::string type = "none";
  std::string width = "med";
  std::string length = "med";
  bool operator==(const LineEnd&) const = default;
};

// An outline. Every field may be unset, so outlines can be merged along a chain.
struct LineProps {
  std::optional<double> width;  // points, [0, 2000]
  std::optional<Fill> fill;
  std::optional<LineDash> dash;
  std::uint8_t cap = kCodeUnset;
  std::uint8_t join = kCodeUnset;
  std::uint8_t compound = kCodeUnset;
  std::optional<LineEnd> head_end;
  std::optional<LineEnd> tail_end;
  bool operator==(const LineProps&) const = default;
};

struct Shadow {
  Color color;
  std::string alignment = "b";  // empty for an inner shadow read from a file
  double blur_radius = 0;       // points
  double distance = 0;          // points
  double direction = 0;         // degrees
  double scale_x = 1;
  double scale_y = 1;
  double skew_x = 0;  // degrees
  double skew_y = 0;
  bool inner = false;
  bool rotate_with_shape = true;
  bool operator==(const Shadow&) const = default;
};

struct Reflection {
  double blur_radius = 0;  // points
  double start_alpha = 1;
  double end_alpha = 0;
  double end_position = 1;
  double distance = 0;  // points
  bool operator==(const Reflection&) const = default;
};

struct Glow {
  Color color;
  double radius = 0;  // points
  bool operator==(const Glow&) const = default;
};

struct FillOverlay {
  Fill fill = GradientFill{};  // a gradient or a solid fill
  std::string blend = "over";
  bool operator==(const FillOverlay&) const = default;
};

// Effects of a shape, a run or a theme effect style.
struct EffectList {
  std::optional<double> soft_edge;  // radius in points
  std::optional<Reflection> reflection;
  std::optional<FillOverlay> fill_overlay;
  std::optional<Shadow> outer_shadow;
  std::optional<Shadow> inner_shadow;
  std::optional<Glow> glow;
  std::optional<std::string> top_bevel;  // 3-D top bevel preset
  std::optional<std::string> scene_xml;  // 3-D scene and shape elements as XML text
  bool operator==(const EffectList&) const = default;
};

// Alternating dash and gap lengths in line widths, starting with a dash;
// empty means solid.
std::vector<double> dash_pattern(const LineDash& dash);

// Fills every unset field of target with the source's.
void line_props_merge(LineProps& target, const LineProps& source);

}  // namespace quarvelin::model
