#pragma once
// Before a Google template is removed, moved or given other chart defaults: is it shared, and if
// so may this user change it? A shared template is then changed on the account service, the
// user's own in the store.
#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_space.h"

namespace pelnor::templates {

inline constexpr std::string_view kTemplateEditRefused =
    "Only the project's owner and administrators can change its templates.";

// The space of the first Google Slides, then Google Docs template with exactly this id, when it
// has one and the user may change it; nothing for the user's own template or an id no Google
// template has. Errors: the store path's, kTemplateEditRefused.
base::Result<std::optional<TemplateSpace>> template_space_edit_check(const platform::AppHandle& app,
                                                                     std::string_view id);

}  // namespace pelnor::templates
