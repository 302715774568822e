/*
 * Three entry points share one guarded record of the show window. present_start fills the record
 * before it moves anything, present_swap exchanges the two display indices in it, and present_end
 * takes it out and restores from it. Start and swap place the show window first and open the
 * presenter window second. Each copies what it needs and drops the lock before the window calls,
 * because the fullscreen waits can last seconds.
 */
#include "windows/presenter.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "base/num.h"
#include "platform/shell/window_queries.h"

namespace pelnor::windows {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFullscreenWaitCap{2500};
constexpr milliseconds kFullscreenPoll{50};
constexpr milliseconds kSettleFullscreen{150};
constexpr milliseconds kSettleWindowed{700};

// Positions are 64-bit so that adding offsets and subtracting sizes below can go negative or pass
// the 32-bit range without overflow.
struct Display {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

Display display_of(const platform::Monitor& m) {
  return {base::saturating_cast<std::int32_t>(m.position.x), base::saturating_cast<std::int32_t>(m.position.y),
          base::saturating_cast<std::uint32_t>(m.size.width), base::saturating_cast<std::uint32_t>(m.size.height)};
}

// An empty result means the question failed, which lets each caller choose its own default:
// fullscreen_now takes it as false, presenter_wait_fullscreen as the state it waits for.
std::optional<bool> fullscreen_state(const platform::AppHandle& app, const platform::Window& window) {
  auto answer = platform::window_is_fullscreen(app, window.label());
  return answer ? std::optional<bool>(*answer) : std::nullopt;
}

// A question that fails counts as not fullscreen.
bool fullscreen_now(const platform::AppHandle& app, const platform::Window& window) {
  return fullscreen_state(app, window).value_or(false);
}

// The fullscreen request names no display, so the window is first made a plain one and put inside
// `d`. After a swap it arrives here fullscreen already and has to leave that state, and settle,
// before it is moved.
base::Status place_fullscreen(const platform::AppHandle& app, const platform::Window& window, const Display& d,
                              base::Clock& clock) {
  if (fullscreen_now(app, window)) {
    BASE_TRY_VOID(window.set_fullscreen(false));
    presenter_wait_fullscreen(app, window, false, clock);
  }
  if (window.is_maximized().value_or(false)) (void)window.unmaximize();
  // The window takes 80% of the display, centred. On a 1920 x 1080 display at x 1920, y 0 that
  // gives 1536 x 864 at x 1920 + 384 / 2 = 2112, y 216 / 2 = 108.
  const auto w = base::saturating_cast<std::uint32_t>(static_cast<double>(d.width) * 0.8);
  const auto h = base::saturating_cast<std::uint32_t>(static_cast<double>(d.height) * 0.8);
  const std::int64_t x = d.x + (std::int64_t{d.width} - w) / 2;
  const std::int64_t y = d.y + (std::int64_t{d.height} - h) / 2;
  BASE_TRY_VOID(window.set_position({static_cast<double>(x), static_cast<double>(y)}));
  BASE_TRY_VOID(window.set_size({static_cast<double>(w), static_cast<double>(h)}));
  BASE_TRY_VOID(window.set_fullscreen(true));
  presenter_wait_fullscreen(app, window, true, clock);
  return {};
}

// Reuses the window that carries the presenter label, if there is one, and otherwise creates it
// hidden. Either way it is then placed on `d`, so the same call serves both start and swap.
base::Status presenter_window_open(const platform::AppHandle& app, const Display& d) {
  auto window = app.window(kPresenterLabel);
  if (!window) {
    platform::WindowConfig config;
    config.label = std::string(kPresenterLabel);
    config.url = "presenter.html";
    config.title = "Presenter view";
    config.theme = platform::Theme::Dark;
    config.min_size = platform::LogicalSize{720, 420};
    config.visible = false;
    config.focused = false;
    auto created = app.create_window(std::move(config));
    if (!created) return base::fail("failed to open the presenter view: " + created.error());
    window = *created;
  }
  (void)window->unmaximize();
  BASE_TRY_VOID(window->set_position({static_cast<double>(d.x + 40), static_cast<double>(d.y + 40)}));
  // Leaves 40 pixels on each side but never goes below the window's minimum size: a width of 1920
  // gives 1840, and a width of 600 gives 520, raised to 720. The test against 80 keeps the
  // unsigned subtraction from wrapping on a tiny display.
  const auto inset = [](std::uint32_t v, std::uint32_t least) { return std::max(v > 80 ? v - 80 : 0u, least); };
  BASE_TRY_VOID(window->set_size({static_cast<double>(inset(d.width, 720)), static_cast<double>(inset(d.height, 420))}));
  (void)window->maximize();
  // Shown only after it is placed and maximized, so a window just created, or hidden by
  // present_swap, does not appear at its old place.
  BASE_TRY_VOID(window->show());
  (void)window->set_focus();
  return {};
}

void presenter_window_destroy(const platform::AppHandle& app) {
  if (auto window = app.window(kPresenterLabel)) (void)window->destroy();
}

// Keeps the order of the monitor list, because the record stores displays as positions in it.
std::vector<Display> displays(const platform::AppHandle& app) {
  std::vector<Display> out;
  for (const platform::Monitor& m : app.monitors()) out.push_back(display_of(m));
  return out;
}

}  // namespace

base::Guarded<std::optional<PresenterState>>& presenter_state() {
  static base::Guarded<std::optional<PresenterState>> slot{"presenter state"};
  return slot;
}

void presenter_wait_fullscreen(const platform::AppHandle& app, const platform::Window& window, bool fullscreen,
                               base::Clock& clock) {
  const base::SteadyTime start = clock.now();
  // Reaching the cap is not reported: the function returns without the settling pause and the
  // caller carries on. At 50 ms between questions that is about 50 questions.
  while (clock.now() - start < kFullscreenWaitCap) {
    const bool now = fullscreen_state(app, window).value_or(fullscreen);
    if (now == fullscreen) {
      clock.sleep_for(fullscreen ? kSettleFullscreen : kSettleWindowed);
      return;
    }
    clock.sleep_for(kFullscreenPoll);
  }
}

base::Result<base::json::OrderedJson> present_start(const platform::AppHandle& app, const std::string& caller,
                                                     base::Clock& clock) {
  auto window = app.window(caller);
  if (!window) return base::fail("The show window is gone.");
  const std::vector<platform::Monitor> monitors = app.monitors();
  const std::optional<platform::Monitor> current = BASE_TRY(window->current_monitor());
  // Stays 0, the first monitor, when the window reports no current monitor or none in the list
  // matches it.
  std::size_t show = 0;
  if (current) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      if (monitors[i].position == current->position && monitors[i].size == current->size) {
        show = i;
        break;
      }
    }
  }
  // The first monitor other than the show's: with three monitors, show 0 gives 1 and show 2 gives
  // 0. With one monitor, or none, it stays empty.
  std::optional<std::size_t> presenter;
  for (std::size_t i = 0; i < monitors.size() && !presenter; ++i) {
    if (i != show) presenter = i;
  }
  const platform::LogicalPosition position = BASE_TRY(window->outer_position());
  // The headless desktop draws no frame: the outer size is the inner one.
  const platform::LogicalSize size = BASE_TRY(window->inner_size());
  PresenterState record;
  record.presenter_active = presenter.has_value();
  record.show_display = show;
  record.show_label = caller;
  record.show_x = base::saturating_cast<std::int32_t>(position.x);
  record.show_y = base::saturating_cast<std::int32_t>(position.y);
  record.show_width = base::saturating_cast<std::uint32_t>(size.width);
  record.show_height = base::saturating_cast<std::uint32_t>(size.height);
  record.presenter_display = presenter.value_or(show);
  record.was_fullscreen = fullscreen_now(app, *window);
  record.was_maximized = window->is_maximized().value_or(false);
  // Stored before the window is touched, so present_end can still restore it when a later step
  // here fails.
  if (auto guard = presenter_state().lock()) **guard = record;

  // A presenter index exists only if the list holds another monitor besides `show`, so both
  // indices are in range here. Otherwise the window goes fullscreen where it stands and the list
  // is not indexed.
  if (presenter) {
    BASE_TRY_VOID(place_fullscreen(app, *window, display_of(monitors[show]), clock));
    BASE_TRY_VOID(presenter_window_open(app, display_of(monitors[*presenter])));
  } else if (!fullscreen_now(app, *window)) {
    BASE_TRY_VOID(window->set_fullscreen(true));
  }
  base::json::OrderedJson result = base::json::OrderedJson::object();
  result["presenter"] = presenter.has_value();
  result["displays"] = static_cast<std::uint64_t>(monitors.size());
  return result;
}

