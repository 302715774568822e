#pragma once
// What the connector commands share: the runtime their coroutines run on, the managed state,
// and the answer of every command that shows or changes connectors (the whole connectors state).
#include <memory>

#include "base/async.h"
#include "commands/table.h"
#include "connectors/connectors_state.h"

namespace pelnor::commands {

// The Hub's async runtime; bodies of asynchronous commands block their worker on it.
base::Runtime& connectors_runtime();

// The managed connectors state (its absence names the key `state`).
base::Result<std::shared_ptr<connectors::ConnectorsState>> connectors_state_of(const Invocation& call);

// The connectors state {policy, connectors}, policy not refreshed unless asked.
base::Task<Outcome> connectors_page_answer(connectors::ConnectorsState& state, base::Runtime& rt,
                                           const platform::AppHandle& app, bool refresh = false);

}  // namespace pelnor::commands
