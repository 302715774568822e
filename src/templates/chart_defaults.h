#pragma once
// Chart defaults kept in step with the account service.
#include "platform/shell/fwd.h"

namespace pelnor::templates {

// One synchronisation run with the account service; a stand-in that exchanges nothing until
// the chart-defaults store is built.
void chart_defaults_sync(platform::AppHandle app);

}  // namespace pelnor::templates
