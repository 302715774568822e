#pragma once
// The MCP side's connection to the Hub's local HTTP API: finding the Hub by its port file,
// probing it, starting it (once per machine) when none answers, and the two calls that every
// tool body makes. Failures are texts written for an assistant.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/http_client.h"
#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "connectors/async_lock.h"
#include "mcp/listener_owner.h"

namespace pelnor::mcp {

// The cancellation of one call, which reaches the call only until it begins a write that the
// Hub carries out whatever becomes of the connection (a new deck): from then on the call runs to
// its end and is answered, so that nothing is made without a word. A write that the Hub drops
// when its connection closes before the write begins (a deck's commit, which may wait for the
// deck) stays cancellable: its request is abandoned, and the Hub drops it, or ends a write it had
// begun unread by a caller who asked not to hear of it.
class CallCancel {
 public:
  // Cancels the call: true, and its Hub requests are abandoned; false once a write began that
  // the Hub carries out whatever becomes of the connection.
  bool cancel();
  // The write may begin: true, and cancel() no longer reaches the call unless `droppable` (the
  // Hub drops the write when the connection closes first); false when it was cancelled first (the
  // write is then not sent).
  bool begin_write(bool droppable = false);
  // Set by cancel(): what the call's requests watch.
  std::shared_ptr<const std::atomic<bool>> flag() const { return flag_; }

 private:
  std::mutex mutex_;
  bool writing_ = false;  // a write the Hub carries out whatever becomes of the connection
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

// The context of every call from the MCP side to the Hub: one HTTP client (requests run on
// the runtime's blocking pool) and the launch lock that lets one call at a time start the Hub.
// A copy made by for_call shares both and carries the call's cancel flag: once the flag is set,
// its requests to the Hub are abandoned (their connections closed) and its waits give up.
class HubClient {
 public:
  using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

  explicit HubClient(base::Runtime& runtime);
  base::Runtime& runtime() { return *runtime_; }
  base::Clock& clock() { return runtime_->clock(); }
  app::HttpClient& http() { return shared_->http; }
  connectors::AsyncLock& launch_lock() { return shared_->launch_lock; }

  HubClient for_call(CancelFlag cancel) const;
  HubClient for_call(std::shared_ptr<CallCancel> call) const;
  // Before a request that writes: false when the call was cancelled (send nothing then); true,
  // and the call can no longer be cancelled, otherwise (also for a client of no call).
  bool begin_write() const { return !call_ || call_->begin_write(); }
  // The same for a write that the Hub drops when its connection closes before the write begins
  // (a deck's commit): a cancellation then still abandons the request, and the Hub drops it.
  bool begin_droppable_write() const { return !call_ || call_->begin_write(true); }
  // Null for a client of no call in particular.
  const CancelFlag& cancel_flag() const { return cancel_; }
  bool cancelled() const { return cancel_ && cancel_->load(); }

 private:
  struct Shared {
    app::HttpClient http{app::ConnectionReuse::kept};
    connectors::AsyncLock launch_lock;
  };
  base::Runtime* runtime_;
  std::shared_ptr<Shared> shared_;
  CancelFlag cancel_;
  std::shared_ptr<CallCancel> call_;
};

// The text a call's Hub steps end with once the call was cancelled (nobody reads it: the
// cancelled call gets no reply).
inline constexpr std::string_view kCallCancelledText = "the call was cancelled";

std::unique_ptr<HubClient> hub_client_new(base::Runtime& runtime);

// Time limits of the Hub calls; tests shorten none of them but may read them.
inline constexpr std::chrono::milliseconds kHubRequestTimeout{60'000};
inline constexpr std::chrono::milliseconds kHubProbeTimeout{800};

// "mcp-port" in the product home, or nothing when the home cannot be resolved.
std::optional<std::filesystem::path> mcp_port_file_path();
// A port file's text as a port: trimmed, optional "+", decimal 1..65535.
std::optional<std::uint16_t> mcp_parse_port_text(std::string_view text);
// The published port, or nothing. Never starts anything.
std::optional<std::uint16_t> mcp_read_port_file();

struct ProbeOutcome {
  enum class Kind { ok, status, unreachable, denied };
  Kind kind = Kind::unreachable;
  std::uint16_t status = 0;
  std::string error;
};

base::Task<ProbeOutcome> hub_probe_port(HubClient& hub, std::uint16_t port);
base::Task<bool> hub_health_probe(HubClient& hub, std::uint16_t port);

// The launch lock "mcp-launch.lock" in the product home.
std::optional<std::filesystem::path> mcp_launch_lock_path();
// True when this process may start the Hub. `now_ms` is the wall clock in ms since the epoch.
bool mcp_launch_lock_try_acquire(std::int64_t now_ms);
void mcp_launch_lock_release();

// A port of a Hub that has just answered, or the message for the assistant.
base::Task<base::Result<std::uint16_t>> hub_ensure_running(HubClient& hub);

// GET / POST to http://127.0.0.1:<port><path> with the token header when there is a token.
// A request naming a chart (its body's or query's window_label) that the Hub answers as not
// open fails with a refusal that names the chart_ref and how to find the open ones.
base::Task<base::Result<base::json::Json>> hub_get_json(HubClient& hub, std::uint16_t port, std::string path);
base::Task<base::Result<base::json::Json>> hub_post_json(HubClient& hub, std::uint16_t port, std::string path,
                                                         base::json::Json body);
// The same POST with a client time-out of its own (calls that may run longer than the default).
base::Task<base::Result<base::json::Json>> hub_post_json_within(HubClient& hub, std::uint16_t port, std::string path,
                                                                base::json::Json body, std::chrono::milliseconds timeout);
// The same POST for a request that writes (a commit): sent at most once, on a connection of its
// own; failures read with hub_write_failure_text.
base::Task<base::Result<base::json::Json>> hub_post_write(HubClient& hub, std::uint16_t port, std::string path,
                                                          base::json::Json body, std::chrono::milliseconds timeout);
// The refusal of a request body larger than the Hub takes (kHubBodyCap), naming both sizes and what
// to send instead.
std::string hub_body_too_large_text(std::size_t bytes);

// What a lost commit's answer asks the assistant to look at before sending it again.
inline constexpr std::string_view kInspectBeforeRetry =
    "inspect the result, for a deck with inspect_presentation, before sending these edits again";

// The failure text of a request to `path` that writes (a commit, a new deck or chart, a save):
// when the request went out and its answer was lost (the connection closed or timed out), the Hub
// may have carried it out, so the text says so and asks for `look_first` (what to look at before
// any retry); a connection that could not be made says nothing was sent; other failures stand as
// they are.
std::string hub_write_failure_text(std::string_view path, std::string error,
                                   std::string_view look_first = kInspectBeforeRetry);
// A reply that arrived: its JSON, or "invalid JSON from ..." / "HTTP <status> from ...", or for a
// refusal the Hub typed as one (kRefusalStatus with {"refused": text}) and for a request it turned
// down as it stands (400, its "error" or its body) "refused: <text>". A body
// past kHubBodyCap is never sent: its call fails with hub_body_too_large_text.
base::Result<base::json::Json> hub_read_reply(const app::HttpResponse& reply, std::string_view path);
void mcp_debug_log_timing(std::string_view method, std::string_view path, base::SteadyTime start,
                          base::Clock& clock);

}  // namespace pelnor::mcp
