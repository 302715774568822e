/*
 * Adds text boxes, shapes, pictures and charts to a slide of a Google deck. An op works out a
 * frame, makes the model record with gslides_new_element, queues the create request and then the
 * requests that use the new id, which must come later because they name an object that has to
 * exist. Pictures and charts also go on output.pending_images, tied to their createImage request
 * by its index. The element enters slide.elements last, after the checks that can fail, so an
 * error leaves that list as it was, while requests already queued stay in the output.
 */
#include "google/deck/gslides_insert_ops.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "base/fs.h"
#include "base/num.h"
#include "base/text.h"
#include "google/deck/gslides_element_requests.h"
#include "google/deck/gslides_fill_requests.h"
#include "google/deck/gslides_shape_lookup.h"
#include "google/deck/gslides_shape_properties.h"
#include "google/deck/gslides_text_compile.h"
#include "office/shape_markup.h"
#include "pptx_file/chart_list.h"
#include "slides/slide_ops_geometry.h"
#include "windows/chart_windows.h"
#include "google/deck/gslides_compile_output.h"
#include "google/gslides_deck.h"

namespace pelnor::google::deck {

using base::json::Json;

namespace {

// Picture files are read whole to check and measure them.
constexpr std::uint64_t kMaxPictureFileBytes = 64ull << 20;

// Page sizes and decoration frames come from the deck: sums are taken wide and saturated back.
std::int64_t clamp64(__int128 v) {
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  return v < lo ? lo : v > hi ? hi : static_cast<std::int64_t>(v);
}

// One geometry under its two names, the preset name and the Slides shapeType; a lookup accepts
// either.
struct ShapeType {
  std::string_view preset;
  std::string_view shape_type;
};

// The row order is the order of the list in the refusal text. The array size has to match the
// rows: with too few rows the rest would be empty names, which an empty geometry would match.
// "line" has no row, as gslides_op_add_shape handles it with createLine.
constexpr std::array<ShapeType, 34> kShapeTypes = {{
    {"rect", "RECTANGLE"},
    {"roundRect", "ROUND_RECTANGLE"},
    {"ellipse", "ELLIPSE"},
    {"triangle", "TRIANGLE"},
    {"rtTriangle", "RIGHT_TRIANGLE"},
    {"diamond", "DIAMOND"},
    {"parallelogram", "PARALLELOGRAM"},
    {"trapezoid", "TRAPEZOID"},
    {"pentagon", "PENTAGON"},
    {"hexagon", "HEXAGON"},
    {"octagon", "OCTAGON"},
    {"chevron", "CHEVRON"},
    {"homePlate", "HOME_PLATE"},
    {"rightArrow", "RIGHT_ARROW"},
    {"leftArrow", "LEFT_ARROW"},
    {"upArrow", "UP_ARROW"},
    {"downArrow", "DOWN_ARROW"},
    {"leftRightArrow", "LEFT_RIGHT_ARROW"},
    {"star5", "STAR_5"},
    {"plus", "PLUS"},
    {"donut", "DONUT"},
    {"flowChartProcess", "FLOW_CHART_PROCESS"},
    {"flowChartDecision", "FLOW_CHART_DECISION"},
    {"wedgeRectCallout", "WEDGE_RECTANGLE_CALLOUT"},
    {"wedgeRoundRectCallout", "WEDGE_ROUND_RECTANGLE_CALLOUT"},
    {"snip1Rect", "SNIP_1_RECTANGLE"},
    {"round1Rect", "ROUND_1_RECTANGLE"},
    {"round2SameRect", "ROUND_2_SAME_RECTANGLE"},
    {"arc", "ARC"},
    {"blockArc", "BLOCK_ARC"},
    {"can", "CAN"},
    {"cube", "CUBE"},
    {"heart", "HEART"},
    {"cloud", "CLOUD"},
}};

// The accepted geometry names as the refusal lists them: the presets with "line" after
// round2SameRect.
std::string geometry_names_text() {
  std::string out;
  for (const auto& row : kShapeTypes) {
    if (!out.empty()) out += ", ";
    out += row.preset;
    if (row.preset == "round2SameRect") out += ", line";
  }
  return out;
}

// ASCII case is ignored, so "roundrect" and "ROUND_RECTANGLE" both give ROUND_RECTANGLE. The
// returned view points at a string literal and stays valid.
std::optional<std::string_view> shape_type_for(std::string_view geometry) {
  for (const auto& row : kShapeTypes) {
    if (base::equals_ignore_ascii_case(row.preset, geometry) || base::equals_ignore_ascii_case(row.shape_type, geometry)) {
      return row.shape_type;
    }
  }
  return std::nullopt;
}

// Dereferences element.frame, so the element must have one, as those from gslides_new_element do.
// It has to run before the element is moved into slide.elements.
Json added_object(std::string_view kind, const GslidesElement& element) {
  return Json{{"added", kind},
              {"shape_id", element.object_id},
              {"name", gslides_element_label(element)},
              {"frame_px", slides::shape_frame_px_json(*element.frame)}};
}

// The object id is chosen on this side and sent along, which lets later requests in the list name
// the shape without waiting for a reply.
Json create_shape(const GslidesSlide& slide, const GslidesElement& element, std::string_view shape_type) {
  return Json{{"createShape",
               {{"objectId", element.object_id},
                {"shapeType", shape_type},
                {"elementProperties", gslides_element_properties(slide.object_id, *element.frame)}}}};
}

Json create_image(const GslidesSlide& slide, const GslidesElement& element) {
  return Json{{"createImage",
               {{"objectId", element.object_id},
                {"url", ""},
                {"elementProperties", gslides_element_properties(slide.object_id, *element.frame)}}}};
}

// Lists the picture or chart for upload and appends the createImage request its address goes into.
void queue_image(const GslidesSlide& slide, const GslidesElement& element, const EmuFrame& frame,
                 GslidesPendingImage pending, GslidesCompileOutput& output) {
  pending.slide_object_id = slide.object_id;
  pending.object_id = element.object_id;
  // Taken before the push_back below, so it is the index of the createImage request about to be
  // appended. Inserting or removing requests ahead of it later would make it point at the wrong
  // one.
  pending.request_index = output.requests.size();
  pending.frame = frame;
  output.pending_images.push_back(std::move(pending));
  output.requests.push_back(create_image(slide, element));
}

// The four strict tests of a decoration lying in the way of a box (more than 1.5 pt of overlap
// on both axes).
bool in_the_way(const EmuFrame& box, const EmuFrame& decoration) {
  // A box starting at y = 514350 and a bar above it ending at 520000 share 5650 EMU, less than the
  // slack of 19050, so that bar is not in the way. The 128-bit sums keep x + w from overflowing on
  // extreme frames.
  constexpr __int128 kSlack = 19050;
  const __int128 x = box.x, y = box.y, w = box.cx, h = box.cy;
  const __int128 dx = decoration.x, dy = decoration.y, dw = decoration.cx, dh = decoration.cy;
  return x + w - dx > kSlack && dx + dw - x > kSlack && y + h - dy > kSlack && dy + dh - y > kSlack;
}

// A whole picture file, refusing what is not a regular file (a FIFO would block the read).
base::Result<std::string> read_picture_file(const std::string& path) {
  const auto failed = [&](std::string_view why) { return base::fail(fmt::format("could not read {}: {}", path, why)); };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return failed(base::errno_text(errno));
  if (!S_ISREG(st.st_mode)) return failed("not a regular file");
  // An early refusal by the size stat reports. The bounded read applies the limit again, since the
  // file can grow between the two calls.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxPictureFileBytes) return failed("larger than 64 MiB");
  auto bytes = base::read_file_bounded(path, kMaxPictureFileBytes);
  // An error value of 0 is reported as a file over the limit; other values get their own text.
  if (!bytes) return failed(bytes.error() == 0 ? "larger than 64 MiB" : base::file_read_error_text(bytes.error()));
  return std::move(*bytes);
}

// The dot must belong to the file name: "x.y/photo" has its last dot before the last slash and
// gives an empty text, while "a/Photo.JPG" gives "jpg".
std::string extension_of(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return base::ascii_lower(path.substr(dot + 1));
}

// Signature and extension have to agree: PNG bytes in a file named .jpg are refused, and so is a
// .png file that holds something else. The extension is expected in lower case, as extension_of
// returns it.
bool is_png_or_jpeg(std::string_view bytes, std::string_view extension) {
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "\x89PNG") return extension == "png";
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return extension == "jpg" || extension == "jpeg";
  return false;
}

// The published signature takes the id source; without one, the output's.
std::string new_id(const GslidesIdSource& ids, GslidesCompileOutput& output) {
  return ids ? ids() : output.new_object_id();
}

}  // namespace

