/*
 * Reads a space, with its three keys all required, and names it for display.
 */
#include "templates/template_space.h"

namespace pelnor::templates {

base::Result<TemplateSpace> json_read(base::json::Source& in, base::json::Tag<TemplateSpace>) {
  static const auto record = base::json::Record<TemplateSpace>("TemplateSpace")
                                 .required("type", &TemplateSpace::type)
                                 .required("id", &TemplateSpace::id)
                                 .required("name", &TemplateSpace::name);
  return record.read(in);
}

// A project "Apollo" gives "Apollo" and an organization "Acme" gives "Organization (Acme)". An
// unknown type falls through to "Personal" instead of failing.
std::string template_space_label(const TemplateSpace& space) {
  if (space.type == "project") return space.name;
  if (space.type == "organization") return "Organization (" + space.name + ")";
  return "Personal";
}

}  // namespace pelnor::templates
