/*
 * Resolves a written reference against one snapshot of the templates of all kinds. The readings
 * run from strictest to loosest, and the first entry that fits is returned, so several templates
 * with one name yield the earliest in the list.
 */
#include "templates/template_reference.h"

#include <algorithm>

#include "base/text.h"
#include "templates/template_space_match.h"

namespace pelnor::templates {

base::Result<TemplateEntry> template_find_by_reference(const platform::AppHandle& app, std::string_view reference) {
  const std::string_view ref = base::trim(reference);
  const std::vector<TemplateEntry> list = templates_all_kinds(app);
  if (const auto by_id = std::ranges::find(list, ref, &TemplateEntry::id); by_id != list.end()) return *by_id;
  // Split at the first separator: "Sales / Q1 / Deck" gives space "Sales" and name "Q1 / Deck".
  // When no entry fits, the search goes on below, so a name that itself contains " / " can still
  // be found whole.
  if (const auto split = ref.find(" / "); split != std::string_view::npos) {
    const std::string_view space_part = ref.substr(0, split);
    const std::string_view name_part = base::trim(ref.substr(split + 3));
    for (const TemplateEntry& entry : list) {
      if (entry.space && base::equals_ignore_ascii_case(base::trim(entry.name), name_part) &&
          template_space_matches(entry.space, space_part))
        return entry;
    }
  }
  const std::string lowered = base::to_lower(ref);
  for (const TemplateEntry& entry : list) {
    if (base::to_lower(entry.name) == lowered) return entry;
  }
  return base::fail("There is no template \"" + std::string(ref) + "\" with a guide. list_templates names them.");
}

}  // namespace pelnor::templates
