#pragma once
// What the chart handlers share: the reply of a body's result, the account check run on the
// blocking pool, the record a route was given, the handler of a record route, and the small map
// updates every opener makes.
#include <optional>
#include <string>
#include <variant>

#include "api/chart_ops.h"
#include "api/http_types.h"
#include "api/router.h"
#include "base/async.h"
#include "base/json.h"
#include "platform/shell/app.h"

namespace pelnor::api::handlers {

std::unexpected<ApiFailure> api_failure(int status, std::string message);
// A refusal: 422 with {"refused": message}; the message says why and what to do instead.
std::unexpected<ApiFailure> api_refusal(std::string message);

// A failure to write a file that is the machine's and not the Hub's to mend (a read-only file
// system, a folder Hub may not write in, a full disk or quota, the file-size limit, an error of
// the disk or any other error a write meets), recognised by the system's text that ends
// `message`: the refusal that says so, names `path` and then `instead`, what to do instead (lower
// case, no full stop: "choose a file_path in a folder you can write to"). Nothing for any other
// failure.
std::optional<ApiFailure> write_failure_refusal(std::string_view message, std::string_view path, std::string_view instead);

// 200 with the value, or the failure as plain text (a refusal as its JSON body).
Reply reply_of(const ApiResult<base::json::Json>& result);

// The account check; nothing when the caller may go on, else the 401 refusal.
base::Task<std::optional<ApiFailure>> session_refusal(platform::AppHandle app);

template <class Record>
const Record& record_of(const ApiCall& call) {
  return std::get<Record>(*call.record);
}

// The handler of a route whose body takes the route's record and answers a result.
template <class Record>
Handler route(base::Task<ApiResult<base::json::Json>> (*body)(platform::AppHandle, Record)) {
  return [body](ApiCall call) -> base::Task<Reply> {
    auto done = body(call.app, record_of<Record>(call));
    co_return reply_of(co_await std::move(done));
  };
}

// A window with this label exists now.
bool window_exists(const platform::AppHandle& app, const std::string& label);

// Stores {no paths, not cancelled} in "mcp results" and the chart data in "mcp chart data" for
// a window handed out by the local API; one lock after the other. A png path is recorded when
// the window shows a saved picture. Failures: (500, "failed to lock mcp results"),
// (500, "failed to lock mcp chart data").
ApiResult<void> record_handed_window(const platform::AppHandle& app, const std::string& label,
                                     std::optional<std::string> png_path, base::json::Json chart_data);

}  // namespace pelnor::api::handlers
