/*
 * Applies one shape operation to one slide and answers in JSON: a sentence for a change to
 * existing shapes, an object with id, name and frame for an added one. pptx_apply_shape_ops builds
 * a context and hands it to the handler for the operation's type. Handlers look shapes up afresh,
 * work out frames in EMU and change the slide tree, while media and relationships go straight into
 * the package. Inserted charts and resized pictures are also noted in two lists owned by the
 * caller.
 */
#include "office/shape_ops.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <fmt/core.h>

#include "base/fs.h"
#include "base/num.h"
#include "base/text.h"
#include "mcp/arg_schema.h"
#include "office/shape_markup.h"
#include "office/shape_workers.h"
#include "pptx_file/chart_list.h"
#include "slides/slide_ops_geometry.h"
#include "slides/slide_ops_names.h"
#include "windows/chart_windows.h"

namespace pelnor::office {

namespace {

using base::json::Json;
using namespace slides;

// What one operation works on. Apart from the size, the members are references, one of them to a
// local of pptx_apply_shape_ops, so a context must not be kept beyond that call.
struct OpContext {
  PptxPackage& package;
  EditedSlide& slide;
  const SlideEntry& entry;
  SlideLayoutParts& parts;  // of the slide, for the frames and facts its shapes inherit
  SlideSize size;
  std::vector<InsertedChart>& inserted_charts;
  std::vector<ResizedPicture>& resized_pictures;
};

std::string quoted_names(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += fmt::format("\"{}\"", name);
  }
  return out;
}

// The answer shared by the handlers that add something; they append keys of their own, such as
// geometry, title or replaced. The frame goes in as EMU and comes out in pixels.
Json added_object(std::string_view kind, std::uint32_t id, std::string_view name, const ShapeFrame& frame) {
  Json added = Json::object();
  added["added"] = kind;
  added["shape_id"] = id;
  added["name"] = name;
  added["frame_px"] = shape_frame_px_json(frame);
  return added;
}

// True when nothing has to be taken from a starting frame, which is what lets a shape without a
// position be moved.
bool all_lengths_given(const ShapeGeometryArgs& g) { return g.x && g.y && g.width && g.height; }

// Reads a picture file whole after checking what it is: FIFOs and devices are never opened, and
// a file above the media part limit is refused before reading.
base::Result<std::string> read_picture_file(const std::string& path) {
  const auto failed = [&](std::string_view why) { return base::fail(fmt::format("could not read {}: {}", path, why)); };
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted and the checks apply to
  // its target.
  if (::stat(path.c_str(), &st) != 0) return failed(base::errno_text(errno));
  if (!S_ISREG(st.st_mode)) return failed("not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxPictureFileBytes) return failed("the file is larger than 512 MB");
  // The limit is given again because the file may grow between stat and the read. An error of 0
  // stands for exceeding the limit; other values are read errors.
  auto bytes = base::read_file_bounded(path, kMaxPictureFileBytes);
  if (!bytes) return failed(bytes.error() == 0 ? "the file is larger than 512 MB" : base::file_read_error_text(bytes.error()));
  return std::move(*bytes);
}

// Gives the extension in lower case without its dot: "photo.JPG" gives "jpg". A dot before the
// last slash belongs to a folder, so "/a.b/photo" gives an empty string, which
// pptx_ensure_image_default then refuses.
std::string extension_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return base::ascii_lower(std::string_view(path).substr(dot + 1));
}

base::Result<Json> set_text(OpContext& c, const SetText& op) {
  const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, op.shape));
  // The text is read in full before the slide is touched, so a bad specification leaves the shape
  // as it was.
  const auto args = BASE_TRY(mcp::slide_text_paragraphs_read(op.spec));
  const std::string name = pptx_shape_name(*c.slide.sp_tree().children.at(index).element());
  BASE_TRY(pptx_set_shape_text(c.slide, index, args));
  return Json(fmt::format("set the text of \"{}\" ({} paragraphs)", name, args.paragraphs.size()));
}