// The default box is first shifted off the brand's decorations, and op.geometry is applied to the
// result, so the caller's own values have the last word.
base::Result<Json> gslides_op_add_text_box(GslidesSlide& slide, std::int64_t page_width, std::int64_t page_height,
                                           const DeckBrand& brand, const slides::AddTextBox& op,
                                           GslidesCompileOutput& output, const GslidesIdSource& ids) {
  const __int128 W = page_width, H = page_height;
  // On a page of 9144000 by 5143500 this is x = 914400, y = 514350, 7315200 wide and 642937 high.
  // W and H are wide integers so that W * 8 cannot overflow.
  EmuFrame start{clamp64(W / 10), clamp64(H / 10), clamp64(W * 8 / 10), clamp64(H / 8)};
  for (const auto& decoration : brand.decorations) {
    if (!in_the_way(start, decoration.frame)) continue;
    const __int128 top = decoration.frame.y, height = decoration.frame.cy;
    // A decoration centred in the upper half sends the box below it, any other sends it above,
    // with a gap of 57150 EMU. A bar at y = 0 and 600000 high has its centre at 300000, less than
    // half of 5143500, so the box moves to y = 657150. Decorations are taken in turn, each tested
    // against the box as the earlier ones left it.
    start.y = top + height / 2 < H / 2 ? clamp64(top + height + 57150) : clamp64(top - start.cy - 57150);
  }
  // Brings the shifted box back onto the page. std::clamp requires that its low bound does not
  // exceed the high one; the max with 0 ensures this for a box larger than the page, which then
  // starts at 0.
  start.x = std::clamp<std::int64_t>(start.x, 0, clamp64(std::max<__int128>(W - start.cx, 0)));
  start.y = std::clamp<std::int64_t>(start.y, 0, clamp64(std::max<__int128>(H - start.cy, 0)));
  const auto placed = BASE_TRY(slides::shape_geometry_apply(op.geometry, start, page_width, page_height));
  const EmuFrame frame = placed;
  // Tests the final frame, since op.geometry may have put the box over a decoration. An overlap
  // only adds a warning, and the break limits it to the first one found.
  for (const auto& decoration : brand.decorations) {
    if (!in_the_way(frame, decoration.frame)) continue;
    output.warnings.push_back(
        fmt::format("the new text box overlaps the master's \"{}\" ({}); move it clear of the logo or footer.",
                    decoration.name, slides::shape_frame_text(decoration.frame)));
    break;
  }
  // The id is drawn after the geometry has been accepted, so a refused geometry uses up none.
  GslidesElement element = gslides_new_element(new_id(ids, output), "text_box", frame);
  output.requests.push_back(create_shape(slide, element, "TEXT_BOX"));
  if (op.name) {
    output.requests.push_back(gslides_alt_text_request(element.object_id, op.name, std::nullopt));
    element.title = *op.name;
  }
  // With text in the spec, the brand's body style is passed as the default; without text, only the
  // shape properties of the spec are compiled.
  if (slides::json_paragraphs_or_text(op.spec)) {
    BASE_TRY(gslides_compile_text(element, op.spec, &brand.body, output));
  } else {
    BASE_TRY(gslides_shape_properties_request(element, op.spec, output.requests, output.warnings));
  }
  Json result = added_object("text_box", element);
  slide.elements.push_back(std::move(element));
  return result;
}

