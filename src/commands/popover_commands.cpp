// The popover commands and the presenter commands: pages open, prewarm, close and talk to their
// popovers, and present on one or two displays. Values the native side supplies (calling window,
// state) are taken before the arguments, in the order each row gives.
#include "app/hub_runtime.h"
#include "commands/table.h"
#include "windows/app_state.h"
#include "windows/popover_commands.h"
#include "windows/presenter.h"

namespace pelnor::commands {

namespace {

void register_popovers(CommandTable& table) {
  table.add("open_popover", CommandKind::Async, [](Invocation& call) -> Outcome {
    const platform::Window caller = BASE_TRY(call.window());
    (void)BASE_TRY(call.state<windows::AppState>());
    const windows::OpenPopoverRequest request =
        BASE_TRY(call.args().record<windows::OpenPopoverRequest>("request", windows::open_popover_request_read));
    return Answer(Json(BASE_TRY(windows::open_popover(call.app(), caller.label(), request))));
  });
  table.add("prewarm_popover", CommandKind::Async, [](Invocation& call) -> Outcome {
    (void)BASE_TRY(call.state<windows::AppState>());
    const std::string kind = BASE_TRY(call.args().text("kind"));
    BASE_TRY_VOID(windows::prewarm_popover(call.app(), kind));
    return Answer(Json(nullptr));
  });
  table.add("close_popover", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const platform::Window caller = BASE_TRY(call.window());
    BASE_TRY_VOID(windows::close_popover(call.app(), caller.label()));
    return Answer(Json(nullptr));
  });
  table.add("popover_action", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const platform::Window caller = BASE_TRY(call.window());
    (void)BASE_TRY(call.state<windows::AppState>());
    const Json action = BASE_TRY(call.args().json("action"));
    const std::optional<bool> keep_open = BASE_TRY(call.args().optional_boolean("keepOpen"));
    windows::popover_action(call.app(), caller.label(), action, keep_open);
    return Answer(Json(nullptr));
  });
  table.add("get_popover_payload", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const platform::Window caller = BASE_TRY(call.window());
    (void)BASE_TRY(call.state<windows::AppState>());
    return Answer(windows::get_popover_payload(call.app(), caller.label()));
  });
}

void register_presenter(CommandTable& table) {
  table.add("present_start", CommandKind::Async, [](Invocation& call) -> Outcome {
    const platform::Window caller = BASE_TRY(call.window());
    auto result = BASE_TRY(windows::present_start(call.app(), caller.label(), app::hub_runtime().clock()));
    return Answer(OrderedAnswer{std::move(result)});
  });
  table.add("present_swap", CommandKind::Async, [](Invocation& call) -> Outcome {
    BASE_TRY_VOID(windows::present_swap(call.app(), app::hub_runtime().clock()));
    return Answer(Json(nullptr));
  });
  table.add("present_end", CommandKind::Async, [](Invocation& call) -> Outcome {
    windows::present_end(call.app(), app::hub_runtime().clock());
    return Answer(Json(nullptr));
  });
}

}  // namespace

void register_popover_commands(CommandTable& table) {
  register_popovers(table);
  register_presenter(table);
}

}  // namespace pelnor::commands
