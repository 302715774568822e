// Live presentation commands bound here: raising one of the Hub's chart windows, the bridge's
// state, opening a Slides deck, sending a chart window to the active Slides tab, bringing a
// PowerPoint presentation forward and installing the browser extension.
#include <memory>

#include "app/hub_runtime.h"
#include "base/async.h"
#include "bridge/bridge_status.h"
#include "bridge/extension_install.h"
#include "bridge/powerpoint_focus.h"
#include "bridge/slides_actions.h"
#include "commands/table.h"
#include "commands/wrapper.h"
#include "windows/app_state.h"
#include "windows/chart_windows.h"

namespace pelnor::commands {

namespace {

std::shared_ptr<windows::BridgeState> bridge_state_of(const platform::AppHandle& app) {
  auto state = windows::app_state(app);
  return std::shared_ptr<windows::BridgeState>(state, &state->bridge);
}

base::Task<void> send_chart_to_slides(std::shared_ptr<Invocation> call) {
  Outcome outcome = Answer(Json(nullptr));
  auto label = call->args().text("windowLabel");
  if (!label) {
    outcome = std::unexpected(std::move(label).error());
  } else {
    auto sent = co_await bridge::send_chart_to_slides(bridge_state_of(call->app()), std::move(*label));
    if (!sent) {
      outcome = std::unexpected(std::move(sent).error());
    } else {
      outcome = Answer(platform::Bytes(sent->begin(), sent->end()));
    }
  }
  call->answer(std::move(outcome));
}

}  // namespace

void register_live_presentation_commands(CommandTable& table) {
  bind_wrapper(table, "focus_hub_chart", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(windows::chart_window_focus(call.app(), call.text("windowLabel")));
    return Answer(Json(nullptr));
  });
  bind_wrapper(table, "focus_slides_presentation", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(bridge::focus_slides_presentation(call.text("url"), call.text("presentationId")));
    return Answer(Json(nullptr));
  });
  bind_wrapper(table, "focus_powerpoint_presentation", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(bridge::focus_powerpoint_presentation(call.text("title"), call.optional_text("presentationId")));
    return Answer(Json(nullptr));
  });
  bind_wrapper(table, "install_chrome_extension", [](WrappedCall& call) -> Outcome {
    // Bound as a task: it lists folders and may wait for the policy write.
    const bridge::ExtensionInstallResult done =
        BASE_TRY(bridge::install_chrome_extension(*bridge_state_of(call.app())->clock));
    return Answer(Json{{"opened", done.opened}, {"path", done.path}});
  });
  bind_wrapper(table, "hub_bridge_status", [](WrappedCall& call) -> Outcome {
    return Answer(bridge::hub_bridge_status(*bridge_state_of(call.app())));
  });
  table.add_deferred("hub_send_chart_to_slides", [](std::shared_ptr<Invocation> call) {
    app::hub_runtime().async().spawn(send_chart_to_slides(std::move(call)), "hub_send_chart_to_slides");
  });
}

}  // namespace pelnor::commands
