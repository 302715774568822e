/*
 * Edits a slide of an existing Google deck by working on the in-memory slide and queuing Slides
 * requests beside it. An op looks its target up by selector, refuses a target that lacks what it
 * needs, then keeps GslidesSlide and the request list in step, because the next op plans from the
 * model. Requests are carried out in list order, so the order of push_back matters where one
 * relies on another. Placement goes through gslides_set_element_frame, text of shapes through
 * gslides_compile_text and styling through gslides_fill_outline_requests; the other requests are
 * mostly built in place.
 */
#include "google/deck/gslides_edit_ops.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/core.h>

#include "base/num.h"
#include "base/text.h"
#include "google/deck/gslides_element_requests.h"
#include "google/deck/gslides_fill_requests.h"
#include "google/deck/gslides_shape_lookup.h"
#include "google/deck/gslides_text_compile.h"
#include "mcp/arg_schema.h"
#include "slides/slide_ops_geometry.h"
#include "slides/slide_ops_names.h"
#include "google/deck/gslides_compile_output.h"
#include "google/gslides_deck.h"

namespace pelnor::google::deck {

using base::json::Json;

namespace {

// Records that an op found this element by its selector and named it in a request.
void touch(GslidesCompileOutput& output, const GslidesSlide& slide, const GslidesElement& element) {
  output.note_touched(slide.object_id, element.object_id);
}

std::string quoted(const GslidesElement& element) { return fmt::format("\"{}\"", gslides_element_label(element)); }

Json cell_location(std::uint64_t row, std::uint64_t column) {
  return Json{{"rowIndex", row}, {"columnIndex", column}};
}

}  // namespace

// op.geometry is applied over the element's present frame, which is why an element without a frame
// is refused before anything is queued.
base::Result<Json> gslides_op_move(GslidesSlide& slide, std::int64_t page_width, std::int64_t page_height,
                                   const DeckBrand&, const slides::Move& op, GslidesCompileOutput& output) {
  const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, op.shape));
  GslidesElement& element = slide.elements[index];
  if (!element.frame) return base::fail("the shape has no position to start from; give x, y, width and height.");
  // A copy, since gslides_set_element_frame overwrites element.frame and the size comparison below
  // still needs the old values.
  const EmuFrame old = *element.frame;
  const auto moved = BASE_TRY(slides::shape_geometry_apply(op.geometry, old, page_width, page_height));
  const EmuFrame frame = moved;
  Json request = BASE_TRY(gslides_set_element_frame(element, frame));
  output.requests.push_back(std::move(request));
  touch(output, slide, element);
  // A pure move keeps cx and cy and is not noted: a picture of 300 by 200 put elsewhere at the
  // same size is skipped, one that becomes 300 by 250 is noted.
  if (element.kind == "picture" && (frame.cx != old.cx || frame.cy != old.cy)) {
    output.note_resized_picture(slide.object_id, element.object_id);
  }
  return Json(fmt::format("moved {} to {}", quoted(element), slides::shape_frame_text(moved)));
}

