#include "connectors/connector_session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/http_client.h"
#include "base/fs.h"
#include "base/text.h"
#include "connectors/connector_helpers.h"
#include "platform/child_process.h"

namespace pelnor::connectors {

namespace asio = boost::asio;
using base::json::Json;

// ---- pending replies of a stdio session ----

namespace {

struct ReplySlot {
  std::shared_ptr<base::AsyncEvent> ready = std::make_shared<base::AsyncEvent>();
  std::mutex mutex;
  std::optional<Json> value;
};

}  // namespace

struct PendingReplies {
  std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<ReplySlot>> slots;
  bool ended = false;  // the child's output ended: nobody will answer

  // Registers a slot; nothing when the output has already ended.
  std::shared_ptr<ReplySlot> add(std::uint64_t id) {
    std::lock_guard l(mutex);
    if (ended) return nullptr;
    auto slot = std::make_shared<ReplySlot>();
    slots[id] = slot;
    return slot;
  }
  void remove(std::uint64_t id) {
    std::lock_guard l(mutex);
    slots.erase(id);
  }
  void deliver(std::uint64_t id, Json message) {
    std::shared_ptr<ReplySlot> slot;
    {
      std::lock_guard l(mutex);
      auto it = slots.find(id);
      if (it == slots.end()) return;  // timed out, or a duplicate reply
      slot = std::move(it->second);
      slots.erase(it);
    }
    {
      std::lock_guard l(slot->mutex);
      slot->value = std::move(message);
    }
    slot->ready->set();
  }
  // Every waiting request ends at once with "The server stopped.".
  void end() {
    std::map<std::uint64_t, std::shared_ptr<ReplySlot>> waiting;
    {
      std::lock_guard l(mutex);
      ended = true;
      waiting.swap(slots);
    }
    for (auto& [id, slot] : waiting) slot->ready->set();
  }
};

struct StdioTransport {
  explicit StdioTransport(base::Runtime& rt, platform::ChildProcess c, int in_fd)
      : child(std::move(c)), stdin_stream(rt.executor(), in_fd) {}
  ~StdioTransport() { kill_group(); }

  void kill_group() {
    std::lock_guard l(child_mutex);
    if (child.pid() > 0 && !reaped) {
      ::kill(-child.pid(), SIGKILL);
      child.kill_now();
    }
  }