base::Result<Json> gslides_op_add_shape(GslidesSlide& slide, std::int64_t page_width, std::int64_t page_height,
                                        const DeckBrand&, const slides::AddShape& op, GslidesCompileOutput& output,
                                        const GslidesIdSource& ids) {
  const __int128 W = page_width, H = page_height;
  // A quarter of the page each way, centred: on 9144000 by 5143500 that is 2286000 by 1285875 at x
  // = 3429000, y = 1928812.
  const EmuFrame start{clamp64((W - W / 4) / 2), clamp64((H - H / 4) / 2), clamp64(W / 4), clamp64(H / 4)};
  const auto placed = BASE_TRY(slides::shape_geometry_apply(op.geometry, start, page_width, page_height));
  const EmuFrame frame = placed;
  std::string object_id = new_id(ids, output);
  GslidesElement element;
  // Handled apart from the table, which has no row for it. The kind "line" set here also decides
  // how the fill helper and the text check below treat the element.
  if (base::equals_ignore_ascii_case(op.geometry_name, "line")) {
    element = gslides_new_element(std::move(object_id), "line", frame);
    output.requests.push_back(Json{{"createLine",
                                    {{"objectId", element.object_id},
                                     {"lineCategory", "STRAIGHT"},
                                     {"elementProperties", gslides_element_properties(slide.object_id, frame)}}}});
  } else {
    const auto shape_type = shape_type_for(op.geometry_name);
    if (!shape_type) {
      return base::fail(fmt::format("geometry \"{}\" is not one of {}.", op.geometry_name, geometry_names_text()));
    }
    element = gslides_new_element(std::move(object_id), "shape", frame);
    element.shape_type = std::string(*shape_type);
    output.requests.push_back(create_shape(slide, element, *shape_type));
  }
  if (op.name) {
    output.requests.push_back(gslides_alt_text_request(element.object_id, op.name, std::nullopt));
    element.title = *op.name;
  }
  // Queued after the create request, which it depends on. A fill on a line comes back as an error
  // from the helper.
  if (op.fill || op.line) {
    auto requests = BASE_TRY(gslides_fill_outline_requests(element, op.fill, op.line));
    for (auto& request : requests) output.requests.push_back(std::move(request));
  }
  if (slides::json_paragraphs_or_text(op.spec)) {
    if (element.kind == "line") return base::fail("a line holds no text.");
    // No default style is passed, unlike for a text box, which gets the brand's body style.
    BASE_TRY(gslides_compile_text(element, op.spec, nullptr, output));
  }
  Json result = added_object("shape", element);
  result["geometry"] = op.geometry_name;
  slide.elements.push_back(std::move(element));
  return result;
}