base::Result<Json> gslides_op_align(GslidesSlide& slide, std::int64_t page_width, std::int64_t page_height,
                                    const DeckBrand&, const slides::Align& op, GslidesCompileOutput& output) {
  // The page itself is the reference unless relative_to names a shape.
  EmuFrame reference{0, 0, page_width, page_height};
  if (op.relative_to) {
    const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, *op.relative_to));
    const auto& frame = slide.elements[index].frame;
    if (!frame) return base::fail("the shape to align to has no position.");
    // Copied by value, so the reference stays put even when that same shape is among those aligned
    // and gets moved in the loop.
    reference = *frame;
  }
  std::int64_t margin = 0;
  // Resolved once, with the page width, and then used on both axes. It is counted inward from an
  // edge; center and middle leave it out.
  if (op.margin) margin = BASE_TRY(mcp::arg_length_emu(*op.margin, page_width, "margin"));
  std::string labels;
  for (const auto& shape : op.shapes) {
    const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, shape));
    GslidesElement& element = slide.elements[index];
    if (!element.frame) return base::fail(fmt::format("{} has no position.", quoted(element)));
    EmuFrame frame = *element.frame;
    if (op.horizontal) {
      // With a reference at x = 0 and 9144000 wide, a shape 3000000 wide and a margin of 457200,
      // left gives x = 457200, center gives (9144000 - 3000000) / 2 = 3072000 and right gives
      // 9144000 - 3000000 - 457200 = 5686800. A shape wider than the reference gets a negative
      // offset when centred and sticks out on both sides.
      switch (*op.horizontal) {
        case slides::HorizontalAlign::left: frame.x = reference.x + margin; break;
        case slides::HorizontalAlign::center: frame.x = reference.x + (reference.cx - frame.cx) / 2; break;
        case slides::HorizontalAlign::right: frame.x = reference.x + reference.cx - frame.cx - margin; break;
      }
    }
    // Independent of the horizontal case: an axis the op does not name keeps its coordinate, and
    // the size is never changed.
    if (op.vertical) {
      switch (*op.vertical) {
        case slides::VerticalAlign::top: frame.y = reference.y + margin; break;
        case slides::VerticalAlign::middle: frame.y = reference.y + (reference.cy - frame.cy) / 2; break;
        case slides::VerticalAlign::bottom: frame.y = reference.y + reference.cy - frame.cy - margin; break;
      }
    }
    Json request = BASE_TRY(gslides_set_element_frame(element, frame));
    output.requests.push_back(std::move(request));
    touch(output, slide, element);
    if (!labels.empty()) labels += ", ";
    labels += quoted(element);
  }
  return Json(fmt::format("aligned {} {}", labels, slides::align_keywords_text(op.horizontal, op.vertical)));
}

base::Result<Json> gslides_op_delete(GslidesSlide& slide, std::int64_t, std::int64_t, const DeckBrand&,
                                     const slides::Delete& op, GslidesCompileOutput& output) {
  const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, op.shape));
  // Moved out before the erase, because the request, the touch record and the returned sentence
  // still need the element once its slot is gone.
  GslidesElement element = std::move(slide.elements[index]);
  slide.elements.erase(slide.elements.begin() + static_cast<std::ptrdiff_t>(index));
  output.requests.push_back(Json{{"deleteObject", {{"objectId", element.object_id}}}});
  touch(output, slide, element);
  return Json(fmt::format("deleted {} (shape {})", quoted(element), element.object_id));
}

// Takes the element out and puts it back at its new place in slide.elements, which runs from back
// to front: index 0 is the backmost element and the last one lies on top.
base::Result<Json> gslides_op_z_order(GslidesSlide& slide, std::int64_t, std::int64_t, const DeckBrand&,
                                      const slides::ZOrder& op, GslidesCompileOutput& output) {
  const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, op.shape));
  auto& elements = slide.elements;
  GslidesElement element = std::move(elements[index]);
  elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index));
  const std::size_t left = elements.size();
  // The new place is counted among the elements left once it is taken out.
  struct Placement {
    std::size_t place;
    std::string_view operation;
    std::string_view word;
  };
  Placement move{};
  // Example with A, B, C, D and B at index 1: without B, three are left. Forward gives min(2, 3) =
  // 2, so A, C, B, D; backward gives 0, so B, A, C, D; front gives 3. The bounds cover the ends: D
  // moved forward gets min(4, 3) = 3 and stays last, A moved backward stays at 0.
  switch (op.to) {
    case slides::ZOrderTarget::front: move = {left, "BRING_TO_FRONT", "front"}; break;
    case slides::ZOrderTarget::back: move = {0, "SEND_TO_BACK", "back"}; break;
    case slides::ZOrderTarget::forward: move = {std::min(index + 1, left), "BRING_FORWARD", "forward"}; break;
    case slides::ZOrderTarget::backward: move = {index == 0 ? 0 : index - 1, "SEND_BACKWARD", "backward"}; break;
  }
  // Built while element still holds its id, since the insert below moves it away; from there on
  // the element is reached through placed.
  output.requests.push_back(Json{{"updatePageElementsZOrder",
                                  {{"pageElementObjectIds", Json::array({element.object_id})},
                                   {"operation", move.operation}}}});
  const auto& placed = *elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(move.place), std::move(element));
  touch(output, slide, placed);
  return Json(fmt::format("sent {} {}", quoted(placed), move.word));
}

