/*
 * Sends signed-in requests to the account service and turns failures into one line of text.
 * hub_request takes the token from the session code, checks method and address, adds the headers
 * and sends. A refused reply becomes three status digits, a space and the message found by
 * hub_refusal_message. hub_error_message relies on exactly that shape to pick the text for the
 * user, so the two must change together.
 */
#include "account/hub_request.h"

#include <fmt/format.h>

#include "account/session.h"
#include "app/http_client.h"
#include "app/product_hosts.h"
#include "app/tool_environment.h"
#include "base/text.h"

namespace pelnor::account {

namespace {

// Counts characters, not bytes, by reading each length from the UTF-8 lead byte, so none is cut in
// half: 3 characters of "naïve" are 4 bytes. The text must be valid UTF-8; a length that passes
// the end is clamped.
std::string take_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    i = std::min(text.size(), i + len);
    ++count;
  }
  return std::string(text.substr(0, i));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string hub_base_url() {
  if (auto url = app::account_service_url_override()) return *url;
  return app::account_service_builtin_url(app::mcp_tool_environment() == app::ToolEnvironment::acceptance);
}

std::string hub_refusal_message(const base::json::Json& reply, std::string_view body_text) {
  if (reply.is_object()) {
    if (auto errors = reply.find("errors"); errors != reply.end() && errors->is_object() && !errors->empty()) {
      // nlohmann::json keeps keys in byte order: the first member is the one that sorts first.
      const base::json::Json* value = &errors->begin().value();
      // A field's errors may be a list or plain text: a list holding "taken" gives "taken". An
      // empty list or another type falls through to "message".
      if (value->is_array() && !value->empty()) value = &(*value)[0];
      if (value->is_string()) return value->get<std::string>();
    }
    if (auto message = reply.find("message"); message != reply.end() && message->is_string())
      return message->get<std::string>();
  }
  return take_chars(body_text, 200);
}

std::vector<std::pair<std::string, std::string>> hub_request_headers(std::string_view token) {
  return {{"Authorization", "Bearer " + std::string(token)},
          {"Accept", "application/json"},
          {"X-Halvestrom-Client", "hub"},
          {"X-Hub-Brand", "pelnor"}};
}

base::Result<base::json::Json> hub_request(const platform::AppHandle& app, std::string_view method,
                                           std::string_view path, const std::optional<base::json::Json>& body,
                                           bool via_agent) {
  auto token = session_token(app);
  if (!token) return base::fail("Sign in to Halvestrom first.");
  if (!app::http_method_valid(method)) return base::fail("invalid HTTP method");
  std::string base = hub_base_url();
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The bearer token travels only over TLS or to this machine.
  if (!app::secure_or_loopback(base))
    return base::fail("Halvestrom could not be reached: the account service address must use https");

  app::HttpRequest request;
  request.method = std::string(method);
  request.url = base + std::string(path);
  request.timeout = app::http_limits().shared_request;
  request.headers = hub_request_headers(*token);
  if (via_agent) request.headers.emplace_back("X-Halvestrom-Via-Agent", "1");
  if (body) {
    request.body = base::json::write(*body);
    request.headers.emplace_back("Content-Type", "application/json");
  }
  const app::HttpResponse response =
      BASE_TRY_CONTEXT(app::shared_http_client().send(request), "Halvestrom could not be reached: ");

  std::string text = base::utf8_lossy(response.body);
  base::json::Json value = nullptr;
  if (!text.empty()) {
    // A body that is not JSON leaves null. A 2xx reply then still succeeds with null, and a
    // refusal falls back to the raw text.
    if (auto parsed = base::json::parse(text)) value = std::move(*parsed);
  }
  if (response.status >= 200 && response.status <= 299) return value;
  return base::fail(fmt::format("{:03} {}", response.status, hub_refusal_message(value, text)));
}

std::string hub_error_message(std::string_view error) {
  // The first space must sit at index 3, after three digits. "403 Not allowed" matches and ends as
  // "Not allowed"; "Halvestrom could not be reached" has its first space later and is returned
  // unchanged.
  bool status_form = error.size() >= 4 && error.find(' ') == 3 && is_digit(error[0]) &&
                     is_digit(error[1]) && is_digit(error[2]);
  if (!status_form) return std::string(error);
  if (error.starts_with("404")) {
    // The service's own wording decides which kind of 404 this is: an unsupported route or an item
    // that is gone.
    if (error.find("route") != std::string_view::npos)
      return "This Halvestrom server does not support this yet. Update Hub or try again after the next release.";
    return "That is no longer shared with you.";
  }
  return std::string(error.substr(4));
}

}  // namespace pelnor::account
