#include "sharing/sharing_call.h"

#include <string>

#include "account/hub_request.h"
#include "base/text.h"
#include "sharing/sharing_sync.h"

namespace pelnor::sharing {

namespace {

bool is_project_path(std::string_view path) { return path == "/api/projects" || path.starts_with("/api/projects/"); }

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool has_control(std::string_view text) {
  bool found = false;
  base::for_each_scalar(text, [&](char32_t c) { found = found || is_control(c); });
  return found;
}

// A segment that, decoded once, names the folder itself or its parent, or that carries a
// separator, a further escape or a control character.
bool segment_refused(std::string_view segment) {
  const std::string decoded = base::percent_decode_lossy(segment);
  if (decoded == "." || decoded == "..") return true;
  if (decoded.find_first_of("/\\%") != std::string::npos) return true;
  return has_control(decoded);
}

}  // namespace

bool sharing_path_allowed(std::string_view method, std::string_view path) {
  path = path.substr(0, path.find('?'));
  if (method == "GET") {
    return is_project_path(path) || path == "/api/audit-events" || path == "/api/organization/members";
  }
  if (method == "PUT" || method == "POST" || method == "PATCH" || method == "DELETE") return is_project_path(path);
  return false;
}

bool sharing_call_permitted(std::string_view method, std::string_view path) {
  if (!sharing_path_allowed(method, path)) return false;
  if (path.find("..") != std::string_view::npos || has_control(path)) return false;
  const std::string_view judged = path.substr(0, path.find('?'));
  if (judged.find('\\') != std::string_view::npos) return false;
  std::size_t start = 1;  // the allow-list made sure the path begins with "/"
  while (start <= judged.size()) {
    const std::size_t end = std::min(judged.find('/', start), judged.size());
    if (segment_refused(judged.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

base::Result<base::json::Json> sharing_call(const platform::AppHandle& app, std::string_view method,
                                            std::string_view path, const std::optional<base::json::Json>& body,
                                            bool via_agent) {
  const std::string upper = base::ascii_upper(method);
  if (!sharing_call_permitted(upper, path)) return base::fail("Hub does not make that call.");
  const std::optional<base::json::Json> sent = body && !body->is_null() ? body : std::nullopt;
  auto reply = account::hub_request(app, upper, path, sent, via_agent);
  if (!reply) return base::fail(account::hub_error_message(reply.error()));
  // The page should see the sharing state its change led to; the sync reports its own failure.
  if (upper != "GET") (void)sharing_sync_and_notify(app);
  return std::move(*reply);
}

}  // namespace pelnor::sharing
