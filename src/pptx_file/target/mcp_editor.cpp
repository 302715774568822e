/*
 * Carries a tool call to the editor page in a control panel window and brings back its answer. The
 * call's file is placed in a project, its turn on that path is taken, a window is opened, and the
 * request is sent repeatedly until the page confirms it. Acknowledgement and reply arrive through
 * separate functions, which find the waiting call by its request id in a shared table. The wait
 * for the turn and the wait for the answer share one deadline. Where there is no editor page, a
 * create still makes its file and other actions fail at once with advice.
 */
#include "pptx_file/target/mcp_editor.h"

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "app/hub_runtime.h"
#include "base/crypto.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "base/text_truncate.h"
#include "connectors/async_lock.h"
#include "documents/document_kind.h"
#include "mcp/editor_limits.h"
#include "platform/shell/app.h"
#include "projects/conversations.h"
#include "projects/file_tool_projects.h"
#include "projects/project_create.h"
#include "windows/app_state.h"

namespace pelnor::pptx_file::target {
namespace {

using base::json::Json;
using namespace std::chrono_literals;

// The longest single wait for a reply: after it the loop looks at the acknowledgement again and,
// if there is none, sends again.
constexpr auto kResendEvery = 1500ms;
constexpr auto kReplaceAfter = 12s;
// The messages in editor_step spell out the 20 s as well.
constexpr auto kStepLimit = 20s;
constexpr std::size_t kLogCut = 600;

void log(std::string_view text) { base::log("mcp-editor", text); }

// A call that waits for the page, kept in the table from just before its first send until its wait
// is over.
struct PendingCall {
  std::shared_ptr<base::ReplySlot<Json>> sender;  // taken by the first reply
  // Once true, the request is not sent again and the window is not replaced on its account.
  bool acknowledged = false;
};

// Each mutex guards the member declared right after it. No function here holds two of them at once
// or keeps one across a co_await, so they need no locking order among themselves.
struct EditorState {
  std::mutex pending_mutex;
  std::map<std::string, PendingCall> pending;
  std::mutex opened_mutex;
  // Canonical paths of files given to the page to show. A path enters when a call on it gets its
  // turn and leaves after a successful close.
  std::set<std::string> opened_files;
  std::mutex locks_mutex;
  // Keyed by canonical path, so that two spellings of one file share a lock.
  std::map<std::string, std::shared_ptr<connectors::AsyncLock>> file_locks;
};

EditorState& editor_state() {
  static EditorState s;
  return s;
}

// The first call for a path finds a null pointer in the map and makes the lock. The shared pointer
// is returned so that the caller can wait on the file's lock after locks_mutex has been let go.
std::shared_ptr<connectors::AsyncLock> file_lock(const std::string& canonical) {
  EditorState& s = editor_state();
  std::lock_guard l(s.locks_mutex);
  auto& lock = s.file_locks[canonical];
  if (!lock) lock = std::make_shared<connectors::AsyncLock>();
  return lock;
}

bool opened_contains(const std::string& canonical) {
  EditorState& s = editor_state();
  std::lock_guard l(s.opened_mutex);
  return s.opened_files.contains(canonical);
}

void opened_set(const std::string& canonical, bool open) {
  EditorState& s = editor_state();
  std::lock_guard l(s.opened_mutex);
  if (open) {
    s.opened_files.insert(canonical);
  } else {
    s.opened_files.erase(canonical);
  }
}

// For these actions file_path names a project folder, so the file checks and the opened mark do
// not apply.
bool is_folder_call(std::string_view action) { return action.starts_with("project_") || action == "office_call"; }

// A missing key, a null value and a value that is no object all give null, so callers can compare
// the result directly.
Json member_or_null(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() ? *it : Json(nullptr);
}

std::int64_t ms_since(base::Clock& clock, base::SteadyTime start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
}

// The work on the blocking pool. Its own coroutine, holding its work by value: after a time-out
// it runs on unobserved, past the frame of the step that started it.
template <class F>
base::Task<base::Result<Json>> blocking_work(base::Runtime* runtime, F work) {
  co_return co_await runtime->run_blocking(std::move(work));
}

// Runs the work on the blocking pool for at most 20 s; a late result is dropped.
template <class F>
base::Task<base::Result<Json>> editor_step(std::string name, F work) {
  base::Runtime& runtime = app::hub_runtime().async();
  std::optional<base::Result<Json>> done;
  std::string stopped;
  try {
    done = co_await base::with_timeout(runtime.clock(), blocking_work(&runtime, std::move(work)), kStepLimit);
    if (!done) {
      log(name + " did not finish in 20s");
      co_return base::fail("Hub did not finish " + name +
                           " in 20 s. Call again; if it keeps happening, restart Halvestrom Hub.");
    }
  } catch (const std::exception& e) {
    stopped = e.what();
  }
  // A time-out has already returned above, so an empty result here means that the work threw; the
  // exception becomes an ordinary failure.
  if (!done) co_return base::fail("Hub's editor stopped while " + name + ": " + stopped + ".");
  co_return std::move(*done);
}

// Sends the request to the control panels only: no other window is to see the call.
void send_to_control_panels(const platform::AppHandle& app, const Json& payload) {
  for (const platform::Window& window : app.windows()) {
    // A failed emit is ignored, since the call's loop sends again while nothing is acknowledged.
    if (window.label().starts_with(kControlPanelLabelPrefix)) (void)app.emit_to(window.label(), "mcp-editor-call", payload);
  }
}

bool has_pptx_extension(std::string_view path) {
  const std::string extension = base::ascii_lower(std::filesystem::path(path).extension().string());
  return extension == ".pptx";
}

// What works without the editor page, for the file (or the project) of the call.
std::string without_editor_page(std::string_view path, bool folder_call) {
  if (folder_call) {
    return "list_projects lists the projects, your own file tools read and write the project's files (its Markdown "
           "too), update_presentation with file_path edits and writes a .pptx, inspect_presentation with thumbnails: "
           "true draws its slides as pictures, and the chart tools (create_chart, export_chart_png, list_charts) make "
           "and export charts.";
  }
  if (has_pptx_extension(path)) {
    return "For this .pptx: inspect_presentation lists its slides and shapes (thumbnails: true draws them), "
           "update_presentation with file_path edits and writes it, list_charts lists its charts, "
           "open_presentation_preview shows a slide's picture, and the chart tools (create_chart, export_chart_png) "
           "make charts to insert.";
  }
  return "Edit this file with your own file tools; update_presentation with file_path edits a .pptx, and the chart "
         "tools (create_chart, export_chart_png) make charts.";
}

std::string no_editor_page_failure(const api::EditorCallBody& body, bool folder_call) {
  return mcp_editor_log_tool_name(body.action, body.tool) +
         " runs in Hub's editor page, which this build does not include, so nothing here can carry it out. " +
         without_editor_page(body.file_path, folder_call);
}

// create without a page: the file is made as the call asked, and the reply says that it could
// not be opened here, so that nobody retries a create that has already happened.
base::Result<Json> create_without_page(const platform::AppHandle& app, const api::EditorCallBody& body) {
  BASE_TRY_VOID(projects::project_create_file(app, body.file_path, body.template_name));
  // Asked for after the file is made, because a path with no file behind it has no canonical text.
  const auto canonical = base::canonical_path_text(body.file_path);
  if (!canonical) return base::fail("No file at " + body.file_path + ".");
  return Json{{"ok", true},
              {"text", "Created " + *canonical +
                           ". It was not opened here: Hub's editor page, which opens files, is not part of this "
                           "build. " +
                           without_editor_page(*canonical, false)},
              {"status", "written, not opened"},
              {"file_path", *canonical},
              {"workspace", nullptr}};
}

}  // namespace

bool mcp_editor_page_present(const platform::AppHandle& app) {
  for (const platform::Window& window : app.windows()) {
    if (window.label().starts_with(kControlPanelLabelPrefix) && app.window_has_page(window.label())) return true;
  }
  // The bare prefix is asked about as a label too, so the answer can be yes even when no control
  // panel is among the open windows.
  return app.window_has_page(kControlPanelLabelPrefix);
}

// The name under which a call is logged: "tools" gives "file_tools", "call" with a tool gives that
// tool's name, and "open" gives "open_file". A "call" without a tool falls through to the last
// rule and gives "call_file".
std::string mcp_editor_log_tool_name(std::string_view action, const std::optional<std::string>& tool) {
  if (action == "tools") return "file_tools";
  if ((action == "call" || action == "office_call" || action == "project_call") && tool) return *tool;
  return std::string(action) + "_file";
}

// Only sets a flag, which the waiting call sees when its current wait ends, at most 1.5 s later.
// An id that is no longer in the table is ignored, as is a window that is not a control panel.
void mcp_editor_ack(std::string_view window_label, const std::string& request_id) {
  if (!window_label.starts_with(kControlPanelLabelPrefix)) return;
  EditorState& s = editor_state();
  std::lock_guard l(s.pending_mutex);
  if (auto it = s.pending.find(request_id); it != s.pending.end()) it->second.acknowledged = true;
}

void mcp_editor_reply(std::string_view window_label, const std::string& request_id, Json reply) {
  if (!window_label.starts_with(kControlPanelLabelPrefix)) return;
  std::shared_ptr<base::ReplySlot<Json>> sender;
  {
    EditorState& s = editor_state();
    std::lock_guard l(s.pending_mutex);
    auto it = s.pending.find(request_id);
    // The call has ended and taken its entry away, so a late reply is dropped.
    if (it == s.pending.end()) return;
    // The move leaves a null pointer in the entry, so a second reply to the same id does nothing.
    // The waiting call holds its own reference to the slot.
    sender = std::move(it->second.sender);
  }
  // Set after pending_mutex is released, because the call that this wakes takes the same mutex to
  // remove its entry.
  if (sender) (void)sender->set(std::move(reply));
}

// Replaces the open control panels with a new one when a request stays unacknowledged. It just
// queues the work and returns; the waiting call learns of the new window through an
// acknowledgement or a reply.
void mcp_editor_control_panel(const platform::AppHandle& app, std::string_view request_id, std::string_view action) {
  std::vector<platform::Window> panels;
  const std::vector<platform::Window> all = app.windows();
  for (const platform::Window& window : all) {
    if (window.label().starts_with(kControlPanelLabelPrefix)) panels.push_back(window);
  }
  log(std::string(action) + " " + std::string(request_id) + " not confirmed after 12s; " + std::to_string(panels.size()) +
      " control panel window(s) of " + std::to_string(all.size()) + "; replacing");
  // Windows are destroyed and made on the loop's thread, the old ones gone before the new one
  // is looked for.
  app.run_on_main_thread([app, panels]() mutable {
    for (platform::Window& window : panels) {
      if (auto done = window.destroy(); !done) log("could not close " + window.label() + ": " + done.error());
    }
    // A failure here is logged and not passed on: the call goes on sending until its deadline and
    // then reports that nobody took the request.
    if (auto opened = windows::control_panel_open(app, true); !opened) {
      log("could not open a new control panel: " + opened.error());
    }
  });
}

base::Task<base::Result<Json>> mcp_editor_call(platform::AppHandle app, api::EditorCallBody body) {
  base::Clock& clock = app::hub_runtime().clock();
  const base::SteadyTime start = clock.now();
  // A reference into the coroutine's own copy of the body, so it stays valid across each co_await.
  const std::string& action = body.action;
  const bool folder_call = is_folder_call(action);

  if (!std::filesystem::path(body.file_path).is_absolute()) {
    co_return base::fail("file_path must be an absolute path; got " + body.file_path + ".");
  }
  if (folder_call) {
    // With the error code, a path that cannot be examined counts as "not a folder" and nothing is
    // thrown.
    std::error_code ec;
    if (!std::filesystem::is_directory(body.file_path, ec)) {
      co_return base::fail("folder must be a project folder in Hub; " + body.file_path + " is not a folder.");
    }
  } else if (documents::is_markdown_path(body.file_path)) {
    co_return base::fail(
        "Hub's file tools don't work on Markdown files. Use read_markdown, find_in_markdown, edit_markdown and "
        "write_markdown (file_path and project as list_files gives them), or your own file tools; Hub reloads the file "
        "in its pane when it changes.");
  }
  // Comes after the path checks, so a bad path gets the same message with or without a page, and
  // before the work of finding a project and waiting for a turn.
  if (!mcp_editor_page_present(app)) {
    log(action + ": no editor page here; answered at once");
    if (action == "create") co_return create_without_page(app, body);
    co_return base::fail(no_editor_page_failure(body, folder_call));
  }
  // The call's one deadline counts from here: the file's turn and the page's answer both fall
  // within it, and the adapter waits exactly as long (mcp/editor_limits.h).
  const base::SteadyTime deadline = start + base::Duration(mcp::editor_call_limit(action));
  log(action + ": placing " + body.file_path);
  // The file has to exist before its canonical path is taken below.
  if (action == "create") {
    auto created = projects::project_create_file(app, body.file_path, body.template_name);
    if (!created) co_return base::fail(std::move(created.error()));
  }
  // The canonical text is the key of the lock and of the opened mark, and the path the page
  // receives, so calls that spell one file differently still meet.
  const auto canonical_text = base::canonical_path_text(body.file_path);
  if (!canonical_text) co_return base::fail("No file at " + body.file_path + ".");
  const std::string canonical = *canonical_text;

  // The work captures its path by value because it can run on past the step's limit, when this
  // coroutine may be gone.
  auto finding = editor_step("finding the file's workspace", [canonical, folder_call]() -> base::Result<Json> {
    return folder_call ? projects::project_mcp_conversation(canonical) : projects::file_tool_project_ensure(canonical);
  });
  auto found = co_await std::move(finding);
  if (!found) co_return base::fail(std::move(found.error()));
  const Json lookup = std::move(*found);
  const std::string conversation_id = base::json::text_or_empty(lookup, {"conversation_id"});
  const std::string relative_path = base::json::text_or_empty(lookup, {"path"});

  log(action + ": placed after " + std::to_string(ms_since(clock, start)) + " ms; waiting for the file's turn");
  const std::shared_ptr<connectors::AsyncLock> lock = file_lock(canonical);
  // Finding the workspace may have used up the time, so the rest is kept from going negative: 3 s
  // before the deadline waits 3 s, and 1 s past it waits 0.
  const base::Duration turn_wait = std::max(deadline - clock.now(), base::Duration::zero());
  auto turn = co_await base::with_timeout(clock, lock->acquire(), turn_wait);
  if (!turn) {
    // The caller has stopped waiting by now; a turn taken later is handed on at once.
    log(action + ": the file's turn did not come within the call's time");
    co_return base::fail("Hub's editor was busy with earlier calls on this file for the whole time of this one; call "
                         "again.");
  }
  // Held from here until the log entry is written, so a later call on this file reaches the page
  // only when this one is done.
  connectors::AsyncLock::Held held = std::move(*turn);
  log(action + ": opening Hub's window after " + std::to_string(ms_since(clock, start)) + " ms");
  // Marked before the page answers and while the file's lock is held. mcp_editor_open_file reads
  // the mark under the same lock, so it does not look in the middle of this call.
  if (!folder_call) opened_set(canonical, true);

  auto opening = editor_step("opening Hub's window", [app]() -> base::Result<Json> {
    BASE_TRY_VOID(windows::control_panel_open(app, true));
    return Json(nullptr);
  });
  auto opened = co_await std::move(opening);
  if (!opened) co_return base::fail(std::move(opened.error()));
  log(action + ": window ready after " + std::to_string(ms_since(clock, start)) + " ms; sending the request");
  // Comparing with true means that a missing or null member sends no event.
  if (member_or_null(lookup, "created_workspace") == Json(true)) (void)app.emit("workspaces-changed", Json(nullptr));

  // A fresh id for each call keeps a late answer to an earlier call on the same file from being
  // taken for this one's.
  const std::string request_id = base::uuid_v4();
  auto slot = std::make_shared<base::ReplySlot<Json>>();
  {
    EditorState& s = editor_state();
    std::lock_guard l(s.pending_mutex);
    // Entered before the first send, since a quick page could otherwise answer an id that the
    // table does not know yet.
    s.pending.insert_or_assign(request_id, PendingCall{slot, false});
  }
  // Built once and sent unchanged each time, so an acknowledgement of whichever copy arrived
  // counts for the call.
  const Json payload{{"requestId", request_id},
                     {"action", action},
                     {"workspaceId", member_or_null(lookup, "workspace_id")},
                     {"conversationId", conversation_id},
                     {"path", canonical},
                     {"tool", body.tool ? Json(*body.tool) : Json(nullptr)},
                     {"args", body.args}};
  const base::SteadyTime sent_at = clock.now();
  // Allows one replacement of the window per call.
  bool replaced = false;
  std::optional<Json> reply;
  std::optional<std::string> failure;
  // Each round reads the acknowledgement, sends if there is none, checks the deadline, then waits
  // for a reply. An acknowledged call goes on waiting without sending.
  for (;;) {
    bool acknowledged = true;
    {
      EditorState& s = editor_state();
      std::lock_guard l(s.pending_mutex);
      if (auto it = s.pending.find(request_id); it != s.pending.end()) acknowledged = it->second.acknowledged;
    }
    if (!acknowledged) {
      send_to_control_panels(app, payload);
      // This round's send went to the old windows; the new one gets the request from a later
      // round, which is why sending continues after the replacement.
      if (!replaced && clock.now() - sent_at >= kReplaceAfter) {
        replaced = true;
        mcp_editor_control_panel(app, request_id, action);
      }
    }
    const base::Duration remaining = std::max(deadline - clock.now(), base::Duration::zero());
    if (remaining == base::Duration::zero()) {
      // The text follows how far the request came: not taken by a window, taken but waiting for
      // the user's Apply, or taken and not finished.
      if (!acknowledged) {
        failure = "Hub's main window did not take the request. Open Pelnor and call again.";
      } else if (action == "project_call") {
        failure =
            "Not applied: nobody answered in Hub in time. Ask the user to click Apply in the project's MCP tool calls "
            "conversation, then call again.";
      } else {
        failure = "Hub's editor did not finish in time. The file stays open in Hub; call again.";
      }
      break;
    }
    // With 400 ms left the wait is 400 ms, with 10 s left it is 1.5 s, so the deadline is not
    // overrun by a whole round. An empty result leads to another round unless the slot was
    // cancelled.
    reply = co_await base::await_reply(clock, *slot, std::min<base::Duration>(remaining, kResendEvery));
    if (reply) break;
    // Looked at after the reply, so an answer that did arrive wins. A cancelled slot ends the call
    // now instead of at the deadline.
    if (slot->is_cancelled()) {
      failure = "Hub's main window closed before answering.";
      break;
    }
  }

  {
    EditorState& s = editor_state();
    std::lock_guard l(s.pending_mutex);
    // Reached by answered and failed calls alike; from here on an acknowledgement or reply with
    // this id finds nothing.
    s.pending.erase(request_id);
  }
  bool ok = false;
  std::string result;
  bool image = false;
  // A failure is not returned yet: the call still has to be logged and the file's turn given back.
  if (failure) {
    result = *failure;
  } else {
    // Just a literal true counts as success. A reply that is no object, or has no "ok", is logged
    // as failed, with "Failed." where no error text came along.
    ok = member_or_null(*reply, "ok") == Json(true);
    if (ok) {
      result = base::json::text_or_empty(*reply, {"text"});
    } else {
      const Json error = member_or_null(*reply, "error");
      result = error.is_string() ? error.get<std::string>() : "Failed.";
    }
    // The log records that a picture came back, not the picture itself.
    image = member_or_null(*reply, "image_png").is_string();
    // A file the page has closed is no longer open in the Hub: a later commit shows it again.
    if (action == "close" && ok) opened_set(canonical, false);
  }
  const std::string args_text = base::json::write(body.args);
  // The duration runs from the start of the call, so it includes the wait for the file's turn.
  // Arguments and result are each cut by kLogCut to keep entries small.
  const Json entry{{"at_ms", clock.unix_ms()},
                   {"tool", mcp_editor_log_tool_name(action, body.tool)},
                   {"file", folder_call ? std::string("project") : relative_path},
                   {"args", base::text_truncate_ellipsis(args_text, kLogCut)},
                   {"ok", ok},
                   {"result", base::text_truncate_ellipsis(result, kLogCut)},
                   {"image", image},
                   {"duration_ms", ms_since(clock, start)}};
  // Listeners are told only when the entry was stored.
  if (projects::conversation_append_mcp_log(conversation_id, entry)) {
    (void)app.emit("mcp-log-appended", Json{{"conversation_id", conversation_id}, {"entry", entry}});
  }
  // Given back after logging, so that the entries of one file's calls are written in the order of
  // their turns.
  held.release();
  if (failure) co_return base::fail(*failure);
  Json answer = std::move(*reply);
  // A reply whose "ok" is false is also returned as a value, and the caller reads it there; a
  // failed result means that no reply came. The two members are added to objects only, as other
  // JSON values cannot take them.
  if (answer.is_object()) {
    answer["file_path"] = canonical;
    answer["workspace"] = member_or_null(lookup, "workspace_root");
  }
  co_return answer;
}

// Shows a file after it was written. True means that an open call was made and answered; false
// means that the file was already marked open and the page was told of the rewrite.
base::Task<base::Result<bool>> mcp_editor_open_file(platform::AppHandle app, std::string file_path) {
  if (!std::filesystem::path(file_path).is_absolute()) {
    co_return base::fail("file_path must be an absolute path; got " + file_path + ".");
  }
  const auto canonical_text = base::canonical_path_text(file_path);
  if (!canonical_text) co_return base::fail("No file at " + file_path + ".");
  const std::string canonical = *canonical_text;
  if (!mcp_editor_page_present(app)) {
    co_return base::fail("Hub's editor page, which shows files, is not part of this build; the file is written, "
                         "inspect_presentation (thumbnails: true) and open_presentation_preview show its slides, and "
                         "update_presentation works on it as it is on disk");
  }
  {
    // The block ends this hold before the open call below, which waits for the same lock and would
    // otherwise be waiting for its own caller.
    const std::shared_ptr<connectors::AsyncLock> lock = file_lock(canonical);
    // The mark is read once earlier calls on the file are over, since a close among them would
    // clear it. Unlike the turn in mcp_editor_call, this wait has no time limit.
    auto held = co_await lock->acquire();
    if (opened_contains(canonical)) {
      // Looked up again to get the conversation id that the event carries; the opened mark stores
      // paths alone.
      auto lookup = projects::file_tool_project_ensure(canonical);
      if (!lookup) co_return base::fail(std::move(lookup.error()));
      (void)app.emit("mcp-file-rewritten",
                     Json{{"conversationId", member_or_null(*lookup, "conversation_id")}, {"path", canonical}});
      co_return false;
    }
  }
  api::EditorCallBody body;
  body.action = "open";
  // The path goes on as it was given; mcp_editor_call works out the canonical one itself and
  // arrives at the same lock.
  body.file_path = file_path;
  body.args = Json::object();
  auto calling = mcp_editor_call(std::move(app), std::move(body));
  auto called = co_await std::move(calling);
  if (!called) co_return base::fail(std::move(called.error()));
  co_return true;
}

}  // namespace pelnor::pptx_file::target
