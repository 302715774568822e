#pragma once
// Slide edits as AI clients send them, read into typed values: a whole-slide operation (add,
// duplicate, delete, move) or the shape operations of one slide. Only the form is checked
// here; lengths, colours, text details and which shape a reference names are judged by the
// appliers (the office file editor and the Google Slides compiler) against the deck.
//
// Every failure is one sentence for the client, returned unchanged by the appliers. Members are
// looked up by exact key; a value that is not an object reads as an object without members.
// Every parsed value owns deep copies of the JSON it keeps.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "mcp/shape_ref.h"

namespace pelnor::slides {

using base::json::Json;
using mcp::ShapeRef;

// Lengths of an op as sent (a number of px, or a string with a unit); null counts as absent.
struct ShapeGeometryArgs {
  std::optional<Json> x;
  std::optional<Json> y;
  std::optional<Json> width;
  std::optional<Json> height;
};

enum class HorizontalAlign : std::uint8_t { left = 0, center = 1, right = 2 };
enum class VerticalAlign : std::uint8_t { top = 0, middle = 1, bottom = 2 };
enum class ZOrderTarget : std::uint8_t { front = 0, back = 1, forward = 2, backward = 3 };

struct SetText {
  ShapeRef shape;
  Json spec;  // the whole op
};
struct Move {  // move and resize
  ShapeRef shape;
  ShapeGeometryArgs geometry;
};
struct Align {
  std::vector<ShapeRef> shapes;
  std::optional<ShapeRef> relative_to;  // none: the slide
  std::optional<HorizontalAlign> horizontal;
  std::optional<VerticalAlign> vertical;
  std::optional<Json> margin;
};
struct AddTextBox {
  ShapeGeometryArgs geometry;
  std::optional<std::string> name;
  Json spec;
};
struct AddShape {
  std::string geometry_name;
  ShapeGeometryArgs geometry;
  std::optional<std::string> name;
  std::optional<Json> fill;
  std::optional<Json> line;
  Json spec;
};
struct AddPicture {
  std::string path;  // absolute
  ShapeGeometryArgs geometry;
  std::optional<std::string> name;
  std::optional<std::string> description;
};
struct InsertChart {
  Json chart_data;  // an object
  std::optional<ShapeRef> replace;
  ShapeGeometryArgs geometry;
  std::optional<std::string> name;
  std::optional<std::string> description;
};
struct Delete {
  ShapeRef shape;
};
struct ZOrder {
  ShapeRef shape;
  ZOrderTarget to = ZOrderTarget::front;
};
struct Rename {
  ShapeRef shape;
  std::optional<std::string> name;
  std::optional<std::string> description;  // alt text
};
struct SetFill {
  ShapeRef shape;
  std::optional<Json> fill;
  std::optional<Json> line;
};
struct Rotate {
  ShapeRef shape;
  double degrees = 0;
};
struct SetCell {
  ShapeRef shape;  // the table
  std::string text;
  std::uint64_t row = 0;
  std::uint64_t column = 0;
};
struct SetNotes {
  std::string text;
};

using ShapeOp = std::variant<SetText, Move, Align, AddTextBox, AddShape, AddPicture, InsertChart, Delete, ZOrder,
                             Rename, SetFill, Rotate, SetCell, SetNotes>;

// `slide` is a slide number from 1; `slide_id` is kept as sent (null counts as absent) and read
// by slide_id_parse or slide_id_text; `position` is the number the slide should have afterwards.
struct AddSlide {
  std::optional<std::uint64_t> position;
  std::vector<ShapeOp> ops;
  std::optional<Json> layout;  // null kept; absent means the layout of the preceding slide
};
struct DuplicateSlide {
  std::optional<std::uint64_t> slide;
  std::optional<Json> slide_id;
  std::optional<std::uint64_t> position;  // none: right after the source
  std::vector<ShapeOp> ops;
};
struct DeleteSlide {
  std::optional<std::uint64_t> slide;
  std::optional<Json> slide_id;
};
struct MoveSlide {
  std::optional<std::uint64_t> slide;
  std::optional<Json> slide_id;
  std::uint64_t position = 0;
};
struct ShapeOps {
  std::optional<std::uint64_t> slide;
  std::optional<Json> slide_id;
  std::vector<ShapeOp> ops;
};

using SlideEdit = std::variant<AddSlide, DuplicateSlide, DeleteSlide, MoveSlide, ShapeOps>;

base::Result<SlideEdit> slide_edit_parse(const Json& edit);
// The office file editor's reading of a kept slide_id: none when absent.
base::Result<std::optional<std::uint64_t>> slide_id_parse(const std::optional<Json>& slide_id);
// The Google Slides compiler's reading: a number as the JSON writer prints it, a string as is.
std::optional<std::string> slide_id_text(const std::optional<Json>& slide_id);

// The elements of an `ops` array; a failure reads "op <n> (<op name>): <why>".
base::Result<std::vector<ShapeOp>> shape_ops_parse(const Json& ops);
base::Result<ShapeOp> shape_op_parse(const Json& op);
ShapeGeometryArgs shape_geometry_args_read(const Json& op);
// Whether the op carries text: a non-empty `paragraphs` array, or, without `paragraphs`, a
// string `text` (even empty) or a non-empty `text` array.
bool json_paragraphs_or_text(const Json& op);
// The op with the members of its `set_text` object added where the op has none of that name.
Json shape_text_spec(const Json& op);

}  // namespace pelnor::slides
