#include "desktop/hub_status.h"

#include <chrono>
#include <utility>

#include "app/hub_runtime.h"
#include "base/async.h"
#include "bridge/bridge_status.h"
#include "desktop/tray.h"
#include "windows/app_state.h"

namespace pelnor::desktop {

namespace {

std::shared_ptr<LifecycleState> lifecycle(const platform::AppHandle& app) {
  return app.try_state<LifecycleState>();
}

// Takes what the slot holds; a poisoned lock counts as holding nothing.
std::optional<HubCommand> take_pending(LifecycleState& state) {
  auto guard = state.pending_command.lock();
  if (!guard) return std::nullopt;
  return std::exchange(**guard, std::nullopt);
}

template <class T>
std::optional<T> copy_of(base::Guarded<std::optional<T>>& field) {
  auto guard = field.lock();
  if (!guard) return std::nullopt;
  return **guard;
}

nlohmann::ordered_json status_record(const platform::AppHandle& app) {
  auto charts = windows::chart_windows_list(app);
  auto state = app.try_state<windows::AppState>();
  if (!state) {
    windows::AppState empty;
    return bridge::bridge_status_build(empty, charts);
  }
  return bridge::bridge_status_build(*state, charts);
}

void emit_command(const platform::AppHandle& app, const HubCommand& command) {
  (void)app.emit_ordered("hub-command", hub_command_json(command));
}

}  // namespace

nlohmann::ordered_json hub_command_json(const HubCommand& command) {
  nlohmann::ordered_json j;
  j["id"] = command.id;
  j["action"] = command.action;
  j["theme"] = command.theme ? nlohmann::ordered_json(*command.theme) : nlohmann::ordered_json(nullptr);
  return j;
}

void hub_command_send(const platform::AppHandle& app, std::string action, std::optional<std::string> theme) {
  hub_status_refresh_in_background(app);
  (void)windows::control_panel_open(app, true);
  auto state = lifecycle(app);
  if (!state) return;
  HubCommand command{state->command_seq.fetch_add(1) + 1, std::move(action), std::move(theme)};
  if (state->page_takes_commands.load()) {
    emit_command(app, command);
    return;
  }
  {
    auto guard = state->pending_command.lock();
    if (!guard) return;
    **guard = std::move(command);
  }
  // The page may have started taking commands after the first look: hand it over now.
  if (state->page_takes_commands.load()) {
    if (auto late = take_pending(*state)) emit_command(app, *late);
  }
}

std::optional<HubCommand> hub_command_take(const platform::AppHandle& app) {
  auto state = lifecycle(app);
  if (!state) return std::nullopt;
  std::optional<HubCommand> first = take_pending(*state);
  if (state->between_takes_hook) state->between_takes_hook();
  state->page_takes_commands.store(true);
  std::optional<HubCommand> second = take_pending(*state);
  // A command found in the second look was stored after the first one and is the newer.
  return second ? second : first;
}

nlohmann::ordered_json hub_connection_status(const platform::AppHandle& app) { return status_record(app); }

void hub_status_refresh(const platform::AppHandle& app) {
  const nlohmann::ordered_json status = status_record(app);
  (void)app.emit_ordered("hub-connection-status", status);
  auto state = lifecycle(app);
  if (!state) return;

  if (auto item = copy_of(state->tray_status_item)) {
    const bool ready = status["mcpLive"].get<bool>();
    if (auto tray = copy_of(state->tray_icon)) {
      (void)tray_set_status_item(app, *tray, *item, ready);
    }
  }

  const bool light = system_uses_light_theme(app);
  {
    auto guard = state->tray_light_theme.lock();
    if (!guard) return;
    if (**guard == light) return;
    **guard = light;
  }
  auto tray = copy_of(state->tray_icon);
  if (!tray) return;
  auto glyph = tray_template_icon(!light);
  if (!glyph) return;
  (void)app.update_tray(*tray, [&](platform::TrayIconConfig& config) { config.icon = std::move(*glyph); });
}

void hub_status_refresh_in_background(const platform::AppHandle& app) {
  base::Runtime& runtime = app::hub_runtime().async();
  // A weak handle: a refresh still queued when the runtime stops must not keep the shell alive
  // past its owner. The job is named before it is awaited: g++ 12 destroys a capturing lambda
  // made inside a co_await expression twice, which released the shell's handle once too often
  // (the next emit of another holder found the shell gone: bad_weak_ptr).
  auto refresh = [](platform::WeakAppHandle weak, base::Runtime& runtime) -> base::Task<void> {
    auto refreshing = runtime.run_blocking([weak] {
      if (auto app = weak.lock()) hub_status_refresh(*app);
    });
    co_await std::move(refreshing);
  };
  runtime.spawn(refresh(app.weak(), runtime), "hub status refresh");
}

void hub_status_ticker_spawn(const platform::AppHandle& app) {
  app::HubRuntime& runtime = app::hub_runtime();
  runtime.spawn([app, &runtime] {
    constexpr base::Duration kPeriod = std::chrono::seconds(2);
    base::SteadyTime next = runtime.clock().now();
    for (;;) {
      hub_status_refresh(app);
      if (auto lifecycle = app.try_state<LifecycleState>()) ++lifecycle->status_ticks;
      next += kPeriod;
      const base::SteadyTime now = runtime.clock().now();
      // After a long stall the ticks resume from now rather than firing in a burst.
      if (next < now) next = now;
      if (!runtime.sleep(next - now)) return;
    }
  });
}

}  // namespace pelnor::desktop