  std::mutex child_mutex;
  bool reaped = false;  // after that its pid (and group) may belong to someone else
  platform::ChildProcess child;  // reaped by a background thread if dropped unreaped
  AsyncLock stdin_lock;
  asio::posix::stream_descriptor stdin_stream;
  std::shared_ptr<PendingReplies> pending = std::make_shared<PendingReplies>();
};

ConnectorSession::~ConnectorSession() = default;

std::string ConnectorError::shown() const {
  return kind == Kind::sign_in_needed ? std::string("This connector needs you to sign in.") : text;
}

ConnectorLimits& connector_limits() {
  static ConnectorLimits limits;
  return limits;
}

namespace {

}  // namespace

base::Task<base::Result<app::HttpResponse>> connector_http_send(std::shared_ptr<app::HttpClient> client,
                                                         app::HttpRequest request) {
  struct Outcome {
    std::mutex mutex;
    std::optional<base::Result<app::HttpResponse>> value;
  };
  auto out = std::make_shared<Outcome>();
  auto done = std::make_shared<base::AsyncEvent>();
  try {
    std::thread([client, request = std::move(request), out, done] {
      auto r = client->send(request);
      {
        std::lock_guard l(out->mutex);
        out->value.emplace(std::move(r));
      }
      done->set();
    }).detach();
  } catch (const std::system_error& e) {
    co_return base::fail(std::string("could not start the request: ") + e.what());
  }
  co_await done->wait();
  // (No lock held across co_return: g++ 12 miscompiles it.)
  auto take = [&out] {
    std::lock_guard l(out->mutex);
    return std::move(*out->value);
  };
  co_return take();
}

namespace {

std::string first_chars(std::string_view text, std::size_t count) {
  const std::u32string scalars = base::to_utf32(text);
  if (scalars.size() <= count) return base::from_utf32(scalars);
  return base::from_utf32(std::u32string_view(scalars).substr(0, count));
}

std::optional<std::string> usable_header(const app::HttpResponse& response, std::string_view name) {
  auto value = app::http_header(response, name);
  if (!value || !header_value_usable(*value)) return std::nullopt;
  return value;
}

// A reply's result, or "<method>: <message>" when it holds "error".
ConnectorResult<Json> reply_result(const std::string& method, const Json& reply) {
  if (reply.is_object() && reply.contains("error")) {
    const Json& error = reply["error"];
    if (error.is_object() && error.contains("message") && error["message"].is_string())
      return std::unexpected(ConnectorError::message(method + ": " + error["message"].get<std::string>()));
    return std::unexpected(ConnectorError::message(method + ": unknown error"));
  }
  if (reply.is_object() && reply.contains("result")) return reply["result"];
  return Json(nullptr);
}

Json request_message(std::uint64_t id, const std::string& method, Json params) {
  Json message = Json::object();
  message["id"] = id;
  message["jsonrpc"] = "2.0";
  message["method"] = method;
  message["params"] = std::move(params);
  return message;
}

// Reads the child's output line by line and hands replies to their waiters.
base::Task<void> stdio_reader(std::shared_ptr<asio::posix::stream_descriptor> out,
                              std::shared_ptr<PendingReplies> pending) {
  const std::uint64_t max_line = connector_limits().max_answer;
  std::string buffer;
  bool skipping = false;  // inside a line longer than the limit
  std::array<char, 65536> chunk{};
  for (;;) {
    boost::system::error_code ec;
    const std::size_t n =
        co_await out->async_read_some(asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
    if (ec || n == 0) break;
    std::string_view data(chunk.data(), n);
    bool failed = false;
    while (!data.empty()) {
      const auto nl = data.find('\n');
      if (nl == std::string_view::npos) {
        if (!skipping) {
          buffer.append(data);
          if (buffer.size() > max_line) {
            buffer.clear();
            skipping = true;
          }
        }
        break;
      }
      if (!skipping) buffer.append(data.substr(0, nl));
      data.remove_prefix(nl + 1);
      if (skipping) {
        skipping = false;
        buffer.clear();
        continue;
      }
      std::string line = std::move(buffer);
      buffer.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!base::is_valid_utf8(line)) {
        failed = true;
        break;
      }
      auto value = base::json::parse(line);
      if (!value || !value->is_object() || value->contains("method")) continue;
      auto id = value->find("id");
      if (id == value->end() || !id->is_number_integer()) continue;
      if (!id->is_number_unsigned() && id->get<std::int64_t>() < 0) continue;
      const std::uint64_t reply_id = id->get<std::uint64_t>();
      pending->deliver(reply_id, std::move(*value));
    }
    if (failed) break;
  }
  pending->end();
}

std::once_flag sigpipe_once;

}  // namespace

std::shared_ptr<ConnectorSession> connector_http_session(base::Runtime& rt, std::string url,
                                                         std::vector<std::pair<std::string, std::string>> headers) {
  auto session = std::make_shared<ConnectorSession>(rt);
  session->http = std::make_unique<HttpTransport>();
  session->http->url = std::move(url);
  session->http->headers = std::move(headers);
  session->http->client = std::make_shared<app::HttpClient>(app::ConnectionReuse::kept);
  return session;
}

base::Task<ConnectorResult<std::optional<Json>>> connector_http_post(std::shared_ptr<ConnectorSession> session,
                                                                     std::optional<std::uint64_t> id, Json message,
                                                                     std::shared_ptr<std::atomic<bool>> cancel) {
  HttpTransport& http = *session->http;
  app::HttpRequest request;
  request.method = "POST";
  request.url = http.url;
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json, text/event-stream"},
                     {"MCP-Protocol-Version", std::string(kMcpProtocolVersion)}};
  for (const auto& h : http.headers) request.headers.push_back(h);
  {
    std::lock_guard l(http.session_id_mutex);
    if (http.mcp_session_id) request.headers.emplace_back("Mcp-Session-Id", *http.mcp_session_id);
  }
  request.body = base::json::write(message);
  request.timeout = connector_limits().http_request;
  request.want_headers = true;
  request.max_body = connector_limits().max_answer;
  request.split_body_failure = true;
  request.cancel = cancel;

