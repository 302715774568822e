/*
 * Describes the sharing keys once, for the Slides and Docs readers to flatten into their own
 * records. The static lives until the program ends, so the returned reference stays valid for
 * them. Each key is optional, so a template without sharing keys still reads.
 */
#include "templates/template_sharing.h"

namespace pelnor::templates {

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
