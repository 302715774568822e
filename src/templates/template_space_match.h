#pragma once
// Whether a space name that a user or an assistant typed ("Personal", "Organization", a
// project's name or id, with or without "(this project)") names a template's space.
#include <optional>
#include <string_view>

#include "templates/template_space.h"

namespace pelnor::templates {

// The text is trimmed and a final "(this project)" (letter case counting) is cut off, the end
// trimmed again. It then names the space when, in this order and ignoring ASCII case: the space
// is an organization's and the text is "Organization"; the text is the space's label
// ("Personal" without a space); the text is the space's name. Last, the text equals the space's
// id exactly. A template without a space is named by "Personal" only.
bool template_space_matches(const std::optional<TemplateSpace>& space, std::string_view typed);

}  // namespace pelnor::templates
