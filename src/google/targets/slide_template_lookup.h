#pragma once
// The saved Google Slides template that a reference (an id or a name) names, read from the
// template store: an exact id first, then names compared trimmed and ignoring ASCII case; among
// several of one name the one shared in the hinted Hub project.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_space.h"

namespace pelnor::google::targets {

struct SlideTemplate {
  std::string id;
  std::string name;
  std::string presentation_id;
  std::optional<templates::TemplateSpace> space;  // set for a shared template
  std::uint64_t guide_version = 0;
};

// Errors: the store's, "No Google Slides templates are saved in Hub. Add "<ref>" under
// Templates, then retry.", "No saved template "<ref>". Hub has "<a>", "<b>".", "More than one
// template is called "<ref>": "<a>", "<b>". Pass the one you mean."
base::Result<SlideTemplate> slide_template_resolve(const platform::AppHandle& app, std::string_view ref,
                                                   const std::optional<std::string>& hint);

// The name the template's guide proposes for a new copy. Guides cannot name copies yet: this
// always fails, and callers fall back to the template's name.
base::Result<std::string> template_guide_copy_name(const platform::AppHandle& app, std::string_view template_id);

}  // namespace pelnor::google::targets
