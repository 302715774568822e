// Page commands of the app shell: paths and names, bringing a window forward, feature flags,
// the clipboard, the colour picker and the page crash record.
#include "app/app_paths.h"
#include "app/clipboard_commands.h"
#include "app/feature_flags.h"
#include "app/native_color.h"
#include "app/page_crash.h"
#include "commands/table.h"
#include "commands/wrapper.h"
#include "desktop/window_raise.h"

namespace pelnor::commands {

void register_shell_commands(CommandTable& table) {
  bind_wrapper(table, "store_file", [](WrappedCall&) -> Outcome { return app::store_file(); });
  bind_wrapper(table, "hub_instance_name", [](WrappedCall&) -> Outcome { return app::hub_instance_name(); });
  bind_wrapper(table, "hub_show_current_window", [](WrappedCall& call) -> Outcome {
    platform::Window window = call.window();
    BASE_TRY_VOID(desktop::hub_show_current_window(window));
    return Json(nullptr);
  });
  bind_wrapper(table, "feature_flags", [](WrappedCall&) -> Outcome { return Json(app::feature_flags()); });
  bind_wrapper(table, "clipboard_read_text", [](WrappedCall&) -> Outcome {
    return Json(BASE_TRY(app::clipboard_read_text(*platform::clipboard())));
  });
  bind_wrapper(table, "clipboard_write_text", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(app::clipboard_write_text(*platform::clipboard(), call.text("text")));
    return Json(nullptr);
  });
  table.add("pick_native_color", CommandKind::Async, [](Invocation& call) -> Outcome {
    auto initial_hex = BASE_TRY(call.args().optional_text("initialHex"));
    return Json(BASE_TRY(app::pick_native_color(initial_hex)));
  });
  bind_wrapper(table, "take_page_crash",
               [](WrappedCall& call) -> Outcome { return Json(app::take_page_crash(call.webview_label())); });
}

}  // namespace pelnor::commands
