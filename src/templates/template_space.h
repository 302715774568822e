#pragma once
// Where a template is shared: a Hub project's space or the organization's.
#include <string>

#include "base/json_record.h"

namespace pelnor::templates {

// type "project" (id is then the Hub project id) or "organization".
struct TemplateSpace {
  std::string type;
  std::string id;
  std::string name;
  bool operator==(const TemplateSpace&) const = default;
};

// An object {"type", "id", "name"} (other keys skipped) or the array [type, id, name].
base::Result<TemplateSpace> json_read(base::json::Source& in, base::json::Tag<TemplateSpace>);

// The space's name for a project, "Organization (<name>)" for the organization, else "Personal".
std::string template_space_label(const TemplateSpace& space);

}  // namespace pelnor::templates
