#include "dev/dev_tool_run.h"

#include <chrono>
#include <system_error>

#include "base/fs.h"
#include "base/text.h"
#include "base/json_member.h"
#include "dev/dev_args.h"
#include "dev/dev_file_tools.h"
#include "dev/dev_path_check.h"
#include "dev/dev_run_shell.h"
#include "dev/dev_switch.h"
#include "mcp/tools/dev_tool_names.h"
#include "projects/conversations.h"

namespace pelnor::dev {

namespace {

namespace fs = std::filesystem;
using base::json::Json;
using base::json::OrderedJson;

using base::json::member;

// Marks a shell run abandoned when the call's coroutine goes away before the run ends.
struct AbandonOnExit {
  ShellAbandoned flag = std::make_shared<std::atomic<bool>>(false);
  ~AbandonOnExit() { flag->store(true); }
};

base::Task<base::Result<std::string>> run_shell(base::Runtime& runtime, const Json& args,
                                                const std::vector<fs::path>& roots) {
  const Json* command = member(args, "command");
  if (command == nullptr || !command->is_string()) co_return base::fail("command is required.");
  auto cwd_text = dev_arg_str(args, "cwd");
  if (!cwd_text) co_return base::fail(cwd_text.error());
  auto folder = dev_workspace_path_check(roots, *cwd_text);
  if (!folder) co_return base::fail(folder.error());
  std::error_code ec;
  if (!fs::is_directory(*folder, ec)) co_return base::fail(base::path_text(*folder) + " is not a folder.");
  const std::int64_t timeout_s = run_shell_timeout_seconds(member(args, "timeout_s"));
  AbandonOnExit abandon;
  base::Clock& clock = runtime.clock();
  auto job = runtime.run_blocking([text = command->get<std::string>(), where = *folder, timeout_s, &clock,
                                   flag = abandon.flag] { return run_shell_blocking(text, where, timeout_s, clock, flag); });
  base::Result<ShellRun> run = co_await std::move(job);
  if (!run) co_return base::fail(run.error());
  co_return shell_run_text(*run);
}

base::Result<std::string> file_tool(std::string_view name, const Json& args, const std::vector<fs::path>& roots) {
  const std::string path_text = BASE_TRY(dev_arg_str(args, "path"));
  const fs::path path = BASE_TRY(dev_workspace_path_check(roots, path_text));
  if (name == "list_dir") return dev_list_dir(path, args);
  if (name == "read_file") return dev_read_file(path, args);
  if (name == "search_files") return dev_search_files(path, args);
  if (name == "write_file") return dev_write_file(path, args);
  return dev_edit_file(path, args);
}

std::uint64_t ms_since(base::Clock& clock, base::SteadyTime start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

}  // namespace

base::Task<base::Result<std::string>> dev_tool_dispatch(base::Runtime& runtime, std::string name, Json args,
                                                        std::vector<fs::path> roots) {
  if (!dev_tools_switch_on()) co_return base::fail(std::string(kDevToolsetOff));
  if (!mcp::tools::dev_tool_name_is(name)) co_return base::fail("Unknown tool: " + name);
  if (name == "run_shell") {
    auto shell = run_shell(runtime, args, roots);
    co_return co_await std::move(shell);
  }
  co_return file_tool(name, args, roots);
}

void dev_tool_log_call(const platform::AppHandle& app, projects::WorkspaceStore& store, std::string_view tool,
                       const Json& args, bool ok, std::string_view result, std::uint64_t duration_ms) {
  const Json* path = member(args, "path");
  if (path == nullptr) path = member(args, "cwd");
  if (path == nullptr || !path->is_string()) return;
  const std::string& given = path->get_ref<const std::string&>();
  const std::optional<std::string> canonical = base::canonical_path_text(given);
  if (!canonical) return;
  const auto conversation = projects::project_mcp_conversation_ensure(*canonical, store);
  if (!conversation) return;
  const auto& [conversation_id, root] = *conversation;
  std::string file = given;
  if (file.starts_with(root + "/")) file.erase(0, root.size() + 1);

  OrderedJson entry = OrderedJson::object();
  entry["at_ms"] = store.clock().unix_ms();
  entry["tool"] = std::string(tool);
  entry["file"] = file;
  entry["args"] = std::string(base::take_scalars(base::json::write(args), kLogTextLimit));
  entry["ok"] = ok;
  entry["result"] = std::string(base::take_scalars(result, kLogTextLimit));
  entry["image"] = false;
  entry["duration_ms"] = duration_ms;
  auto stored = base::json::parse(base::json::write(entry));
  if (!stored || !projects::conversation_append_mcp_log(conversation_id, std::move(*stored), store)) return;
  OrderedJson payload = OrderedJson::object();
  payload["conversation_id"] = conversation_id;
  payload["entry"] = std::move(entry);
  (void)app.emit_ordered("mcp-log-appended", payload);
}

base::Task<Json> dev_tool_run(platform::AppHandle app, base::Runtime& runtime, Json request,
                                     projects::WorkspaceStore& store) {
  base::Clock& clock = runtime.clock();
  const base::SteadyTime start = clock.now();
  const Json* tool_member = member(request, "tool");
  const std::string tool = tool_member && tool_member->is_string() ? tool_member->get<std::string>() : std::string();
  const Json* args_member = member(request, "args");
  Json args = args_member && !args_member->is_null() ? *args_member : Json::object();
  std::vector<fs::path> roots;
  for (std::string& root : projects::workspace_roots(store)) roots.emplace_back(std::move(root));

  auto dispatch = dev_tool_dispatch(runtime, tool, args, std::move(roots));
  base::Result<std::string> outcome = co_await std::move(dispatch);
  const std::uint64_t duration_ms = ms_since(clock, start);
  const std::string_view shown = outcome ? std::string_view(*outcome) : std::string_view(outcome.error());
  dev_tool_log_call(app, store, tool, args, outcome.has_value(), shown, duration_ms);

  Json reply = Json::object();
  reply["ok"] = outcome.has_value();
  if (outcome) {
    reply["text"] = std::move(*outcome);
  } else {
    reply["error"] = std::move(outcome.error());
  }
  reply["duration_ms"] = duration_ms;
  co_return reply;
}

}  // namespace pelnor::dev
