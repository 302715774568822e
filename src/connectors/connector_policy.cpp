#include "connectors/connector_policy.h"

#include "account/hub_request.h"
#include "account/session.h"
#include "app/http_client.h"
#include "base/json_record.h"
#include "connectors/connector_session.h"

namespace pelnor::connectors {

namespace {

ConnectorPolicy stored_policy() { return connectors_store_load().policy.value_or(connector_policy_open()); }

// Nothing when there is no session or the answer is not one policy.
base::Task<std::optional<ConnectorPolicy>> fetch(base::Runtime& rt, const platform::AppHandle& app) {
  auto token = co_await rt.run_blocking([&app] { return account::session_token(app); });
  if (!token) co_return std::nullopt;
  const std::string base = account::hub_base_url();
  // The bearer token goes only where it may.
  if (!app::secure_or_loopback(base)) co_return std::nullopt;
  app::HttpRequest request;
  request.method = "GET";
  request.url = base + "/api/hub/connectors";
  request.headers = {{"Authorization", "Bearer " + *token}, {"Accept", "application/json"}, {"X-Hub-Brand", "pelnor"}};
  request.timeout = connector_limits().policy_request;
  request.max_body = connector_limits().max_answer;
  auto client = std::make_shared<app::HttpClient>(app::ConnectionReuse::fresh);
  auto sent = co_await connector_http_send(client, std::move(request));
  if (!sent || sent->status < 200 || sent->status > 299) co_return std::nullopt;
  auto policy = base::json::read_text<ConnectorPolicy>(sent->body);
  if (!policy) co_return std::nullopt;
  co_return std::move(*policy);
}

}  // namespace

base::Task<ConnectorPolicy> connectors_fetch_org(ConnectorsState& state, base::Runtime& rt,
                                                 const platform::AppHandle& app, bool refresh) {
  std::optional<ConnectorPolicy> cached;
  {
    auto held = co_await state.connectors_lock.acquire();
    const auto& cache = state.maps.policy_cache;
    if (!refresh && cache && rt.clock().now() - cache->second < kPolicyCacheAge) cached = cache->first;
  }
  if (cached) co_return std::move(*cached);
  auto fetched = co_await fetch(rt, app);
  if (!fetched) co_return co_await rt.run_blocking([] { return stored_policy(); });
  {
    auto store_held = co_await state.store_lock.acquire();
    co_await rt.run_blocking([&fetched] {
      ConnectorStore store = connectors_store_load();
      store.policy = *fetched;
      (void)connectors_store_save(store);  // a failed save is ignored; the cache is updated all the same
      return 0;
    });
    auto held = co_await state.connectors_lock.acquire();
    state.maps.policy_cache = std::make_pair(*fetched, rt.clock().now());
  }
  co_return std::move(*fetched);
}

base::Task<base::Result<std::pair<ConnectorEntry, ConnectorPolicy>>> connectors_find(ConnectorsState& state,
                                                                                   base::Runtime& rt,
                                                                                   const platform::AppHandle& app,
                                                                                   std::string id) {
  ConnectorPolicy policy = co_await connectors_fetch_org(state, rt, app, false);
  ConnectorStore store = co_await rt.run_blocking([] { return connectors_store_load(); });
  for (auto& entry : connectors_all(store, policy))
    if (entry.id == id) co_return std::make_pair(std::move(entry), std::move(policy));
  co_return base::fail("No such connector.");
}

}  // namespace pelnor::connectors
