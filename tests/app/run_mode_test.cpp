// Which mode the executable runs in, and when the Hub starts silently.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app_entry.h"
#include "app_setup.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

// Checks two startup decisions from tables of arguments and environment values: the run mode and
// the silent start. Each row sets or clears its variable through a ScopedEnv made for that pass,
// calls the function under test and compares the answer. The two follow different rules: the mode
// takes its variable's value exactly and skips the first argument, while the silent start trims
// the value, ignores letter case and counts the first argument too.
struct ModeCase {
  std::vector<std::string> args;
  std::optional<std::string> mcp_mode_env;
  RunMode expected;
};

// The rows fix an order of precedence: help and version win over the status report, which wins
// over the adapter. A --doctor counts just together with --mcp, in either order, and alone leaves
// the Hub mode. Letter case matters in arguments, and the variable accepts "yes" and "YES" but not
// "Yes".
TEST(RunMode, ChosenByArgumentsThenEnvironment) {
  const ModeCase cases[] = {
      {{"pelnor"}, std::nullopt, RunMode::Hub},
      {{"pelnor", "--mcp"}, std::nullopt, RunMode::McpAdapter},
      {{"pelnor", "--MCP"}, std::nullopt, RunMode::Hub},
      {{"pelnor", "--mcp=1"}, std::nullopt, RunMode::Hub},
      {{"--mcp"}, std::nullopt, RunMode::Hub},  // the program path does not count
      {{"pelnor", "--doctor"}, std::nullopt, RunMode::Hub},
      {{"pelnor", "--mcp", "--doctor"}, std::nullopt, RunMode::StatusReport},
      {{"pelnor", "--doctor", "--mcp"}, std::nullopt, RunMode::StatusReport},
      {{"pelnor", "--mcp", "--status"}, std::nullopt, RunMode::StatusReport},
      {{"pelnor", "--status"}, std::nullopt, RunMode::StatusReport},
      {{"pelnor", "--mcp-status"}, std::nullopt, RunMode::StatusReport},
      {{"pelnor", "--mcp-doctor"}, std::nullopt, RunMode::StatusReport},
      {{"pelnor", "--status"}, "1", RunMode::StatusReport},
      {{"pelnor"}, "1", RunMode::McpAdapter},
      {{"pelnor"}, "yes", RunMode::McpAdapter},
      {{"pelnor"}, "YES", RunMode::McpAdapter},
      {{"pelnor"}, "true", RunMode::McpAdapter},
      {{"pelnor"}, "TRUE", RunMode::McpAdapter},
      {{"pelnor"}, "Yes", RunMode::Hub},
      {{"pelnor"}, "True", RunMode::Hub},
      {{"pelnor"}, " 1", RunMode::Hub},
      {{"pelnor"}, "1 ", RunMode::Hub},
      {{"pelnor"}, "on", RunMode::Hub},
      {{"pelnor"}, "", RunMode::Hub},
      {{"pelnor", "--help"}, std::nullopt, RunMode::Usage},
      {{"pelnor", "-h"}, "1", RunMode::Usage},
      {{"pelnor", "--mcp", "--help"}, std::nullopt, RunMode::Usage},
      {{"pelnor", "--version"}, std::nullopt, RunMode::Version},
      {{"pelnor", "--status", "--version"}, std::nullopt, RunMode::Version},
      {{"pelnor", "--HELP"}, std::nullopt, RunMode::Hub},
      {{"--help"}, std::nullopt, RunMode::Hub},
  };
  for (const ModeCase& c : cases) {
    // Made inside the loop, so the change made for one row is undone before the next begins.
    testing::ScopedEnv env;
    // An unset variable and an empty one are separate cases, hence the optional: nullopt clears
    // the variable, while "" sets it to an empty value.
    if (c.mcp_mode_env) env.set("HALVESTROM_MCP_MODE", *c.mcp_mode_env);
    else env.unset("HALVESTROM_MCP_MODE");
    // Shows the first real argument, or the program name when there is no other; rows that differ
    // later in the list share a label.
    std::string label = (c.args.size() > 1 ? c.args[1] : c.args[0]) + " / " + c.mcp_mode_env.value_or("(unset)");
    EXPECT_EQ(choose_run_mode(c.args), c.expected) << label;
  }
}

// The two sources are joined by "or": with "on" in the variable, which does not count as yes,
// --silent-boot still makes the start silent.
TEST(SilentBoot, EnvironmentIsLooseArgumentIsExact) {
  struct Case {
    std::optional<std::string> env;
    std::vector<std::string> args;
    bool silent;
  };
  const Case cases[] = {
      {"  TRUE ", {"pelnor"}, true},
      {"Yes", {"pelnor"}, true},
      {"1", {"pelnor"}, true},
      {"\ttrue\n", {"pelnor"}, true},
      {"on", {"pelnor"}, false},
      {"2", {"pelnor"}, false},
      {"", {"pelnor"}, false},
      {"on", {"pelnor", "--silent-boot"}, true},
      {std::nullopt, {"pelnor", "--silent-boot"}, true},
      {std::nullopt, {"--silent-boot"}, true},  // the program path counts here
      {std::nullopt, {"pelnor", "--Silent-Boot"}, false},
      {std::nullopt, {"pelnor"}, false},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv env;
    if (c.env) env.set("HALVESTROM_SILENT_BOOT", *c.env);
    else env.unset("HALVESTROM_SILENT_BOOT");
    // The label calls back() on the arguments, so a row needs at least one.
    EXPECT_EQ(silent_boot_requested(c.args), c.silent) << c.env.value_or("(unset)") << " " << c.args.back();
  }
}

}  // namespace
}  // namespace pelnor
