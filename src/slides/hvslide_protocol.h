#pragma once
// The "hvslide" scheme through which pages load rendered slide pictures.
#include "platform/shell/app.h"

namespace pelnor::slides {

// No presentation is loaded in this build yet, so every picture is not found (404).
platform::SchemeResponse hvslide_protocol(platform::AppHandle& app, const platform::SchemeRequest& request);

}  // namespace pelnor::slides
