#pragma once
// The charts of Google Slides decks as the local API's chart handlers reach them.
#include <memory>

#include "api/handlers/surfaces.h"

namespace pelnor::google::targets {

std::shared_ptr<api::handlers::FileCharts> gslides_charts_surface();

}  // namespace pelnor::google::targets
