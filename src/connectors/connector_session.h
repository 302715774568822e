#pragma once
// A connector's running MCP session and the JSON-RPC exchange over it: streamable HTTP (each
// message one POST; the answer one JSON document or an event stream holding it) or a child
// process's standard input and output (one message per line). Shared by reference: the
// running-sessions map holds one, every operation in progress another; a stdio session's
// child (with its process group) is killed when the last reference goes.
//
// Aliases elsewhere: `connector_disconnect` is `connector_session_stop`,
// `connector_resource_metadata` is `www_authenticate_resource_metadata`,
// `connector_sse_messages` is `sse_json_messages`.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/http_client.h"
#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "connectors/connector_secrets.h"
#include "connectors/connector_store.h"
#include "connectors/connectors_state.h"

namespace pelnor::connectors {

inline constexpr std::string_view kMcpProtocolVersion = "2025-06-18";

// The failure of an exchange: the server's sign-in demand (HTTP 401, with the address of its
// resource metadata when it named one), or a text fit to show.
struct ConnectorError {
  enum class Kind { sign_in_needed, message };
  Kind kind = Kind::message;
  std::optional<std::string> resource_metadata;
  std::string text;

  static ConnectorError message(std::string text) { return {Kind::message, std::nullopt, std::move(text)}; }
  static ConnectorError sign_in(std::optional<std::string> metadata) {
    return {Kind::sign_in_needed, std::move(metadata), {}};
  }
  // The text, or "This connector needs you to sign in." for a sign-in demand.
  std::string shown() const;
  bool operator==(const ConnectorError&) const = default;
};
template <class T>
using ConnectorResult = std::expected<T, ConnectorError>;

// Waits and sizes of the connector client. Tests shorten the HTTP ones (the stdio and
// handshake waits run on the runtime's clock and are tested with a fake one).
struct ConnectorLimits {
  base::Duration stdio_request = std::chrono::seconds(120);
  base::Duration handshake = std::chrono::seconds(20);
  std::chrono::milliseconds http_request{120'000};
  std::chrono::milliseconds token_request{20'000};
  std::chrono::milliseconds policy_request{6'000};
  // Per HTTP answer and per stdio line (a longer line is skipped).
  std::uint64_t max_answer = 64ull * 1024 * 1024;
};
ConnectorLimits& connector_limits();

struct HttpTransport {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<app::HttpClient> client;
  std::mutex session_id_mutex;  // held only to read or replace the id, never across the network
  std::optional<std::string> mcp_session_id;
};

struct StdioTransport;

struct ConnectorSession {
  explicit ConnectorSession(base::Runtime& rt) : runtime(&rt) {}
  ~ConnectorSession();
  ConnectorSession(const ConnectorSession&) = delete;
  ConnectorSession& operator=(const ConnectorSession&) = delete;

  std::atomic<std::uint64_t> next_id{1};
  base::Runtime* runtime;
  std::unique_ptr<HttpTransport> http;
  std::shared_ptr<StdioTransport> stdio;
};

// A session posting to `url` with `headers` after the fixed ones; nothing is sent yet.
std::shared_ptr<ConnectorSession> connector_http_session(base::Runtime& rt, std::string url,
                                                         std::vector<std::pair<std::string, std::string>> headers);

// A blocking HTTP exchange run on a thread of its own, so that waits of up to 120 s never hold
// a thread of the runtime's blocking pool.
base::Task<base::Result<app::HttpResponse>> connector_http_send(std::shared_ptr<app::HttpClient> client,
                                                              app::HttpRequest request);

// One exchange over HTTP: the reply (none for a notification, `id` absent) or the failure.
// `cancel`, once set, abandons the request.
base::Task<ConnectorResult<std::optional<base::json::Json>>> connector_http_post(
    std::shared_ptr<ConnectorSession> session, std::optional<std::uint64_t> id, base::json::Json message,
    std::shared_ptr<std::atomic<bool>> cancel = {});

// Starts the connector's program: resolved on the Hub's PATH, its arguments, the Hub's
// environment (less the Hub session's values) with the secret's values and then PATH; its own
// process group; standard error discarded. "Could not start <command>: <reason>".
base::Result<std::shared_ptr<ConnectorSession>> connector_stdio_start(base::Runtime& rt, const std::string& command,
                                                                      const std::vector<std::string>& args,
                                                                      const std::map<std::string, std::string>& env);
// The child's environment as "NAME=value" entries (exposed for tests).
std::vector<std::string> connector_child_environment(const std::map<std::string, std::string>& env);
// One line of compact JSON, whole: "The server stopped: <reason>".
base::Task<base::Status> connector_stdio_write(std::shared_ptr<ConnectorSession> session, base::json::Json message);

// One JSON-RPC request: its result (null when missing), or the failure.
base::Task<ConnectorResult<base::json::Json>> connector_request(std::shared_ptr<ConnectorSession> session,
                                                                std::string method, base::json::Json params);
// initialize within 20 s, then notifications/initialized.
base::Task<ConnectorResult<void>> connector_handshake(std::shared_ptr<ConnectorSession> session);

// Drops the connector's session and cached tools; a program is killed (with its group), its
// input closed and its exit awaited off the workers. Error and sign-in records stay.
base::Task<void> connector_session_stop(ConnectorsState& state, std::string id);

}  // namespace pelnor::connectors