base::Result<Json> gslides_op_rename(GslidesSlide& slide, std::int64_t, std::int64_t, const DeckBrand&,
                                     const slides::Rename& op, GslidesCompileOutput& output) {
  const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, op.shape));
  GslidesElement& element = slide.elements[index];
  // Taken before the title changes, so the sentence can give the old label beside the new name.
  const std::string old_label = quoted(element);
  output.requests.push_back(gslides_alt_text_request(element.object_id, op.name, op.description));
  // An absent value leaves the model's field alone, matching the request, which then lacks that
  // key.
  if (op.name) element.title = *op.name;
  if (op.description) element.description = *op.description;
  touch(output, slide, element);
  return Json(fmt::format("renamed {}{}", old_label, op.name ? fmt::format(" to \"{}\"", *op.name) : std::string()));
}

base::Result<Json> gslides_op_set_fill(GslidesSlide& slide, std::int64_t, std::int64_t, const DeckBrand&,
                                       const slides::SetFill& op, GslidesCompileOutput& output) {
  const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, op.shape));
  const GslidesElement& element = slide.elements[index];
  // The helper finishes its checks before it returns a list, so an error here queues nothing. An
  // empty list means the op changes nothing, and the element is then not recorded as touched.
  auto requests = BASE_TRY(gslides_fill_outline_requests(element, op.fill, op.line));
  if (!requests.empty()) touch(output, slide, element);
  for (auto& request : requests) output.requests.push_back(std::move(request));
  return Json(fmt::format("styled {}", quoted(element)));
}

// Sets the angle rather than adding to it: a shape at 30 degrees given an op of 45 ends at 45,
// because the matrix is built afresh from op.degrees and not multiplied onto the old transform.
base::Result<Json> gslides_op_rotate(GslidesSlide& slide, std::int64_t, std::int64_t, const DeckBrand&,
                                     const slides::Rotate& op, GslidesCompileOutput& output) {
  const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, op.shape));
  GslidesElement& element = slide.elements[index];
  // Fitting the rotation needs both the element's own size and its frame; they are dereferenced
  // below, so each is checked first.
  if (!element.size) {
    return base::fail(fmt::format("{} has no size Google reports, so it cannot be rotated here.", quoted(element)));
  }
  if (!element.frame) return base::fail(fmt::format("{} has no position.", quoted(element)));
  // Degrees to radians, a factor of pi / 180.
  const double theta = op.degrees * 0.017453292519943295;
  const AffineTransform rotation{std::cos(theta), -std::sin(theta), std::sin(theta), std::cos(theta), 0, 0};
  // The bare rotation has no translation yet and takes no account of the element's size; fitting
  // it to the unchanged frame settles both. The request is built afterwards because it reads
  // element.transform.
  element.transform = affine_transform_fit_frame(rotation, element.size->width, element.size->height, *element.frame);
  element.rotation_deg = op.degrees;
  output.requests.push_back(gslides_transform_request(element));
  touch(output, slide, element);
  return Json(fmt::format("rotated {} to {}\u00B0", quoted(element), base::format_f64(op.degrees)));
}

