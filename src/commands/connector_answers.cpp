/*
 * Small helpers give the connector commands their runtime and managed state, and turn a synced
 * connectors page into an ordered JSON answer.
 */
#include "commands/connector_answers.h"

#include "app/hub_runtime.h"
#include "connectors/connector_views.h"

namespace pelnor::commands {

base::Runtime& connectors_runtime() { return app::hub_runtime().async(); }

base::Result<std::shared_ptr<connectors::ConnectorsState>> connectors_state_of(const Invocation& call) {
  return call.state<connectors::ConnectorsState>();
}

base::Task<Outcome> connectors_page_answer(connectors::ConnectorsState& state, base::Runtime& rt,
                                           const platform::AppHandle& app, bool refresh) {
  // There is no error branch: whatever the sync returns is what the page shows.
  auto page = co_await connectors::connectors_sync_org(state, rt, app, refresh);
  co_return Outcome(OrderedAnswer{connectors::connectors_state_json(page)});
}

}  // namespace pelnor::commands
