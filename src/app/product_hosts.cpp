/*
 * Builds the addresses of the product's services from the host constants and reads the
 * environment's override of the account service.
 */
#include "app/product_hosts.h"

#include <cstdlib>

#include "base/text.h"

namespace pelnor::app {
namespace {

std::optional<std::string> url_from(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr || !base::is_valid_utf8(raw)) return std::nullopt;
  std::string_view v = base::trim(raw);
  while (!v.empty() && v.back() == '/') v.remove_suffix(1);
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::string https_origin(std::string_view host) { return "https://" + std::string(host); }

std::string account_service_builtin_url(bool acceptance) {
  return https_origin(acceptance ? kAccountServiceAcceptance : kAccountService);
}

std::optional<std::string> account_service_url_override() {
  if (auto url = url_from("HALVESTROM_URL")) return url;
  return url_from("HALVESTROM_HUB_URL");
}

std::string updater_endpoint() {
  return https_origin(kMakerSite) + "/downloads/pelnor/latest-{{target}}-{{arch}}.json";
}

}  // namespace pelnor::app
