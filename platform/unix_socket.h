#pragma once
// Small helpers for the private Unix sockets of the single-instance hand-over and the shell driver:
// a folder only the user can enter, a socket only the user can open, the peer's uid, and bounded
// line reads with deadlines.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace pelnor::platform::unix_socket {

// Creates `folder` with mode 0700 when missing; an existing one must be ours and not open to others
// (it is tightened to 0700 when it is ours).
base::Status make_private_dir(const std::filesystem::path& folder);

// Whether the path fits a socket address.
bool fits(const std::filesystem::path& path);

// Binds and listens at `path` (a stale socket there is replaced), mode 0600. Returns the fd.
base::Result<int> listen_at(const std::filesystem::path& path);

// Connects to `path`, retrying until `timeout` while nobody listens yet.
base::Result<int> connect_to(const std::filesystem::path& path, std::chrono::milliseconds timeout);

// The uid of the process at the other end (SO_PEERCRED).
base::Result<unsigned> peer_uid(int fd);

// Reads up to and without the next "\n". Nothing at a clean end of stream; an error when the line
// exceeds `max_bytes` or the deadline passes. `buffer` keeps bytes read past the line.
base::Result<std::optional<std::string>> read_line(int fd, std::string& buffer, std::size_t max_bytes,
                                                   std::chrono::milliseconds timeout);

// Sends all of `bytes`; "write failed: <reason>" when the peer or the socket fails.
base::Status send_all(int fd, std::string_view bytes);

}  // namespace pelnor::platform::unix_socket
