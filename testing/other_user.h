// Running a piece of a test as another user, and the access list a test gives a file.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace pelnor::testing {

// What `run` says when run in a forked child with `uid` as its user and group ids (a child that
// fails says so in place of its text); none when this process may not take them (a superuser kept
// from it, or no superuser at all). The child ends straight after, so `run` must not rely on the
// test's cleanup.
inline std::optional<std::string> said_as_user(unsigned uid, const std::function<std::string()>& run) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(3);
    const std::string said = run();
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return "(no child ran)";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the child ended with status " + std::to_string(status) + ")";
  return said;
}

// The bytes of a "system.posix_acl_access" attribute: user::rw-, user:<named>:rw-, group::r--,
// mask::rw-, other::---.
inline std::string acl_with_named_user(unsigned named) {
  std::string acl("\x02\0\0\0", 4);
  for (const auto& [tag, rights, id] : {std::tuple{1, 6, ~0u}, {2, 6, named}, {4, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}}) {
    const std::uint64_t entry = std::uint64_t(tag) | std::uint64_t(rights) << 16 | std::uint64_t(id) << 32;
    for (int i = 0; i < 8; ++i) acl.push_back(static_cast<char>((entry >> (8 * i)) & 0xFF));
  }
  return acl;
}

}  // namespace pelnor::testing
