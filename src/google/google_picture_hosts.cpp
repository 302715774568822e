/*
 * Decides from scheme and host whether a picture address may be fetched, lowering the address's
 * host before comparing.
 */
#include "google/google_picture_hosts.h"

#include "base/text.h"
#include "base/web_url.h"

namespace pelnor::google {

bool google_host_allowed(std::string_view url, const GoogleEndpoints& endpoints) {
  const auto parsed = base::web_url_parse(url);
  if (!parsed) return false;
  const std::string host = base::ascii_lower(parsed->host.value_or(""));
  const bool plain_test_host =
      parsed->scheme == "http" && !endpoints.plain_http_host.empty() && host == base::ascii_lower(endpoints.plain_http_host);
  if (parsed->scheme != "https" && !plain_test_host) return false;
  for (const std::string& domain : endpoints.picture_domains) {
    if (host == domain) return true;
    // With "example.com" listed, "a.example.com" passes and "badexample.com" fails on the dot; the
    // size test keeps the index from wrapping below zero.
    if (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.')
      return true;
  }
  return false;
}

}  // namespace pelnor::google
