#pragma once
// Runs the real executable as an MCP adapter on a prepared input, in evaluation mode in a given
// home with auto-launch off, and keeps what it wrote.
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/fs.h"
#include "base/json.h"
#include "platform/child_process.h"
#include "testing/files.h"

namespace pelnor::e2e {

struct AdapterRun {
  int code = -1;
  std::string out;
  std::string err;
};

// The test's environment without its HALVESTROM_ settings, then evaluation mode in `home` with
// auto-launch off.
inline std::vector<std::string> adapter_environment(const std::filesystem::path& home) {
  std::vector<std::string> env;
  for (auto& e : platform::current_environment()) {
    if (!e.starts_with("HALVESTROM_")) env.push_back(std::move(e));
  }
  env.push_back("HALVESTROM_EVAL=1");
  env.push_back("HALVESTROM_HOME=" + home.string());
  env.push_back("HALVESTROM_MCP_NO_AUTOLAUNCH=1");
  return env;
}

// The client's initialize request, as one input line.
inline const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})"
    "\n";

// A tools/call request of `tool` with its arguments, as one input line.
inline std::string call_line(int id, std::string_view tool, const base::json::Json& arguments) {
  const base::json::Json message{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
                                 {"params", base::json::Json{{"name", tool}, {"arguments", arguments}}}};
  return base::json::write(message) + "\n";
}

inline AdapterRun run_adapter(const std::filesystem::path& home, const std::string& input) {
  const std::filesystem::path in = home / "stdin.txt", out = home / "stdout.txt", err = home / "stderr.txt";
  testing::write_bytes(in, input);
  base::UniqueFd in_fd(::open(in.c_str(), O_RDONLY | O_CLOEXEC));
  base::UniqueFd out_fd(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  base::UniqueFd err_fd(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  platform::SpawnOptions options;
  options.argv = {PELNOR_BINARY, "--mcp"};
  options.env = adapter_environment(home);
  options.stdin_fd = in_fd.get();
  options.stdout_fd = out_fd.get();
  options.stderr_fd = err_fd.get();
  auto child = platform::spawn_process(options);
  if (!child) return {};
  AdapterRun run;
  run.code = child->wait();
  run.out = testing::read_bytes(out);
  run.err = testing::read_bytes(err);
  return run;
}

}  // namespace pelnor::e2e
