/*
 * Compares typed text with the names a space goes by, from loosest to strictest.
 */
#include "templates/template_space_match.h"

#include "base/text.h"

namespace pelnor::templates {

bool template_space_matches(const std::optional<TemplateSpace>& space, std::string_view typed) {
  constexpr std::string_view kThisProject = "(this project)";
  std::string_view name = base::trim(typed);
  // "Apollo (this project)" is cut to "Apollo", with the space before the bracket trimmed too.
  if (name.ends_with(kThisProject)) name = base::trim_end(name.substr(0, name.size() - kThisProject.size()));

  if (space && space->type == "organization" && base::equals_ignore_ascii_case(name, "Organization")) return true;
  const std::string label = space ? template_space_label(*space) : std::string("Personal");
  if (base::equals_ignore_ascii_case(name, base::trim(label))) return true;
  if (!space) return false;
  if (base::equals_ignore_ascii_case(name, base::trim(space->name))) return true;
  // Ids are compared exactly, letter case included, unlike the names above.
  return name == space->id;
}

}  // namespace pelnor::templates
