#include "app_entry.h"

#include <pthread.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "account/hub_login.h"
#include "account/session.h"
#include "api/mcp_http.h"
#include "app/app_config.h"
#include "app/app_paths.h"
#include "app/eval_opener.h"
#include "app/hub_lock.h"
#include "app/hub_runtime.h"
#include "app/web_assets.h"
#include "app_setup.h"
#include "base/async.h"
#include "base/fs.h"
#include "commands/table.h"
#include "connectors/connectors_state.h"
#include "desktop/app_menu.h"
#include "desktop/heap_trim.h"
#include "desktop/hub_status.h"
#include "desktop/tray.h"
#include "desktop/window_events.h"
#include "mcp/doctor.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/methods.h"
#include "mcp/stdio.h"
#include "mcp/tools/ancestors.h"
#include "mcp/tools/router.h"
#include "pages/chart_page.h"
#include "platform/driver.h"
#include "platform/signals.h"
#include "platform/single_instance.h"
#include "slide-editor/render/images/drawn_size_cache.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slides/hvslide_protocol.h"
#include "slides/slide_render.h"
#include "windows/app_state.h"

namespace pelnor {
namespace {

// Whether the first element of the argument list, the program's path, is searched too.
enum class ProgramPath { skip, search };

bool has_arg(std::span<const std::string> args, std::string_view wanted, ProgramPath program) {
  for (std::size_t i = program == ProgramPath::skip ? 1 : 0; i < args.size(); ++i) {
    if (args[i] == wanted) return true;
  }
  return false;
}

// How long the end of the Hub waits for its background work once its loop ended.
constexpr std::chrono::milliseconds kTeardownLimit{2000};

void write_stderr_line(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Runs `make` on a thread with the given stack and waits for it.
base::Result<base::Result<platform::AppContext>> build_context_on_thread(
    std::size_t stack, const std::function<base::Result<platform::AppContext>()>& make) {
  struct Job {
    const std::function<base::Result<platform::AppContext>()>* make;
    std::optional<base::Result<platform::AppContext>> result;
  } job{&make, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, stack);
  pthread_t thread{};
  if (err == 0) {
    err = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
          pthread_setname_np(pthread_self(), "app-context");
          auto* j = static_cast<Job*>(p);
          j->result = (*j->make)();
          return nullptr;
        },
        &job);
  }
  pthread_attr_destroy(&attr);
  if (err != 0) return base::fail(base::errno_text(err));
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace

bool mcp_status_mode_requested(std::span<const std::string> args) {
  for (std::string_view flag : {"--status", "--mcp-status", "--mcp-doctor"}) {
    if (has_arg(args, flag, ProgramPath::skip)) return true;
  }
  return has_arg(args, "--mcp", ProgramPath::skip) && has_arg(args, "--doctor", ProgramPath::skip);
}

bool mcp_stdio_mode_requested(std::span<const std::string> args) {
  if (mcp_status_mode_requested(args)) return false;
  if (has_arg(args, "--mcp", ProgramPath::skip)) return true;
  const char* raw = std::getenv("HALVESTROM_MCP_MODE");
  if (raw == nullptr) return false;
  std::string_view v(raw);
  return v == "1" || v == "yes" || v == "YES" || v == "true" || v == "TRUE";
}

RunMode choose_run_mode(std::span<const std::string> args) {
  if (has_arg(args, "--help", ProgramPath::skip) || has_arg(args, "-h", ProgramPath::skip)) return RunMode::Usage;
  if (has_arg(args, "--version", ProgramPath::skip)) return RunMode::Version;
  if (mcp_status_mode_requested(args)) return RunMode::StatusReport;
  if (mcp_stdio_mode_requested(args)) return RunMode::McpAdapter;
  return RunMode::Hub;
}

std::string usage_text() {
  return "Usage: pelnor [OPTION]\n"
         "Runs the Hub; with an option, one of its other modes instead.\n"
         "\n"
         "  --mcp            serve an AI assistant over MCP (JSON-RPC on standard input and output),\n"
         "                   starting the Hub when none answers\n"
         "  --status         report the Hub, its port and the assistant set-up (--json for JSON,\n"
         "                   --setup for the set-up steps); also --mcp-status, --mcp-doctor\n"
         "  --help, -h       print this text and exit\n"
         "  --version        print the version and exit\n"
         "\n"
         "Environment: HALVESTROM_MCP_MODE=1 (as --mcp); HALVESTROM_EVAL=1 with HALVESTROM_HOME=DIR\n"
         "(evaluation mode: DIR is the product home, instead of ~/.pelnor).\n";
}

int mcp_print_status(std::span<const std::string> args) {
  const bool json = has_arg(args, "--json", ProgramPath::search);
  const bool setup = has_arg(args, "--setup", ProgramPath::search);
  std::unique_ptr<base::Runtime> runtime;
  try {
    runtime = std::make_unique<base::Runtime>(base::Runtime::Options{.worker_threads = 1, .blocking_threads = 1});
  } catch (const std::exception& e) {
    write_stderr_line(std::string("Failed to start runtime: ") + e.what());
    return 1;
  }
  return runtime->block_on(mcp::mcp_doctor_report(*runtime, json, setup)) ? 0 : 1;
}

void mcp_install_hooks() {
  mcp::McpHooks hooks;
  hooks.tools_list = [] { return mcp::catalogue::mcp_tools_list(); };
  hooks.call_tool = [](mcp::HubClient& hub, std::string name, nlohmann::json arguments) {
    return mcp::tools::mcp_call_tool(hub, std::move(name), std::move(arguments));
  };
  hooks.client_parent_process = [] { return mcp::tools::mcp_client_parent_process(); };
  mcp::mcp_set_hooks(std::move(hooks));
}

int mcp_run_stdio_adapter() {
  std::unique_ptr<base::Runtime> runtime;
  try {
    // The adapter relays one client's calls: two loop threads are plenty, and a process that
    // AI clients start for every session should not start one per core.
    runtime = std::make_unique<base::Runtime>(base::Runtime::Options{.worker_threads = 2});
  } catch (const std::exception& e) {
    write_stderr_line(std::string("[mcp-adapter] failed to start runtime: ") + e.what());
    return 1;
  }
  mcp_install_hooks();
  dev_tools_adapter_install();
  base::Status served = runtime->block_on(mcp::mcp_stdio_serve(*runtime));
  runtime->stop();
  if (!served) {
    write_stderr_line("[mcp-adapter] fatal: " + served.error());
    return 1;
  }
  return 0;
}

void app_run_event_handler(const platform::AppHandle& app, const platform::RunEvent& event) {
  switch (event.kind) {
    case platform::RunEventKind::ExitRequested: {
      if (event.code == platform::kRestartExitCode) return;
      auto state = app.try_state<windows::AppState>();
      if (!state || !state->exiting.load()) event.prevent_exit();
      return;
    }
    case platform::RunEventKind::Exit:
      api::port_file_remove_on_exit(app);
      return;
    case platform::RunEventKind::Ready:
      return;  // the shell ran the set-up hook already
  }
}

base::Result<platform::App> hub_build(std::span<const std::string> args, const HubAssemblyHooks& hooks) {
  platform::Builder builder;
  std::optional<std::filesystem::path> eval_app_data;
  if (!app::eval_home_override()) {
    builder.plugin(platform::plugins::single_instance(
        [](platform::AppHandle& app, std::vector<std::string> handed, std::string cwd) {
          second_instance_handler(app, handed, cwd);
        }));
  }
  layer_hooks_install();
  app::eval_opener_install();
  builder.manage(windows::app_state_new());
  builder.manage(std::make_shared<desktop::LifecycleState>());
  builder.manage(std::make_shared<account::HubLoginState>());
  builder.manage(std::make_shared<account::SessionState>());
  builder.manage(std::make_shared<connectors::ConnectorsState>());
  builder.register_uri_scheme("hvslide", slides::hvslide_protocol);
  const bool silent = silent_boot_requested(args);
  builder.setup([silent](platform::AppHandle& app) { return app_setup(app, silent); });
  builder.plugin(platform::plugins::dialog());
  builder.plugin(platform::plugins::store());
  builder.plugin(platform::plugins::process());
  builder.plugin(platform::plugins::updater());
  builder.plugin(platform::plugins::drag());
  if (hooks.extra_plugin) builder.plugin(*hooks.extra_plugin);
  builder.invoke_handler(commands::invoke_handler);
  builder.on_tray_event([](platform::AppHandle& h, const platform::TrayEvent& e) { desktop::tray_icon_event_handler(h, e); });
  builder.on_menu_event([](platform::AppHandle& h, const platform::MenuEvent& e) { desktop::menu_event_handler(h, e); });
  builder.on_window_event([](platform::AppHandle& h, platform::Window& w, const platform::WindowEvent& e) {
    desktop::window_event_handler(h, w, e);
  });

  auto make = hooks.make_context ? hooks.make_context
                                 : std::function<base::Result<platform::AppContext>()>(
                                       [] { return app::generated_app_context(app::embedded_asset_resolver()); });
  auto context = build_context_on_thread(hooks.context_stack, make);
  if (!context) return base::fail("unable to create thread with 8MiB stack: " + context.error());
  if (!*context) return base::fail("failed to create the built-in application context: " + context->error());
  // In evaluation mode every store of this instance lives in the evaluation home.
  if (auto eval_home = app::eval_home_override()) eval_app_data = *eval_home / "app-data";
  auto app = builder.build(std::move(**context));
  if (!app) return base::fail("error while building the application: " + app.error());
  if (eval_app_data) app->handle().set_app_data_dir(*eval_app_data);
  return app;
}

int hub_main(std::span<const std::string> args, const HubAssemblyHooks& hooks) {
#if defined(__GLIBC__)
  // glibc gives each thread that allocates a heap of its own, up to eight per core, each kept at
  // its peak: the Hub's many short-lived workers share a few instead.
  (void)::mallopt(M_ARENA_MAX, 4);
#endif
  // Reading a deck and drawing its slides free much memory at once: it goes back to the system
  // once such work has been quiet for a moment.
  slides::slide_store().set_after_work(desktop::heap_trim_after_work);
  auto fatal = hooks.fatal ? hooks.fatal : std::function<void(const std::string&)>(write_stderr_line);
  // In evaluation mode no single-instance guard runs: the home's lock, held until the Hub ends,
  // keeps a second Hub off the same home's stores. It ends as a second instance does.
  base::UniqueFd home_lock;
  if (app::eval_home_override()) {
    auto path = app::hub_lock_path();
    auto taken = path ? app::hub_lock_take(*path) : base::Result<base::UniqueFd>(base::fail(path.error()));
    if (!taken) {
      fatal(taken.error());
      return kFatalExitCode;
    }
    if (!*taken) {
      write_stderr_line("[hub] another Hub is running for " + path->parent_path().string() + "; this one ends");
      return 0;
    }
    home_lock = std::move(*taken);
  }
  // The Hub runs for days beside other programs: decoded pictures get a modest share of memory.
  quarvelin::render::set_picture_cache_budget(std::uint64_t{128} << 20);
  quarvelin::render::set_drawn_size_cache_budget(std::uint64_t{32} << 20);
  auto app = hub_build(args, hooks);
  if (!app) {
    fatal(app.error());
    return kFatalExitCode;
  }
  // Background tasks end (and are joined) before the process tears its statics down. Once the
  // loop ended, every request is answered and no deck write runs (the stop waited for those); a
  // step of work that the stop called off and that still holds its thread is not waited for
  // longer than kTeardownLimit: the process ends without tearing down what it uses.
  struct StopRuntime {
    int code = 0;
    ~StopRuntime() {
      // (A restart starts the program again from this process: everything is joined first.)
      if (code == platform::kRestartExitCode || app::hub_runtime().stop_within(kTeardownLimit)) {
        app::hub_runtime().stop();
        return;
      }
      write_stderr_line("[hub] work the stop called off still runs; the Hub ends without it");
      std::_Exit(code);
    }
  } stop_runtime;
  std::unique_ptr<platform::ShellDriver> driver;
  if (auto socket = platform::shell_driver_socket(app->handle().context(), app::eval_home_override())) {
    auto started = platform::start_shell_driver(app->handle(), *socket);
    if (started) driver = std::move(*started);
    else write_stderr_line("[shell] driver not started: " + started.error());
  }
  // The shell's records of events, notices and scripts are read by the driver alone.
  if (!driver) platform::ShellScript(app->handle()).keep_logs(false);
  // No browser engine runs pages here: chart windows get the built-in chart page.
  std::shared_ptr<pages::ChartPage> chart_page;
  if (pages::chart_page_wanted()) chart_page = pages::ChartPage::attach(app->handle());
  auto code = app->run([](platform::AppHandle& h, const platform::RunEvent& e) { app_run_event_handler(h, e); });
  if (!code) {
    fatal(code.error());  // "Failed to setup app: " and the hook's error
    stop_runtime.code = kFatalExitCode;
    return kFatalExitCode;
  }
  stop_runtime.code = *code;
  return *code;
}

int app_main(int argc, char** argv) {
  // In every mode a write that meets a closed pipe or the file size limit fails with its error
  // (a host that closed the adapter's stdout gives "stdout write error: ...", a deck write
  // keeps the old deck), where the signal would end the process mid-write.
  platform::ignore_write_signals();
  std::vector<std::string> args(argv, argv + argc);
  switch (choose_run_mode(args)) {
    case RunMode::Usage:
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    case RunMode::Version:
      std::fputs(("pelnor " + std::string(mcp::kPelnorVersion) + "\n").c_str(), stdout);
      return 0;
    case RunMode::StatusReport:
      return mcp_print_status(args);
    case RunMode::McpAdapter:
      return mcp_run_stdio_adapter();
    case RunMode::Hub:
      break;
  }
  // The Hub holds a connection for each local client: as many as the system grants.
  base::raise_open_file_limit();
  int code = hub_main(args);
  if (code == platform::kRestartExitCode) platform::restart_process(argv);
  return code;
}

}  // namespace pelnor
