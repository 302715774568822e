/*
 * Writes an executable shell script named ps that picks its reply by its fourth argument, the
 * process id.
 */
#include "testing/fake_ps.h"

#include <sys/stat.h>

#include "testing/files.h"

namespace pelnor::testing {

namespace {

// Single quotes for the shell: the text as it stands.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single-quoted string cannot hold a quote, so it is closed, an escaped quote added, and
      // reopened.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::filesystem::path write_fake_ps(const std::filesystem::path& folder, const std::map<std::string, std::string>& answers,
                                    const std::string& hang_on) {
  std::string script = "#!/bin/sh\n# called as: ps -o ppid=,comm= -p <pid>\ncase \"$4\" in\n";
  // Comes before the answers because case takes the first match: a pid that is also in the table
  // hangs.
  if (!hang_on.empty()) script += "  " + quoted(hang_on) + ") : > \"$0.hanging\"; exec sleep 60 ;;\n";
  for (const auto& [pid, output] : answers) script += "  " + quoted(pid) + ") printf '%s' " + quoted(output) + " ;;\n";
  script += "esac\n";
  const auto path = folder / "ps";
  write_bytes(path, script);
  ::chmod(path.c_str(), 0755);
  return path;
}

}  // namespace pelnor::testing
