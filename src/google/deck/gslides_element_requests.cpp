/*
 * Builds the JSON that places and titles page elements and keeps the model's geometry matched to
 * it. An element carries three linked values: its own size, a transform over that size and the
 * resulting frame. A new element starts with its size equal to the frame and scale 1; later moves
 * and resizes change the transform and frame and leave the size alone.
 */
#include "google/deck/gslides_element_requests.h"
#include "google/deck/gslides_compile_output.h"
#include "google/gslides_deck.h"

#include <fmt/core.h>

namespace pelnor::google::deck {

using base::json::Json;

// ABSOLUTE replaces the transform instead of multiplying onto it, so element.transform has to be
// updated before this is called.
Json gslides_transform_request(const GslidesElement& element) {
  return Json{{"updatePageElementTransform",
               {{"objectId", element.object_id},
                {"transform", affine_transform_to_json(element.transform)},
                {"applyMode", "ABSOLUTE"}}}};
}

Json gslides_alt_text_request(std::string_view object_id, const std::optional<std::string>& title,
                              const std::optional<std::string>& description) {
  Json body{{"objectId", object_id}};
  if (title) body["title"] = *title;
  if (description) body["description"] = *description;
  return Json{{"updatePageElementAltText", std::move(body)}};
}

Json gslides_element_properties(std::string_view page_object_id, const EmuFrame& frame) {
  const auto emu = [](std::int64_t magnitude) { return Json{{"magnitude", magnitude}, {"unit", "EMU"}}; };
  return Json{{"pageObjectId", page_object_id},
              {"size", {{"width", emu(frame.cx)}, {"height", emu(frame.cy)}}},
              {"transform",
               {{"scaleX", 1}, {"scaleY", 1}, {"translateX", frame.x}, {"translateY", frame.y}, {"unit", "EMU"}}}};
}

// Must agree with gslides_element_properties for the same frame: both put the size at cx by cy,
// the scale at 1 and the translation at x, y.
GslidesElement gslides_new_element(std::string object_id, std::string kind, const EmuFrame& frame) {
  GslidesElement element;
  element.object_id = std::move(object_id);
  element.kind = std::move(kind);
  element.frame = frame;
  element.size = EmuSize{static_cast<double>(frame.cx), static_cast<double>(frame.cy)};
  element.transform = AffineTransform{1, 0, 0, 1, static_cast<double>(frame.x), static_cast<double>(frame.y)};
  element.rotation_deg = 0;
  element.frame_from_layout = false;
  return element;
}

base::Result<Json> gslides_set_element_frame(GslidesElement& element, const EmuFrame& frame) {
  if (!element.size) {
    return base::fail(fmt::format("\"{}\" has no size Google reports, so it cannot be moved here.",
                                  gslides_element_label(element)));
  }
  // element.size stays as it is, so resizing shows up as scale: without rotation, a width of
  // 3000000 fitted to 6000000 needs scale 2. The old transform goes in because it carries the
  // rotation to keep.
  element.transform = affine_transform_fit_frame(element.transform, element.size->width, element.size->height, frame);
  element.frame = frame;
  element.frame_from_layout = false;
  return gslides_transform_request(element);
}

}  // namespace pelnor::google::deck
