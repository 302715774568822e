#pragma once
// Requests that place a page element and name it, and the model side of placing it: the
// transform request, the alternative-text request, the "elementProperties" of create requests,
// the model record of a new element, and moving an element to a frame in the model.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "google/gslides_transform.h"

namespace pelnor::google {
struct GslidesElement;
}  // namespace pelnor::google

namespace pelnor::google::deck {

// {"updatePageElementTransform": {"objectId", "transform" (translations rounded, unit EMU),
// "applyMode": "ABSOLUTE"}} for the element's current transform.
base::json::Json gslides_transform_request(const GslidesElement& element);

// {"updatePageElementAltText": {"objectId", "title", "description"}}, the last two only when given.
base::json::Json gslides_alt_text_request(std::string_view object_id, const std::optional<std::string>& title,
                                          const std::optional<std::string>& description);

// The "elementProperties" of a create request: the page, the frame's size in EMU and a scale-1
// transform to the frame's corner, every number an integer.
base::json::Json gslides_element_properties(std::string_view page_object_id, const EmuFrame& frame);

// The model record of an element an op creates: the frame, its size, a translation to its
// corner, no rotation; nothing else set.
GslidesElement gslides_new_element(std::string object_id, std::string kind, const EmuFrame& frame);

// Moves and resizes the element in the model to `frame`, keeping its rotation, and returns its
// transform request. Error (nothing changes): "\"<label>\" has no size Google reports, so it
// cannot be moved here."
base::Result<base::json::Json> gslides_set_element_frame(GslidesElement& element, const EmuFrame& frame);

}  // namespace pelnor::google::deck