  auto sent = co_await connector_http_send(http.client, std::move(request));
  if (!sent) co_return std::unexpected(ConnectorError::message("Could not reach the connector: " + sent.error()));
  const app::HttpResponse& response = *sent;
  if (response.status == 401) {
    std::optional<std::string> metadata;
    if (auto header = usable_header(response, "www-authenticate")) metadata = www_authenticate_resource_metadata(*header);
    co_return std::unexpected(ConnectorError::sign_in(std::move(metadata)));
  }
  if (auto sid = usable_header(response, "mcp-session-id")) {
    std::lock_guard l(http.session_id_mutex);
    http.mcp_session_id = std::move(*sid);
  }
  if (response.status < 200 || response.status > 299) {
    const std::string body = response.body_error ? std::string() : response.body;
    co_return std::unexpected(ConnectorError::message(
        "The connector answered " + std::to_string(response.status) + " " +
        std::string(app::http_reason_phrase(response.status)) + ": " + first_chars(body, 200)));
  }
  if (!id) co_return std::optional<Json>();
  if (response.body_error)
    co_return std::unexpected(ConnectorError::message("Could not read the connector's answer: " + *response.body_error));
  const auto content_type = usable_header(response, "content-type");
  if (content_type && content_type->starts_with("text/event-stream")) {
    for (auto& m : sse_json_messages(response.body)) {
      if (!m.is_object()) continue;
      auto mid = m.find("id");
      if (mid == m.end() || !mid->is_number_integer()) continue;
      if (!mid->is_number_unsigned() && mid->get<std::int64_t>() < 0) continue;
      if (mid->get<std::uint64_t>() == *id) co_return std::optional<Json>(std::move(m));
    }
    co_return std::unexpected(ConnectorError::message("The connector's stream ended without an answer."));
  }
  auto parsed = base::json::parse(response.body);
  if (!parsed) co_return std::unexpected(ConnectorError::message("The connector sent invalid JSON: " + parsed.error()));
  co_return std::optional<Json>(std::move(*parsed));
}

std::vector<std::string> connector_child_environment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> merged;
  std::vector<std::string> order;
  for (const auto& entry : platform::current_environment()) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string name = entry.substr(0, eq);
    // The Hub's own session never reaches a connector's program.
    if (name == "HALVESTROM_SESSION_TOKEN" || name == "HALVESTROM_SESSION_EMAIL") continue;
    if (merged.emplace(name, entry.substr(eq + 1)).second) order.push_back(name);
  }
  auto put = [&](const std::string& name, const std::string& value) {
    if (merged.insert_or_assign(name, value).second) order.push_back(name);
  };
  for (const auto& [name, value] : env) {
    if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) continue;
    put(name, value);
  }
  put("PATH", connector_child_path());
  std::vector<std::string> out;
  out.reserve(order.size());
  for (const auto& name : order) out.push_back(name + "=" + merged[name]);
  return out;
}

base::Result<std::shared_ptr<ConnectorSession>> connector_stdio_start(base::Runtime& rt, const std::string& command,
                                                                      const std::vector<std::string>& args,
                                                                      const std::map<std::string, std::string>& env) {
  // A child that went away must give "Broken pipe" on write, not end the Hub.
  std::call_once(sigpipe_once, [] { ::signal(SIGPIPE, SIG_IGN); });
  const std::string program = connector_resolve_command(command);
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return base::fail("The server has no input stream.");
  base::UniqueFd in_read(in_pipe[0]), in_write(in_pipe[1]);
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return base::fail("The server has no output stream.");
  base::UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);

  platform::SpawnOptions options;
  options.argv.push_back(program);
  for (const auto& a : args) options.argv.push_back(a);
  options.env = connector_child_environment(env);
  options.new_session = true;  // its own process group: a launcher takes its server along
  options.stdin_fd = in_read.get();
  options.stdout_fd = out_write.get();
  options.stderr_fd = -1;
  auto child = platform::spawn_process(options);
  if (!child) return base::fail("Could not start " + command + ": " + child.error());
  in_read.close();
  out_write.close();

  auto session = std::make_shared<ConnectorSession>(rt);
  session->stdio = std::make_shared<StdioTransport>(rt, std::move(*child), in_write.release());
  auto out_stream = std::make_shared<asio::posix::stream_descriptor>(rt.executor(), out_read.release());
  base::spawn_detached(rt.executor(), stdio_reader(out_stream, session->stdio->pending), "connectors");
  return session;
}

