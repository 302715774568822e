#pragma once
// The forms of the local API's answers: the JSON reply (compact, object members sorted by
// their keys' bytes), the typed reply of GET /mcp/get (members in declaration order, nulls
// kept) and the plain-text failure of a route.
#include <optional>
#include <string>
#include <string_view>

#include "api/http_types.h"
#include "base/json.h"

namespace pelnor::api {

// 200, "application/json", the value written compactly. (The writer cannot fail: a NaN or an
// infinity is written as null, so no 500 serialisation failure arises.)
Reply json_response(const base::json::Json& value);

// The handler's status, "text/plain; charset=utf-8", the message as the whole body.
Reply failure_reply(int status, std::string message);

struct ChartGetReply {
  std::string status;
  std::optional<std::string> window_label;
  std::optional<std::string> json_path;
  std::optional<std::string> png_path;
  base::json::Json chart_data;
};
Reply chart_get_reply(const ChartGetReply& reply);

// The capability error text of the tool layer is app::mcp_capability_error (app/chart_ref.h):
// the tool layer stands below this one and uses it too.

}  // namespace pelnor::api
