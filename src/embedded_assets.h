#pragma once
// The web pages the Hub's windows load. The full compressed asset set arrives with the web
// assets; this table holds the HTML pages as small shells so windows load and report status.
#include "platform/shell/app.h"

namespace pelnor {

// Resolves a page path ("control-panel.html") to its bytes, type and policy header.
platform::AssetResolver embedded_asset_resolver();

}  // namespace pelnor