// Lengths that are not given come from the shape's present frame, which may be one it inherits
// from its layout or master.
base::Result<Json> move(OpContext& c, const Move& op) {
  const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, op.shape));
  const ShapeFacts facts = pptx_shape_facts_at(c.slide, c.package, index, &c.parts);
  if (!facts.frame && !all_lengths_given(op.geometry)) {
    return base::fail("the shape has no position to start from; give x, y, width and height.");
  }
  // The empty frame is used only when all four lengths were given, as the test above ensures.
  const ShapeFrame start = facts.frame.value_or(ShapeFrame{});
  const ShapeFrame frame = BASE_TRY(shape_geometry_apply(op.geometry, start, c.size.cx, c.size.cy));
  BASE_TRY(pptx_move_shape(c.slide, index, frame));
  // Only a change of size is noted: moving a picture sideways leaves cx and cy equal and adds
  // nothing. A picture that had no frame counts as resized, since there is no earlier size to
  // compare with.
  if (facts.kind == "picture" && (!facts.frame || frame.cx != start.cx || frame.cy != start.cy)) {
    const ResizedPicture pair{c.entry.id, facts.shape_id};
    // Several operations can resize the same picture within one list, and it should appear there
    // once.
    if (std::find(c.resized_pictures.begin(), c.resized_pictures.end(), pair) == c.resized_pictures.end()) {
      c.resized_pictures.push_back(pair);
    }
  }
  return Json(fmt::format("moved \"{}\" to {}", facts.name, shape_frame_text(frame)));
}

// Lines shapes up with the edges or centre of a box, which is the whole slide unless relative_to
// names a shape. Widths and heights are left alone, so no picture is noted as resized here.
base::Result<Json> align(OpContext& c, const Align& op) {
  ShapeFrame box{0, 0, c.size.cx, c.size.cy};
  if (op.relative_to) {
    const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, *op.relative_to));
    const auto facts = pptx_shape_facts_at(c.slide, c.package, index, &c.parts);
    if (!facts.frame) return base::fail("the shape to align to has no position.");
    // The frame is copied before the loop, so the box stays put even if the same shape is among
    // those being aligned.
    box = *facts.frame;
  }
  std::int64_t margin = 0;
  // The margin is read once against the slide's width and used for both axes, so it is as long at
  // the top as at the sides.
  if (op.margin) margin = BASE_TRY(mcp::arg_length_emu(*op.margin, c.size.cx, "margin"));
  std::vector<std::string> names;
  for (const auto& ref : op.shapes) {
    const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, ref));
    const auto facts = pptx_shape_facts_at(c.slide, c.package, index, &c.parts);
    if (!facts.frame) return base::fail(fmt::format("\"{}\" has no position.", facts.name));
    ShapeFrame frame = *facts.frame;
    if (op.horizontal) {
      // The margin pushes inwards from the left or right edge and has no part in centring. On a
      // slide 12192000 wide, a shape 3048000 wide gets x = 4572000 when centred and 9144000 at the
      // right without a margin.
      switch (*op.horizontal) {
        case HorizontalAlign::left: frame.x = box.x + margin; break;
        case HorizontalAlign::center: frame.x = box.x + (box.cx - frame.cx) / 2; break;
        case HorizontalAlign::right: frame.x = box.x + box.cx - frame.cx - margin; break;
      }
    }
    if (op.vertical) {
      switch (*op.vertical) {
        case VerticalAlign::top: frame.y = box.y + margin; break;
        case VerticalAlign::middle: frame.y = box.y + (box.cy - frame.cy) / 2; break;
        case VerticalAlign::bottom: frame.y = box.y + box.cy - frame.cy - margin; break;
      }
    }
    BASE_TRY(pptx_move_shape(c.slide, index, frame));
    names.push_back(facts.name);
  }
  return Json(fmt::format("aligned {} {}", quoted_names(names), align_keywords_text(op.horizontal, op.vertical)));
}

base::Result<Json> add_text_box(OpContext& c, const AddTextBox& op) {
  const auto args = BASE_TRY(mcp::slide_text_paragraphs_read(op.spec));
  // The default box starts a tenth in from the left and top, and is eight tenths wide and an
  // eighth high. On a 12192000 x 6858000 slide that is x 1219200, y 685800, cx 9753600 and cy
  // 857250.
  const ShapeFrame start{c.size.cx / 10, c.size.cy / 10, c.size.cx * 8 / 10, c.size.cy / 8};
  const ShapeFrame frame = BASE_TRY(shape_geometry_apply(op.geometry, start, c.size.cx, c.size.cy));
  const std::uint32_t id = pptx_next_shape_id(c.slide);
  // The number in a default name is one below the id, so id 5 gives "TextBox 4".
  const std::string name = op.name.value_or(fmt::format("TextBox {}", id - 1));
  const std::size_t index = c.slide.append_shape(pptx_new_text_box_xml(c.slide.prefixes, id, name, frame));
  // Without paragraphs the empty one from the new markup stays in place.
  if (!args.paragraphs.empty()) BASE_TRY(pptx_set_shape_text(c.slide, index, args));
  return added_object("text_box", id, name, frame);
}

