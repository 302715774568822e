#pragma once
// The pages' commands on the user's sets of chart defaults. Each answers the whole list after its
// change ({default_id: the first set's id or "", templates}); each that changes the store writes
// it under the store lock, tells every window "chart-templates-changed" and schedules a sync a
// second later. A failure writes nothing, sends nothing and schedules nothing.
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/chart_template_list.h"

namespace pelnor::templates {

base::Result<ChartTemplatesList> chart_templates_list(const platform::AppHandle& app);
// A new set without `id`; the set `id` renamed and restyled (and given the thumbnail, when one
// is kept) with it. Errors: "Give the template a name.", "A chart template named \"<name>\"
// already exists.", "That template is no longer saved."
base::Result<ChartTemplatesList> chart_templates_save(const platform::AppHandle& app, std::optional<std::string> id,
                                                      const std::string& name, const base::json::Json& style,
                                                      const std::optional<std::string>& thumbnail);
// Errors: "Keep at least one set of chart defaults.", "The organization set stays in the
// list.", "That template is no longer saved."
base::Result<ChartTemplatesList> chart_templates_remove(const platform::AppHandle& app, const std::string& id);
// Error: "The list has to include each of your chart defaults once."
base::Result<ChartTemplatesList> chart_templates_reorder(const platform::AppHandle& app,
                                                         const std::vector<std::string>& ids);
// A copy at the end named "<name> copy", or "<name> copy N" with the first free N. Error: "That
// template is no longer saved."
base::Result<ChartTemplatesList> chart_templates_duplicate(const platform::AppHandle& app, const std::string& id);
// While the store was never seeded, "Default 1" (or the first free "Default N") at the front.
base::Result<ChartTemplatesList> chart_templates_ensure_first(const platform::AppHandle& app,
                                                              const base::json::Json& style,
                                                              const std::optional<std::string>& thumbnail);

}  // namespace pelnor::templates
