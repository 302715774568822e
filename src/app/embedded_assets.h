#pragma once
// The web pages the Hub's windows load: the front-end built into the program, served from the
// asset table with fresh script nonces and the script hashes in each page's policy.
#include "platform/shell/app.h"

namespace pelnor {

// Resolves a page path ("control-panel.html") to its bytes, type and policy header; a path
// the table does not hold answers with the main page.
platform::AssetResolver embedded_asset_resolver();

}  // namespace pelnor
