#pragma once
// Finding a template from what a person or an assistant wrote: its id, its name in any case, or
// a space and a name joined by " / ".
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_entries.h"

namespace pelnor::templates {

// Tried in order on the trimmed text: the id exactly; "<space> / <name>" (name trimmed and
// compared ignoring ASCII case, space as template_space_matches reads it); the name under full
// lower-casing. Error: "There is no template \"<text>\" with a guide. list_templates names them."
base::Result<TemplateEntry> template_find_by_reference(const platform::AppHandle& app, std::string_view reference);

}  // namespace pelnor::templates
