#include "templates/chart_defaults.h"

namespace pelnor::templates {

void chart_defaults_sync(platform::AppHandle /*app*/) {}

}  // namespace pelnor::templates
