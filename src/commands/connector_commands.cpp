// The connectors page's commands: the state, saving, import, preferences, sign-out and removal,
// and the chat's connector list. Each change answers the whole connectors state; none sends an
// event.
#include "commands/connector_answers.h"
#include "commands/wrapper.h"
#include "connectors/connector_changes.h"
#include "connectors/connector_chat.h"
#include "connectors/connector_import.h"
#include "connectors/connector_save.h"

namespace pelnor::commands {

namespace {

using connectors::ConnectorsState;

// Runs a change, then answers the connectors state (or the change's error).
base::Task<Outcome> then_page(ConnectorsState& state, base::Runtime& rt, platform::AppHandle app,
                              base::Task<base::Status> change) {
  auto done = co_await std::move(change);
  if (!done) co_return Outcome(std::unexpected(done.error()));
  // `refresh` is left at its default of false, so the page after a change doesn't ask for a policy
  // refresh.
  co_return co_await connectors_page_answer(state, rt, app);
}

// Holds the shared pointer to the state while `body` runs, so `body` must finish its work before
// returning; the callers do this with block_on. If the state can't be had, its error is returned
// and `body` never runs, so that error comes ahead of one for a bad argument.
template <class F>
Outcome with_state(Invocation& call, F&& body) {
  auto state = BASE_TRY(connectors_state_of(call));
  return body(*state, connectors_runtime());
}

}  // namespace

// Handlers that take arguments read them all before block_on, so an unreadable argument ends the
// command with nothing changed. Changes then go through `then_page`, which needs a task giving a
// Status; a change with another result type is wrapped in a small coroutine first.
void register_connector_commands(CommandTable& table) {
  table.add("connectors_state", CommandKind::Async, [](Invocation& call) -> Outcome {
    return with_state(call, [&](ConnectorsState& state, base::Runtime& rt) -> Outcome {
      // A missing `refresh` counts as false, while an error from reading it still ends the
      // command.
      const bool refresh = BASE_TRY(call.args().optional_boolean("refresh")).value_or(false);
      return rt.block_on(connectors_page_answer(state, rt, call.app(), refresh));
    });
  });
  table.add("connectors_save", CommandKind::Async, [](Invocation& call) -> Outcome {
    return with_state(call, [&](ConnectorsState& state, base::Runtime& rt) -> Outcome {
      auto input = BASE_TRY(call.args().record<connectors::SaveInput>(
          "input", [](const Json& v) { return base::json::read_value<connectors::SaveInput>(v); }));
      // Adapts the save to the Status that `then_page` awaits: an error is passed on, and the
      // value of a successful save is dropped because the answer shows the whole state anyway.
      auto save = [](ConnectorsState& state, base::Runtime& rt, platform::AppHandle app,
                     connectors::SaveInput input) -> base::Task<base::Status> {
        auto saved = co_await connectors::connectors_save(state, rt, app, std::move(input));
        if (!saved) co_return base::fail(saved.error());
        co_return base::Status{};
      };
      return rt.block_on(then_page(state, rt, call.app(), save(state, rt, call.app(), std::move(input))));
    });
  });
  table.add("connectors_import", CommandKind::Async, [](Invocation& call) -> Outcome {
    return with_state(call, [&](ConnectorsState& state, base::Runtime& rt) -> Outcome {
      // The picks are read as one list before the import begins, so a read error leaves nothing
      // imported.
      auto picks = BASE_TRY(call.args().record<std::vector<connectors::ImportPick>>(
          "picks", [](const Json& v) { return base::json::read_value<std::vector<connectors::ImportPick>>(v); }));
      return rt.block_on(
          then_page(state, rt, call.app(), connectors::connectors_import(state, rt, call.app(), std::move(picks))));
    });
  });
  table.add("connectors_set_tool", CommandKind::Async, [](Invocation& call) -> Outcome {
    return with_state(call, [&](ConnectorsState& state, base::Runtime& rt) -> Outcome {
      std::string id = BASE_TRY(call.args().text("id"));
      std::string tool = BASE_TRY(call.args().text("tool"));
      // Both flags stay optional all the way down, so a missing one is not mistaken for false.
      // With {"enabled": false} and no `alwaysAllow`, `enabled` holds false and `always` is empty,
      // and the change can tell the two apart.
      const auto enabled = BASE_TRY(call.args().optional_boolean("enabled"));
      const auto always = BASE_TRY(call.args().optional_boolean("alwaysAllow"));
      return rt.block_on(then_page(state, rt, call.app(),
                                   connectors::connectors_set_tool(state, rt, std::move(id), std::move(tool), enabled,
                                                                   always)));
    });
  });
  table.add("connectors_set_enabled", CommandKind::Async, [](Invocation& call) -> Outcome {
    return with_state(call, [&](ConnectorsState& state, base::Runtime& rt) -> Outcome {
      std::string id = BASE_TRY(call.args().text("id"));
      // Required here, unlike the flag of the same name in `connectors_set_tool`: without it there
      // would be nothing to set.
      const bool enabled = BASE_TRY(call.args().boolean("enabled"));
      return rt.block_on(
          then_page(state, rt, call.app(), connectors::connectors_set_enabled(state, rt, std::move(id), enabled)));
    });
  });
  table.add("connectors_sign_out", CommandKind::Async, [](Invocation& call) -> Outcome {
    return with_state(call, [&](ConnectorsState& state, base::Runtime& rt) -> Outcome {
      std::string id = BASE_TRY(call.args().text("id"));
      // The sign-out's result is not looked at, so this wrapper reports success once it has
      // finished and the page always follows.
      auto sign_out = [](ConnectorsState& state, base::Runtime& rt, std::string id) -> base::Task<base::Status> {
        co_await connectors::connectors_sign_out(state, rt, std::move(id));
        co_return base::Status{};
      };
      return rt.block_on(then_page(state, rt, call.app(), sign_out(state, rt, std::move(id))));
    });
  });
  table.add("connectors_remove", CommandKind::Async, [](Invocation& call) -> Outcome {
    return with_state(call, [&](ConnectorsState& state, base::Runtime& rt) -> Outcome {
      std::string id = BASE_TRY(call.args().text("id"));
      // The removal already gives a Status, so its task goes to `then_page` without a wrapper.
      return rt.block_on(then_page(state, rt, call.app(), connectors::connectors_remove(state, rt, std::move(id))));
    });
  });
  table.add("connectors_chat_tools", CommandKind::Async, [](Invocation& call) -> Outcome {
    return with_state(call, [&](ConnectorsState& state, base::Runtime& rt) -> Outcome {
      // Nothing is changed here, so `then_page` is not used: the answer is the chat's own list,
      // not the connectors state.
      auto chat = rt.block_on(connectors::connectors_chat_tools(state, rt, call.app()));
      return OrderedAnswer{connectors::chat_connectors_json(chat)};
    });
  });
  // Needs neither the connectors state nor the runtime, so it skips `with_state` and ignores the
  // call it is given.
  bind_wrapper(table, "connectors_import_candidates",
               [](WrappedCall&) -> Outcome { return OrderedAnswer{connectors::connectors_import_candidates()}; });
}

}  // namespace pelnor::commands
