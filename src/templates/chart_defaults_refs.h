#pragma once
// What the document templates do when a set of chart defaults is removed: templates that name
// the set no longer do. Until the template catalogue keeps chart-defaults references of its own,
// the call is recorded so that callers can be checked.
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/fwd.h"

namespace pelnor::templates {

// Clears the removed set's id wherever a document template names it; no result, failures
// are silent.
void chart_defaults_clear_refs(const platform::AppHandle& app, std::string_view id);

// The ids given to chart_defaults_clear_refs so far, oldest first; and emptying that record.
std::vector<std::string> chart_defaults_cleared_refs();
void chart_defaults_cleared_refs_reset();

}  // namespace pelnor::templates
