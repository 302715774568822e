#pragma once
// One running Hub per user: the first process holds an flock on "single-instance.lock" in the app
// data folder and listens on a Unix socket beside it; a later launch sends it {args, cwd}, waits for
// the acknowledgement and exits. The socket folder is 0700, the socket 0600, and the listener checks
// the peer's uid and drops oversized or malformed messages.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::platform {

struct HandOver {
  std::vector<std::string> args;  // the second launch's arguments, program path first
  std::string cwd;
};

inline constexpr std::size_t kHandOverMaxBytes = 256 * 1024;
inline constexpr std::chrono::seconds kHandOverAckTimeout{5};

// The socket path for a lock folder: beside the lock when that path fits a socket address, else a
// hashed name in the application's runtime folder (0700).
std::filesystem::path single_instance_socket_path(const std::filesystem::path& folder, std::string_view identifier);
// The application's private runtime folder: $XDG_RUNTIME_DIR/<identifier>, or /tmp/<identifier>-<uid>
// (also the lock folder when the app data folder is unknown). `identifier` as check_identifier
// (platform/paths.h) accepts it.
std::filesystem::path single_instance_runtime_folder(std::string_view identifier);

// The first instance's side: holds the lock and serves hand-overs on a thread of its own.
class SingleInstanceGuard {
 public:
  using Callback = std::function<void(HandOver)>;
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  const std::filesystem::path& socket_path() const { return socket_path_; }
  // Tests: the uid a peer must have (the process's own by default).
  void set_expected_uid(unsigned uid);
  // Hand-overs refused so far (foreign peer, oversized or malformed message).
  std::size_t refused() const;

  struct Impl;

 private:
  friend base::Result<std::variant<std::unique_ptr<SingleInstanceGuard>, HandOver>> acquire_single_instance(
      const std::filesystem::path&, std::string_view, HandOver, Callback);
  SingleInstanceGuard() = default;
  std::filesystem::path socket_path_;
  std::shared_ptr<Impl> impl_;  // shared with the serving thread
};

// Takes the lock in `folder` (created 0700 when missing) for the application `identifier` (which
// keys the runtime folder of a socket that does not fit beside the lock; see check_identifier).
// When this is the first instance, the
// result holds the guard, whose thread calls `callback` with every hand-over. When another instance
// holds the lock, `mine` is sent to it and the result holds `mine` back after its acknowledgement;
// no acknowledgement within 5 s is an error.
base::Result<std::variant<std::unique_ptr<SingleInstanceGuard>, HandOver>> acquire_single_instance(
    const std::filesystem::path& folder, std::string_view identifier, HandOver mine,
    SingleInstanceGuard::Callback callback);

// Sends one hand-over to a socket and waits for the acknowledgement.
base::Status send_hand_over(const std::filesystem::path& socket_path, const HandOver& hand_over,
                            std::chrono::milliseconds timeout = kHandOverAckTimeout);

namespace plugins {
// The add-on form, keyed by the context's identifier: at initialisation, a second process hands over and exits 0 (1 with a stderr line
// when the running instance does not answer); the first keeps the guard and calls `callback` on the
// loop's thread for every later launch.
Plugin single_instance(std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)> callback);
}  // namespace plugins

}  // namespace pelnor::platform
