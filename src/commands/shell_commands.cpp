// Page commands of the app shell: paths and names, bringing a window forward, feature flags,
// the clipboard, the colour picker and the page crash record.
#include "app/app_paths.h"
#include "app/clipboard_commands.h"
#include "app/feature_flags.h"
#include "app/native_color.h"
#include "app/page_crash.h"
#include "commands/table.h"
#include "desktop/window_raise.h"

namespace pelnor::commands {

void register_shell_commands(CommandTable& table) {
  table.add("store_file", CommandKind::Sync, [](Invocation&) -> Outcome { return app::store_file(); });
  table.add("hub_instance_name", CommandKind::Sync, [](Invocation&) -> Outcome { return app::hub_instance_name(); });
  table.add("hub_show_current_window", CommandKind::Sync, [](Invocation& call) -> Outcome {
    platform::Window window = BASE_TRY(call.window());
    BASE_TRY_VOID(desktop::hub_show_current_window(window));
    return Json(nullptr);
  });
  table.add("feature_flags", CommandKind::Sync, [](Invocation&) -> Outcome { return Json(app::feature_flags()); });
  table.add("clipboard_read_text", CommandKind::Sync, [](Invocation&) -> Outcome {
    return Json(BASE_TRY(app::clipboard_read_text(*platform::clipboard())));
  });
  table.add("clipboard_write_text", CommandKind::Sync, [](Invocation& call) -> Outcome {
    std::string text = BASE_TRY(call.args().text("text"));
    BASE_TRY_VOID(app::clipboard_write_text(*platform::clipboard(), text));
    return Json(nullptr);
  });
  table.add("pick_native_color", CommandKind::Async, [](Invocation& call) -> Outcome {
    auto initial_hex = BASE_TRY(call.args().optional_text("initialHex"));
    return Json(BASE_TRY(app::pick_native_color(initial_hex)));
  });
  table.add("take_page_crash", CommandKind::Sync, [](Invocation& call) -> Outcome {
    return Json(app::take_page_crash(call.request().webview_label.empty() ? call.request().window_label
                                                                      : call.request().webview_label));
  });
}

}  // namespace pelnor::commands
