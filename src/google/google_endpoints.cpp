/*
 * Builds the set of origins and hosts that Google requests go to, and escapes ids for their paths.
 * The decision sits in a function that takes the test origin and the mode as arguments; a wrapper
 * reads both from the process and logs a rejected setting. Production values are filled in first
 * and overwritten once the test origin has passed every check, so a rejected origin still yields a
 * complete set.
 */
#include "google/google_endpoints.h"

#include <atomic>
#include <cstdlib>

#include "app/app_paths.h"
#include "app/http_client.h"
#include "app/product_hosts.h"
#include "base/log.h"
#include "base/text.h"
#include "base/web_url.h"

namespace pelnor::google {

GoogleEndpoints google_production_endpoints() {
  GoogleEndpoints e;
  e.slides_origin = app::https_origin(app::kGoogleSlidesApi);
  e.docs_origin = app::https_origin(app::kGoogleDocsApi);
  e.drive_origin = app::https_origin(app::kGoogleDriveApi);
  for (std::string_view d : app::kGooglePictureDomains) e.picture_domains.emplace_back(d);
  e.storage_host = std::string(app::kGoogleCloudStorage);
  return e;
}

EndpointChoice google_endpoints_for(std::optional<std::string_view> test_origin, bool evaluation_mode) {
  EndpointChoice choice{google_production_endpoints(), std::nullopt};
  if (!test_origin) return choice;
  if (!evaluation_mode) {
    choice.ignored = "HALVESTROM_TEST_GOOGLE_URL is ignored outside evaluation mode";
    return choice;
  }
  std::string_view origin = base::trim(*test_origin);
  while (origin.ends_with('/')) origin.remove_suffix(1);
  const auto url = base::web_url_parse(origin);
  if (!url || url->scheme != "http" || !url->host || url->path.size() > 1 || url->query || url->fragment ||
      !url->username.empty() || !app::secure_or_loopback(origin)) {
    choice.ignored = "HALVESTROM_TEST_GOOGLE_URL is ignored: it must be a loopback http origin";
    return choice;
  }
  const std::string base = base::web_url_origin(*url);
  choice.endpoints.slides_origin = base;
  choice.endpoints.docs_origin = base;
  choice.endpoints.drive_origin = base;
  choice.endpoints.picture_domains = {*url->host};
  choice.endpoints.plain_http_host = *url->host;
  return choice;
}

GoogleEndpoints google_endpoints() {
  const char* raw = std::getenv("HALVESTROM_TEST_GOOGLE_URL");
  std::optional<std::string_view> test_origin;
  // An empty variable counts as unset, so it causes no message.
  if (raw != nullptr && *raw != '\0') test_origin = raw;
  EndpointChoice choice = google_endpoints_for(test_origin, app::eval_home_override().has_value());
  static std::atomic<bool> reported{false};
  // exchange returns the previous value, so when several threads arrive together just one of them
  // logs.
  if (choice.ignored && !reported.exchange(true)) base::log("google", *choice.ignored);
  return std::move(choice.endpoints);
}

std::string google_path_segment(std::string_view id) {
  std::string out;
  out.reserve(id.size());
  // For "a/b:c" this yields "a%2Fb:c".
  for (char c : id) {
    if (c == ':') {
      out += c;
    } else {
      out += base::percent_encode(std::string_view(&c, 1));
    }
  }
  return out;
}

}  // namespace pelnor::google
