/*
 * Hands out one source, kept for the whole process, with empty lists.
 */
#include "templates/template_source.h"

namespace pelnor::templates {

TemplateSource& template_source() {
  static ListTemplateSource none;
  return none;
}

}  // namespace pelnor::templates
