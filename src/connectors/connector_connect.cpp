/*
 * Opens sessions to connectors and reads their tool lists, sharing results through the maps in
 * ConnectorsState. A connect reuses a cached session if the policy still permits it; otherwise it
 * reads the secret, builds a stdio or HTTP transport, shakes hands, and records the session or the
 * error. Listing goes through the tool cache first and then through that connect. connectors_lock
 * is held only around map access, never across network or process work, so calls for the same
 * connector can overlap.
 */
#include "connectors/connector_connect.h"

#include <nlohmann/json.hpp>

#include "app/http_client.h"
#include "base/text.h"
#include "base/web_url.h"
#include "connectors/connector_helpers.h"
#include "connectors/connector_oauth.h"
#include "connectors/connector_secrets.h"

namespace pelnor::connectors {

using base::json::Json;

namespace {

constexpr std::string_view kSignedOut = "Signed out: sign in to this connector again.";
constexpr std::string_view kSignInToUse = "Sign in to use this connector.";

struct HttpSetup {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
};

base::Task<void> record_sign_in(ConnectorsState& state, const std::string& id, std::optional<std::string> metadata,
                                std::optional<std::string> error) {
  auto held = co_await state.connectors_lock.acquire();
  // The entry is made even without metadata. With no error given, an earlier error text stays as
  // it was.
  state.maps.sign_in[id] = std::move(metadata);
  if (error) state.maps.errors[id] = std::move(*error);
}

base::Task<void> record_error(ConnectorsState& state, const std::string& id, std::string text) {
  auto held = co_await state.connectors_lock.acquire();
  state.maps.errors[id] = std::move(text);
}

// Fresh tokens when due: the refreshed set (stored before use), or nothing when signed out.
base::Task<std::optional<OAuthTokens>> refresh_when_due(base::Runtime& rt, const std::string& id, Secret secret) {
  // The caller must have checked that secret.oauth is set.
  OAuthTokens tokens = *secret.oauth;
  const std::int64_t now = rt.clock().unix_ms() / 1000;
  if (!oauth_tokens_expired(tokens, now)) co_return tokens;
  // Expired with nothing to renew it: the caller reports this as signed out.
  if (!tokens.refresh_token) co_return std::nullopt;
  std::optional<ClientCredentials> credentials;
  // A client without a secret sends no credentials.
  if (tokens.client_secret) credentials = ClientCredentials{tokens.client_id, *tokens.client_secret};
  auto reply = co_await connector_oauth_token_request(tokens.token_endpoint, oauth_refresh_form(tokens), credentials,
                                                      tokens.secret_in_body);
  if (!reply) co_return std::nullopt;
  // The clock is read again so that the new lifetime counts from the reply, not from before the
  // request.
  auto fresh = oauth_tokens_from_response(*reply, tokens, rt.clock().unix_ms() / 1000);
  if (!fresh) co_return std::nullopt;
  // The whole secret is written back, so its env and header values survive the refresh.
  secret.oauth = *fresh;
  auto store = [id, secret]() mutable {
    connector_secrets_set(id, std::move(secret));
    return 0;
  };
  co_await rt.run_blocking(std::move(store));
  co_return std::move(*fresh);
}

}  // namespace

base::Task<base::Result<std::shared_ptr<ConnectorSession>>> connector_connect(ConnectorsState& state, base::Runtime& rt,
                                                                             ConnectorEntry connector,
                                                                             ConnectorPolicy policy) {
  // Copied because the id is needed for the maps and the secret throughout the coroutine.
  const std::string id = connector.id;
  std::shared_ptr<ConnectorSession> cached;
  {
    auto held = co_await state.connectors_lock.acquire();
    if (auto it = state.maps.sessions.find(id); it != state.maps.sessions.end()) cached = it->second;
  }
  // A policy that now forbids a user connector stops its running session too.
  std::optional<std::string> refusal;
  if (!connector.org) refusal = connector_policy_refusal(policy, connector);
  if (cached) {
    // A cached session is returned as it is, with no new handshake.
    if (!refusal) co_return cached;
    // Drop this coroutine's own reference first, so that it does not keep the session alive
    // through the stop.
    cached.reset();
    co_await connector_session_stop(state, id);
  }
  // This return and the ones below for a missing command, a missing URL or a lost sign-in skip the
  // recording at the end, so they leave no text in the errors map.
  if (refusal) co_return base::fail(*refusal);

  // (Lambdas with captures are named before co_await: g++ 12 destroys such temporaries twice.)
  auto read_secret = [id] { return connector_secrets_get(id); };
  Secret secret = co_await rt.run_blocking(std::move(read_secret));
  // A placeholder: every branch below either replaces it or returns.
  ConnectorResult<std::shared_ptr<ConnectorSession>> made = std::unexpected(ConnectorError::message(""));
  if (connector.kind == ConnectorKind::stdio) {
    if (!connector.command) co_return base::fail("This connector has no command.");
    auto started = connector_stdio_start(rt, *connector.command, connector.args, secret.env);
    if (started)
      made = std::move(*started);
    else
      made = std::unexpected(ConnectorError::message(started.error()));
  } else {
    if (!connector.url) co_return base::fail("This connector has no URL.");
    std::vector<std::pair<std::string, std::string>> headers;
    bool credentials = false;
    if (connector.auth == ConnectorAuthKind::header) {
      // An organisation's header value comes with its entry, a user's from the stored secret.
      const std::optional<std::string>& value = connector.org ? connector.header_value : secret.header_value;
      if (value && !value->empty()) {
        // An absent or empty name falls back to Authorization. The value is sent exactly as
        // stored, with no "Bearer " put before it.
        const std::string name =
            connector.header_name && !connector.header_name->empty() ? *connector.header_name : "Authorization";
        headers.emplace_back(name, *value);
        credentials = true;
      }
    } else if (connector.auth == ConnectorAuthKind::oauth && secret.oauth) {
      auto tokens = co_await refresh_when_due(rt, id, secret);
      if (!tokens) {
        // Marks the sign-in as needed, with no metadata to point to and without changing the error
        // text.
        co_await record_sign_in(state, id, std::nullopt, std::nullopt);
        co_return base::fail(std::string(kSignedOut));
      }
      headers.emplace_back("Authorization", "Bearer " + tokens->access_token);
      credentials = true;
    }
    // The transport connects to the address as the parser writes it (the one the allowlist saw).
    auto parsed = base::web_url_parse(base::trim(*connector.url));
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
      auto origin = url_origin(base::trim(*connector.url));
      made = std::unexpected(ConnectorError::message(
          "Could not reach the connector: " + (origin ? std::string("only http and https addresses are supported")
                                                      : origin.error())));
    } else if (credentials && !app::secure_or_loopback(parsed->href())) {
      made = std::unexpected(
          ConnectorError::message("Could not reach the connector: the address must use https to send credentials"));
    } else {
      made = connector_http_session(rt, parsed->href(), std::move(headers));
    }
  }
  if (made) {
    // A session is published only after its handshake. On failure the assignment replaces it with
    // the error, which drops the new session.
    auto shaken = co_await connector_handshake(*made);
    if (!shaken) made = std::unexpected(shaken.error());
  }
  std::string failure;
  {
    auto held = co_await state.connectors_lock.acquire();
    if (made) {
      state.maps.sessions[id] = *made;  // replaces (and drops) a session a concurrent connect put
      state.maps.errors.erase(id);
      state.maps.sign_in.erase(id);
    } else if (made.error().kind == ConnectorError::Kind::sign_in_needed) {
      // Keeps the metadata the server supplied, so that a sign-in can start from it, and shows a
      // fixed text in place of the server's.
      state.maps.sign_in[id] = made.error().resource_metadata;
      state.maps.errors[id] = failure = std::string(kSignInToUse);
    } else {
      state.maps.errors[id] = failure = made.error().text;
    }
  }
  if (made) co_return std::move(*made);
  co_return base::fail(std::move(failure));
}

