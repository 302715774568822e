#include "templates/template_sharing.h"

namespace pelnor::templates {

base::Result<TemplateSpace> json_read(base::json::Source& in, base::json::Tag<TemplateSpace>) {
  static const auto record = base::json::Record<TemplateSpace>("TemplateSpace")
                                 .required("type", &TemplateSpace::type)
                                 .required("id", &TemplateSpace::id)
                                 .required("name", &TemplateSpace::name);
  return record.read(in);
}

const base::json::Record<Shared>& shared_record() {
  static const auto record = base::json::Record<Shared>("Shared")
                                 .optional("space", &Shared::space)
                                 .optional("can_edit", &Shared::can_edit)
                                 .optional("version", &Shared::version)
                                 .optional("guide_version", &Shared::guide_version)
                                 .optional("inherited_chart_defaults_id", &Shared::inherited_chart_defaults_id);
  return record;
}

}  // namespace pelnor::templates