base::Task<base::Status> connector_stdio_write(std::shared_ptr<ConnectorSession> session, Json message) {
  std::string line = base::json::write(message);
  line += '\n';
  StdioTransport& t = *session->stdio;
  auto held = co_await t.stdin_lock.acquire();
  boost::system::error_code ec;
  if (!t.stdin_stream.is_open()) co_return base::fail("The server stopped: " + base::errno_text(EPIPE));
  co_await asio::async_write(t.stdin_stream, asio::buffer(line), asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return base::fail("The server stopped: " + ec.message());
  co_return base::Status{};
}

base::Task<ConnectorResult<Json>> connector_request(std::shared_ptr<ConnectorSession> session, std::string method,
                                                    Json params) {
  const std::uint64_t id = session->next_id.fetch_add(1);
  Json message = request_message(id, method, std::move(params));
  if (session->http) {
    auto reply = co_await connector_http_post(session, id, std::move(message));
    if (!reply) co_return std::unexpected(reply.error());
    co_return reply_result(method, **reply);
  }
  auto pending = session->stdio->pending;
  auto slot = pending->add(id);
  if (!slot) co_return std::unexpected(ConnectorError::message("The server stopped."));
  auto written = co_await connector_stdio_write(session, std::move(message));
  if (!written) {
    pending->remove(id);
    co_return std::unexpected(ConnectorError::message(written.error()));
  }
  const bool answered = co_await slot->ready->wait_for(session->runtime->clock(), connector_limits().stdio_request);
  if (!answered) {
    pending->remove(id);
    co_return std::unexpected(ConnectorError::message(method + " timed out."));
  }
  std::optional<Json> value;
  {
    std::lock_guard l(slot->mutex);
    value = std::move(slot->value);
  }
  if (!value) co_return std::unexpected(ConnectorError::message("The server stopped."));
  co_return reply_result(method, *value);
}

base::Task<ConnectorResult<void>> connector_handshake(std::shared_ptr<ConnectorSession> session) {
  Json params = Json::object();
  params["protocolVersion"] = std::string(kMcpProtocolVersion);
  params["capabilities"] = Json::object();
  params["clientInfo"] = Json{{"name", "Pelnor"}, {"version", "0.1.0"}};
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  const std::uint64_t id = session->next_id.fetch_add(1);
  Json message = request_message(id, "initialize", std::move(params));
  // The request itself, so that an HTTP exchange can be cancelled when the 20 s pass.
  auto run = [](std::shared_ptr<ConnectorSession> s, std::uint64_t id, Json message,
                std::shared_ptr<std::atomic<bool>> cancel) -> base::Task<ConnectorResult<Json>> {
    if (s->http) {
      auto reply = co_await connector_http_post(s, id, std::move(message), cancel);
      if (!reply) co_return std::unexpected(reply.error());
      co_return reply_result("initialize", **reply);
    }
    auto pending = s->stdio->pending;
    auto slot = pending->add(id);
    if (!slot) co_return std::unexpected(ConnectorError::message("The server stopped."));
    auto written = co_await connector_stdio_write(s, std::move(message));
    if (!written) {
      pending->remove(id);
      co_return std::unexpected(ConnectorError::message(written.error()));
    }
    const bool answered = co_await slot->ready->wait_for(s->runtime->clock(), connector_limits().stdio_request);
    if (!answered) {
      pending->remove(id);
      co_return std::unexpected(ConnectorError::message("initialize timed out."));
    }
    std::optional<Json> value;
    {
      std::lock_guard l(slot->mutex);
      value = std::move(slot->value);
    }
    if (!value) co_return std::unexpected(ConnectorError::message("The server stopped."));
    co_return reply_result("initialize", *value);
  };
  auto outcome = co_await base::with_timeout(session->runtime->clock(), run(session, id, std::move(message), cancel),
                                             connector_limits().handshake);
  if (!outcome) {
    cancel->store(true);
    if (session->stdio) session->stdio->pending->remove(id);
    co_return std::unexpected(ConnectorError::message("The server did not answer in time."));
  }
  if (!*outcome) co_return std::unexpected(outcome->error());
  const Json& result = **outcome;
  if (!result.is_object() || !result.contains("protocolVersion"))
    co_return std::unexpected(ConnectorError::message("The server did not complete the MCP handshake."));
  Json note = Json::object();
  note["jsonrpc"] = "2.0";
  note["method"] = "notifications/initialized";
  if (session->http) {
    auto sent = co_await connector_http_post(session, std::nullopt, std::move(note));
    if (!sent) co_return std::unexpected(sent.error());
  } else {
    auto written = co_await connector_stdio_write(session, std::move(note));
    if (!written) co_return std::unexpected(ConnectorError::message(written.error()));
  }
  co_return ConnectorResult<void>{};
}

base::Task<void> connector_session_stop(ConnectorsState& state, std::string id) {
  std::shared_ptr<ConnectorSession> removed;
  {
    auto held = co_await state.connectors_lock.acquire();
    state.maps.tools.erase(id);
    if (auto it = state.maps.sessions.find(id); it != state.maps.sessions.end()) {
      removed = std::move(it->second);
      state.maps.sessions.erase(it);
    }
  }
  if (!removed || !removed->stdio) co_return;
  auto stdio = removed->stdio;
  stdio->kill_group();
  {
    auto held = co_await stdio->stdin_lock.acquire();
    boost::system::error_code ec;
    stdio->stdin_stream.close(ec);
  }
  // The killed child is reaped on the blocking pool; it exits at once.
  auto reap = [stdio] {
    std::lock_guard l(stdio->child_mutex);
    if (stdio->child.pid() > 0 && !stdio->reaped) {
      (void)stdio->child.wait();
      stdio->reaped = true;
    }
    return 0;
  };
  co_await removed->runtime->run_blocking(std::move(reap));
}

}  // namespace pelnor::connectors
