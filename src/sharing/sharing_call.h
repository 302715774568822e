#pragma once
// The pages' pass-through calls to the account service's project, audit-event and member routes,
// limited to an allow-list of methods and paths. A call that changes something is followed by a
// sharing sync, so the page sees the refreshed sharing state when its call returns.
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::sharing {

// The allow-list alone: GET on project paths, "/api/audit-events" and
// "/api/organization/members"; PUT, POST, PATCH and DELETE on project paths. The query is not
// judged; method and path are compared exactly.
bool sharing_path_allowed(std::string_view method, std::string_view path);

// The allow-list and the path's own form: no "..", no segment that decodes to "." or "..", and
// no segment whose decoding holds "/", "\", "%" or a control character (so that no encoding
// reaches another route).
bool sharing_call_permitted(std::string_view method, std::string_view path);

// Body of the command `sharing_call`: the service's JSON reply (null when empty or not JSON), or
// the text for the user.
base::Result<base::json::Json> sharing_call(const platform::AppHandle& app, std::string_view method,
                                            std::string_view path, const std::optional<base::json::Json>& body,
                                            bool via_agent);

}  // namespace pelnor::sharing
