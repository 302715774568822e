#pragma once
// The shell driver: a person or a test drives the headless shell of a running Hub over a Unix socket
// with JSON lines. It runs only in evaluation mode ("shell-driver.sock" in the evaluation home) or
// when the environment variable that the application names in its context (`driver_variable`)
// names a socket. It plays the user, the desktop and pages through ShellScript. One request per
// line, one answer line each:
//   {"seq":1,"op":"windows"}                      -> {"seq":1,"ok":true,"result":[...]}
// Ops: windows, window, events, evals, close, menu_click, popup_click, tray_event, dialog_answer,
// dialogs, theme, fault, clear_faults, invoke, subscribe (then event lines {"event":...} follow),
// emit, fetch, popup, popup_click, tray, notices, end_session. The socket is 0600 in a 0700 folder, peers of another uid are refused, and lines
// longer than the limit are dropped with the connection.
// An invoke answer of an ordered record carries `text`, the reply's JSON as the page receives it;
// an event line of an ordered payload carries `text` likewise, so a remote page sees declared key
// orders byte for byte.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/shell/app.h"
#include "platform/shell/script.h"

namespace pelnor::platform {

inline constexpr std::size_t kDriverMaxLine = 4 * 1024 * 1024;

class ShellDriver {
 public:
  ~ShellDriver();
  const std::filesystem::path& socket_path() const { return path_; }
  void set_expected_uid(unsigned uid);
  struct Impl;

 private:
  friend base::Result<std::unique_ptr<ShellDriver>> start_shell_driver(AppHandle, std::filesystem::path);
  ShellDriver() = default;
  std::filesystem::path path_;
  std::unique_ptr<Impl> impl_;
};

// The socket the driver should serve, or nothing when no driver may run: with the context's
// `driver_variable` set to a non-empty value, that path; in evaluation mode, "shell-driver.sock"
// in `eval_home`.
std::optional<std::filesystem::path> shell_driver_socket(const AppContext& context,
                                                         const std::optional<std::filesystem::path>& eval_home);

base::Result<std::unique_ptr<ShellDriver>> start_shell_driver(AppHandle app, std::filesystem::path socket);

// Answers one driver request (the socket server's core, usable in process).
base::json::Json shell_driver_request(const AppHandle& app, const base::json::Json& request);

// The client side: one connection, request and answer by line; events after "subscribe".
class ShellDriverClient {
 public:
  static base::Result<std::unique_ptr<ShellDriverClient>> connect(const std::filesystem::path& socket);
  ~ShellDriverClient();
  // Sends {"op":...} with a fresh id and waits for its answer; events arriving meanwhile are queued.
  base::Result<base::json::Json> request(base::json::Json request, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The next event line after "subscribe", or nothing when none arrives in time.
  std::optional<base::json::Json> next_event(std::chrono::milliseconds timeout);

 private:
  ShellDriverClient() = default;
  base::Result<std::optional<base::json::Json>> read_line(std::chrono::milliseconds timeout);
  int fd_ = -1;
  std::string buffer_;
  std::vector<base::json::Json> events_;
  std::uint64_t next_id_ = 1;
};

}  // namespace pelnor::platform
