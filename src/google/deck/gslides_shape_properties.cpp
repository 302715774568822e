/*
 * Translates an op's text-box options into the names of the Slides API. The properties and the
 * list of changed fields grow side by side, while notes wait in a local list. The caller's vectors
 * are touched only after each option has been checked, so a rejected value leaves them as they
 * were.
 */
#include "google/deck/gslides_shape_properties.h"
#include "google/deck/gslides_compile_output.h"
#include "google/gslides_deck.h"

#include <fmt/core.h>

namespace pelnor::google::deck {

using base::json::Json;

base::Status gslides_shape_properties_request(const GslidesElement& element, const Json& op,
                                              std::vector<Json>& requests, std::vector<std::string>& warnings) {
  Json properties = Json::object();
  std::string fields;
  // Each property set must also be named here, because Slides updates just the fields the mask
  // lists. Setting both options gives "contentAlignment,autofit.autofitType".
  const auto add_field = [&](std::string_view field) {
    if (!fields.empty()) fields += ',';
    fields += field;
  };
  std::vector<std::string> notes;
  // A value that is not a string is passed over like a missing key, without an error.
  if (const auto it = op.find("vertical_align"); it != op.end() && it->is_string()) {
    const auto& value = it->get_ref<const std::string&>();
    if (value == "top") {
      properties["contentAlignment"] = "TOP";
    } else if (value == "middle") {
      properties["contentAlignment"] = "MIDDLE";
    } else if (value == "bottom") {
      properties["contentAlignment"] = "BOTTOM";
    } else {
      return base::fail(fmt::format("vertical_align \"{}\" must be top, middle or bottom.", value));
    }
    add_field("contentAlignment");
  }
  if (const auto it = op.find("autofit"); it != op.end() && it->is_string()) {
    const auto& value = it->get_ref<const std::string&>();
    if (value == "none") {
      properties["autofit"] = Json{{"autofitType", "NONE"}};
      add_field("autofit.autofitType");
    } else if (value == "shrink" || value == "resize") {
      // The mask stays as it is, so an op with autofit "shrink" and no vertical_align yields a
      // warning but no request.
      notes.push_back(fmt::format("\"{}\": Google Slides' API cannot turn on autofit; set it in Format options.",
                                  gslides_element_label(element)));
    } else {
      return base::fail(fmt::format(
          "autofit \"{}\" must be shrink (text shrinks to fit), resize (the box grows) or none.", value));
    }
  }
  // The value is not looked at: "wrap": false gives the note too.
  if (op.is_object() && op.contains("wrap")) {
    notes.emplace_back("Google Slides always wraps text in a box; wrap was ignored.");
  }
  for (auto& note : notes) warnings.push_back(std::move(note));
  if (!fields.empty()) {
    requests.push_back(Json{{"updateShapeProperties",
                             {{"objectId", element.object_id},
                              {"shapeProperties", std::move(properties)},
                              {"fields", std::move(fields)}}}});
  }
  return {};
}

base::Result<std::string> gslides_paragraph_alignment(std::string_view align) {
  // START and END follow the text direction in Slides; they mean left and right in left-to-right
  // paragraphs.
  if (align == "left") return std::string("START");
  if (align == "center") return std::string("CENTER");
  if (align == "right") return std::string("END");
  if (align == "justify") return std::string("JUSTIFIED");
  return base::fail(fmt::format("align \"{}\" must be left, center, right or justify.", align));
}

}  // namespace pelnor::google::deck
