/*
 * Compiles one slide edit into Slides API requests and applies the same edit to the deck model, so
 * each later step finds the slides and shapes as the earlier requests will leave them. The edit's
 * variant picks a procedure. Adding, duplicating and plain shape edits all end in a shared loop
 * that runs their shape ops on the slide concerned. Requests and result sentences gather in the
 * output in the order they must run. When a shape op fails, the loop stops, and the requests and
 * model changes made before it stay in place.
 */
#include "google/deck/gslides_slide_compile.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include "base/text.h"
#include "google/deck/gslides_addressing.h"
#include "google/deck/gslides_compile_output.h"
#include "google/deck/gslides_shape_op.h"
#include "google/gslides_deck.h"
#include "mcp/shape_ref.h"
#include "slides/slide_ops_names.h"

namespace pelnor::google::deck {

namespace {

using base::json::Json;
using google::GslidesDeck;
using google::GslidesElement;
using google::GslidesLayout;
using google::GslidesSlide;

// A slide's number is its index plus one, so a change to the list must be followed by this call
// before the numbers are used again.
void renumber(GslidesDeck& deck) {
  for (std::size_t i = 0; i < deck.slides.size(); ++i) deck.slides[i].number = i + 1;
}

// Moves the slide at `from` so that it stands at index `to` of the list afterwards.
void move_slide_in_deck(GslidesDeck& deck, std::size_t from, std::size_t to) {
  // The target index counts the list without the moved slide. For A B C with from 0 and to 2, the
  // erase leaves B C and the insert gives B C A.
  GslidesSlide slide = std::move(deck.slides[from]);
  deck.slides.erase(deck.slides.begin() + static_cast<std::ptrdiff_t>(from));
  deck.slides.insert(deck.slides.begin() + static_cast<std::ptrdiff_t>(to), std::move(slide));
}

// 0 and 1 both mean the front; any number past the end means `count`.
std::size_t target_index(std::uint64_t position, std::size_t count) {
  // The maximum is taken before the subtraction because the type is unsigned: 0 - 1 would wrap and
  // land at the end. With a count of 5, position 2 gives index 1 and position 9 gives 5.
  const std::uint64_t wanted = std::max<std::uint64_t>(position, 1) - 1;
  return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, count));
}

std::string layout_label(const GslidesLayout& layout) {
  return layout.display_name.empty() ? layout.name : layout.display_name;
}

// Without a requested layout, the new slide takes that of a neighbouring slide, or the deck's
// first layout when there is no slide or the neighbour's layout is not in the list. A requested
// layout has no such fallback: if it matches nothing, the error lists the layouts that exist.
base::Result<std::size_t> layout_for_new_slide(const GslidesDeck& deck, const std::optional<Json>& layout,
                                               std::size_t insertion_index) {
  const auto& layouts = deck.layouts;
  if (!layout) {
    if (layouts.empty()) return base::fail("the deck has no slide layouts.");
    if (deck.slides.empty()) return 0;
    // The neighbour is the slide before the insertion point, so index 3 looks at slide 3. At the
    // front it is the present first slide.
    const GslidesSlide& reference = deck.slides[insertion_index == 0 ? 0 : insertion_index - 1];
    if (reference.layout_object_id) {
      for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i].object_id == *reference.layout_object_id) return i;
      }
    }
    return 0;
  }
  if (layout->is_string()) {
    const auto& wanted = layout->get_ref<const std::string&>();
    // The exact pass covers all layouts before case is ignored, so two display names that differ
    // just in case can each be reached by their own spelling.
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      if (layouts[i].display_name == wanted || layouts[i].object_id == wanted) return i;
    }
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      if (base::equals_ignore_ascii_case(layouts[i].display_name, wanted) ||
          base::equals_ignore_ascii_case(layouts[i].name, wanted)) {
        return i;
      }
    }
  } else if (const auto n = mcp::json_whole_number(*layout); n && *n >= 1 && *n <= layouts.size()) {
    // Layout numbers count from 1, so 1 gives index 0. Numbers outside the range fall through to
    // the error below.
    return static_cast<std::size_t>(*n - 1);
  }
  std::string names;
  for (const auto& each : layouts) {
    if (!names.empty()) names += ", ";
    names += "\"" + layout_label(each) + "\"";
  }
  return base::fail(fmt::format("no layout {}; this deck has {}.", base::json::write(*layout), names));
}

