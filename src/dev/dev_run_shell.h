#pragma once
// run_shell: one shell command in a project folder, with standard output and standard error on
// one pipe, in a process group of its own that the time-out (or an abandoned call) kills as a
// whole, so nothing the command started in the background outlives it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/json_fwd.h"
#include "base/result.h"

namespace pelnor::dev {

inline constexpr std::chrono::seconds kRunShellDefaultTimeout{120};
inline constexpr std::chrono::seconds kRunShellMaxTimeout{600};

// The time-out in whole seconds for a `timeout_s` argument: a non-negative JSON integer,
// raised to 1 and lowered to 600; anything else (missing, negative, fraction, text) 120.
std::int64_t run_shell_timeout_seconds(const base::json::Json* timeout_s);

struct ShellRun {
  std::uint64_t duration_ms = 0;
  std::optional<std::int32_t> exit_code;  // nothing when the time-out passed
  std::string output;                     // decoded and clipped, or "Stopped after N s."
  bool timed_out = false;
};

// Set by the caller when nobody waits for the result any more: the run kills the group and ends.
using ShellAbandoned = std::shared_ptr<std::atomic<bool>>;

// Runs ["/bin/sh", "-c", command] in `folder` and waits (blocking) for at most `timeout_s`
// seconds on `clock`. The environment is the Hub's without the session's token and e-mail.
// Errors: "Could not start the command: <why>", "The command failed to run: <why>".
base::Result<ShellRun> run_shell_blocking(const std::string& command, const std::filesystem::path& folder,
                                          std::int64_t timeout_s, base::Clock& clock, ShellAbandoned abandoned);

// The result text: a two-space-indented JSON object {duration_ms, exit_code, output, timed_out}.
std::string shell_run_text(const ShellRun& run);

// Output kept of a long run: its first and last bytes; the middle is only counted.
inline constexpr std::size_t kShellKeepBytes = 1u << 20;

}  // namespace pelnor::dev
