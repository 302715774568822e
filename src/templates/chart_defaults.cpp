#include "templates/chart_defaults.h"

#include "platform/shell/app.h"

namespace pelnor::templates {

void chart_defaults_sync(platform::AppHandle /*app*/) {}

}  // namespace pelnor::templates
