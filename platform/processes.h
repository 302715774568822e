#pragma once
// The process table: the current user's running processes, each named by the file name of its
// executable, and a request to end one. Callers match names their own way.
//
// Linux: /proc/<pid> entries owned by the caller's real user id; the name is the last component
// of the /proc/<pid>/exe link (" (deleted)" dropped), else of the first word of
// /proc/<pid>/cmdline (argv[0]); kernel threads (no command line) are left out. Ending a
// process sends it SIGTERM; it may save its work, linger or ignore the request.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"

namespace pelnor::platform {

struct ProcessEntry {
  pid_t pid = 0;
  std::string name;  // the executable's file name, such as "sleep" or "Cursor.exe"
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // The current user's processes, in no particular order; an error text when the table cannot
  // be read at all.
  virtual base::Result<std::vector<ProcessEntry>> list() = 0;
  // Asks the process to end; the error is the system's text ("No such process").
  virtual base::Status terminate(pid_t pid) = 0;
};

// Whether a process name is `wanted`, ASCII case ignored and a trailing ".exe" dropped from
// both: Linux Chrome's "chrome" is "chrome.exe".
bool process_name_matches(std::string_view name, std::string_view wanted);
// Whether the table lists a process named `wanted` (as above); false when it cannot be read.
bool process_running(ProcessTable& table, std::string_view wanted);

// The table of this machine, read from `proc_root` ("/proc"). With `only_under`, it lists only
// the processes whose executable lies in that folder or below it (what a test started there).
std::unique_ptr<ProcessTable> system_process_table(std::string proc_root = "/proc",
                                                   std::optional<std::filesystem::path> only_under = std::nullopt);

// A table that tests script: processes started by name, and how each answers a request to end.
class FakeProcessTable final : public ProcessTable {
 public:
  enum class OnTerminate {
    quit,    // gone at once
    linger,  // gone once `linger` has passed on the clock given to the table
    ignore,  // keeps running
    refuse,  // the request fails ("Operation not permitted")
  };
  explicit FakeProcessTable(base::Clock& clock = base::real_clock());
  ~FakeProcessTable() override;

  pid_t start(std::string name, OnTerminate on_terminate = OnTerminate::quit, base::Duration linger = {});
  // Ends a process as if it quit by itself.
  void exit(pid_t pid);
  // Makes list() fail, as an unreadable /proc would.
  void set_unreadable(bool unreadable);
  // The pids asked to end, in order.
  std::vector<pid_t> terminated() const;
  // How many times the table was listed.
  int list_count() const;

  base::Result<std::vector<ProcessEntry>> list() override;
  base::Status terminate(pid_t pid) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
  base::Clock& clock_;
};

}  // namespace pelnor::platform
