#pragma once
// The file id of a Google Slides deck or Google Docs document, from any of the ways people and
// assistants name one: "gslides:<id>" / "gdocs:<id>" (a chart reference too), the editor
// address copied from the browser, or the bare id.
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::google {

// The presentation id, or "\"<text>\" names no presentation." for a bad "gslides:" reference,
// or the message that asks for a Slides address or a gslides: reference.
base::Result<std::string> gslides_presentation_id(std::string_view text);
// The same for documents ("gdocs:", "/document/").
base::Result<std::string> gdocs_document_id(std::string_view text);

}  // namespace pelnor::google
