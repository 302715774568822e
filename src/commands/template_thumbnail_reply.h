#pragma once
// The picture of a Google template for its tile: a cached one at once, with one background
// refresh started; else a muted fetch (no access prompt), failing with the thumbnail reason.
#include <string>
#include <string_view>

#include "commands/table.h"
#include "templates/template_store.h"

namespace pelnor::commands {

Outcome google_template_thumbnail(const platform::AppHandle& app, const templates::GoogleTemplate& t);

}  // namespace pelnor::commands
