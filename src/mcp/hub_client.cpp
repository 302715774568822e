#include "mcp/hub_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>

#include "app/app_paths.h"
#include "app/chart_ref.h"
#include "app/hub_lock.h"
#include "app/mcp_token.h"
#include "base/fs.h"
#include "base/json_member.h"
#include "base/text.h"
#include "mcp/debug_log.h"
#include "mcp/diagnostics.h"
#include "mcp/hub_terms.h"
#include "mcp/launch.h"
#include "mcp/listener_owner.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;
using namespace std::chrono_literals;

constexpr std::uint64_t kSmallFileCap = 64 * 1024;
constexpr std::int64_t kStaleLockMs = 30'000;
constexpr auto kPortWait = 30s;
constexpr auto kAdoptWait = 3s;
constexpr auto kPollInterval = 100ms;

long long elapsed_ms(base::Clock& clock, base::SteadyTime start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
}

std::string url_for(std::uint16_t port, std::string_view path) {
  return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

// Steps of the token's way: only a listener of this user gets a request.
std::optional<std::string> refuse_foreign(std::uint16_t port) { return foreign_listener_error(port); }

// Not a coroutine: the request is owned by the blocking job, never by a coroutine frame.
base::Task<base::Result<app::HttpResponse>> send_request(HubClient& hub, std::shared_ptr<const app::HttpRequest> request) {
  return hub.runtime().run_blocking([&hub, request] { return hub.http().send(*request); });
}

std::shared_ptr<app::HttpRequest> make_request(const std::string& method, std::string url,
                                                    const std::optional<Json>& body,
                                                    std::chrono::milliseconds timeout = kHubRequestTimeout,
                                                    HubClient::CancelFlag cancel = nullptr) {
  auto request = std::make_shared<app::HttpRequest>();
  request->cancel = std::move(cancel);
  request->method = method;
  request->url = std::move(url);
  request->timeout = timeout;
  if (body) {
    request->body = base::json::write(*body);
    request->headers.emplace_back("Content-Type", "application/json");
  }
  if (auto token = app::mcp_token_read()) request->headers.emplace_back("X-Halvestrom-Token", *token);
  return request;
}

// Whole megabytes and a tenth, for a size an assistant reads.
std::string megabytes_text(std::size_t bytes) {
  const std::size_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

}  // namespace

std::string hub_body_too_large_text(std::size_t bytes) {
  return "refused: this call's data is " + megabytes_text(bytes) + " (" + std::to_string(bytes) +
         " bytes) and the Hub takes at most " + megabytes_text(kHubBodyCap) + " (" + std::to_string(kHubBodyCap) +
         " bytes) in one call; keep texts such as titles and labels short, pass large chart data as a file "
         "(chart_data_path) or split it over several calls";
}

std::string hub_write_failure_text(std::string_view path, std::string error, std::string_view look_first) {
  // A request that the Hub's stop kept from being carried out, the write called off before it
  // replaced its file or the request refused as it arrived, wrote nothing.
  if (error.starts_with("HTTP 503 ") && error.find(" from " + std::string(path) + ": " + std::string(kHubStoppingText)) != std::string::npos) {
    return error + "\nstatus: not written (the Hub stopped before writing it; send it again once the Hub runs)";
  }
  // Only the transport's failures begin so; a listener of another user is refused unasked.
  const std::string lost = "request to " + std::string(path) + " failed: ";
  if (!error.starts_with(lost) || error.find("is served by another user's process") != std::string::npos) return error;
  // A connection that was never made carried nothing: the Hub cannot have written it.
  if (error.find("Couldn't connect to server") != std::string::npos) {
    return error + "\nstatus: not written (the Hub could not be reached, so nothing was sent; the edits can be sent "
                   "again once it answers)";
  }
  return error + "\nstatus: unknown (the request reached the Hub and its answer was lost: the Hub may have written it; " +
         std::string(look_first) + ")";
}

namespace {

// The chart a request names: the body's "window_label", else the query's; nothing for others.
std::optional<std::string> chart_named(std::string_view path, const std::optional<Json>& body) {
  if (body) {
    if (auto label = base::json::string_member(*body, "window_label")) return label;
  }
  const std::size_t query = path.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  for (std::string_view rest = path.substr(query + 1); !rest.empty();) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    if (pair.starts_with("window_label=")) return base::percent_decode_lossy(pair.substr(13));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// A chart the Hub does not know: a window or session closed since its reference was handed out,
// or a reference mistyped. The Hub says so with 404: for a window or bridge session in a few
// words of its own (no window, a chart not open, no session), named here by the caller's
// reference; for a chart of a file or deck in a sentence that names it and what to do, which
// stands. Either is the refusal it is.
std::optional<std::string> unknown_chart_refusal(const app::HttpResponse& reply, const std::optional<std::string>& ref) {
  if (reply.status != 404 || !ref) return std::nullopt;
  const std::string body(base::trim(base::utf8_lossy(reply.body)));
  const app::ChartRefKind kind = app::chart_ref_classify(*ref).kind;
  if ((kind == app::ChartRefKind::pptx_file || kind == app::ChartRefKind::gslides) && !body.empty() &&
      !body.starts_with("Unknown tool: ")) {
    return "refused: " + body;
  }
  const bool unknown = body.starts_with("window not found") ||
                       (body.starts_with("chart ") && body.ends_with(" is not open")) ||
                       body.starts_with("CE session not found: ") || body.starts_with("PowerPoint session not found: ");
  if (!unknown) return std::nullopt;
  return "refused: no chart with chart_ref \"" + base::escape_control_chars(*ref) +
         "\" is open in the Hub: it was closed (or its session ended), or the reference is mistyped. list_charts names "
         "the open charts with their chart_ref.";
}

base::Task<base::Result<Json>> hub_call(HubClient& hub, std::uint16_t port, std::string method, std::string path,
                                        std::optional<Json> body,
                                        std::chrono::milliseconds timeout = kHubRequestTimeout, bool once = false) {
  const base::SteadyTime start = hub.clock().now();
  const std::optional<std::string> chart = chart_named(path, body);
  if (auto foreign = refuse_foreign(port)) co_return base::fail("request to " + path + " failed: " + *foreign);
  if (hub.cancelled()) co_return base::fail("request to " + path + " failed: " + std::string(kCallCancelledText));
  auto request = make_request(method, url_for(port, path), body, timeout, hub.cancel_flag());
  request->send_once = once;
  // Hub would refuse it unread: said here with the cap and what to send instead.
  if (request->body && request->body->size() > kHubBodyCap) co_return base::fail(hub_body_too_large_text(request->body->size()));
  auto reply = co_await send_request(hub, std::move(request));
  if (!reply) co_return base::fail("request to " + path + " failed: " + reply.error());
  auto unknown = unknown_chart_refusal(*reply, chart);
  base::Result<Json> out = unknown ? base::Result<Json>(base::fail(std::move(*unknown))) : hub_read_reply(*reply, path);
  mcp_debug_log_timing(method, path, start, hub.clock());
  co_return out;
}

}  // namespace

HubClient::HubClient(base::Runtime& runtime) : runtime_(&runtime), shared_(std::make_shared<Shared>()) {}

HubClient HubClient::for_call(CancelFlag cancel) const {
  HubClient copy = *this;
  copy.cancel_ = std::move(cancel);
  copy.call_.reset();
  return copy;
}

HubClient HubClient::for_call(std::shared_ptr<CallCancel> call) const {
  HubClient copy = *this;
  copy.cancel_ = call->flag();
  copy.call_ = std::move(call);
  return copy;
}

bool CallCancel::cancel() {
  std::lock_guard lock(mutex_);
  if (writing_) return false;
  flag_->store(true);
  return true;
}

bool CallCancel::begin_write(bool droppable) {
  std::lock_guard lock(mutex_);
  if (flag_->load()) return false;
  writing_ = writing_ || !droppable;
  return true;
}

std::unique_ptr<HubClient> hub_client_new(base::Runtime& runtime) { return std::make_unique<HubClient>(runtime); }

std::optional<std::filesystem::path> mcp_port_file_path() {
  auto home = app::product_home_dir();
  if (!home) return std::nullopt;
  return *home / "mcp-port";
}

std::optional<std::uint16_t> mcp_parse_port_text(std::string_view text) {
  text = base::trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> mcp_read_port_file() {
  auto path = mcp_port_file_path();
  if (!path) return std::nullopt;
  auto bytes = base::read_file_bounded(*path, kSmallFileCap);
  if (!bytes || !base::is_valid_utf8(*bytes)) return std::nullopt;
  return mcp_parse_port_text(*bytes);
}

namespace {
std::shared_ptr<const app::HttpRequest> probe_request(std::uint16_t port) {
  auto request = std::make_shared<app::HttpRequest>();
  request->url = url_for(port, "/mcp/port");
  request->timeout = kHubProbeTimeout;
  return request;
}
}  // namespace

base::Task<ProbeOutcome> hub_probe_port(HubClient& hub, std::uint16_t port) {
  if (auto foreign = foreign_listener_error(port)) {
    co_return ProbeOutcome{.kind = ProbeOutcome::Kind::unreachable, .status = 0, .error = *foreign};
  }
  auto reply = co_await send_request(hub, probe_request(port));
  if (!reply) {
    const bool denied = mcp_classify_network_error(reply.error()) || mcp_detect_sandbox();
    co_return ProbeOutcome{.kind = denied ? ProbeOutcome::Kind::denied : ProbeOutcome::Kind::unreachable,
                           .status = 0,
                           .error = reply.error()};
  }
  const auto status = static_cast<std::uint16_t>(reply->status);
  if (reply->status >= 200 && reply->status <= 299) co_return ProbeOutcome{.kind = ProbeOutcome::Kind::ok, .status = status, .error = {}};
  co_return ProbeOutcome{.kind = ProbeOutcome::Kind::status, .status = status, .error = {}};
}

base::Task<bool> hub_health_probe(HubClient& hub, std::uint16_t port) {
  const base::SteadyTime start = hub.clock().now();
  const ProbeOutcome outcome = co_await hub_probe_port(hub, port);
  const std::string p = std::to_string(port);
  const std::string ms = std::to_string(elapsed_ms(hub.clock(), start));
  switch (outcome.kind) {
    case ProbeOutcome::Kind::ok:
      co_return true;
    case ProbeOutcome::Kind::unreachable:
      mcp_debug_log("health probe " + p + " unreachable after " + ms + "ms: " + outcome.error);
      break;
    case ProbeOutcome::Kind::denied:
      mcp_debug_log("health probe " + p + " blocked after " + ms + "ms: " + outcome.error);
      break;
    case ProbeOutcome::Kind::status:
      mcp_debug_log("health probe " + p + " answered HTTP " + std::to_string(outcome.status) + " after " + ms + "ms");
      break;
  }
  co_return false;
}

std::optional<std::filesystem::path> mcp_launch_lock_path() {
  auto home = app::product_home_dir();
  if (!home) return std::nullopt;
  return *home / "mcp-launch.lock";
}

namespace {

// The lock's time stamp: its second line, trimmed, "+" and decimal digits, up to 128 bits.
std::optional<unsigned __int128> lock_stamp(std::string_view text) {
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return std::nullopt;
  std::string_view second = text.substr(lf + 1);
  second = second.substr(0, second.find('\n'));
  second = base::trim(second);
  if (!second.empty() && second.front() == '+') second.remove_prefix(1);
  if (second.empty()) return std::nullopt;
  unsigned __int128 value = 0;
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  for (char c : second) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

bool mcp_launch_lock_try_acquire(std::int64_t now_ms) {
  auto path = mcp_launch_lock_path();
  if (!path) return true;
  const std::string content = std::to_string(::getpid()) + "\n" + std::to_string(now_ms) + "\n";
  for (int attempt = 0; attempt < 2; ++attempt) {
    base::UniqueFd fd(::open(path->c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.get() >= 0) {
      (void)base::write_all(fd.get(), content);
      return true;
    }
    if (errno != EEXIST) return true;
    if (attempt == 1) return false;
    auto text = base::read_file_bounded(*path, kSmallFileCap);
    std::optional<unsigned __int128> stamp;
    if (text) stamp = lock_stamp(*text);
    if (text && text->empty()) {
      // A lock whose holder has created it but not yet written it reads empty: its age is
      // the file's own, so only one left empty long ago counts as stale.
      struct stat st {};
      if (::stat(path->c_str(), &st) != 0) continue;  // released meanwhile: try again
      if (st.st_mtime >= 0) stamp = static_cast<unsigned __int128>(st.st_mtime) * 1000;
    }
    if (stamp && now_ms >= 0) {
      const auto now = static_cast<unsigned __int128>(now_ms);
      const bool stale = now > *stamp && now - *stamp > static_cast<unsigned __int128>(kStaleLockMs);
      if (!stale) return false;
    }
    ::unlink(path->c_str());
  }
  return false;
}

void mcp_launch_lock_release() {
  if (auto path = mcp_launch_lock_path()) ::unlink(path->c_str());
}

namespace {

std::string exit_status_text(int code) {
  if (code < 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(code));
    return std::string("exit code: 0x") + buf;
  }
  return "exit code: " + std::to_string(code);
}

// The failure of a start whose Hub runs for this home but did not answer in time.
std::string hub_busy_text() {
  return "Hub is running for this home but did not answer within " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kPortWait).count()) +
         "s: it is busy. Retry in a moment; do not start another Hub." + mcp_port_file_status();
}

// Whether a Hub runs for this home (it holds the home's lock), answering or not.
bool hub_holds_home() {
  auto path = app::hub_lock_path();
  return path && app::hub_lock_held(*path);
}

// Waits for the Hub that runs for this home to answer: its port, nothing once it no longer
// runs, or the busy failure after the port wait.
base::Task<std::optional<base::Result<std::uint16_t>>> wait_for_running_hub(HubClient& hub) {
  base::Clock& clock = hub.clock();
  const base::SteadyTime start = clock.now();
  mcp_debug_log("Hub runs for this home but does not answer — waiting for it");
  for (;;) {
    if (auto port = mcp_read_port_file()) {
      if (co_await hub_health_probe(hub, *port)) co_return *port;
    }
    if (!hub_holds_home()) co_return std::nullopt;
    if (clock.now() - start >= kPortWait) co_return base::fail(hub_busy_text());
    if (hub.cancelled()) co_return base::fail(std::string(kCallCancelledText));
    co_await base::sleep(clock, kPollInterval);
  }
}

// Steps 6 to 8 of a start: wait for a port that answers, adopt a hand-over, or give up. A
// launched Hub that ends while another holds this home's lock found that one running (and handed over
// to it, or could not reach it): that one is waited for through the whole port wait.
// What the exited Hub last wrote, as a sentence of the exit message; empty when it wrote nothing.
std::string start_log_text(const HubStartLog* log) {
  if (!log) return {};
  const std::vector<std::string> lines = log->lines();
  if (lines.empty()) return {};
  std::string text = " Its last output: ";
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? " / \"" : "\"") + lines[i] + "\"";
  return text + ".";
}

base::Task<base::Result<std::uint16_t>> wait_for_hub(HubClient& hub, std::optional<platform::ChildProcess>& child,
                                                     const HubStartLog* start_log) {
  base::Clock& clock = hub.clock();
  const base::SteadyTime start = clock.now();
  std::optional<std::uint16_t> seen;
  std::optional<int> exit_code;
  bool handed_over = false;
  for (;;) {
    if (clock.now() - start >= kPortWait) {
      if (handed_over) co_return base::fail(hub_busy_text());
      std::string stage =
          seen ? "Hub published port " + std::to_string(*seen) +
                     " but never answered its health check (stage: port published, bridge not serving)"
               : "Hub was launched but never published a port within " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kPortWait).count()) +
                     "s (stage: no port file — the app is still starting, or it opened a window that is waiting for "
                     "input)";
      co_return base::fail(stage +
                           ". Ask the user to start Halvestrom once, by running `pelnor` in a terminal, then retry. Do "
                           "not launch it yourself." +
                           mcp_port_file_status());
    }
    if (auto port = mcp_read_port_file()) {
      seen = port;
      if (co_await hub_health_probe(hub, *port)) {
        mcp_debug_log("hub serving on " + std::to_string(*port) + " after " + std::to_string(elapsed_ms(clock, start)) +
                      "ms");
        co_return *port;
      }
    }
    if (child && !handed_over) {
      auto exited = child->try_wait();
      if (exited && *exited) {
        exit_code = **exited;
        if (!hub_holds_home()) break;
        handed_over = true;
        mcp_debug_log("the launched Hub found one running for this home — waiting for that one");
      }
    }
    // The launch lock is let go on the way out, so the next call is not kept waiting behind it.
    if (hub.cancelled()) co_return base::fail(std::string(kCallCancelledText));
    co_await base::sleep(clock, kPollInterval);
  }
  const base::SteadyTime exited_at = clock.now();
  for (;;) {
    if (clock.now() - exited_at >= kAdoptWait) {
      co_return base::fail("Halvestrom exited " + std::to_string(elapsed_ms(clock, start)) + "ms after launch (" +
                           exit_status_text(*exit_code) + ") without serving the MCP bridge." +
                           start_log_text(start_log) +
                           " Ask the user to start Halvestrom once, by running "
                           "`pelnor` in a terminal, then retry. " +
                           mcp_port_file_status());
    }
    if (auto port = mcp_read_port_file()) {
      if (co_await hub_health_probe(hub, *port)) {
        mcp_debug_log("adopted the Hub this launch handed off to");
        co_return *port;
      }
    }
    if (hub.cancelled()) co_return base::fail(std::string(kCallCancelledText));
    co_await base::sleep(clock, kPollInterval);
  }
}

base::Task<base::Result<std::uint16_t>> ensure_running_locked(HubClient& hub) {
  if (auto port = mcp_read_port_file()) {
    if (co_await hub_health_probe(hub, *port)) co_return *port;
  }
  // A Hub that runs for this home but is busy is waited for, never doubled.
  if (hub_holds_home()) {
    auto waiting = wait_for_running_hub(hub);
    if (auto waited = co_await std::move(waiting)) co_return std::move(*waited);
  }
  if (mcp_autolaunch_disabled()) {
    co_return base::fail(
        "Hub is not running and auto-launch is disabled (HALVESTROM_MCP_NO_AUTOLAUNCH=1). Ask the user to open "
        "Halvestrom, then retry." +
        mcp_port_file_status());
  }
  std::optional<platform::ChildProcess> child;
  std::shared_ptr<const HubStartLog> start_log;
  const bool took_lock = mcp_launch_lock_try_acquire(hub.clock().unix_ms());
  if (took_lock) {
    if (auto path = mcp_port_file_path()) {
      base::UniqueFd fd(::open(path->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    }
    mcp_debug_log("Hub not running — launching Halvestrom…");
    auto launched = hub_launch_app();
    if (!launched) {
      mcp_launch_lock_release();
      co_return base::fail(launched.error() + mcp_port_file_status());
    }
    child.emplace(std::move(launched->child));
    start_log = std::move(launched->start_log);
  } else {
    mcp_debug_log("another process is launching Hub — waiting for it");
  }
  const base::SteadyTime start = hub.clock().now();
  auto outcome = co_await wait_for_hub(hub, child, start_log.get());
  if (child) child->detach();  // the Hub runs on by itself
  if (took_lock) mcp_launch_lock_release();
  const std::string ms = std::to_string(elapsed_ms(hub.clock(), start));
  if (outcome) {
    mcp_debug_log("hub ready on port " + std::to_string(*outcome) + " after " + ms + "ms");
  } else {
    mcp_debug_log("hub never became ready (" + ms + "ms)");
  }
  co_return outcome;
}

}  // namespace

base::Task<base::Result<std::uint16_t>> hub_ensure_running(HubClient& hub) {
  if (auto port = mcp_read_port_file()) {
    if (co_await hub_health_probe(hub, *port)) co_return *port;
  }
  auto held = co_await hub.launch_lock().acquire();
  co_return co_await ensure_running_locked(hub);
}

base::Task<base::Result<Json>> hub_get_json(HubClient& hub, std::uint16_t port, std::string path) {
  co_return co_await hub_call(hub, port, "GET", std::move(path), std::nullopt);
}

base::Task<base::Result<Json>> hub_post_json(HubClient& hub, std::uint16_t port, std::string path, Json body) {
  co_return co_await hub_call(hub, port, "POST", std::move(path), std::move(body));
}

base::Task<base::Result<Json>> hub_post_json_within(HubClient& hub, std::uint16_t port, std::string path, Json body,
                                                    std::chrono::milliseconds timeout) {
  co_return co_await hub_call(hub, port, "POST", std::move(path), std::move(body), timeout);
}

base::Task<base::Result<Json>> hub_post_write(HubClient& hub, std::uint16_t port, std::string path, Json body,
                                              std::chrono::milliseconds timeout) {
  co_return co_await hub_call(hub, port, "POST", std::move(path), std::move(body), timeout, true);
}

namespace {

// The text of a refusal: one the Hub typed as one ({"refused": text}, mostly with kRefusalStatus,
// with 404 for a thing the request names that the Hub does not know), or a request it turned
// down as it stands (400: the "error" of a JSON object, else the body as it came); nothing for
// any other reply, whose text keeps its status.
std::optional<std::string> refusal_of(const app::HttpResponse& reply) {
  if (reply.status == 400) {
    const std::string body = base::utf8_lossy(reply.body);
    if (auto parsed = base::json::parse(body); parsed && parsed->is_object()) {
      if (auto error = base::json::string_member(*parsed, "error")) return error;
    }
    if (base::trim(body).empty()) return "the Hub turned this request down without a reason";
    return std::string(base::trim(body));
  }
  if (reply.status != kRefusalStatus && reply.status != 404) return std::nullopt;
  auto parsed = base::json::parse(reply.body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return base::json::string_member(*parsed, kRefusalMember);
}

}  // namespace

base::Result<Json> hub_read_reply(const app::HttpResponse& reply, std::string_view path) {
  if (reply.status >= 200 && reply.status <= 299) {
    auto parsed = base::json::parse(reply.body);
    if (!parsed) return base::fail("invalid JSON from " + std::string(path) + ": " + parsed.error());
    return *parsed;
  }
  if (auto why = refusal_of(reply)) return base::fail("refused: " + *why);
  const std::string body = base::utf8_lossy(reply.body);
  const bool blank = base::trim(body).empty();
  const bool auth = reply.status == 401 || reply.status == 403;
  std::string guidance;
  bool diagnostics = false;
  if (reply.status == 404 && blank) {
    guidance = " Hub bridge route missing — update Hub, or confirm Hub (not only the docs site) is running.";
    diagnostics = true;
  } else if (auth && body.find("not_authenticated") != std::string::npos) {
    guidance =
        " Hub login gate rejected this — sign in inside Hub (not Cursor mcp_auth), then retry. list_charts can succeed "
        "while create_chart is blocked.";
    diagnostics = true;
  } else if (auth && blank) {
    guidance =
        " Auth rejected — the adapter reads ~/.halvestrom/mcp-token automatically; check that it and Hub use the same "
        "HALVESTROM_HOME, then restart Hub.";
    diagnostics = true;
  } else if (auth) {
    diagnostics = true;
  } else if (reply.status == 413) {
    guidance = "; the Hub takes at most " + megabytes_text(kHubBodyCap) + " (" + std::to_string(kHubBodyCap) +
               " bytes) in one call; pass large data as a file (chart_data_path) or split it over several calls.";
  } else if (base::ascii_lower(body).find("not connected") != std::string::npos) {
    guidance =
        " No PowerPoint or Slides add-in is connected. To edit a .pptx file on disk without PowerPoint, call "
        "inspect_presentation and update_presentation with its file_path (or open_file, then file_tools and file_call, "
        "where Hub's editor page runs).";
  }
  return base::fail("HTTP " + std::to_string(reply.status) + " " + std::string(app::http_reason_phrase(reply.status)) +
                    " from " + std::string(path) + ": " + body + guidance +
                    (diagnostics ? mcp_port_file_status() : std::string()));
}

void mcp_debug_log_timing(std::string_view method, std::string_view path, base::SteadyTime start, base::Clock& clock) {
  if (!mcp_debug_enabled()) return;
  const std::string_view bare = path.substr(0, path.find('?'));
  mcp_debug_log(std::string(method) + " " + std::string(bare) + " — " + std::to_string(elapsed_ms(clock, start)) + "ms");
}

}  // namespace pelnor::mcp
