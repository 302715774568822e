#include "api/handlers/handler_frame.h"

#include "account/session_check.h"
#include "api/replies.h"
#include "app/hub_runtime.h"
#include "mcp/hub_terms.h"
#include "base/fs.h"
#include "base/text.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {

// The adapter refuses a body past the Hub's cap before sending it, naming the cap.
static_assert(kBodyCap == mcp::kHubBodyCap, "the adapter and the Hub must agree on the body cap");

std::unexpected<ApiFailure> api_failure(int status, std::string message) {
  return std::unexpected(ApiFailure{status, std::move(message)});
}

std::unexpected<ApiFailure> api_refusal(std::string message) {
  return std::unexpected(ApiFailure{mcp::kRefusalStatus, std::move(message), true});
}

std::optional<ApiFailure> write_failure_refusal(std::string_view message, std::string_view path,
                                                std::string_view instead) {
  // A file that could not be read (the deck a commit edits, say) is no folder refusing a write.
  if (base::ascii_lower(message).starts_with("could not read ")) return std::nullopt;
  const auto ends_with = [&](int err) { return message.ends_with(base::errno_text(err)); };
  // The errors a file's creation, write, flush or rename gives; a write that meets one leaves the
  // file as it was (the bytes go to a temporary file first).
  // (A path that names no folder is refused before the write, in words of its own.)
  constexpr int kWriteErrors[] = {EIO, EXDEV, EBUSY, ETXTBSY, EMLINK, ESTALE, ENAMETOOLONG, ELOOP};
  std::string why;
  bool space = false;
  bool size = false;
  if (ends_with(EROFS)) {
    why = "its folder is on a read-only file system";
  } else if (ends_with(ENOSPC)) {
    why = "the disk is full";
    space = true;
  } else if (ends_with(EDQUOT)) {
    why = "the disk quota is used up";
    space = true;
  } else if (ends_with(EACCES) || ends_with(EPERM)) {
    why = "Hub may not write in its folder (permission denied)";
  } else if (ends_with(EFBIG)) {
    why = "the file would be larger than the Hub may write there (" + base::errno_text(EFBIG) + ")";
    size = true;
  } else {
    for (int err : kWriteErrors) {
      if (ends_with(err)) why = "the system did not take the write (" + base::errno_text(err) + ")";
    }
    if (why.empty()) return std::nullopt;
  }
  std::string next(instead);
  if (space) {
    next = "Free some space there, or " + next;
  } else if (size) {
    next = "Make it smaller (fewer or smaller pictures), or " + next;
  } else {
    next = base::ascii_upper(next.substr(0, 1)) + next.substr(1);
  }
  return ApiFailure{mcp::kRefusalStatus,
                    base::escape_control_chars(path) + " cannot be written: " + why + "; nothing was written. " + next + ".",
                    true};
}

Reply reply_of(const ApiResult<base::json::Json>& result) {
  if (result) return json_response(*result);
  if (result.error().refused) {
    Reply reply = json_response(base::json::Json{{std::string(mcp::kRefusalMember), result.error().message}});
    reply.status = result.error().status;
    return reply;
  }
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
