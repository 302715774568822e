#pragma once
// What the template sharing commands need of the sharing folder above this one: one sharing
// sync to its end, and the spaces a template can be shared into. The composition root fills
// these; tests put in doubles. Unset, the sync does nothing and there are no spaces.
#include <functional>
#include <vector>

#include "base/json_fwd.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

struct TemplateSharingHooks {
  // Runs one sharing sync with its notifications, waiting for one already running.
  std::function<void(const platform::AppHandle& app)> sharing_sync_and_notify;
  // The project spaces of the sharing cache, as the pages show them.
  std::function<std::vector<base::json::Json>()> sharing_spaces_list;
};

TemplateSharingHooks template_sharing_hooks();
void set_template_sharing_hooks(TemplateSharingHooks hooks);

}  // namespace pelnor::templates