// Only the name is essential. A missing or non-string description keeps its default, and a missing
// schema becomes {"type":"object"}, while a schema of whatever JSON type is copied unchanged.
std::optional<ConnectorTool> connector_tool_from_json(const Json& element) {
  if (!element.is_object()) return std::nullopt;
  auto name = element.find("name");
  if (name == element.end() || !name->is_string()) return std::nullopt;
  ConnectorTool tool;
  tool.name = name->get<std::string>();
  if (auto d = element.find("description"); d != element.end() && d->is_string()) tool.description = d->get<std::string>();
  if (auto s = element.find("inputSchema"); s != element.end())
    tool.input_schema = *s;
  else
    tool.input_schema = Json{{"type", "object"}};
  if (auto a = element.find("annotations"); a != element.end() && a->is_object()) {
    auto hint = a->find("readOnlyHint");
    // Only a boolean true counts; the string "true" or a missing hint leaves the tool not
    // read-only.
    tool.read_only = hint != a->end() && hint->is_boolean() && hint->get<bool>();
  }
  return tool;
}

base::Task<base::Result<std::vector<ConnectorTool>>> connectors_list_tools(ConnectorsState& state, base::Runtime& rt,
                                                                          ConnectorEntry connector,
                                                                          ConnectorPolicy policy) {
  // Copied because the connector is moved into the connect below, while the id is still needed
  // afterwards.
  const std::string id = connector.id;
  {
    std::optional<std::vector<ConnectorTool>> cached;
    {
      auto held = co_await state.connectors_lock.acquire();
      if (auto it = state.maps.tools.find(id); it != state.maps.tools.end()) cached = it->second;
    }
    // Returned without connecting or checking the policy again. An empty list is cached too, and
    // counts as a hit.
    if (cached) co_return std::move(*cached);
  }
  auto session = co_await connector_connect(state, rt, std::move(connector), std::move(policy));
  if (!session) co_return base::fail(session.error());
  std::vector<ConnectorTool> tools;
  std::optional<std::string> cursor;
  std::optional<std::string> failure;
  // Follows nextCursor until a page has none. If page 20 still has one, the loop ends without a
  // failure and the tools gathered so far are cached and returned.
  for (int page = 1; page <= kToolPagesMax; ++page) {
    Json params = Json::object();
    if (cursor) params["cursor"] = *cursor;
    auto result = co_await connector_request(*session, "tools/list", std::move(params));
    if (!result) {
      // A failure on page 3 discards pages 1 and 2 as well: nothing is cached, so the next call
      // starts again at the first page.
      failure = result.error().shown();
      break;
    }
    if (result->is_object()) {
      if (auto list = result->find("tools"); list != result->end() && list->is_array())
        for (const auto& element : *list)
          if (auto tool = connector_tool_from_json(element)) tools.push_back(std::move(*tool));
      // A null or otherwise non-string cursor ends the paging, just as a missing one does.
      if (auto next = result->find("nextCursor"); next != result->end() && next->is_string())
        cursor = next->get<std::string>();
      else
        cursor.reset();
    } else {
      cursor.reset();
    }
    if (!cursor) break;
  }
  // Releases this coroutine's hold on the session before it may be stopped below.
  session->reset();
  if (failure) {
    co_await connector_session_stop(state, id);
    co_await record_error(state, id, *failure);
    co_return base::fail(std::move(*failure));
  }
  {
    auto held = co_await state.connectors_lock.acquire();
    state.maps.tools[id] = tools;
  }
  co_return tools;
}

