/*
 * Looks a Google template up in a freshly loaded store and tells whether it is shared and may be
 * changed.
 */
#include "templates/template_edit_rights.h"

#include <algorithm>

#include "templates/template_store.h"

namespace pelnor::templates {

base::Result<std::optional<TemplateSpace>> template_space_edit_check(const platform::AppHandle& app,
                                                                     std::string_view id) {
  const TemplateLists lists = BASE_TRY(template_store(app).load());
  const GoogleTemplate* found = nullptr;
  for (const auto* list : {&lists.slides, &lists.docs}) {
    auto it = std::ranges::find(*list, id, &GoogleTemplate::id);
    if (it != list->end()) {
      // Points into `lists`, which has to stay alive until the return below has copied the space
      // out.
      found = &*it;
      break;
    }
  }
  if (found == nullptr || !found->space) return std::optional<TemplateSpace>();
  if (!found->can_edit) return base::fail(std::string(kTemplateEditRefused));
  return found->space;
}

}  // namespace pelnor::templates