// Scans only cells at or above and at or left of the target, since a merged area extends down and
// right from its top-left cell. With a span of 2 rows and 3 columns at (0, 1), asking for (1, 3)
// stops at i = 0, j = 1: the rows end at 2 and the columns at 4, both past the target, so (0, 1)
// is returned. A target under no span gives nothing.
std::optional<std::pair<std::uint64_t, std::uint64_t>> gslides_merged_cell_origin(
    const std::vector<std::vector<GslidesTableCell>>& rows, std::uint64_t row, std::uint64_t column) {
  for (std::uint64_t i = 0; i < rows.size() && i <= row; ++i) {
    // The length is taken from each row in turn, so rows of unequal length are not read past their
    // end.
    for (std::uint64_t j = 0; j < rows[i].size() && j <= column; ++j) {
      const auto& cell = rows[i][j];
      // Covered cells are skipped whatever spans they carry, as is a cell that spans nothing
      // beyond itself.
      if (cell.merged || (cell.row_span <= 1 && cell.column_span <= 1)) continue;
      // Spans come from outside: the sums saturate rather than wrap.
      const auto row_end = base::checked_add<std::uint64_t>(i, std::max<std::uint64_t>(cell.row_span, 1));
      // A span of 0 counts as 1, so a cell with 2 rows and 0 columns still covers its own column.
      // An overflowing sum comes back empty and is taken below as reaching past any index.
      const auto column_end = base::checked_add<std::uint64_t>(j, std::max<std::uint64_t>(cell.column_span, 1));
      if ((!row_end || row < *row_end) && (!column_end || column < *column_end)) return std::pair{i, j};
    }
  }
  return std::nullopt;
}

base::Result<Json> gslides_op_set_cell(GslidesSlide& slide, std::int64_t, std::int64_t, const DeckBrand&,
                                       const slides::SetCell& op, GslidesCompileOutput& output) {
  const auto path = BASE_TRY(gslides_find_shape_path(slide.elements, op.shape));
  GslidesElement& element = gslides_element_at_path(slide.elements, path);
  const std::string label = gslides_element_label(element);
  if (!element.table) return base::fail(fmt::format("\"{}\" is a {}, not a table.", label, element.kind));
  auto& table = *element.table;
  // The row test has to come first, as the second test indexes with op.row. The column is checked
  // against the row's real length and not column_count, so a short row is not overrun.
  if (op.row >= table.rows.size() || op.column >= table.rows[op.row].size()) {
    return base::fail(fmt::format("\"{}\" has {} rows and {} columns; row {}, column {} is outside it (counted from 0).",
                                  label, table.row_count, table.column_count, op.row, op.column));
  }
  auto& cell = table.rows[op.row][op.column];
  // Refused before anything is queued. The message names the cell to write to when a span accounts
  // for the covering, and falls back to the plain text when none does.
  if (cell.merged) {
    if (const auto origin = gslides_merged_cell_origin(table.rows, op.row, op.column)) {
      return base::fail(fmt::format(
          "row {}, column {} of \"{}\" is covered by a merged cell; write to its top-left cell, row {}, column {}.",
          op.row, op.column, label, origin->first, origin->second));
    }
    return base::fail(fmt::format("row {}, column {} of \"{}\" is covered by a merged cell.", op.row, op.column, label));
  }
  // The delete has to be queued ahead of the insert: its range ALL would otherwise take the new
  // text with it. An empty cell has nothing to delete, so going from "" to "A" queues one request,
  // from "A" to "B" two, and from "A" to "" one.
  if (!cell.text.empty()) {
    output.requests.push_back(Json{{"deleteText",
                                    {{"objectId", element.object_id},
                                     {"cellLocation", cell_location(op.row, op.column)},
                                     {"textRange", {{"type", "ALL"}}}}}});
  }
  if (!op.text.empty()) {
    output.requests.push_back(Json{{"insertText",
                                    {{"objectId", element.object_id},
                                     {"cellLocation", cell_location(op.row, op.column)},
                                     {"text", op.text},
                                     {"insertionIndex", 0}}}});
  }
  // Reads the old text, so it must stand before the assignment. Clearing an already empty cell
  // queues nothing and leaves the element unrecorded.
  if (!cell.text.empty() || !op.text.empty()) touch(output, slide, element);
  cell.text = op.text;
  return Json(fmt::format("set row {}, column {} of \"{}\"", op.row, op.column, label));
}