// Models the element that createSlide will make from a layout placeholder, so that shape ops can
// work on it before the deck is read again. A source without a frame leaves frame, size and
// transform unset.
GslidesElement placeholder_from_layout(const google::GslidesLayoutPlaceholder& source, std::string object_id) {
  GslidesElement element;
  element.object_id = std::move(object_id);
  element.kind = "placeholder";
  element.placeholder = google::GslidesPlaceholderRef{source.type, source.index};
  if (source.frame) {
    const auto& frame = *source.frame;
    element.frame = frame;
    element.size = google::EmuSize{static_cast<double>(frame.cx), static_cast<double>(frame.cy)};
    // An identity matrix with the frame's corner as its offset, so the unscaled size covers
    // exactly the frame.
    element.transform = google::AffineTransform{1, 0, 0, 1, static_cast<double>(frame.x), static_cast<double>(frame.y)};
  }
  element.rotation_deg = 0;
  element.frame_from_layout = true;
  return element;
}

// Gives the element and its group members at any depth fresh ids, recording old → new.
void renew_ids(GslidesElement& element, Json& object_ids, GslidesCompileOutput& output) {
  std::string fresh = output.new_object_id();
  // The old id is the map's key, so it must be read before the next line overwrites it.
  object_ids[element.object_id] = fresh;
  element.object_id = std::move(fresh);
  for (auto& child : element.children) renew_ids(child, object_ids, output);
}

base::Status compile_ops(GslidesDeck& deck, std::size_t slide_index, const std::vector<slides::ShapeOp>& ops,
                         GslidesCompileOutput& output) {
  // The ops get this slide and not the slide list, so the reference stays valid through the loop.
  GslidesSlide& slide = deck.slides[slide_index];
  output.slide_object_id = slide.object_id;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    auto value = gslides_compile_shape_op(slide, deck.page_width_emu, deck.page_height_emu, deck.brand, ops[k], output);
    if (!value) {
      // Ops count from 1 in the message. The name is looked up by variant index, so kShapeOpNames
      // must keep the order of ShapeOp's alternatives.
      return base::fail(fmt::format("op {} ({}): {}", k + 1, slides::kShapeOpNames[ops[k].index()], value.error()));
    }
    output.results.push_back(std::move(*value));
  }
  return {};
}

base::Status add_slide(GslidesDeck& deck, const slides::AddSlide& edit, GslidesCompileOutput& output) {
  const std::size_t count = deck.slides.size();
  // Without a position the slide goes to the end. In a deck of 3, position 2 gives index 1.
  const std::size_t index = edit.position ? target_index(*edit.position, count) : count;
  const std::size_t layout_index = BASE_TRY(layout_for_new_slide(deck, edit.layout, index));
  const GslidesLayout& layout = deck.layouts[layout_index];

  GslidesSlide slide;
  // The slide draws its id first, then the placeholders in layout order. A source that replays
  // earlier ids depends on this order.
  slide.object_id = output.new_object_id();
  slide.layout_object_id = layout.object_id;
  Json mappings = Json::array();
  for (const auto& placeholder : layout.placeholders) {
    std::string id = output.new_object_id();
    // Choosing the placeholder ids here, instead of leaving them to Google, lets later requests in
    // the same batch address those placeholders.
    mappings.push_back(Json{{"layoutPlaceholderObjectId", placeholder.object_id}, {"objectId", id}});
    slide.elements.push_back(placeholder_from_layout(placeholder, std::move(id)));
  }
  output.requests.push_back(Json{{"createSlide",
                                  {{"objectId", slide.object_id},
                                   {"insertionIndex", index},
                                   {"slideLayoutReference", {{"layoutId", layout.object_id}}},
                                   {"placeholderIdMappings", std::move(mappings)}}}});
  output.results.emplace_back(
      fmt::format("added slide {} (id {}) on layout \"{}\"", index + 1, slide.object_id, layout_label(layout)));
  // The slide is moved away here, so the request and the result sentence, which read its id, have
  // to be built before.
  deck.slides.insert(deck.slides.begin() + static_cast<std::ptrdiff_t>(index), std::move(slide));
  renumber(deck);
  return compile_ops(deck, index, edit.ops, output);
}

