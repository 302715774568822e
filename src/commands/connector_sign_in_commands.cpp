// `connectors_sign_in` and `connectors_test` of the connectors page: the browser sign-in of a
// connector reached over HTTP, and a fresh try of a connector. The outcome of connecting shows
// in the answered connectors state, not as the command's error.
#include <algorithm>

#include "commands/connector_answers.h"
#include "connectors/connector_connect.h"
#include "connectors/connector_policy.h"
#include "connectors/connector_secrets.h"
#include "connectors/connector_session.h"
#include "connectors/connector_sign_in.h"
#include "connectors/connector_store.h"

namespace pelnor::commands {

namespace {

using connectors::ConnectorsState;

// Runs in a fixed order: get tokens, store them, mark the connector as using OAuth, drop the old
// session and marks, then try the connector again. A refused or failed browser sign-in returns
// before anything is stored.
base::Task<Outcome> sign_in(ConnectorsState& state, base::Runtime& rt, platform::AppHandle app, std::string id) {
  auto found = co_await connectors::connectors_find(state, rt, app, id);
  if (!found) co_return Outcome(std::unexpected(found.error()));
  const connectors::ConnectorEntry connector = std::move(found->first);
  if (!connector.url) co_return Outcome(base::fail("Only connectors with a URL can sign in."));
  std::optional<std::string> hint;
  {
    // Picks up the metadata a failed tool call may have left; without an entry the hint stays
    // empty. The lock is released before the browser sign-in, which can wait on the user for a
    // long time.
    auto held = co_await state.connectors_lock.acquire();
    if (auto it = state.maps.sign_in.find(id); it != state.maps.sign_in.end()) hint = it->second;
  }
  connectors::SignInRequest request{*connector.url, std::move(hint), std::nullopt, std::nullopt};
  // An empty client id counts as no client at all, so the secret is not sent without an id either.
  if (connector.oauth_client && !connector.oauth_client->first.empty()) {
    request.client_id = connector.oauth_client->first;
    request.client_secret = connector.oauth_client->second;
  }
  auto tokens = co_await connectors::connector_oauth_sign_in(rt, std::move(request));
  if (!tokens) co_return Outcome(std::unexpected(tokens.error()));

  // Reads the stored secret and replaces only its `oauth` part, so the connector's other secrets
  // survive. `id` is copied because later steps still use it.
  auto keep_tokens = [id, fresh = std::move(*tokens)] {
    connectors::Secret secret = connectors::connector_secrets_get(id);
    secret.oauth = fresh;
    connectors::connector_secrets_set(id, std::move(secret));
  };
  co_await rt.run_blocking(std::move(keep_tokens));

  // Connectors that come from the organisation, or already use OAuth, need no store change. The
  // lock is held across load, edit and save, so another holder can't write in between and have its
  // change overwritten.
  if (connector.auth != connectors::ConnectorAuthKind::oauth && !connector.org) {
    auto held = co_await state.store_lock.acquire();
    // Written only when a connector changed: a store that could not be read stays as it is.
    auto mark_oauth = [id]() -> base::Status {
      connectors::ConnectorStore store = connectors::connectors_store_load();
      // Searched in the freshly loaded store, which may differ from the entry found earlier. A
      // connector that is gone or already marked counts as success without a write.
      auto it = std::ranges::find(store.connectors, id, &connectors::StoredConnector::id);
      if (it == store.connectors.end() || it->auth == connectors::ConnectorAuthKind::oauth) return {};
      it->auth = connectors::ConnectorAuthKind::oauth;
      return connectors::connectors_store_save(store);
    };
    auto saved = co_await rt.run_blocking(std::move(mark_oauth));
    if (!saved) co_return Outcome(std::unexpected(saved.error()));
  }
  // Ends the session from before the sign-in, so the new try below starts after the tokens are in
  // place.
  co_await connectors::connector_session_stop(state, id);
  {
    auto held = co_await state.connectors_lock.acquire();
    // Both marks are cleared before the new try; clearing them afterwards could wipe out an error
    // it had just recorded.
    state.maps.sign_in.erase(id);
    state.maps.errors.erase(id);
  }
  // Looked up again because the first result has been moved from and its auth kind may be out of
  // date by now.
  auto again = co_await connectors::connectors_find(state, rt, app, id);
  if (!again) co_return Outcome(std::unexpected(again.error()));
  (void)co_await connectors::connectors_list_tools(state, rt, std::move(again->first), std::move(again->second));
  co_return co_await connectors_page_answer(state, rt, app);
}

// Unlike `sign_in`, this clears only the error mark. The sign-in entry stays, so its hint is still
// there for a later sign-in.
base::Task<Outcome> test(ConnectorsState& state, base::Runtime& rt, platform::AppHandle app, std::string id) {
  auto found = co_await connectors::connectors_find(state, rt, app, id);
  if (!found) co_return Outcome(std::unexpected(found.error()));
  co_await connectors::connector_session_stop(state, id);
  {
    auto held = co_await state.connectors_lock.acquire();
    state.maps.errors.erase(id);
  }
  (void)co_await connectors::connectors_list_tools(state, rt, std::move(found->first), std::move(found->second));
  co_return co_await connectors_page_answer(state, rt, app);
}

}  // namespace

void register_connector_sign_in_commands(CommandTable& table) {
  table.add("connectors_sign_in", CommandKind::Async, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(connectors_state_of(call));
    std::string id = BASE_TRY(call.args().text("id"));
    base::Runtime& rt = connectors_runtime();
    // `state` must outlive the coroutine, which has only a reference; blocking here makes sure of
    // it.
    return rt.block_on(sign_in(*state, rt, call.app(), std::move(id)));
  });
  table.add("connectors_test", CommandKind::Async, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(connectors_state_of(call));
    std::string id = BASE_TRY(call.args().text("id"));
    base::Runtime& rt = connectors_runtime();
    return rt.block_on(test(*state, rt, call.app(), std::move(id)));
  });
}

}  // namespace pelnor::commands
