#include "api/handlers/handler_frame.h"

#include "account/session_check.h"
#include "api/replies.h"
#include "app/hub_runtime.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {

std::unexpected<ApiFailure> api_failure(int status, std::string message) {
  return std::unexpected(ApiFailure{status, std::move(message)});
}

Reply reply_of(const ApiResult<base::json::Json>& result) {
  if (result) return json_response(*result);
  return failure_reply(result.error().status, result.error().message);
}

base::Task<std::optional<ApiFailure>> session_refusal(platform::AppHandle app) {
  // The check may ask the account service over the network: off the async workers.
  // Named before it is awaited: g++ 12 may destroy the temporaries of a co_await expression twice.
  auto check = [app] { return account::session_require_valid(app); };
  auto checking = app::hub_runtime().async().run_blocking(std::move(check));
  auto checked = co_await std::move(checking);
  if (checked) co_return std::nullopt;
  co_return ApiFailure{checked.error().status, std::move(checked.error().body)};
}

bool window_exists(const platform::AppHandle& app, const std::string& label) {
  auto w = app.window(label);
  return w && w->exists();
}

ApiResult<void> record_handed_window(const platform::AppHandle& app, const std::string& label,
                                     std::optional<std::string> png_path, base::json::Json chart_data) {
  auto state = windows::app_state(app);
  {
    auto results = state->mcp_results.lock();
    if (!results) return api_failure(500, "failed to lock mcp results");
    windows::WindowSaveResult saved;
    saved.path = std::move(png_path);
    (**results)[label] = std::move(saved);
  }
  auto data = state->mcp_chart_data.lock();
  if (!data) return api_failure(500, "failed to lock mcp chart data");
  (**data)[label] = std::move(chart_data);
  return {};
}

}  // namespace pelnor::api::handlers
