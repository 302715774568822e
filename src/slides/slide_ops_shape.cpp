// Reading the shape operations of one slide edit, each with its own checks and refusal texts.
#include <fmt/core.h>

#include "base/json_member.h"
#include "slides/slide_ops.h"
#include "slides/slide_ops_names.h"

namespace pelnor::slides {

namespace {

using base::json::member;

// A key holding JSON null comes back as a stored null, not as nullopt. Fill, line and margin thus
// keep "given as null" apart from "not given", which length_member does not.
std::optional<Json> copy_member(const Json& op, std::string_view key) {
  if (const Json* value = member(op, key)) return *value;
  return std::nullopt;
}

// Null counts as not given here. Other values are copied unchecked, so a length of the wrong type
// passes this reader and is left to whoever applies the operation.
std::optional<Json> length_member(const Json& op, std::string_view key) {
  const Json* value = member(op, key);
  if (!value || value->is_null()) return std::nullopt;
  return *value;
}

// The path names a file on this system without reference to a working folder.
bool is_absolute_path(std::string_view path) { return path.starts_with('/'); }

base::Result<ShapeOp> read_set_text(const Json& op) {
  // The presence of one of these keys is enough, whatever its value, so an op that just changes
  // the autofit or alignment of existing text passes without new text.
  const bool has_setting = member(op, "autofit") || member(op, "vertical_align") || member(op, "align");
  if (!json_paragraphs_or_text(op) && !has_setting)
    return base::fail("set_text needs text (a string; \\n starts a paragraph) or paragraphs.");
  auto shape = BASE_TRY(mcp::json_shape_ref(op));
  // The whole op is kept rather than picked fields, so the text and its settings are still raw
  // JSON when the edit is applied.
  return SetText{std::move(shape), op};
}

base::Result<ShapeOp> read_align(const Json& op) {
  Align align;
  // An array under "shapes" takes precedence over a single reference. Any other kind of value
  // there is ignored and the op is read as naming one shape. The first bad reference refuses the
  // whole op.
  if (const Json* shapes = member(op, "shapes"); shapes && shapes->is_array()) {
    for (const auto& element : *shapes) {
      auto ref = BASE_TRY(mcp::shape_ref_parse(&element));
      align.shapes.push_back(std::move(ref));
    }
  } else {
    auto ref = BASE_TRY(mcp::json_shape_ref(op));
    align.shapes.push_back(std::move(ref));
  }
  // A missing relative_to and the string "slide" both leave the field unset; anything else must
  // parse as a shape reference or the op is refused.
  if (const Json* relative = member(op, "relative_to"); relative && !(relative->is_string() && *relative == "slide")) {
    align.relative_to = BASE_TRY(mcp::shape_ref_parse(relative));
  }
  // A value that is not a string is passed over as if absent, while an unknown word is refused by
  // name. The vertical direction below follows the same rule.
  if (const Json* h = member(op, "horizontal"); h && h->is_string()) {
    const std::string& v = h->get_ref<const std::string&>();
    if (v == "left") align.horizontal = HorizontalAlign::left;
    else if (v == "center") align.horizontal = HorizontalAlign::center;
    else if (v == "right") align.horizontal = HorizontalAlign::right;
    else return base::fail(fmt::format("horizontal \"{}\" must be left, center or right.", v));
  }
  if (const Json* v = member(op, "vertical"); v && v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    if (s == "top") align.vertical = VerticalAlign::top;
    else if (s == "middle") align.vertical = VerticalAlign::middle;
    else if (s == "bottom") align.vertical = VerticalAlign::bottom;
    else return base::fail(fmt::format("vertical \"{}\" must be top, middle or bottom.", s));
  }
  // Catches the passed-over values too: {"horizontal": 3} sets neither direction and ends here.
  if (!align.horizontal && !align.vertical)
    return base::fail("align needs horizontal (left, center, right) and/or vertical (top, middle, bottom).");
  align.margin = copy_member(op, "margin");
  return align;
}

base::Result<ShapeOp> read_add_shape(const Json& op) {
  AddShape add;
  const Json* geometry = member(op, "geometry");
  // A geometry that is missing or not a string falls back to the default rectangle instead of
  // refusing the op. The name itself is not checked here.
  add.geometry_name = geometry && geometry->is_string() ? geometry->get<std::string>()
                                                        : std::string(mcp::default_shape_geometry_rect());
  add.geometry = shape_geometry_args_read(op);
  add.name = base::json::string_member(op, "name");
  add.fill = copy_member(op, "fill");
  add.line = copy_member(op, "line");
  add.spec = shape_text_spec(op);
  return add;
}

// The two refusals run from missing to malformed. Just the leading slash is tested, so a file that
// does not exist or is not a picture is not noticed at this stage.
base::Result<ShapeOp> read_add_picture(const Json& op) {
  const Json* path = member(op, "path");
  if (!path || !path->is_string()) return base::fail("add_picture needs path: an absolute path to a png, jpg or gif.");
  if (!is_absolute_path(path->get_ref<const std::string&>())) return base::fail("path must be absolute.");
  return AddPicture{path->get<std::string>(), shape_geometry_args_read(op), base::json::string_member(op, "name"),
                    base::json::string_member(op, "description")};
}

base::Result<ShapeOp> read_insert_chart(const Json& op) {
  const Json* data = member(op, "chart_data");
  // The chart must arrive as an object under chart_data; the other two sources named in the
  // refusal are not looked up in this function.
  if (!data || !data->is_object())
    return base::fail("insert_chart needs chart_data (a chartData object), chart_data_path, or from_chart_ref.");
  InsertChart chart;
  chart.chart_data = *data;
  // Once the key is present its value has to parse as a shape reference, and a bad one refuses the
  // chart instead of adding it without replacing anything.
  if (const Json* replace = member(op, "replace")) chart.replace = BASE_TRY(mcp::shape_ref_parse(replace));
  chart.geometry = shape_geometry_args_read(op);
  chart.name = base::json::string_member(op, "name");
  chart.description = base::json::string_member(op, "description");
  return chart;
}

base::Result<ShapeOp> read_z_order(const Json& op) {
  const Json* to = member(op, "to");
  if (!to || !to->is_string()) return base::fail("z_order needs to: front, back, forward or backward.");
  const std::string& v = to->get_ref<const std::string&>();
  // Left unset on purpose: the chain below either assigns it or returns, so a new branch must do
  // one of the two before the value is used.
  ZOrderTarget target;
  if (v == "front") target = ZOrderTarget::front;
  else if (v == "back") target = ZOrderTarget::back;
  else if (v == "forward") target = ZOrderTarget::forward;
  else if (v == "backward") target = ZOrderTarget::backward;
  else return base::fail(fmt::format("to \"{}\" must be front, back, forward or backward.", v));
  auto shape = BASE_TRY(mcp::json_shape_ref(op));
  return ZOrder{std::move(shape), target};
}

base::Result<ShapeOp> read_rename(const Json& op) {
  auto name = base::json::string_member(op, "name");
  auto description = base::json::string_member(op, "description");
  // Either one is enough, and the one not given stays empty in Rename, which tells it apart from a
  // new value.
  if (!name && !description) return base::fail("rename needs name and/or description (alt text).");
  auto shape = BASE_TRY(mcp::json_shape_ref(op));
  return Rename{std::move(shape), std::move(name), std::move(description)};
}

base::Result<ShapeOp> read_set_fill(const Json& op) {
  // Tests for the keys, not their values, so {"fill": null} passes and copy_member carries the
  // null on.
  if (!member(op, "fill") && !member(op, "line")) return base::fail("set_fill needs fill and/or line.");
  auto shape = BASE_TRY(mcp::json_shape_ref(op));
  return SetFill{std::move(shape), copy_member(op, "fill"), copy_member(op, "line")};
}

base::Result<ShapeOp> read_rotate(const Json& op) {
  auto shape = BASE_TRY(mcp::json_shape_ref(op));
  const Json* degrees = member(op, "degrees");
  if (!degrees || !degrees->is_number()) return base::fail("rotate needs degrees.");
  // Whole numbers are accepted and widened, and the angle is not brought into one turn: 450 stays
  // 450.0.
  return Rotate{std::move(shape), degrees->get<double>()};
}

// An empty string is valid text for a cell. The checks go text, shape, row, column, and the first
// that fails decides the message.
base::Result<ShapeOp> read_set_cell(const Json& op) {
  const Json* text = member(op, "text");
  if (!text || !text->is_string()) return base::fail("set_cell needs text (a string).");
  auto shape = BASE_TRY(mcp::json_shape_ref(op));
  const std::uint64_t row = BASE_TRY(mcp::cell_index_member(op, "row"));
  const std::uint64_t column = BASE_TRY(mcp::cell_index_member(op, "column"));
  return SetCell{std::move(shape), text->get<std::string>(), row, column};
}

}  // namespace

// The four lengths are independent: {"x": 10, "width": null} gives x alone and leaves y, width and
// height empty.
ShapeGeometryArgs shape_geometry_args_read(const Json& op) {
  return {length_member(op, "x"), length_member(op, "y"), length_member(op, "width"), length_member(op, "height")};
}

// When "paragraphs" is present it decides alone: {"paragraphs": [], "text": "Hi"} is false
// although text is there. Without it, any string counts, the empty one included, but an array must
// have an element.
bool json_paragraphs_or_text(const Json& op) {
  if (const Json* paragraphs = member(op, "paragraphs")) return paragraphs->is_array() && !paragraphs->empty();
  const Json* text = member(op, "text");
  return text && (text->is_string() || (text->is_array() && !text->empty()));
}

// Lets text settings sit either on the op or in a nested "set_text" object, with the op's own keys
// winning. {"text": "A", "set_text": {"text": "B", "align": "center"}} gives text A and align
// center; the nested object stays in the copy.
Json shape_text_spec(const Json& op) {
  Json spec = op;
  const Json* set_text = member(op, "set_text");
  if (spec.is_object() && set_text && set_text->is_object()) {
    // Walks the object inside op, not the one inside spec, because adding keys to spec could
    // invalidate an iteration over its own members.
    for (const auto& [key, value] : set_text->items()) {
      if (!spec.contains(key)) spec[key] = value;
    }
  }
  return spec;
}

base::Result<ShapeOp> shape_op_parse(const Json& op) {
  const Json* name_value = member(op, "op");
  if (!name_value || !name_value->is_string()) return base::fail("each op needs \"op\".");
  const std::string& name = name_value->get_ref<const std::string&>();
  if (name == "set_text") return read_set_text(op);
  // Both names become the same Move, so after parsing the given lengths alone tell a move from a
  // resize. Neither name demands a length.
  if (name == "move" || name == "resize") {
    auto shape = BASE_TRY(mcp::json_shape_ref(op));
    return Move{std::move(shape), shape_geometry_args_read(op)};
  }
  if (name == "align") return read_align(op);
  if (name == "add_text_box")
    return AddTextBox{shape_geometry_args_read(op), base::json::string_member(op, "name"), shape_text_spec(op)};
  if (name == "add_shape") return read_add_shape(op);
  if (name == "add_picture") return read_add_picture(op);
  if (name == "insert_chart") return read_insert_chart(op);
  if (name == "delete") {
    auto shape = BASE_TRY(mcp::json_shape_ref(op));
    return Delete{std::move(shape)};
  }
  if (name == "z_order") return read_z_order(op);
  if (name == "rename") return read_rename(op);
  if (name == "set_fill") return read_set_fill(op);
  if (name == "rotate") return read_rotate(op);
  if (name == "set_cell") return read_set_cell(op);
  if (name == "set_notes") {
    const Json* text = member(op, "text");
    if (!text || !text->is_string()) return base::fail("set_notes needs text (a string; \\n starts a paragraph).");
    return SetNotes{text->get<std::string>()};
  }
  return base::fail(fmt::format("unknown op \"{}\"; slide ops are {}.", name, shape_op_names_list()));
}

// All or nothing: the first refused op ends the parse and the ones read before it are dropped. A
// value that is not an array gives an empty list, not an error.
base::Result<std::vector<ShapeOp>> shape_ops_parse(const Json& ops) {
  std::vector<ShapeOp> parsed;
  if (!ops.is_array()) return parsed;
  parsed.reserve(ops.size());
  std::size_t number = 0;
  for (const auto& element : ops) {
    ++number;
    auto op = shape_op_parse(element);
    if (!op) {
      const Json* name = member(element, "op");
      // The name is looked up again for the message, which counts from 1: a second op without its
      // angle reads "op 2 (rotate): rotate needs degrees." If the name itself is missing, the
      // brackets stay empty.
      const std::string shown = name && name->is_string() ? name->get<std::string>() : std::string();
      return base::fail(fmt::format("op {} ({}): {}", number, shown, op.error()));
    }
    parsed.push_back(std::move(*op));
  }
  return parsed;
}

}  // namespace pelnor::slides
