#include "app_setup.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "account/account_hooks.h"
#include "api/handlers/chart_handlers.h"
#include "api/handlers/surfaces.h"
#include "api/mcp_http.h"
#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "app/status_notify.h"
#include "base/fs.h"
#include "commands/table.h"
#include "platform/shell/invoke.h"
#include "base/text.h"
#include "desktop/hub_status.h"
#include "desktop/tray.h"
#include "desktop/window_raise.h"
#include "google/google_call.h"
#include "google/google_calls.h"
#include "google/google_tokens.h"
#include "google/targets/chart_surface.h"
#include "google/targets/commit_route.h"
#include "google/targets/create.h"
#include "google/targets/docs_routes.h"
#include "pptx_file/target/file_charts.h"
#include "projects/document_path.h"
#include "projects/presentations_state.h"
#include "projects/project_files.h"
#include "sharing/sharing_cache.h"
#include "sharing/sharing_sync.h"
#include "slides/document_preview.h"
#include "templates/chart_defaults.h"
#include "templates/chart_defaults_lookup.h"
#include "templates/gdocs_from_template.h"
#include "templates/google_template_hooks.h"
#include "templates/template_hooks.h"
#include "templates/template_store.h"
#include "templates/template_sharing_hooks.h"
#include "windows/app_state.h"
#ifdef PELNOR_DEV_TOOLS
#include "dev/dev_invoke.h"
#include "dev/dev_routes.h"
#include "dev/dev_switch.h"
#include "dev/dev_tool_schemas.h"
#include "mcp/tools/dev_tool_forward.h"
#endif

