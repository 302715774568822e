#include "google/google_send.h"

#include <chrono>

#include "app/hub_runtime.h"
#include "base/json.h"
#include "base/text.h"
#include "google/google_tokens.h"

namespace pelnor::google {

using base::json::Json;

std::string google_json_text(const Json& value, std::string_view pointer) {
  const Json* at = &value;
  std::size_t start = 1;
  while (start <= pointer.size() && !pointer.empty()) {
    const std::size_t end = std::min(pointer.find('/', start), pointer.size());
    const std::string key(pointer.substr(start, end - start));
    if (!at->is_object()) return {};
    auto it = at->find(key);
    if (it == at->end()) return {};
    at = &*it;
    start = end + 1;
  }
  return at->is_string() ? at->get<std::string>() : std::string();
}

GoogleResult<Json> google_api_send(const GoogleCall& call, std::string_view file_id, std::string_view method,
                                   std::string_view url, const std::optional<Json>& body) {
  bool retried_after_401 = false;
  int quota_retries = 0;
  for (;;) {
    const std::string token = BASE_TRY(google_access_token(call, file_id));
    app::HttpRequest request;
    request.method = std::string(method);
    request.url = std::string(url);
    request.timeout = app::http_limits().shared_request;
    request.headers.emplace_back("Authorization", "Bearer " + token);
    if (body) {
      request.body = base::json::write(*body);
      request.headers.emplace_back("Content-Type", "application/json");
    }
    const app::HttpResponse response = BASE_TRY(google_http_send(request));
    Json reply = google_reply_json(response);
    if (response.status >= 200 && response.status <= 299) return reply;

    std::string message = google_json_text(reply, "/error/message");
    const auto status = static_cast<std::uint16_t>(response.status);
    switch (response.status) {
      case 400:
        if (google_json_text(reply, "/error/status") == "FAILED_PRECONDITION" &&
            base::ascii_lower(message).find("revision") != std::string::npos)
          return std::unexpected(GoogleError::revision_conflict());
        return std::unexpected(GoogleError::api(status, std::move(message)));
      case 401:
        if (retried_after_401) return std::unexpected(GoogleError::api(status, std::move(message)));
        google_token_cache_evict(file_id);
        retried_after_401 = true;
        continue;
      case 403:
        google_token_cache_evict(file_id);
        return std::unexpected(GoogleError::api(status, std::move(message)));
      case 404:
        return std::unexpected(GoogleError::not_found("presentation " + std::string(file_id) +
                                                      " (or it is not shared with this Google account)"));
      case 429:
        if (quota_retries == 2) return std::unexpected(GoogleError::quota());
        ++quota_retries;
        if (!app::hub_runtime().sleep(std::chrono::seconds(4 * quota_retries)))
          return std::unexpected(GoogleError::quota());
        continue;
      default: return std::unexpected(GoogleError::api(status, std::move(message)));
    }
  }
}

}  // namespace pelnor::google
