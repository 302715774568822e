/*
 * Finds a page's command by name and runs it in one of three ways: handed to a deferred body that
 * answers later, run at once on the delivering thread, or spawned on the Hub runtime. The table is
 * built once, on first use, from the registration functions, and its names are then checked
 * against the command rows. After that it is reached through a const reference and only read. An
 * Invocation owns the request moved into it and turns a body's outcome into the matching responder
 * call.
 */
#include "commands/table.h"

#include <cstdio>
#include <cstdlib>

#include "app/hub_runtime.h"
#include "commands/command_rows.h"

namespace pelnor::commands {

base::Result<platform::Window> Invocation::window() const {
  // Every Hub window holds exactly one web view; a call from any other web view has no window.
  auto w = app_.window(request_.window_label);
  if (!w) return base::fail("current webview is not a WebviewWindow");
  // An empty web view label skips this check, so the window label alone decides. A window whose
  // state cannot be read is refused like a mismatch.
  if (!request_.webview_label.empty()) {
    auto st = w->state();
    if (!st || st->webview_label != request_.webview_label) return base::fail("current webview is not a WebviewWindow");
  }
  return *w;
}

// The error is tested first, then the two special answer types, which leaves Json for the last
// line. A new alternative in Answer needs its own branch above it, or std::get throws.
void Invocation::answer(Outcome outcome) const {
  const platform::Responder& r = request_.responder;
  if (!outcome) {
    r.error(outcome.error());
    return;
  }
  if (auto* bytes = std::get_if<platform::Bytes>(&*outcome)) {
    r.ok_raw(std::move(*bytes));
    return;
  }
  if (auto* ordered = std::get_if<OrderedAnswer>(&*outcome)) {
    r.ok_ordered(ordered->value);
    return;
  }
  r.ok(std::get<Json>(*outcome));
}

void CommandTable::add(std::string name, CommandKind kind, Body body) {
  // The empty third member marks an ordinary command; dispatch tests it. On a duplicate the first
  // entry stays and `it` points at it, so the message takes the name from the map and not from the
  // moved parameter.
  auto [it, inserted] = commands_.try_emplace(std::move(name), Entry{kind, std::move(body), {}});
  if (!inserted) {
    std::fprintf(stderr, "command registered twice: %s\n", it->first.c_str());
    std::abort();
  }
}

void CommandTable::add_deferred(std::string name, DeferredBody body) {
  // Stored as Async so that `kind` has something to report, but the body is empty: dispatch must
  // test `deferred` before it looks at the kind.
  auto [it, inserted] = commands_.try_emplace(std::move(name), Entry{CommandKind::Async, {}, std::move(body)});
  if (!inserted) {
    std::fprintf(stderr, "command registered twice: %s\n", it->first.c_str());
    std::abort();
  }
}

bool CommandTable::contains(std::string_view name) const { return commands_.find(name) != commands_.end(); }

// The views point at the map's own keys, so they must not outlive the table. Adding further
// commands does not move those keys.
std::vector<std::string_view> CommandTable::names() const {
  std::vector<std::string_view> out;
  out.reserve(commands_.size());
  for (const auto& [name, entry] : commands_) out.push_back(name);
  return out;
}

std::optional<CommandKind> CommandTable::kind(std::string_view name) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) return std::nullopt;
  return it->second.kind;
}

bool CommandTable::dispatch(const platform::AppHandle& app, platform::InvokeRequest& request) const {
  auto it = commands_.find(std::string_view(request.name));
  // Returns before the request is moved anywhere, so the caller still holds it intact and can
  // answer it.
  if (it == commands_.end()) return false;
  const Entry& entry = it->second;
  if (entry.deferred) {
    entry.deferred(std::make_shared<Invocation>(app, std::move(request)));
    return true;
  }
  // Sync and Inline share this path: the body has finished and the answer is given before dispatch
  // returns, so the call can live on the stack.
  if (entry.kind != CommandKind::Async) {
    Invocation call(app, std::move(request));
    call.answer(entry.body(call));
    return true;
  }
  // The task outlives this function and an Invocation cannot be copied, so the call is shared from
  // the heap. The body is copied into the task too, which then does not depend on the table entry.
  auto call = std::make_shared<Invocation>(app, std::move(request));
  app::hub_runtime().spawn([call, body = entry.body] { call->answer(body(*call)); });
  return true;
}

// Families bound by this folder's newer files.
void register_popover_commands(CommandTable& table);
void register_hub_commands(CommandTable& table);
void register_live_presentation_commands(CommandTable& table);
void register_chart_template_commands(CommandTable& table);
void register_ai_client_commands(CommandTable& table);
void register_template_commands(CommandTable& table);
void register_connector_commands(CommandTable& table);
void register_connector_call_command(CommandTable& table);
void register_connector_sign_in_commands(CommandTable& table);
void register_slide_chart_from_spec_command(CommandTable& table);
void register_chat_tool_commands(CommandTable& table);
void register_file_target_commands(CommandTable& table);
void register_google_template_commands(CommandTable& table);
void register_slide_template_commands(CommandTable& table);
void register_doc_template_commands(CommandTable& table);
void register_template_theme_commands(CommandTable& table);
void register_template_guide_commands(CommandTable& table);
void register_template_guide_query_commands(CommandTable& table);
void register_pptx_template_sharing_commands(CommandTable& table);
void register_pptx_template_unsynced_upload_command(CommandTable& table);

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    register_shell_commands(t);
    register_hub_status_commands(t);
    register_chart_window_commands(t);
    register_window_commands(t);
    register_context_menu_commands(t);
    register_workspace_commands(t);
    register_session_commands(t);
    register_project_create_commands(t);
    register_project_commands(t);
    register_sharing_commands(t);
    register_project_file_commands(t);
    register_inline_commands(t);
    register_drag_export_commands(t);
    register_popover_commands(t);
    register_hub_commands(t);
    register_live_presentation_commands(t);
    register_chart_template_commands(t);
    register_ai_client_commands(t);
    register_template_commands(t);
    register_connector_commands(t);
    register_connector_call_command(t);
    register_connector_sign_in_commands(t);
    register_slide_chart_from_spec_command(t);
    register_chat_tool_commands(t);
    register_file_target_commands(t);
    register_slide_preview_commands(t);
    register_google_commands(t);
    register_google_template_commands(t);
    register_slide_template_commands(t);
    register_doc_template_commands(t);
    register_template_theme_commands(t);
    register_template_guide_commands(t);
    register_template_guide_query_commands(t);
    register_pptx_template_sharing_commands(t);
    register_pptx_template_unsynced_upload_command(t);
    // Runs after the last registration so that it sees all bound names; one added below this loop
    // would escape the check.
    for (std::string_view name : t.names()) {
      if (find_command_row(name) == nullptr) {
        // A string_view need not end in a zero byte, so the length is passed explicitly.
        std::fprintf(stderr, "command bound outside the command rows: %.*s\n", static_cast<int>(name.size()),
                     name.data());
        std::abort();
      }
    }
    return t;
  }();
  return table;
}

bool invoke_handler(platform::AppHandle& app, platform::InvokeRequest& request) {
  return command_table().dispatch(app, request);
}

}  // namespace pelnor::commands
