/*
 * Hands out the web asset table's resolver under another name.
 */
#include "app/embedded_assets.h"

#include "app/web_assets.h"

namespace pelnor {

platform::AssetResolver embedded_asset_resolver() { return web_asset_resolver(); }

}  // namespace pelnor
