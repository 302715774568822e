/*
 * Runs a single store update that compares the removed id with Blank's entry and with the own
 * field of the templates in all three lists.
 */
#include "templates/chart_defaults_refs.h"

#include "templates/template_store.h"

namespace pelnor::templates {

void chart_defaults_clear_refs(const platform::AppHandle& app, std::string_view id) {
  (void)template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    // One flag for all the lists: a single hit is enough to have them written.
    bool changed = false;
    const auto clear = [&](std::optional<std::string>& value) {
      if (value && *value == id) {
        value.reset();
        changed = true;
      }
    };
    clear(lists.blank_chart_defaults_id);
    for (auto& t : lists.slides) clear(t.chart_defaults_id);
    for (auto& t : lists.pptx) clear(t.chart_defaults_id);
    for (auto& t : lists.docs) clear(t.chart_defaults_id);
    return changed;
  });
}

}  // namespace pelnor::templates
