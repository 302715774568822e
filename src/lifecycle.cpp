#include "lifecycle.h"

namespace pelnor {

void hub_status_refresh(const platform::AppHandle& /*app*/) {}

}  // namespace pelnor
