/*
 * Forwards to the resolver that web_assets.h declares, adding nothing.
 */
#include "embedded_assets.h"

#include "web_assets.h"

namespace pelnor {

platform::AssetResolver embedded_asset_resolver() { return web_asset_resolver(); }

}  // namespace pelnor