base::Status present_swap(const platform::AppHandle& app, base::Clock& clock) {
  std::size_t show = 0;
  std::size_t presenter = 0;
  std::string label;
  {
    auto guard = presenter_state().lock();
    if (!guard) return base::fail("presenter state poisoned");
    // Nothing being presented, or a single display, counts as success with nothing to do.
    if (!**guard || !(**guard)->presenter_active) return {};
    PresenterState& record = ***guard;
    std::swap(record.show_display, record.presenter_display);
    show = record.show_display;
    presenter = record.presenter_display;
    label = record.show_label;
  }
  const std::vector<Display> list = displays(app);
  // The list is read afresh since displays can go away after the start: with one left, index 1
  // fails this test.
  if (show >= list.size() || presenter >= list.size()) return base::fail("A display was disconnected.");
  auto window = app.window(label);
  if (!window) return base::fail("The show window is gone.");
  if (auto view = app.window(kPresenterLabel)) (void)view->hide();
  BASE_TRY_VOID(place_fullscreen(app, *window, list[show], clock));
  BASE_TRY_VOID(presenter_window_open(app, list[presenter]));
  return {};
}

void present_end(const platform::AppHandle& app, base::Clock& clock) {
  presenter_window_destroy(app);
  std::optional<PresenterState> record;
  {
    auto guard = presenter_state().lock();
    if (!guard) return;
    // Taking the record out under the lock makes a second call find nothing and return early.
    record = std::exchange(**guard, std::nullopt);
  }
  if (!record) return;
  auto window = app.window(record->show_label);
  if (!window) return;
  if (record->was_fullscreen) {
    if (!fullscreen_now(app, *window)) (void)window->set_fullscreen(true);
    return;
  }
  // Fullscreen has to be left, and the change settled, before the recorded position and size are
  // applied.
  if (fullscreen_now(app, *window)) {
    (void)window->set_fullscreen(false);
    presenter_wait_fullscreen(app, *window, false, clock);
  }
  (void)window->set_position({static_cast<double>(record->show_x), static_cast<double>(record->show_y)});
  (void)window->set_size({static_cast<double>(record->show_width), static_cast<double>(record->show_height)});
  // Maximizing follows the move, so it happens at the recorded position.
  if (record->was_maximized) (void)window->maximize();
  (void)window->set_focus();
}

}  // namespace pelnor::windows