base::Result<Json> gslides_op_set_notes(GslidesSlide& slide, std::int64_t, std::int64_t, const DeckBrand&,
                                        const slides::SetNotes& op, GslidesCompileOutput& output) {
  if (!slide.speaker_notes_object_id) return base::fail("this slide has no speaker notes shape.");
  const std::string& notes_id = *slide.speaker_notes_object_id;
  // Same order as for a cell: clear first, then insert at index 0 of a shape that is empty by
  // then. slide.notes decides whether there is anything to clear, so it has to reflect earlier ops
  // on the same slide.
  if (!slide.notes.empty()) {
    output.requests.push_back(Json{{"deleteText", {{"objectId", notes_id}, {"textRange", {{"type", "ALL"}}}}}});
  }
  if (!op.text.empty()) {
    output.requests.push_back(
        Json{{"insertText", {{"objectId", notes_id}, {"text", op.text}, {"insertionIndex", 0}}}});
  }
  slide.notes = op.text;
  // Notes made only of blanks are stored as given but do not count as notes: two spaces stay in
  // slide.notes while has_notes is false.
  slide.has_notes = !base::trim(op.text).empty();
  return Json("set the speaker notes");
}

base::Result<Json> gslides_op_set_text(GslidesSlide& slide, std::int64_t, std::int64_t, const DeckBrand& brand,
                                       const slides::SetText& op, GslidesCompileOutput& output) {
  // A path rather than an index, which gslides_element_at_path follows down from slide.elements;
  // the refusal for a group relies on this when it points the caller to the group's children.
  const auto path = BASE_TRY(gslides_find_shape_path(slide.elements, op.shape));
  GslidesElement& element = gslides_element_at_path(slide.elements, path);
  const std::string label = gslides_element_label(element);
  const BrandTextStyle* defaults = nullptr;
  if (element.kind == "placeholder") {
    // The brand style serves as default only for a placeholder without paragraphs; one that
    // already has some leaves defaults null, as do text boxes and shapes. The type stays empty
    // when the element has no placeholder record.
    if (element.paragraphs.empty()) {
      std::optional<std::string> type;
      if (element.placeholder) type = element.placeholder->type;
      defaults = &brand_text_style_for_placeholder(brand, type);
    }
  } else if (element.kind == "table") {
    return base::fail(fmt::format("\"{}\" is a table; use set_cell with row and column (counted from 0).", label));
  } else if (element.kind == "group") {
    std::string children;
    // Gives the id and label of each direct child, so the caller can select one of them on the
    // next try.
    for (const auto& child : element.children) {
      if (!children.empty()) children += ", ";
      children += fmt::format("{} \"{}\"", child.object_id, gslides_element_label(child));
    }
    return base::fail(fmt::format("\"{}\" is a group; set_text one of its children: {}.", label, children));
  } else if (element.kind != "text_box" && element.kind != "shape") {
    return base::fail(fmt::format("\"{}\" is a {} and holds no text.", label, element.kind));
  }
  // gslides_compile_text appends to the output itself, so comparing the list's length before and
  // after tells whether the text change queued anything.
  const std::size_t before = output.requests.size();
  const std::size_t count = BASE_TRY(gslides_compile_text(element, op.spec, defaults, output));
  if (output.requests.size() > before) touch(output, slide, element);
  return Json(fmt::format("set the text of \"{}\" ({} paragraphs)", label, count));
}

}  // namespace pelnor::google::deck
