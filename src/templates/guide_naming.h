#pragma once
// A guide's file-name pattern: text with date placeholders in braces ({yyyy}, {yy}, {mm}, {dd},
// {mon}, {month}, {week}, {q}), rendered for a date when a template is copied without a title.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/fwd.h"

namespace pelnor::templates {

// The pattern with every known placeholder (names in any case) replaced by its value for `date`;
// unknown names and malformed braces stay as written; the result trimmed of white space.
std::string guide_naming_render(std::string_view pattern, std::chrono::year_month_day date);

// The name today's local date gives the guide of the template with exactly this id; nothing when
// there is no such template, its guide cannot be had or it has no naming rule. Blocking (may ask
// the account service once).
std::optional<std::string> template_guide_naming_apply(const platform::AppHandle& app, std::string_view template_id);

// Today's date in the computer's time zone.
std::chrono::year_month_day local_today();

}  // namespace pelnor::templates
