#pragma once
// Every request from the Hub to the account service's REST API: base address, session,
// identifying headers, bearer token, optional JSON body, and one line of text for any failure
// ("Sign in to Halvestrom first.", "invalid HTTP method", "Halvestrom could not be reached: {}"
// or the status's three digits, a space and the service's message). Blocking: call it on the
// blocking pool or a worker.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::account {

// HALVESTROM_URL, else HALVESTROM_HUB_URL (trimmed, trailing "/" removed), else the built-in
// acceptance or production address.
std::string hub_base_url();

// The fixed headers of every signed-in request to the account service, in their order.
std::vector<std::pair<std::string, std::string>> hub_request_headers(std::string_view token);

base::Result<base::json::Json> hub_request(const platform::AppHandle& app, std::string_view method,
                                           std::string_view path, const std::optional<base::json::Json>& body,
                                           bool via_agent);

inline base::Result<base::json::Json> hub_call(const platform::AppHandle& app, std::string_view method,
                                               std::string_view path,
                                               const std::optional<base::json::Json>& body = std::nullopt) {
  return hub_request(app, method, path, body, false);
}

// The text shown to the user for an error of hub_request.
std::string hub_error_message(std::string_view error);

// The message of a refused reply (status outside 2xx): "errors", then "message", else the
// first 200 characters of the body.
std::string hub_refusal_message(const base::json::Json& reply, std::string_view body_text);

}  // namespace pelnor::account
