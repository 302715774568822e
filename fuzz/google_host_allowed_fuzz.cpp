// Fuzzes the picture host check with any address, on the production endpoints.
// Checks: nothing crashes; an allowed address is https and its host is an allowed domain or
// ends with "." and one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/text.h"
#include "base/web_url.h"
#include "google/google_picture_hosts.h"

FUZZ_TARGET(google_host_allowed_fuzz) {
  static const pelnor::google::GoogleEndpoints endpoints{
      "https://slides.googleapis.com", "https://docs.googleapis.com", "https://www.googleapis.com",
      {"googleusercontent.com", "google.com", "googleapis.com"}, "storage.googleapis.com", ""};
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  if (!pelnor::google::google_host_allowed(url, endpoints)) return 0;
  const auto parsed = base::web_url_parse(url);
  if (!parsed || parsed->scheme != "https" || !parsed->host) std::abort();
  const std::string host = base::ascii_lower(*parsed->host);
  bool listed = false;
  for (const auto& d : endpoints.picture_domains) listed = listed || host == d || host.ends_with("." + d);
  if (!listed) std::abort();
  return 0;
}
