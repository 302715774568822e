#pragma once
// Windows of the headless shell: a record per label holding what a real window would show.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/types.h"

namespace pelnor::platform {

struct Menu;
class ShellCore;

// How a window is created. Defaults are those of a plain desktop window.
struct WindowConfig {
  std::string label;
  // Page of the embedded assets ("control-panel.html", "index.html?x=1") or an absolute URL.
  std::string url = "index.html";
  std::string title;
  LogicalSize size{800, 600};
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  std::optional<LogicalPosition> position;
  bool center = false;
  bool visible = true;
  bool focused = true;
  bool focusable = true;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool transparent = false;
  bool shadow = true;
  bool maximized = false;
  bool fullscreen = false;
  std::optional<Theme> theme;
  std::optional<Image> icon;  // the context's default icon when absent
  std::optional<std::string> parent;
  std::string webview_label;  // the window's label when empty (one webview per window)
};

enum class AttentionKind { Informational, Critical };

// The page a window loaded through the asset resolver.
struct PageLoad {
  std::string url;
  std::string path;  // the asset path looked up ("control-panel.html")
  int status = 0;    // 200, or 404 when the resolver has no such asset
  std::string content_type;
  std::optional<std::string> csp;  // the policy header served with an HTML page
};

// A snapshot of one window.
struct WindowState {
  std::string label;
  std::string webview_label;
  std::string title;
  PageLoad page;
  LogicalPosition position;
  LogicalSize size;
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  double scale_factor = 1.0;
  bool visible = true;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focusable = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool rounded_corners = false;
  std::optional<Theme> theme;
  Image icon;
  std::optional<std::string> parent;
  std::vector<std::optional<AttentionKind>> attention_requests;  // nothing = a request cleared; the last 100
  // Scripts evaluated, in order: the last 200 within 64 KiB (the newest always), while the shell
  // keeps its records (ShellScript::keep_logs).
  std::vector<std::string> eval_log;
  std::uint64_t created_order = 0;
  std::uint64_t raised_order = 0;  // larger = nearer the top of the desktop's stack
};

// Events the window-event handler receives.
enum class WindowEventKind {
  CloseRequested,  // preventable
  Destroyed,
  Focused,
  Moved,
  Resized,
  ThemeChanged,
  ScaleFactorChanged,
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::CloseRequested;
  std::string label;
  bool focused = false;  // Focused
  std::optional<Theme> theme;  // ThemeChanged

  // For CloseRequested: keeps the window open.
  void prevent_close() const { *prevented_ = true; }
  bool close_prevented() const { return *prevented_; }

 private:
  std::shared_ptr<bool> prevented_ = std::make_shared<bool>(false);
};

// A handle to a window by label. Operations on a window that is gone fail with
// "window not found: <label>"; an injected fault makes one fail with "shell refuses: <text>".
class Window {
 public:
  Window(std::shared_ptr<ShellCore> core, std::string label);
  const std::string& label() const { return label_; }

  base::Result<WindowState> state() const;
  bool exists() const;

  base::Status show() const;
  base::Status hide() const;
  base::Status set_focus() const;
  base::Status minimize() const;
  base::Status unminimize() const;
  base::Status maximize() const;
  base::Status unmaximize() const;
  base::Status toggle_maximize() const;
  base::Status set_fullscreen(bool on) const;
  base::Status center() const;
  base::Status set_title(std::string title) const;
  base::Status set_size(LogicalSize size) const;
  base::Status set_min_size(std::optional<LogicalSize> size) const;
  base::Status set_position(LogicalPosition position) const;
  base::Status set_always_on_top(bool on) const;
  base::Status set_decorations(bool on) const;
  base::Status set_shadow(bool on) const;
  base::Status set_skip_taskbar(bool on) const;
  base::Status set_theme(std::optional<Theme> theme) const;
  base::Status set_icon(Image icon) const;
  base::Status set_rounded_corners(bool on) const;
  base::Status request_user_attention(std::optional<AttentionKind> kind) const;
  // Records the script in the window's evaluation log (while kept) and hands it to an attached page.
  base::Status eval(std::string script) const;
  // Navigates to another page of the assets (or URL).
  base::Status navigate(std::string url) const;
  // Asks to close: raises CloseRequested (preventable), then destroys the window.
  base::Status close() const;
  // Destroys the window at once: no CloseRequested, a Destroyed event.
  base::Status destroy() const;
  // Sends an event to this window only.
  base::Status emit(std::string_view event, const base::json::Json& payload) const;
  // Shows a context menu at a logical point of the window; the shell records it as the open popup.
  base::Status popup_menu(const Menu& menu, std::optional<LogicalPosition> at) const;

  // The title alone, without a copy of the whole state (its icon and logs).
  base::Result<std::string> title() const;
  base::Result<bool> is_visible() const;
  base::Result<bool> is_focused() const;
  base::Result<bool> is_minimized() const;
  base::Result<bool> is_maximized() const;
  base::Result<bool> is_decorated() const;
  base::Result<double> scale_factor() const;
  base::Result<LogicalPosition> outer_position() const;
  base::Result<LogicalSize> inner_size() const;
  base::Result<std::optional<Monitor>> current_monitor() const;

 private:
  std::shared_ptr<ShellCore> core_;
  std::string label_;
};

}  // namespace pelnor::platform
