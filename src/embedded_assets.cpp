#include "embedded_assets.h"

#include <array>
#include <string>

#include "app_config.h"

namespace pelnor {
namespace {

constexpr std::array<std::string_view, 6> kPages = {"index.html",       "popover.html",     "control-panel.html",
                                                    "connections.html", "spreadsheet.html", "presenter.html"};

}  // namespace

platform::AssetResolver embedded_asset_resolver() {
  return [](std::string_view path) -> std::optional<platform::Asset> {
    if (const std::size_t q = path.find_first_of("?#"); q != std::string_view::npos) path = path.substr(0, q);
    if (path.empty()) path = "index.html";
    for (std::string_view page : kPages) {
      if (page != path) continue;
      std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Pelnor</title></head><body data-page=\"" +
                         std::string(page) + "\"></body></html>";
      platform::Asset asset;
      asset.bytes.assign(html.begin(), html.end());
      asset.mime_type = "text/html";
      asset.csp = content_security_policy();
      return asset;
    }
    return std::nullopt;
  };
}

}  // namespace pelnor