base::Status duplicate_slide(GslidesDeck& deck, const slides::DuplicateSlide& edit, GslidesCompileOutput& output) {
  const std::size_t from = BASE_TRY(gslides_find_slide(deck.slides, {slides::slide_id_text(edit.slide_id), edit.slide}));
  const std::size_t count = deck.slides.size();
  // A copy by value, not a reference, because it gets new ids and the insert below may reallocate
  // the list.
  GslidesSlide copy = deck.slides[from];
  const std::string source_id = copy.object_id;
  copy.object_id = output.new_object_id();
  Json object_ids = Json::object();
  object_ids[source_id] = copy.object_id;
  // Google gives every element of the copy, group members too, a new id; naming them all
  // keeps later ops on the copy away from the source slide's elements.
  for (auto& element : copy.elements) renew_ids(element, object_ids, output);
  // The copy's notes shape is Google's to name: it is unknown until the deck is read again.
  copy.speaker_notes_object_id.reset();
  const std::string copy_id = copy.object_id;
  output.requests.push_back(Json{{"duplicateObject", {{"objectId", source_id}, {"objectIds", std::move(object_ids)}}}});
  deck.slides.insert(deck.slides.begin() + static_cast<std::ptrdiff_t>(from + 1), std::move(copy));

  // The count was taken before the copy went in, which makes it the last index of the longer list.
  // Duplicating slide 1 of 3 with position 9 puts the copy at index 1 first and then moves it to
  // index 3, the last of four.
  const std::size_t to = edit.position ? target_index(*edit.position, count) : from + 1;
  // Slides places a duplicate right after its source, so a second request is needed just for
  // another target.
  if (to != from + 1) {
    output.requests.push_back(gslides_slides_position_request(copy_id, from + 1, to));
    move_slide_in_deck(deck, from + 1, to);
  }
  renumber(deck);
  output.results.emplace_back(fmt::format("duplicated slide {} as slide {} (id {})", from + 1, to + 1, copy_id));
  return compile_ops(deck, to, edit.ops, output);
}

base::Status delete_slide(GslidesDeck& deck, const slides::DeleteSlide& edit, GslidesCompileOutput& output) {
  const std::size_t index = BASE_TRY(gslides_find_slide(deck.slides, {slides::slide_id_text(edit.slide_id), edit.slide}));
  // The check comes after the lookup, so an unknown slide gets the lookup's error, and before the
  // first change to model or output.
  if (deck.slides.size() == 1) return base::fail("a presentation keeps at least one slide.");
  // The id is copied because the erase destroys the slide it belongs to.
  const std::string id = deck.slides[index].object_id;
  deck.slides.erase(deck.slides.begin() + static_cast<std::ptrdiff_t>(index));
  renumber(deck);
  output.requests.push_back(Json{{"deleteObject", {{"objectId", id}}}});
  output.results.emplace_back(fmt::format("deleted slide {} (id {})", index + 1, id));
  return {};
}

base::Status move_slide(GslidesDeck& deck, const slides::MoveSlide& edit, GslidesCompileOutput& output) {
  const std::size_t from = BASE_TRY(gslides_find_slide(deck.slides, {slides::slide_id_text(edit.slide_id), edit.slide}));
  // The moved slide leaves the list before it is put back, so the highest target is one below the
  // size: index 3 in a deck of 4.
  const std::size_t to = target_index(edit.position, deck.slides.size() - 1);
  const std::string id = deck.slides[from].object_id;
  // A slide already in place needs no request, but the result sentence is still added.
  if (to != from) {
    output.requests.push_back(gslides_slides_position_request(id, from, to));
    move_slide_in_deck(deck, from, to);
    renumber(deck);
  }
  output.results.emplace_back(fmt::format("moved slide {} (id {}) to position {}", from + 1, id, to + 1));
  // No shape ops run after a move, so the slide id that their loop would set is set here.
  output.slide_object_id = id;
  return {};
}

base::Status shape_ops(GslidesDeck& deck, const slides::ShapeOps& edit, GslidesCompileOutput& output) {
  const std::size_t index = BASE_TRY(gslides_find_slide(deck.slides, {slides::slide_id_text(edit.slide_id), edit.slide}));
  return compile_ops(deck, index, edit.ops, output);
}

}  // namespace

Json gslides_slides_position_request(std::string_view slide_object_id, std::size_t from, std::size_t to) {
  // Slides counts the insertion index in the order before the move, where the slide still fills
  // its old place. Moving from 1 to 3 therefore asks for 4, while moving from 3 to 1 asks for 1.
  const std::size_t insertion = from < to ? to + 1 : to;
  return Json{{"updateSlidesPosition",
               {{"slideObjectIds", Json::array({std::string(slide_object_id)})}, {"insertionIndex", insertion}}}};
}

base::Status gslides_compile_slide_op(GslidesDeck& deck, const slides::SlideEdit& edit, GslidesCompileOutput& output) {
  return std::visit(
      [&](const auto& form) -> base::Status {
        using Form = std::decay_t<decltype(form)>;
        // The last branch takes whatever is not one of the four forms named before it, so a new
        // form of edit needs its own branch ahead of it.
        if constexpr (std::is_same_v<Form, slides::AddSlide>) return add_slide(deck, form, output);
        else if constexpr (std::is_same_v<Form, slides::DuplicateSlide>) return duplicate_slide(deck, form, output);
        else if constexpr (std::is_same_v<Form, slides::DeleteSlide>) return delete_slide(deck, form, output);
        else if constexpr (std::is_same_v<Form, slides::MoveSlide>) return move_slide(deck, form, output);
        else return shape_ops(deck, form, output);
      },
      edit);
}

}  // namespace pelnor::google::deck