base::Result<Json> add_shape(OpContext& c, const AddShape& op) {
  // From here on the table's spelling is used, in the markup, the default name and the answer
  // alike.
  const std::string_view preset = BASE_TRY(preset_geometry_name(op.geometry_name));
  // A quarter of the slide each way, centred: on a 12192000 x 6858000 slide, 3048000 x 1714500 at
  // x 4572000, y 2571750.
  const ShapeFrame start{(c.size.cx - c.size.cx / 4) / 2, (c.size.cy - c.size.cy / 4) / 2, c.size.cx / 4, c.size.cy / 4};
  const ShapeFrame frame = BASE_TRY(shape_geometry_apply(op.geometry, start, c.size.cx, c.size.cy));
  const std::uint32_t id = pptx_next_shape_id(c.slide);
  const std::string name = op.name.value_or(fmt::format("{} {}", preset, id - 1));
  const std::size_t index = c.slide.append_shape(pptx_new_shape_xml(c.slide.prefixes, id, name, preset, frame));
  if (op.fill || op.line) {
    // A null pointer marks the one of the two that was not given.
    BASE_TRY(pptx_set_fill(c.slide, index, op.fill ? &*op.fill : nullptr, op.line ? &*op.line : nullptr));
  }
  const auto args = BASE_TRY(mcp::slide_text_paragraphs_read(op.spec));
  if (!args.paragraphs.empty()) BASE_TRY(pptx_set_shape_text(c.slide, index, args));
  Json added = added_object("shape", id, name, frame);
  added["geometry"] = preset;
  return added;
}

// The picture markup needs the relationship Id, while the part name tells a later step which image
// to fill in.
struct AddedMedia {
  std::string part;
  std::string rel_id;
};

// Stores media bytes under a new part name and relates the slide to it.
base::Result<AddedMedia> add_media(OpContext& c, std::string_view stem, std::string_view extension, std::string bytes) {
  std::string part = pptx_file::pptx_unique_part_name(c.package, stem, fmt::format(".{}", extension));
  pptx_file::pptx_package_put(c.package, part, std::move(bytes));
  std::string rel_id = BASE_TRY(pptx_add_relationship(c.package, c.slide.part, "image", part));
  return AddedMedia{std::move(part), std::move(rel_id)};
}

base::Result<Json> add_picture(OpContext& c, const AddPicture& op) {
  std::string bytes = BASE_TRY(read_picture_file(op.path));
  const std::string extension = extension_of(op.path);
  // This comes before anything is stored, so an unsupported extension is refused without leaving a
  // media part behind.
  BASE_TRY(pptx_ensure_image_default(c.package, extension));
  std::optional<NaturalSize> natural;
  // The size must be read before the bytes are moved into the package. Types whose header is not
  // understood, such as svg, bmp and tiff, leave the natural size empty. The cast to 64 bits
  // precedes the multiplication, which could overflow in 32.
  if (const auto pixels = image_pixel_size(bytes)) {
    natural = NaturalSize{static_cast<std::int64_t>(pixels->first) * kEmuPerPixel,
                          static_cast<std::int64_t>(pixels->second) * kEmuPerPixel};
  }
  const ShapeFrame frame = BASE_TRY(shape_size_keep_aspect(
      ShapeGeometryArgs{op.geometry.x, op.geometry.y, op.geometry.width, op.geometry.height}, natural, c.size.cx,
      c.size.cy));
  const std::string rel_id = BASE_TRY(add_media(c, "ppt/media/image", extension, std::move(bytes))).rel_id;
  const std::uint32_t id = pptx_next_shape_id(c.slide);
  const std::string name = op.name.value_or(fmt::format("Picture {}", id - 1));
  c.slide.append_shape(
      pptx_new_picture_xml(c.slide.prefixes, id, name, op.description.value_or(""), rel_id, frame));
  return added_object("picture", id, name, frame);
}

