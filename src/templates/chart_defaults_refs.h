#pragma once
// What the document templates do when a set of chart defaults is removed: templates that name
// the set no longer do.
#include <string_view>

#include "platform/shell/fwd.h"

namespace pelnor::templates {

// Clears the removed set's id from "blank_chart_defaults_id" and from every Google Slides,
// PowerPoint and Google Docs template's own chart defaults (inherited ones stay); the store is
// written only when something changed. No result, failures are silent.
void chart_defaults_clear_refs(const platform::AppHandle& app, std::string_view id);

}  // namespace pelnor::templates
