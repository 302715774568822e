/*
 * Builds presentation JSON from small pieces and runs slide edits on the parsed result. Page
 * elements go into slides and layouts, presentation() wraps these in a complete document, and
 * gslides_parse_presentation turns that into the deck the compiler works on. Slides, layouts and
 * master refer to each other by id, so the fixed ids "L1", "L2" and "M1" must agree across the
 * helpers. compile_edit then takes one edit through parsing and compiling, changing the deck and
 * filling the output its caller passes in.
 */
#pragma once
// Small presentations shaped as the Slides API returns them, for the compiler's tests: text
// boxes with plain paragraphs, groups, placeholders, layouts with placeholders, notes pages.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "google/deck/gslides_compile_output.h"
#include "google/deck/gslides_slide_compile.h"
#include "google/gslides_deck.h"
#include "slides/slide_ops.h"

namespace pelnor::google::deck::compile_test {

using base::json::Json;

// EMU is the unit of length in these files: 914400 to the inch, 12700 to the point, and 9525 to
// the pixel at 96 per inch.
inline Json emu(std::int64_t value) { return Json{{"magnitude", value}, {"unit", "EMU"}}; }

// With both scales at 1 the size is the size as shown, and the translation is the top left corner,
// so tests can work out frames without a matrix.
inline Json sized(Json element, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  element["size"] = Json{{"width", emu(width)}, {"height", emu(height)}};
  element["transform"] = Json{{"scaleX", 1}, {"scaleY", 1}, {"translateX", x}, {"translateY", y}, {"unit", "EMU"}};
  return element;
}

// A text content object holding one paragraph per line.
inline Json text_content(const std::vector<std::string>& lines) {
  // Each line gives two elements, a paragraph marker and then its run, so two lines make four. The
  // newline belongs to the run's content because it ends the paragraph.
  Json elements = Json::array();
  for (const auto& line : lines) {
    elements.push_back(Json{{"paragraphMarker", Json::object()}});
    elements.push_back(Json{{"textRun", {{"content", line + "\n"}}}});
  }
  return Json{{"textElements", std::move(elements)}};
}

// An empty `lines` leaves out the "text" key altogether, and an empty title leaves out "title", so
// an absent field is tested rather than an empty one.
inline Json text_box(const std::string& id, const std::string& title = "", const std::vector<std::string>& lines = {}) {
  Json shape{{"shapeType", "TEXT_BOX"}};
  if (!lines.empty()) shape["text"] = text_content(lines);
  Json element{{"objectId", id}, {"shape", std::move(shape)}};
  if (!title.empty()) element["title"] = title;
  return sized(std::move(element), 914400, 914400, 3000000, 1000000);
}

// At 9525 EMU to the pixel the frame is 200 by 100 px, placed in the page's top left corner.
inline Json picture(const std::string& id, const std::string& title = "") {
  Json element{{"objectId", id}, {"image", {{"contentUrl", "https://example.invalid/" + id}}}};
  if (!title.empty()) element["title"] = title;
  return sized(std::move(element), 0, 0, 1905000, 952500);
}

// The group has no size or transform of its own; only its children carry frames.
inline Json group(const std::string& id, std::vector<Json> children) {
  return Json{{"objectId", id}, {"elementGroup", {{"children", std::move(children)}}}};
}

// What makes this a placeholder is the "placeholder" entry with its type; the shape type is the
// same as that of a plain text box.
inline Json placeholder(const std::string& id, const std::string& type, const std::vector<std::string>& lines = {}) {
  Json shape{{"shapeType", "TEXT_BOX"}, {"placeholder", {{"type", type}}}};
  if (!lines.empty()) shape["text"] = text_content(lines);
  return sized(Json{{"objectId", id}, {"shape", std::move(shape)}}, 311700, 744575, 8520600, 2052600);
}

// The default layout is the first one in presentation(). Another value should be an id from there
// if the test needs the layout to be found.
inline Json slide(const std::string& id, std::vector<Json> elements = {}, const std::string& layout = "L1") {
  return Json{{"objectId", id},
              {"pageElements", std::move(elements)},
              {"slideProperties", {{"layoutObjectId", layout}, {"masterObjectId", "M1"}}}};
}

// A notes page whose speaker-notes placeholder `notes_id` holds `lines`.
inline Json with_notes(Json page, const std::string& notes_id, const std::vector<std::string>& lines) {
  // Replaces a notes page already there. The id is written twice, as the page's reference to its
  // notes shape and as that shape's own id, and the two must match for the notes to be found.
  page["slideProperties"]["notesPage"] = Json{
      {"notesProperties", {{"speakerNotesObjectId", notes_id}}},
      {"pageElements", Json::array({placeholder(notes_id, "BODY", lines)})}};
  return page;
}

// `name` is the API's own layout name, such as TITLE_AND_BODY, and `display_name` the one people
// see, such as "Title and body"; they are separate so that lookup by either can be tested.
inline Json layout(const std::string& id, const std::string& name, const std::string& display_name,
                   std::vector<Json> elements = {}) {
  return Json{{"objectId", id},
              {"layoutProperties", {{"name", name}, {"displayName", display_name}, {"masterObjectId", "M1"}}},
              {"pageElements", std::move(elements)}};
}

// Two layouts ("Title slide" with a title and a subtitle, "Title and body" with a title and a
// body) and the given slides.
inline Json presentation(std::vector<Json> slides) {
  // The page is 9144000 by 5143500 EMU, which is 960 by 540 px or 720 by 405 pt.
  return Json{{"presentationId", "deck"},
              {"pageSize", {{"width", emu(9144000)}, {"height", emu(5143500)}}},
              {"slides", std::move(slides)},
              {"layouts", Json::array({layout("L1", "TITLE", "Title slide",
                                              {placeholder("L1_title", "CENTERED_TITLE"),
                                               placeholder("L1_sub", "SUBTITLE")}),
                                       layout("L2", "TITLE_AND_BODY", "Title and body",
                                              {placeholder("L2_title", "TITLE"), placeholder("L2_body", "BODY")})})},
              {"masters", Json::array({Json{{"objectId", "M1"}, {"pageElements", Json::array()}}})}};
}

// `count` empty slides s1 .. s<count>.
inline GslidesDeck plain_deck(std::size_t count) {
  std::vector<Json> slides;
  // Counting starts at 1, so the id's number equals the slide's position in the deck: "s3" is the
  // third slide. A count of zero gives a deck without slides.
  for (std::size_t i = 1; i <= count; ++i) slides.push_back(slide("s" + std::to_string(i)));
  return gslides_parse_presentation(presentation(std::move(slides)));
}

// Returns the ids in deck order, so a single comparison covers both which slides exist and how
// they are arranged.
inline std::vector<std::string> slide_ids(const GslidesDeck& deck) {
  std::vector<std::string> ids;
  for (const auto& each : deck.slides) ids.push_back(each.object_id);
  return ids;
}

// Generated ids are counted instead of random, so expected requests can be written out in full. A
// test that compiles several edits and wants one running count must share a single id source
// between the outputs.
inline GslidesCompileOutput counting_output() {
  GslidesCompileOutput output;
  output.ids = gslides_counting_ids();
  return output;
}

// Parses and compiles one edit; the error text of either step, or nothing.
inline std::string compile_edit(GslidesDeck& deck, const Json& edit, GslidesCompileOutput& output) {
  // A parse error returns before the deck is touched. A compile error may leave the deck partly
  // changed, since earlier ops have already been applied, so a caller who goes on using it must
  // keep a copy.
  auto parsed = slides::slide_edit_parse(edit);
  if (!parsed) return parsed.error();
  auto compiled = gslides_compile_slide_op(deck, *parsed, output);
  return compiled ? std::string() : compiled.error();
}

}  // namespace pelnor::google::deck::compile_test