// Where a new chart goes: centred, at its canvas's aspect, at most 80 % of the slide each way.
ShapeFrame new_chart_frame(const OpContext& c, const Json& chart_data) {
  const auto canvas = windows::chart_canvas_size(chart_data).value_or(std::pair{960.0, 540.0});
  // For the fallback canvas of 960 x 540 on a 12192000 x 6858000 slide, the width is 960 * 9525 =
  // 9144000, below the limit of 9753600. The height is then 540 * 9144000 / 960 = 5143500, and the
  // frame sits at x 1524000, y 857250. The max with 1.0 keeps a canvas of zero width from causing
  // a division by zero.
  const double width = std::min(static_cast<double>(c.size.cx * 8 / 10), canvas.first * 9525.0);
  const double height =
      std::min(static_cast<double>(c.size.cy * 8 / 10), canvas.second * width / std::max(canvas.first, 1.0));
  ShapeFrame frame;
  frame.cx = base::saturating_cast<std::int64_t>(width);
  frame.cy = base::saturating_cast<std::int64_t>(height);
  frame.x = (c.size.cx - frame.cx) / 2;
  frame.y = (c.size.cy - frame.cy) / 2;
  return frame;
}

// Puts a one-pixel picture where the chart belongs and notes the chart data with it, so that the
// real image can be supplied afterwards. With replace, the new picture takes over the frame and
// stacking position of an existing shape, and given lengths still override that frame.
base::Result<Json> insert_chart(OpContext& c, const InsertChart& op) {
  std::optional<ShapeFrame> taken;
  std::optional<std::size_t> replaced_index;
  std::string replaced_name;
  if (op.replace) {
    const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, *op.replace));
    const auto facts = pptx_shape_facts_at(c.slide, c.package, index, &c.parts);
    // Frame and name are taken now because the shape is gone by the time they are used.
    taken = facts.frame;  // its own, else the one it inherits from its layout or master
    replaced_index = index;
    replaced_name = facts.name;
  }
  // A placeholder that has no frame anywhere (the deck's layout and master give none) is
  // replaced where a new chart would go.
  const ShapeFrame start = taken ? *taken : new_chart_frame(c, op.chart_data);
  const ShapeFrame frame = BASE_TRY(shape_geometry_apply(op.geometry, start, c.size.cx, c.size.cy));
  BASE_TRY(pptx_ensure_image_default(c.package, "png"));
  const AddedMedia placeholder = BASE_TRY(add_media(c, "ppt/media/halvestrom", "png", std::string(png_one_pixel())));
  const std::string& rel_id = placeholder.rel_id;
  // The id is drawn while the replaced shape is still in the tree.
  const std::uint32_t id = pptx_next_shape_id(c.slide);
  const std::string name = op.name.value_or(fmt::format("Halvestrom Chart {}", id - 1));
  const auto title = pptx_file::chart_data_title_text(op.chart_data);
  // Falls back from the given description to the chart's title and then to empty text, in which
  // case no descr attribute is written.
  const std::string description = op.description.value_or(title.value_or(""));
  auto picture = pptx_new_picture_xml(c.slide.prefixes, id, name, description, rel_id, frame);
  if (replaced_index) {
    // Removing first and inserting at the same index keeps the order of the other children, and
    // with it what lies in front and behind.
    c.slide.remove_shape_at(*replaced_index);
    c.slide.insert_shape_at(*replaced_index, std::move(picture));
  } else {
    c.slide.append_shape(std::move(picture));
  }
  // Noted last, after every step that can fail, so the list names only charts whose picture is in
  // the slide.
  c.inserted_charts.push_back(InsertedChart{op.chart_data, c.entry.id, id, placeholder.part});
  Json added = added_object("chart", id, name, frame);
  if (title) added["title"] = *title;
  if (replaced_index) added["replaced"] = replaced_name;
  return added;
}

base::Result<Json> delete_shape(OpContext& c, const Delete& op) {
  const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, op.shape));
  // The facts are read before the removal, since the answer names a shape that is then no longer
  // in the tree.
  const auto facts = pptx_shape_facts_at(c.slide, c.package, index, &c.parts);
  c.slide.remove_shape_at(index);
  return Json(fmt::format("deleted \"{}\" (shape {})", facts.name, facts.shape_id));
}

