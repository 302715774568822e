/*
 * Builds the tray icon with its menu, draws its glyph and readiness dot, and turns clicks on it
 * into Hub actions. tray_build goes through the desktop one step at a time, returns at the first
 * step that fails, and on success leaves the icon and item ids in LifecycleState before it starts
 * the status ticker. From then on hub_status_refresh uses those ids to call tray_set_status_item,
 * and tray_template_icon again when the theme changes. The click handler shares one flag between
 * events, so that a right press can cancel a left release.
 */
#include "desktop/tray.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "app/app_config.h"
#include "base/image.h"
#include "bridge/bridge_status.h"
#include "desktop/hub_status.h"
#include "windows/app_state.h"

namespace pelnor::desktop {

namespace {

// 44 x 44, 8-bit grey with alpha: a black speech bubble on a transparent ground.
constexpr std::uint8_t kTrayGlyphPng[] = {
#include "desktop/tray_glyph.inc"
};

// Set by a right press and cleared by the next left release, which is then ignored; it has to
// outlive a single event, hence the file scope.
std::atomic<bool> tray_swallow_left_release{false};

// A desktop call that builds part of the tray, which the desktop may refuse.
base::Status shell_step(const platform::AppHandle& app, std::string_view operation, std::string_view label) {
  return app.desktop_call(operation, label);
}

// Asks the desktop first and makes the item only if that succeeds. `failure` is put in front of
// the desktop's own error, so it should end in ": ". The id is moved only after the step has read
// it.
base::Result<platform::MenuItem> build_item(const platform::AppHandle& app, std::string id, std::string text,
                                            std::string_view failure) {
  if (auto step = shell_step(app, "menu_item", id); !step) return base::fail(std::string(failure) + step.error());
  return platform::MenuItem::normal(std::move(id), std::move(text));
}

const char* status_text(bool ready) { return ready ? "Ready for agents" : "Not ready for agents"; }

}  // namespace

base::Result<platform::Image> png_decode_rgba(std::span<const std::uint8_t> png) {
  base::Image decoded = BASE_TRY(base::decode_png(png));
  return platform::Image{decoded.width, decoded.height, std::move(decoded.rgba)};
}

base::Result<platform::Image> tray_template_icon(bool invert) {
  auto decoded = BASE_TRY_CONTEXT(png_decode_rgba(kTrayGlyphPng), "failed to decode tray template icon: ");
  if (invert) {
    // Pixels are four bytes, so c runs over red, green and blue and leaves alpha alone: the black
    // glyph (0, 0, 0) becomes white (255, 255, 255) with the same outline.
    for (std::size_t i = 0; i + 3 < decoded.rgba.size(); i += 4) {
      for (std::size_t c = 0; c < 3; ++c) decoded.rgba[i + c] = static_cast<std::uint8_t>(255 - decoded.rgba[i + c]);
    }
  }
  return decoded;
}

platform::Image agent_status_dot(bool ready) {
  constexpr std::uint32_t kSize = 32;
  const std::uint8_t r = ready ? 52 : 255, g = ready ? 199 : 59, b = ready ? 89 : 48;
  platform::Image dot{kSize, kSize, platform::Bytes(std::size_t{kSize} * kSize * 4)};
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      // The centre lies between pixels 15 and 16, which keeps the disc symmetrical in an
      // even-sized image.
      const float dx = static_cast<float>(x) - 15.5f;
      const float dy = static_cast<float>(y) - 15.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Full opacity up to 4.5 pixels from the centre, none from 5.5. On row 15, pixel x = 20 has
      // d = 4.53, so a = 0.97 and alpha 247; its neighbour x = 21 has d = 5.52 and alpha 0.
      const float a = std::clamp(5.5f - d, 0.0f, 1.0f);
      const float alpha = std::clamp(a * 255.0f, 0.0f, 255.0f);
      std::uint8_t* p = &dot.rgba[(std::size_t{y} * kSize + x) * 4];
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return dot;
}

// Any theme other than Dark counts as light, so an undetermined one gets the black glyph.
bool system_uses_light_theme(const platform::AppHandle& app) { return app.theme() != platform::Theme::Dark; }

base::Status tray_set_status_item(const platform::AppHandle& app, std::string_view tray_id, std::string_view item_id,
                                  bool ready) {
  // A tray without a menu, or a menu without this item, is left as it was, and that is not
  // reported as an error from inside the callback.
  return app.update_tray(tray_id, [&](platform::TrayIconConfig& config) {
    if (!config.menu) return;
    if (platform::MenuItem* item = config.menu->find(item_id)) {
      item->text = status_text(ready);
      item->icon = agent_status_dot(ready);
    }
  });
}

base::Status tray_build(const platform::AppHandle& app) {
  const std::string product(app::kProductName);
  auto open = BASE_TRY(build_item(app, "tray_open_hub", "Open " + product, "failed to build tray Open item: "));
  auto new_chat = BASE_TRY(build_item(app, "tray_new_chat", "New Chat", "failed to build tray New Chat item: "));
  auto settings = BASE_TRY(build_item(app, "tray_settings", "Settings", "failed to build tray Settings item: "));

  auto state = app.try_state<windows::AppState>();
  // Stands in when no AppState is registered, so the status record can be built either way.
  windows::AppState empty;
  const auto status = bridge::bridge_status_build(state ? *state : empty, windows::chart_windows_list(app));
  const bool ready = status["mcpLive"].get<bool>();
  BASE_TRY_CONTEXT(shell_step(app, "menu_item", kTrayStatusItemId), "failed to build tray status item: ");
  auto status_item = platform::MenuItem::icon_item(kTrayStatusItemId, status_text(ready), agent_status_dot(ready));
  // The status line only informs; disabled, it cannot be chosen.
  status_item.enabled = false;

  BASE_TRY_CONTEXT(shell_step(app, "separator", "tray-separator"), "failed to build tray separator: ");
  BASE_TRY_CONTEXT(shell_step(app, "separator", "tray-status-separator"), "failed to build tray status separator: ");
  auto quit = BASE_TRY(build_item(app, "quit_app", "Quit " + product, "failed to build tray Quit item: "));

  BASE_TRY_CONTEXT(shell_step(app, "menu", kTrayId), "failed to build tray menu: ");
  platform::Menu menu;
  menu.id = kTrayId;
  menu.items = {std::move(open),   std::move(new_chat), platform::MenuItem::separator(), std::move(status_item),
                platform::MenuItem::separator(), std::move(settings), std::move(quit)};

  BASE_TRY_CONTEXT(shell_step(app, "decode", "tray-glyph"), "failed to decode tray template icon: ");
  // The glyph is inverted for a dark theme: white on dark, black on light.
  auto glyph = BASE_TRY(tray_template_icon(!system_uses_light_theme(app)));

  platform::TrayIconConfig config;
  config.id = kTrayId;
  config.icon = std::move(glyph);
  config.tooltip = product;
  config.menu = std::move(menu);
  // Left clicks are left to tray_icon_event_handler, which opens the control panel instead of the
  // menu.
  config.show_menu_on_left_click = false;
  config.icon_as_template = false;
  BASE_TRY_CONTEXT(app.add_tray(std::move(config)), "failed to create background tray icon: ");

  // The ids are stored only after add_tray has succeeded, so a refresh never gets the id of a tray
  // that was not added.
  if (auto lifecycle = app.try_state<LifecycleState>()) {
    {
      auto guard = lifecycle->tray_icon.lock();
      if (!guard) return base::fail("background tray state lock poisoned");
      **guard = kTrayId;
    }
    {
      auto guard = lifecycle->tray_status_item.lock();
      if (!guard) return base::fail("tray agent status lock poisoned");
      **guard = kTrayStatusItemId;
    }
    // hub_status_refresh remakes the glyph only when the theme differs from this value; recording
    // it here spares the first tick a needless redraw.
    if (auto guard = lifecycle->tray_light_theme.lock()) **guard = system_uses_light_theme(app);
  }
  // Comes last because the first tick runs at once and skips the tray's status line while the ids
  // are unset.
  hub_status_ticker_spawn(app);
  return {};
}

void tray_icon_event_handler(const platform::AppHandle& app, const platform::TrayEvent& event) {
  if (event.kind != platform::TrayEventKind::Click) return;
  if (event.button == platform::MouseButton::Right && !event.button_up) {
    tray_swallow_left_release.store(true);
    return;
  }
  if (event.button == platform::MouseButton::Left && event.button_up) {
    // The exchange reads and clears the flag in one step, so one right press cancels at most one
    // left release: after right press, left release, left release, only the second release opens
    // the panel.
    if (tray_swallow_left_release.exchange(false)) return;
    hub_status_refresh_in_background(app);
    (void)windows::control_panel_open(app, true);
  }
}

}  // namespace pelnor::desktop
