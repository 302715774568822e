#pragma once
// The table of the program's own page commands and `invoke_handler`, which the shell calls for
// every own command a page sends. Each subsystem's commands are added by one registration
// function in this folder; `command_table` calls them in the order listed below.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.h"
#include "commands/args.h"
#include "platform/shell/app.h"

namespace pelnor::commands {

// A record answered with its declared key order (run-time objects are answered with sorted keys).
struct OrderedAnswer {
  base::json::OrderedJson value;
};

// A body's success: a JSON value (null for "no result"), raw bytes sent as they are, or an ordered record.
using Answer = std::variant<Json, platform::Bytes, OrderedAnswer>;
using Outcome = base::Result<Answer>;

// One call as a body sees it: the application, the request and its argument readers.
class Invocation {
 public:
  Invocation(platform::AppHandle app, platform::InvokeRequest request)
      : app_(std::move(app)), request_(std::move(request)), args_(request_) {}
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;

  const platform::AppHandle& app() const { return app_; }
  const platform::InvokeRequest& request() const { return request_; }
  const Args& args() const { return args_; }
  const std::string& name() const { return request_.name; }

  // The calling window (injected argument `window`).
  base::Result<platform::Window> window() const;
  // A managed state instance (injected argument `state`).
  template <class T>
  base::Result<std::shared_ptr<T>> state(std::string_view key = "state") const {
    return app_.state_for<T>(key, request_.name);
  }

  // Answers the page: a JSON value, raw bytes, or the error text as a JSON string.
  void answer(Outcome outcome) const;

 private:
  platform::AppHandle app_;
  platform::InvokeRequest request_;
  Args args_;
};

enum class CommandKind {
  Sync,   // runs on the thread that delivered the call and answers before returning
  Async,  // runs as a task on the Hub runtime; the dispatcher returns at once
  Inline, // carried out by the dispatcher itself on the delivering thread
};

using Body = std::function<Outcome(Invocation&)>;
// A body that answers later by itself (through Invocation::answer), for example from a
// coroutine it starts on the Hub's async runtime. It must answer exactly once.
using DeferredBody = std::function<void(std::shared_ptr<Invocation>)>;

class CommandTable {
 public:
  // Adds a command; a name given twice is a programming fault and aborts.
  void add(std::string name, CommandKind kind, Body body);
  void add_deferred(std::string name, DeferredBody body);
  bool contains(std::string_view name) const;
  std::size_t size() const { return commands_.size(); }
  // The bound names, in no particular order.
  std::vector<std::string_view> names() const;
  // The kind a name is bound with, or nothing.
  std::optional<CommandKind> kind(std::string_view name) const;

  // Runs a known command and gives true; gives false for an unknown name, leaving the
  // request unanswered (the shell then answers "Command <name> not found").
  bool dispatch(const platform::AppHandle& app, platform::InvokeRequest& request) const;

 private:
  struct Entry {
    CommandKind kind;
    Body body;
    DeferredBody deferred;  // set instead of `body` for deferred commands
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> commands_;
};

// Registration functions of each subsystem, called in this order by `command_table`.
void register_shell_commands(CommandTable& table);
void register_hub_status_commands(CommandTable& table);
void register_chart_window_commands(CommandTable& table);
void register_window_commands(CommandTable& table);
void register_context_menu_commands(CommandTable& table);
void register_workspace_commands(CommandTable& table);
void register_session_commands(CommandTable& table);
void register_project_create_commands(CommandTable& table);
void register_project_commands(CommandTable& table);
void register_sharing_commands(CommandTable& table);
void register_project_file_commands(CommandTable& table);
// The six commands the dispatcher carries out itself, and the drag-out of a chart picture.
void register_inline_commands(CommandTable& table);
void register_drag_export_commands(CommandTable& table);
// Slide pictures, Recent files, previews, saving edited documents and document fonts.
void register_slide_preview_commands(CommandTable& table);
// Access to Google files and Google Docs previews.
void register_google_commands(CommandTable& table);

// The full table of this build, built on first use. Every binding must name a row of
// commands/command_rows.h: one that does not is a programming fault and aborts at start.
// Rows nobody binds are answered like unknown names.
const CommandTable& command_table();

// The shell's own-command handler.
bool invoke_handler(platform::AppHandle& app, platform::InvokeRequest& request);

}  // namespace pelnor::commands
