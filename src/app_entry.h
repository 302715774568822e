#pragma once
// Process entry: the run mode chosen from the command line and the environment, the exit
// codes, and the assembly of the Hub on the shell.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor {

enum class RunMode { Usage, Version, StatusReport, McpAdapter, Hub };

inline constexpr int kFatalExitCode = 101;
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// An argument after the program path is exactly "--status", "--mcp-status" or
// "--mcp-doctor", or both "--mcp" and "--doctor" are given.
bool mcp_status_mode_requested(std::span<const std::string> args);
// Not the status report, and "--mcp" after the program path or HALVESTROM_MCP_MODE exactly
// "1", "yes", "YES", "true" or "TRUE".
bool mcp_stdio_mode_requested(std::span<const std::string> args);
// "--help" or "-h" after the program path: the usage text; else "--version": the version;
// else the status report, the adapter or the Hub. Other switches are the Hub's to read.
RunMode choose_run_mode(std::span<const std::string> args);
// The text `pelnor --help` prints.
std::string usage_text();

// Runs the status report; gives the exit code (0 or 1 by its verdict).
int mcp_print_status(std::span<const std::string> args);
// Runs the adapter until its input ends; gives the exit code.
int mcp_run_stdio_adapter();
// Hands the MCP server the tool list, the tool router and the ancestor names of the folders
// above it.
void mcp_install_hooks();

// Seams for tests of the Hub's start: each replaces one step of the assembly.
struct HubAssemblyHooks {
  // Builds the application context (on the context thread).
  std::function<base::Result<platform::AppContext>()> make_context;
  // Stack size of the context thread; a size the system refuses makes thread creation fail.
  std::size_t context_stack = kContextThreadStack;
  // An add-on registered after the built-in ones (tests make the build fail with it).
  std::optional<platform::Plugin> extra_plugin;
  // Where fatal texts go (standard error by default).
  std::function<void(const std::string&)> fatal;
};

// Builds the Hub on the shell in its fixed order: single-instance add-on (outside evaluation
// mode), managed state, the "hvslide" scheme, the set-up hook, the add-ons, the handlers, the
// context (on an 8 MiB thread), then the application. A failure is the fatal text.
base::Result<platform::App> hub_build(std::span<const std::string> args, const HubAssemblyHooks& hooks = {});

// The run-event handler: holds an exit request until AppState's exit flag is set (a restart
// request passes); on the final exit removes the port file if it is still this Hub's.
void app_run_event_handler(const platform::AppHandle& app, const platform::RunEvent& event);

// Assembles and runs the Hub; gives the exit code (101 on a fatal start-up failure).
int hub_main(std::span<const std::string> args, const HubAssemblyHooks& hooks = {});

// The program's entry.
int app_main(int argc, char** argv);

}  // namespace pelnor
