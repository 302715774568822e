#pragma once
// One node of a shape tree and the small records hanging off it: placeholders,
// style references, tags and the payloads of every kind of shape.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "slide-editor/model/boxed.h"
#include "slide-editor/model/chart.h"
#include "slide-editor/model/color.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/geometry.h"
#include "slide-editor/model/table.h"
#include "slide-editor/model/text.h"

namespace quarvelin::model {

struct Shape;

// Placeholder kinds, numbered as the ph type attribute's names are listed.
enum class PlaceholderType : std::uint8_t {
  kTitle = 0,
  kCtrTitle = 1,
  kSubTitle = 2,
  kBody = 3,  // also every unknown name
  kObj = 4,   // also a ph without a type attribute
  kChart = 5,
  kTbl = 6,
  kClipArt = 7,
  kDgm = 8,
  kMedia = 9,
  kPic = 10,
  kDt = 11,
  kFtr = 12,
  kSldNum = 13,
  kHdr = 14,
  kSldImg = 15,
};

struct Placeholder {
  PlaceholderType kind = PlaceholderType::kObj;
  std::uint32_t idx = 0;
  std::optional<std::string> size;  // "full", "half", "quarter" as written
  bool vertical = false;
  bool has_custom_prompt = false;
  bool operator==(const Placeholder&) const = default;
};

// A customer-data tag.
struct Tag {
  std::string name;
  std::string value;
  bool operator==(const Tag&) const = default;
};

// A reference into the theme's fill, line or effect style list, with the colour
// that stands for phClr inside the picked style.
struct StyleRef {
  std::uint32_t index = 0;
  Color color = Color::scheme(SchemeSlot::kAccent1);
  bool operator==(const StyleRef&) const = default;
};

struct FontRef {
  std::string index = "minor";  // "major" or "minor"
  std::optional<Color> color;
  bool operator==(const FontRef&) const = default;
};

struct ShapeStyle {
  StyleRef line_ref;
  StyleRef fill_ref;
  StyleRef effect_ref;
  FontRef font_ref;
  bool operator==(const ShapeStyle&) const = default;
};

// One entry of a diagram's text outline.
struct SmartArtNode {
  std::string text;
  std::string title;                     // the node's title text; empty when none
  std::optional<std::uint32_t> picture;  // media id of the node's picture
  bool assistant = false;
  std::uint8_t level = 0;  // 0 to 8
  bool operator==(const SmartArtNode&) const = default;
};

// What is kept of a diagram besides its drawn shapes (which are the frame's
// group children): its text outline, the classes of its layout, quick style
// and colours, and the raw text of those three parts.
struct SmartArt {
  std::string layout_kind;  // one of the 45 layout kind names
  std::vector<SmartArtNode> nodes;
  std::string style_kind;  // "", "polished", "inset", ... "intense"
  std::string color_kind;  // "", "range23".."range56", "accent1".."accent6", "accent1Grad"..
  std::string layout_id;   // the layout's identifier, else the data model's layout type id
  std::optional<std::string> layout_xml;
  std::optional<std::string> style_xml;
  std::optional<std::string> color_xml;
  bool from_data_model = false;  // set by the reader: the record was read from a data model
  bool operator==(const SmartArt&) const = default;
};

// Where a connector end is glued: a shape of the same tree and its site index.
struct ConnectionRef {
  std::uint32_t shape_id = 0;
  std::uint32_t site = 0;
  bool operator==(const ConnectionRef&) const = default;
};

struct MediaBookmark {
  std::string name;
  std::uint32_t time = 0;  // milliseconds
  bool operator==(const MediaBookmark&) const = default;
};

struct InkPoint {
  double x = 0;
  double y = 0;
  float pressure = 0.5f;  // 0..1; 0.5 marks a point recorded without pressure
  bool operator==(const InkPoint&) const = default;
};

struct InkStroke {
  std::vector<InkPoint> points;
  double width = 0;  // points
  Rgba color = kOpaqueBlack;
  bool highlighter = false;  // drawn with 40 % of the colour's alpha
  bool operator==(const InkStroke&) const = default;
};

struct ObjectRelationship {
  std::string id;
  std::string target;
  std::uint32_t media_id = 0;
  bool operator==(const ObjectRelationship&) const = default;
};

// ---- Shape kinds ---------------------------------------------------------------

struct PlainShape {
  bool operator==(const PlainShape&) const = default;
};

struct PictureShape {
  BlipFill blip;
  bool operator==(const PictureShape&) const = default;
};

struct GroupShape {
  std::vector<Shape> children;
  // chOff and chExt; rotation 0, no flips. The reader always sets it.
  std::optional<Xfrm> child_frame;
  bool operator==(const GroupShape&) const;
};

struct ConnectorShape {
  std::optional<ConnectionRef> start;
  std::optional<ConnectionRef> end;
  bool operator==(const ConnectorShape&) const = default;
};

struct TableShape {
  Table table;
  bool operator==(const TableShape&) const = default;
};

struct ChartUserShape;

struct ChartShape {
  Boxed<Chart> chart;
  // The shapes of the chart's drawing part, drawn over the chart in order.
  std::vector<ChartUserShape> user_shapes;
  bool operator==(const ChartShape&) const;
};

// A video or audio picture.
struct MediaShape {
  std::uint32_t media_id = 0;
  bool has_poster = false;
  std::uint32_t poster_id = 0;
  bool is_video = true;
  std::uint32_t trim_start = 0;  // milliseconds
  std::uint32_t trim_end = 0;
  std::uint32_t fade_in = 0;
  std::uint32_t fade_out = 0;
  std::vector<MediaBookmark> bookmarks;
  bool operator==(const MediaShape&) const = default;
};

struct InkShape {
  std::vector<InkStroke> strokes;
  bool operator==(const InkShape&) const = default;
};

struct Model3DShape {
  std::uint32_t media_id = 0;
  std::optional<std::uint32_t> fallback_picture;
  bool operator==(const Model3DShape&) const = default;
};

// An OLE object, or a graphic frame whose content the model does not hold.
struct ObjectFrame {
  std::string xml;  // the graphicData element
  std::string label;
  std::vector<ObjectRelationship> relationships;  // sorted by id
  std::optional<std::uint32_t> fallback_picture;
  bool operator==(const ObjectFrame&) const = default;
};

using ShapeKind = std::variant<PlainShape, PictureShape, GroupShape, ConnectorShape, TableShape,
                               ChartShape, MediaShape, InkShape, Model3DShape, ObjectFrame>;

// One node of a shape tree. Copying a shape copies its whole subtree.
struct Shape {
  std::uint32_t id = 0;
  std::string name;
  std::string description;
  std::string title;
  bool hidden = false;
  bool decorative = false;
  bool locked = false;
  bool text_box = false;
  std::optional<Hyperlink> click_link;
  std::optional<Hyperlink> hover_link;
  std::optional<Placeholder> placeholder;
  std::optional<Xfrm> frame;  // absent: the inherited frame applies
  Geometry geometry;          // default: preset "rect"
  std::optional<Fill> fill;   // absent: inherit
  std::optional<LineProps> outline;
  std::optional<EffectList> effects;
  std::optional<ShapeStyle> style;
  std::optional<TextBody> text;
  std::vector<Tag> tags;
  ShapeKind kind;
  std::optional<SmartArt> smart_art;

  bool operator==(const Shape&) const = default;
};

inline bool GroupShape::operator==(const GroupShape&) const = default;

// A shape drawn over a chart, placed by its anchor in the chart frame: from a corner given as
// fractions of the frame's width and height to another such corner, or (with `size`) to that
// size in points. The shape's own frame gives only its rotation and flips.
struct ChartUserShape {
  double from_x = 0, from_y = 0;
  double to_x = 0, to_y = 0;
  std::optional<std::pair<double, double>> size;
  Shape shape;
  bool operator==(const ChartUserShape&) const = default;
};

inline bool ChartShape::operator==(const ChartShape&) const = default;

// The group payload of a shape, or null.
inline const GroupShape* shape_group(const Shape& shape) { return std::get_if<GroupShape>(&shape.kind); }

}  // namespace quarvelin::model