base::Result<Json> gslides_op_add_picture(GslidesSlide& slide, std::int64_t page_width, std::int64_t page_height,
                                          const DeckBrand&, const slides::AddPicture& op,
                                          GslidesCompileOutput& output, const GslidesIdSource& ids) {
  const std::string bytes = BASE_TRY(read_picture_file(op.path));
  if (!is_png_or_jpeg(bytes, extension_of(op.path))) {
    return base::fail(
        "pictures reach Google Slides through Halvestrom's upload; pass a .png, .jpg or .jpeg file.");
  }
  std::optional<slides::NaturalSize> natural;
  // An image whose pixel size cannot be read is not refused: natural stays empty and
  // shape_size_keep_aspect is called without it. The pixel counts are widened to 64 bits before
  // the multiplication.
  if (const auto pixels = office::image_pixel_size(bytes)) {
    natural = slides::NaturalSize{static_cast<std::int64_t>(pixels->first) * slides::kEmuPerPixel,
                                  static_cast<std::int64_t>(pixels->second) * slides::kEmuPerPixel};
  }
  const auto placed = BASE_TRY(slides::shape_size_keep_aspect(op.geometry, natural, page_width, page_height));
  const EmuFrame frame = placed;
  GslidesElement element = gslides_new_element(new_id(ids, output), "picture", frame);
  GslidesPendingImage pending;
  pending.kind = GslidesPendingImage::Kind::picture;
  // What is queued is the path and not the bytes read above, which served for the check and the
  // measuring.
  pending.source_path = op.path;
  queue_image(slide, element, frame, std::move(pending), output);
  if (op.name || op.description) {
    output.requests.push_back(gslides_alt_text_request(element.object_id, op.name, op.description));
    if (op.name) element.title = *op.name;
    if (op.description) element.description = *op.description;
  }
  Json result = added_object("picture", element);
  slide.elements.push_back(std::move(element));
  return result;
}

