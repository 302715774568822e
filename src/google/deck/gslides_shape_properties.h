#pragma once
// The text-box properties of an op ("vertical_align", "autofit", "wrap") as one
// "updateShapeProperties" request and warnings, and the paragraph alignment names.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::google {
struct GslidesElement;
}  // namespace pelnor::google

namespace pelnor::google::deck {

// Appends at most one request to `requests` and the warnings for autofit shrink or resize and
// for any "wrap" key. Errors (nothing appended): "vertical_align \"<v>\" must be top, middle or
// bottom.", "autofit \"<v>\" must be shrink (text shrinks to fit), resize (the box grows) or none."
base::Status gslides_shape_properties_request(const GslidesElement& element, const base::json::Json& op,
                                              std::vector<base::json::Json>& requests,
                                              std::vector<std::string>& warnings);

// "START", "CENTER", "END" or "JUSTIFIED" for left, center, right, justify (exact). Error:
// "align \"<text>\" must be left, center, right or justify."
base::Result<std::string> gslides_paragraph_alignment(std::string_view align);

}  // namespace pelnor::google::deck