base::Task<std::vector<base::Result<std::vector<ConnectorTool>>>> connectors_list_tools_all(
    ConnectorsState& state, base::Runtime& rt, std::vector<ConnectorEntry> connectors, ConnectorPolicy policy) {
  using Outcome = base::Result<std::vector<ConnectorTool>>;
  // Shared between one detached task and the collecting loop; the shared_ptr keeps it alive for
  // whichever finishes last.
  struct Slot {
    std::mutex mutex;
    std::optional<Outcome> outcome;
    std::shared_ptr<base::AsyncEvent> done = std::make_shared<base::AsyncEvent>();
  };
  std::vector<std::shared_ptr<Slot>> slots;
  auto ex = co_await base::asio::this_coro::executor;
  for (auto& connector : connectors) {
    auto slot = std::make_shared<Slot>();
    slots.push_back(slot);
    // The lambda captures nothing on purpose: captures would live in the lambda object, which ends
    // with this loop turn, while parameters are kept in the coroutine's frame. state and rt are
    // still references and must outlive the detached tasks.
    auto one = [](ConnectorsState& state, base::Runtime& rt, ConnectorEntry c, ConnectorPolicy p,
                  std::shared_ptr<Slot> slot) -> base::Task<void> {
      Outcome outcome = base::fail("The listing stopped.");
      // An exception that escaped would skip the set() below and leave the collector waiting
      // forever.
      try {
        outcome = co_await connectors_list_tools(state, rt, std::move(c), std::move(p));
      } catch (const std::exception& e) {
        outcome = base::fail(std::string("The listing failed: ") + e.what());
      }
      {
        std::lock_guard l(slot->mutex);
        slot->outcome = std::move(outcome);
      }
      // Set only after the outcome is stored, which is why the collector can read it without a
      // check.
      slot->done->set();
    };
    base::spawn_detached(ex, one(state, rt, std::move(connector), policy, slot), "connectors");
  }
  std::vector<Outcome> out;
  for (auto& slot : slots) {
    // Waits in input order while all tasks run, so the total is about the slowest listing. If the
    // third finishes first, its result simply stays in its slot until its turn.
    co_await slot->done->wait();
    std::optional<Outcome> taken;
    {
      std::lock_guard l(slot->mutex);
      taken = std::move(slot->outcome);
    }
    out.push_back(std::move(*taken));
  }
  co_return out;
}

}  // namespace pelnor::connectors
