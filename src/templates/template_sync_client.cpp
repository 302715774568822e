/*
 * Sends template file bytes to storage links by PUT and reads them back by GET, both through one
 * shared HTTP client. Every address passes link_allowed before a request is built for it,
 * including each address a download is redirected to. The GET loop follows redirects itself, hop
 * by hop, while an upload hands back whatever status it got. An HTTP error status is a normal
 * reply, so callers must check it.
 */
#include "templates/template_sync_client.h"

#include <chrono>

#include "base/text.h"

namespace pelnor::templates {

namespace {

constexpr std::chrono::seconds kRequestLimit{900};
constexpr int kMaxRedirects = 5;

base::Status link_allowed(std::string_view url) {
  if (!app::secure_or_loopback(url)) return base::fail("the storage link is not an https address");
  return {};
}

app::HttpRequest storage_request(std::string method, std::string_view url) {
  app::HttpRequest request;
  request.method = std::move(method);
  request.url = std::string(url);
  request.timeout = kRequestLimit;
  // An empty value keeps the client's own "Accept" off the wire: links are used as handed out.
  request.headers.emplace_back("Accept", "");
  return request;
}

// Location against the link it answered: absolute, or a path on the same origin.
std::string redirect_target(std::string_view from, std::string_view location) {
  // An absolute location, or one without a leading slash, is returned unchanged and meets
  // link_allowed on the next hop.
  if (location.find("://") != std::string_view::npos || !location.starts_with('/')) return std::string(location);
  const auto scheme_end = from.find("://");
  // Skips the three characters of "://" to find the first slash after the host. With "https" and a
  // one-letter host, scheme_end is 5, the search starts at 8 and path_start is 9, so the first
  // nine characters are kept.
  const auto path_start = from.find('/', scheme_end + 3);
  return std::string(from.substr(0, path_start)) + std::string(location);
}

}  // namespace

app::HttpClient& template_sync_http_client() {
  static app::HttpClient client(app::ConnectionReuse::kept);
  return client;
}

base::Result<StorageReply> storage_link_put(std::string_view url,
                                            const std::vector<std::pair<std::string, std::string>>& headers,
                                            std::string_view bytes) {
  BASE_TRY_VOID(link_allowed(url));
  app::HttpRequest request = storage_request("PUT", url);
  for (const auto& header : headers) request.headers.push_back(header);
  request.body = std::string(bytes);
  // Caps the answer at 1,048,576 bytes; its body is dropped from the reply below.
  request.max_body = 1 << 20;
  const app::HttpResponse response = BASE_TRY(template_sync_http_client().send(request));
  return StorageReply{response.status, {}};
}

base::Result<StorageReply> storage_link_get(std::string_view url) {
  std::string at(url);
  for (int hop = 0;; ++hop) {
    BASE_TRY_VOID(link_allowed(at));
    app::HttpRequest request = storage_request("GET", at);
    request.want_headers = true;
    request.max_body = kMaxTemplateFileBytes;
    app::HttpResponse response = BASE_TRY(template_sync_http_client().send(request));
    const bool redirect = response.status == 301 || response.status == 302 || response.status == 303 ||
                          response.status == 307 || response.status == 308;
    const auto location = app::http_header(response, "location");
    if (!redirect || !location) return StorageReply{response.status, std::move(response.body)};
    // Hops count from 0, so five redirects are followed with six requests, and a redirect in the
    // sixth answer fails.
    if (hop == kMaxRedirects) return base::fail("too many redirects");
    at = redirect_target(at, base::trim(*location));
  }
}

}  // namespace pelnor::templates