base::Result<Json> gslides_op_insert_chart(GslidesSlide& slide, std::int64_t page_width, std::int64_t page_height,
                                           const DeckBrand&, const slides::InsertChart& op,
                                           GslidesCompileOutput& output, const GslidesIdSource& ids) {
  EmuFrame start;
  std::optional<std::size_t> replaced;
  if (op.replace) {
    const std::size_t index = BASE_TRY(gslides_find_shape(slide.elements, *op.replace));
    const auto& target = slide.elements[index];
    if (!target.frame) {
      return base::fail(fmt::format("\"{}\" has no position to take.", gslides_element_label(target)));
    }
    // The chart takes over the old element's frame, which op.geometry can still alter. The index
    // stays good to the end because slide.elements is not changed in between.
    start = *target.frame;
    replaced = index;
  } else {
    // Without a canvas size in the chart data, 960 by 540 pixels is assumed. At 9525 EMU per pixel
    // that is 9144000 wide; on a page of 9144000 by 5143500 the width is held to 80 percent,
    // 7315200, and the height follows as 540 * 7315200 / 960 = 4114800, which is also the limit.
    // The max with 1.0 avoids a division by zero.
    const auto canvas = windows::chart_canvas_size(op.chart_data).value_or(std::pair{960.0, 540.0});
    const double W = static_cast<double>(page_width), H = static_cast<double>(page_height);
    const double width = std::min(W * 8 / 10, 9525.0 * canvas.first);
    const double height = std::min(H * 8 / 10, canvas.second * width / std::max(canvas.first, 1.0));
    start.cx = base::saturating_cast<std::int64_t>(width);
    start.cy = base::saturating_cast<std::int64_t>(height);
    // Centred with the sizes already cast to whole EMU: in the example above, x = 914400 and y =
    // 514350.
    start.x = clamp64((static_cast<__int128>(page_width) - start.cx) / 2);
    start.y = clamp64((static_cast<__int128>(page_height) - start.cy) / 2);
  }
  const auto placed = BASE_TRY(slides::shape_geometry_apply(op.geometry, start, page_width, page_height));
  const EmuFrame frame = placed;
  GslidesElement element = gslides_new_element(new_id(ids, output), "picture", frame);
  GslidesPendingImage pending;
  pending.kind = GslidesPendingImage::Kind::chart;
  pending.chart_data = op.chart_data;
  queue_image(slide, element, frame, std::move(pending), output);
  const auto chart_title = pptx_file::chart_data_title_text(op.chart_data);
  // Title and description both get a value here, so the request below sends both. The description
  // falls back on the chart's own title and then on an empty text.
  element.title = op.name.value_or("Halvestrom Chart");
  element.description = op.description ? *op.description : chart_title.value_or("");
  output.requests.push_back(gslides_alt_text_request(element.object_id, element.title, element.description));
  Json result = added_object("chart", element);
  if (chart_title) result["title"] = *chart_title;
  if (replaced) {
    // Moved out first, as its id and label are needed after the new element takes over the slot.
    // The delete is queued only here, past the last check that can fail, so a refused replacement
    // never queues the removal of the old element.
    const GslidesElement old = std::move(slide.elements[*replaced]);
    output.requests.push_back(Json{{"deleteObject", {{"objectId", old.object_id}}}});
    result["replaced"] = gslides_element_label(old);
    slide.elements[*replaced] = std::move(element);
    // Recorded under the old id, since that is the element the selector found.
    output.note_touched(slide.object_id, old.object_id);
  } else {
    slide.elements.push_back(std::move(element));
  }
  return result;
}

}  // namespace pelnor::google::deck
