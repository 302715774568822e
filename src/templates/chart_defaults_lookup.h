#pragma once
// The style of a set of chart defaults named by an assistant or a document template: the
// user's own sets by id or name first, then the sets the user's projects and organisation share
// (by id only).
#include <functional>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

// The style of the shared set with exactly this id (null when it has none), or nothing. The
// sharing cache sits above this folder; the composition root fills the hook.
using SharedChartDefaultsFinder = std::function<std::optional<base::json::Json>(std::string_view id)>;
void set_shared_chart_defaults_finder(SharedChartDefaultsFinder finder);

// The style (an object) of the set named by `reference`: without a reference (or a blank one)
// the first set's, or the empty object when there is none. A set matches when its id equals the
// trimmed reference, or its trimmed name does with A-Z folded; a shared set only by id, and
// only when none of the user's own matches. Errors: the store path's, or "No chart template
// \"<ref>\". Hub has \"A\", \"B\"." ("... Hub has no chart templates." when it has none)
base::Result<base::json::Json> chart_defaults_lookup(const platform::AppHandle& app,
                                                     std::optional<std::string_view> reference);

}  // namespace pelnor::templates