namespace pelnor {

using namespace std::chrono_literals;

#ifdef PELNOR_DEV_TOOLS
namespace {

// The developer switch of a developer build: HALVESTROM_DEV_TOOLS exactly "1" at start-up.
bool dev_switch_requested() {
  const char* raw = std::getenv("HALVESTROM_DEV_TOOLS");
  return raw != nullptr && std::string_view(raw) == "1";
}

}  // namespace
#endif

base::Task<base::Result<base::json::Json>> dev_page_command_run(platform::AppHandle app, std::string name,
                                                                base::json::Json args) {
  struct Answer {
    std::mutex mutex;
    std::optional<platform::Reply> reply;
  };
  auto answer = std::make_shared<Answer>();
  auto answered = std::make_shared<base::AsyncEvent>();
  platform::InvokeRequest request;
  request.name = name;
  request.body = std::move(args);
  request.window_label = "main";
  request.webview_label = "main";
  request.responder = platform::Responder(name, [answer, answered](platform::Reply reply) {
    {
      std::lock_guard l(answer->mutex);
      answer->reply = std::move(reply);
    }
    answered->set();
  });
  if (!commands::command_table().dispatch(app, request)) co_return base::fail("Command " + name + " not found");
  request = platform::InvokeRequest{};  // the table holds its own copy of the responder
  co_await answered->wait();
  platform::Reply reply;
  {
    std::lock_guard l(answer->mutex);
    reply = std::move(*answer->reply);
  }
  const base::json::Json value = reply.value();
  if (reply.ok) co_return value;
  co_return base::fail(value.is_string() ? value.get<std::string>() : base::json::write(value));
}

void dev_tools_adapter_install() {
#ifdef PELNOR_DEV_TOOLS
  if (!dev_switch_requested()) return;
  mcp::tools::dev_tool_forwarding_set([](std::string_view name) -> std::optional<base::json::Json> {
    auto schema = dev::dev_tool_input_schema(name);
    if (!schema) return std::nullopt;
    auto plain = base::json::parse(base::json::write(*schema));
    if (!plain) return std::nullopt;
    return std::move(*plain);
  });
#endif
}

void dev_tools_hub_install([[maybe_unused]] api::HandlerTable& handlers) {
#ifdef PELNOR_DEV_TOOLS
  dev::dev_tools_switch_set(dev_switch_requested());
  dev::dev_command_runner_set(dev_page_command_run);
  dev::bind_dev_handlers(handlers, app::hub_runtime().async());
#endif
}

bool silent_boot_requested(std::span<const std::string> args) {
  if (const char* raw = std::getenv("HALVESTROM_SILENT_BOOT"); raw != nullptr && base::is_valid_utf8(raw)) {
    std::string v = base::ascii_lower(base::trim(raw));
    if (v == "1" || v == "true" || v == "yes") return true;
  }
  for (const std::string& arg : args) {
    if (arg == "--silent-boot") return true;
  }
  return false;
}

base::Status app_setup(const platform::AppHandle& app, bool silent) {
  BASE_TRY_VOID(desktop::tray_build(app));
  google::google_calls_install(app);
  google::google_calls_bind_presentation_creation(
      {.create = google::targets::gslides_create_presentation, .copy_template = google::targets::gslides_copy_template});
  google::google_calls_bind_document_creation(
      {.create = [](const google::GoogleCall& call,
                    std::string_view title) { return templates::gdocs_create_document(call.app, title); },
       .copy_template = templates::gdocs_copy_template});
  templates::template_source_install(app);
  api::HandlerTable handlers = api::handlers::hub_handlers();
  google::targets::bind_file_commit_handler(handlers);
  google::targets::bind_gdocs_handlers(handlers);
  dev_tools_hub_install(handlers);
  BASE_TRY_VOID(api::mcp_http_serve(app, std::move(handlers)));
  app::HubRuntime& runtime = app::hub_runtime();
  // What a killed Hub left of its atomic writes beside the stores.
  runtime.spawn([] {
    if (auto data = app::app_data_dir()) {
      base::remove_orphaned_temporaries(*data);
      base::remove_orphaned_temporaries(*data / "conversations");
    }
    if (auto home = app::product_home_dir()) base::remove_orphaned_temporaries(*home);
  });
  runtime.spawn([app] { api::mcp_port_file_task(app); });
  desktop::hub_status_refresh(app);
  runtime.spawn([app, &runtime] {
    if (!runtime.sleep(100ms)) return;
    runtime.spawn([app] { templates::chart_defaults_sync(app); });
    runtime.spawn([app] { sharing::sharing_sync_loop(app); });
  });
  if (silent) return {};
  runtime.spawn([app, &runtime] {
    if (!runtime.sleep(100ms)) return;
    // Windows are made on the loop's thread; an error is dropped.
    app.run_on_main_thread([app] { (void)windows::control_panel_open(app, true); });
  });
  return {};
}

void layer_hooks_install() {
  account::AccountHooks& hooks = account::account_hooks();
  hooks.raise_windows = desktop::raise_windows_after_sign_in;
  hooks.signed_in = [](const platform::AppHandle& app) {
    app::hub_runtime().spawn([app] { templates::chart_defaults_sync(app); });
    sharing::registration_unavailable = false;
    sharing::sharing_sync_in_background(app);
  };
  hooks.signed_out = google::google_token_cache_clear;
  // A grant prompt that a user waits for brings the control panel forward, without waiting.
  google::set_control_panel_raise([](const platform::AppHandle& app) {
    app.run_on_main_thread([app] { (void)windows::control_panel_focus_existing(app); });
  });
  templates::set_shared_chart_defaults_finder(sharing::sharing_find_remote_set);
  app::set_hub_status_changed_handler(desktop::hub_status_refresh_in_background);
  templates::TemplateHooks template_hooks;
  template_hooks.open_with_default_app = projects::open_with_default_app;
  template_hooks.recent_presentations_touch = [](const std::string& path) { projects::recent_presentations_touch(path); };
  template_hooks.document_preview_open_file = [](const platform::AppHandle& app,
                                                 const std::string& path) -> base::Result<templates::PreviewOpened> {
    auto opened = slides::document_preview_open_file(app, path, std::nullopt, true);
    if (!opened) return base::fail(opened.error());
    return templates::PreviewOpened{opened->path, opened->preview_ref};
  };
  templates::set_template_hooks(std::move(template_hooks));
  templates::GoogleTemplateHooks google_template_hooks;
  google_template_hooks.presentation_preview_show = [](const platform::AppHandle& app, std::string_view id,
                                                       std::string title, bool document) -> base::Status {
    BASE_TRY_VOID(slides::presentation_preview_show(app, id, std::move(title), std::nullopt, document, true));
    return {};
  };
  google_template_hooks.sharing_sync_and_notify = [](const platform::AppHandle& app) {
    (void)sharing::sharing_sync_and_notify(app);
  };
  google_template_hooks.recent_pptx_path = [](const platform::AppHandle&, std::string_view reference) {
    return projects::recent_pptx_path(reference);
  };
  google_template_hooks.gslides_create_presentation = [](const platform::AppHandle& app,
                                                         std::string_view title) -> base::Result<base::json::Json> {
    auto made = google::targets::gslides_create_presentation(google::GoogleCall{app, google::GoogleCallMode::scoped},
                                                             title);
    if (!made) return base::fail(std::move(made).error().second);
    return std::move(*made);
  };
  templates::set_google_template_hooks(std::move(google_template_hooks));
  templates::TemplateSharingHooks sharing_hooks;
  sharing_hooks.sharing_sync_and_notify = [](const platform::AppHandle& app) { (void)sharing::sharing_sync_and_notify(app); };
  sharing_hooks.sharing_spaces_list = [] { return sharing::sharing_spaces_list(); };
  templates::set_template_sharing_hooks(std::move(sharing_hooks));
  api::handlers::ChartSurfaces surfaces;
  surfaces.pptx_file = pptx_file::target::pptx_file_charts_surface();
  surfaces.gslides = google::targets::gslides_charts_surface();
  api::handlers::chart_surfaces_set(std::move(surfaces));
}

void second_instance_handler(const platform::AppHandle& app, const std::vector<std::string>& args,
                             const std::string& /*cwd*/) {
  (void)api::mcp_port_file_refresh(app);
  for (const std::string& arg : args) {
    if (arg == "--silent-boot") return;
  }
  desktop::hub_show(app);
}

}  // namespace pelnor