base::Result<Json> z_order(OpContext& c, const ZOrder& op) {
  const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, op.shape));
  // The name is fetched first because reordering can leave a different shape at this index.
  const std::string name = pptx_shape_name(*c.slide.sp_tree().children.at(index).element());
  BASE_TRY(pptx_z_order_shape(c.slide, index, op.to));
  return Json(fmt::format("sent \"{}\" {}", name, z_order_word(op.to)));
}

base::Result<Json> rename(OpContext& c, const Rename& op) {
  const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, op.shape));
  const std::string old_name = pptx_shape_name(*c.slide.sp_tree().children.at(index).element());
  BASE_TRY(pptx_rename_shape(c.slide, index, op.name, op.description));
  // An operation that changes only the description has no new name, and the answer then ends after
  // the old one.
  return Json(fmt::format("renamed \"{}\"{}", old_name, op.name ? fmt::format(" to \"{}\"", *op.name) : ""));
}

base::Result<Json> set_fill(OpContext& c, const SetFill& op) {
  const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, op.shape));
  const std::string name = pptx_shape_name(*c.slide.sp_tree().children.at(index).element());
  BASE_TRY(pptx_set_fill(c.slide, index, op.fill ? &*op.fill : nullptr, op.line ? &*op.line : nullptr));
  return Json(fmt::format("styled \"{}\"", name));
}

base::Result<Json> rotate(OpContext& c, const Rotate& op) {
  const std::size_t index = BASE_TRY(pptx_find_shape(c.slide, op.shape));
  const std::string name = pptx_shape_name(*c.slide.sp_tree().children.at(index).element());
  BASE_TRY(pptx_rotate_shape(c.slide, index, op.degrees));
  return Json(fmt::format("rotated \"{}\" to {}\u00B0", name, base::format_f64(op.degrees)));
}

}  // namespace

// Entry point for one operation. The slide tree is changed in memory and not written to the
// package here; that is left to the caller, as is the work on the two lists.
base::Result<Json> pptx_apply_shape_ops(PptxPackage& package, EditedSlide& slide, const SlideEntry& entry,
                                        const ShapeOp& op, std::vector<InsertedChart>& inserted_charts,
                                        std::vector<ResizedPicture>& resized_pictures, DeckSharedParts* shared) {
  // Declared before the context, which keeps a reference to it. When the presentation part cannot
  // be read, the slide size falls back to the default.
  SlideLayoutParts parts(package, slide.part, shared);
  OpContext c{package, slide, entry, parts, pptx_slide_size_of(parts.presentation()), inserted_charts, resized_pictures};
  return std::visit(
      [&](const auto& o) -> base::Result<Json> {
        using T = std::decay_t<decltype(o)>;
        // The branches are resolved at compile time, and the last one takes whatever type is left.
        // An operation newly added to the variant needs a branch of its own, or it is answered
        // with the set_notes message.
        if constexpr (std::is_same_v<T, SetText>) return set_text(c, o);
        else if constexpr (std::is_same_v<T, Move>) return move(c, o);
        else if constexpr (std::is_same_v<T, Align>) return align(c, o);
        else if constexpr (std::is_same_v<T, AddTextBox>) return add_text_box(c, o);
        else if constexpr (std::is_same_v<T, AddShape>) return add_shape(c, o);
        else if constexpr (std::is_same_v<T, AddPicture>) return add_picture(c, o);
        else if constexpr (std::is_same_v<T, InsertChart>) return insert_chart(c, o);
        else if constexpr (std::is_same_v<T, Delete>) return delete_shape(c, o);
        else if constexpr (std::is_same_v<T, ZOrder>) return z_order(c, o);
        else if constexpr (std::is_same_v<T, Rename>) return rename(c, o);
        else if constexpr (std::is_same_v<T, SetFill>) return set_fill(c, o);
        else if constexpr (std::is_same_v<T, Rotate>) return rotate(c, o);
        else if constexpr (std::is_same_v<T, SetCell>) return base::fail("set_cell works on Google Slides decks only for now.");
        else return base::fail("set_notes works on Google Slides decks only for now.");
      },
      op);
}

}  // namespace pelnor::office
