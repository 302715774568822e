/*
 * Carries out short commands for pages and popovers: logging, showing and placing a popover,
 * dropping a recent file, and revealing files or the install guide. Handlers read their arguments
 * and then call either a service function defined here, which also works without a page, or one
 * from another module. Shared state, such as the recent list and the popover anchors, is reached
 * through lock guards kept in small scopes, so window calls and events happen after the lock is
 * released.
 */
#include "commands/inline_commands.h"

#include <algorithm>
#include <system_error>

#include "base/log.h"
#include "commands/table.h"
#include "documents/file_reveal.h"
#include "projects/presentations_state.h"
#include "projects/project_google_files.h"
#include "projects/recent_files.h"
#include "templates/template_store.h"
#include "windows/app_state.h"
#include "windows/chart_windows.h"
#include "windows/popovers.h"

#ifndef PELNOR_RESOURCES_DIR
// Used only when the build does not define the folder itself.
#define PELNOR_RESOURCES_DIR "/usr/local/share/pelnor/resources"
#endif

namespace pelnor::commands {

namespace fs = std::filesystem;

void remove_recent_presentation(const platform::AppHandle& app, std::string_view preview_ref) {
  const std::string_view id = projects::recent_ref_key(preview_ref);
  std::optional<projects::ActivePresentation> ended;  // its watching stops once the lock is released
  // If the lock cannot be taken, the list and the active presentation stay as they are, but the
  // event below is still sent.
  if (auto guard = projects::presentations_state().lock()) {
    projects::PresentationsData& data = **guard;
    std::vector<projects::RecentEntry>& entries = projects::recent_entries_loaded(data.recent);
    // Removes every entry with this id, so duplicates go too.
    std::erase_if(entries, [&](const projects::RecentEntry& e) { return e.id == id; });
    // The active presentation is moved out rather than destroyed here, which leaves `data.active`
    // empty at once and puts off its destructor until after this block.
    if (data.active && data.active->id == id) ended = std::exchange(data.active, std::nullopt);
    projects::recent_store_save(entries);
  }
  ended.reset();
  (void)app.emit("recent-presentations-changed", Json(nullptr));
}

base::Status pptx_template_reveal_unsynced_copy(const platform::AppHandle& app, std::string_view id) {
  const templates::PptxTemplate found = BASE_TRY(templates::pptx_template_find(app, id));
  // A template that is not shared and a shared one without a kept copy give the same message. The
  // check also makes the dereference below valid.
  if (!found.shared_file || !found.shared_file->unsynced_copy) return base::fail("Hub kept no copy of this template aside.");
  if (!documents::reveal_in_explorer(*found.shared_file->unsynced_copy))
    return base::fail("Could not show the file in File Explorer");
  return {};
}

std::vector<fs::path> install_guide_folders() {
  std::vector<fs::path> out;
  std::error_code ec;
  // On Linux this link names the running executable: for /opt/app/bin/hub the first folder is
  // /opt/app/bin/resources. If the link cannot be read, only the build-time folder is returned.
  // Neither folder is checked for existence.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) out.push_back(exe.parent_path() / "resources");
  out.emplace_back(PELNOR_RESOURCES_DIR);
  return out;
}

namespace {

Outcome popover_log(Invocation& call) {
  const std::string level = BASE_TRY(call.args().text("level"));
  const std::string message = BASE_TRY(call.args().text("message"));
  // One event per line: the house logger writes a line feed inside the message as "\n".
  base::log("popover:" + call.request().window_label, level + ": " + message);
  return Json(nullptr);
}

// Handles two kinds of window. A persistent panel is only shown and focused, while any other
// popover is placed from its recorded anchor first. Width and height are read before the kind is
// known, so a panel's page has to send them as well.
Outcome resize_popover(Invocation& call) {
  const double width = BASE_TRY(call.args().number("width"));
  const double height = BASE_TRY(call.args().number("height"));
  const platform::Window window = BASE_TRY(call.window());
  const std::string& label = window.label();
  const platform::AppHandle& app = call.app();

  if (windows::popover_is_persistent(app, label)) {
    bool prewarmed = false;
    // If the lock cannot be taken, `prewarmed` stays false and the panel is shown.
    if (auto guard = windows::hidden_popovers().lock()) prewarmed = (*guard)->contains(label);
    if (prewarmed) return Json(nullptr);  // made ahead of use: it stays hidden until asked for
    if (auto shown = window.show(); !shown) return base::fail("failed to show panel: " + shown.error());
    if (auto focused = window.set_focus(); !focused) return base::fail("failed to focus panel: " + focused.error());
    return Json(nullptr);
  }

  std::optional<windows::PopoverAnchor> anchor;
  if (auto state = app.try_state<windows::AppState>()) {
    if (auto guard = state->popover_anchors.lock()) {
      // The anchor is copied out, so the lock is already released when the placement and the
      // window calls follow.
      if (auto it = (*guard)->find(label); it != (*guard)->end()) anchor = it->second;
    }
  }
  if (!anchor) return base::fail("no anchor recorded for popover: " + label);

  const windows::PopoverPlacement placed =
      BASE_TRY(windows::popover_place(app, *anchor, std::max(width, 1.0), std::max(height, 1.0)));
  const platform::LogicalPosition position{static_cast<double>(placed.x), static_cast<double>(placed.y)};
  const platform::LogicalSize size{static_cast<double>(placed.width), static_cast<double>(placed.height)};
  // Position and size are set before show, so the popover does not appear at its old place and
  // then jump. A failure in either returns before the window is shown.
  if (auto moved = window.set_position(position); !moved) return base::fail("failed to position popover: " + moved.error());
  if (auto sized = window.set_size(size); !sized) return base::fail("failed to size popover: " + sized.error());
  // Corners are rounded only for a window known to have no decorations; if the query fails, the
  // step is skipped and the popover is still shown.
  if (auto decorated = window.is_decorated(); decorated && !*decorated) windows::window_round_corners(window);
  if (auto shown = window.show(); !shown) return base::fail("failed to show popover: " + shown.error());
  if (auto focused = window.set_focus(); !focused) return base::fail("failed to focus popover: " + focused.error());
  return Json(nullptr);
}

}  // namespace

void register_inline_commands(CommandTable& table) {
  table.add("popover_log", CommandKind::Inline, popover_log);
  table.add("resize_popover", CommandKind::Inline, resize_popover);
  table.add("remove_recent_presentation", CommandKind::Inline, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    remove_recent_presentation(call.app(), ref);
    return Json(nullptr);
  });
  table.add("pptx_templates_reveal_unsynced", CommandKind::Inline, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    // Only the error matters here: it ends the command with the service's message, and success is
    // answered with null.
    BASE_TRY_VOID(pptx_template_reveal_unsynced_copy(call.app(), id));
    return Json(nullptr);
  });
  table.add("workspace_presentation_templates", CommandKind::Inline,
            [](Invocation& call) -> Outcome { return projects::workspace_presentation_templates(call.app()); });
  table.add("open_powerpoint_install_guide", CommandKind::Inline, [](Invocation&) -> Outcome {
    BASE_TRY_VOID(powerpoint_install_guide_open(install_guide_folders()));
    return Json(nullptr);
  });
}

}  // namespace pelnor::commands
