#pragma once
// A process lister for tests: a small script that answers "ps -o ppid=,comm= -p <pid>" from a
// table, prints nothing for a process it does not know, or never ends.
#include <filesystem>
#include <map>
#include <string>

namespace pelnor::testing {

// Writes the script into `folder` and gives its path. `answers` maps a process id to the exact
// output for it; `hang_on` names a process id for which the script creates the file
// "<script>.hanging" and then sleeps for a minute instead.
std::filesystem::path write_fake_ps(const std::filesystem::path& folder, const std::map<std::string, std::string>& answers,
                                    const std::string& hang_on = "");

}  // namespace pelnor::testing
