#pragma once
// Chart defaults kept in step with the account service.
#include "platform/shell/app.h"

namespace pelnor::templates {

// One synchronisation run. Without the account subsystem there is nothing to exchange yet.
void chart_defaults_sync(platform::AppHandle app);

}  // namespace pelnor::templates
