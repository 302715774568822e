#pragma once
// Page commands: the request a page sends, the one-shot responder that answers it, and the permission
// table the shell checks platform commands ("plugin:<family>|<command>") against.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/shell/types.h"

namespace pelnor::platform {

// What a page receives back: success with JSON text or raw bytes, or failure with a JSON value.
struct Reply {
  bool ok = true;
  // Success: JSON text (compact) unless `raw` is set. Failure: the JSON text of the error value.
  std::string json;
  std::optional<Bytes> raw;

  static Reply success(const base::json::Json& value);
  // Success whose JSON text keeps the value's declared key order.
  static Reply success_ordered(const base::json::OrderedJson& value);
  static Reply success_raw(Bytes bytes);
  static Reply failure(const base::json::Json& value);
  // Failure whose value is the message as a JSON string (the convention of every own command).
  static Reply error(std::string_view message);
  // The parsed success value or error value (raw replies give the bytes as a JSON byte array).
  base::json::Json value() const;
};

// Answers one page call exactly once. Copies share the call; the first answer wins, later ones are
// refused (and logged, since answering twice is a programming fault). When the last copy goes away
// unanswered the call fails, so a page never waits for ever.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;
  Responder() = default;
  Responder(std::string command, Sink sink);

  // Each returns false when the call was answered already.
  bool respond(Reply reply) const;
  bool ok(const base::json::Json& value) const { return respond(Reply::success(value)); }
  bool ok_ordered(const base::json::OrderedJson& value) const { return respond(Reply::success_ordered(value)); }
  bool ok_raw(Bytes bytes) const { return respond(Reply::success_raw(std::move(bytes))); }
  bool fail(const base::json::Json& value) const { return respond(Reply::failure(value)); }
  bool error(std::string_view message) const { return respond(Reply::error(message)); }
  bool answered() const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The body of a call: the JSON arguments or raw bytes (whose other arguments travel in headers).
using InvokeBody = std::variant<base::json::Json, Bytes>;

struct InvokeRequest {
  std::string name;
  InvokeBody body = base::json::Json::object();
  std::map<std::string, std::string> headers;
  std::string window_label;
  std::string webview_label;
  // The calling page's origin; empty: one of the application's own pages (the context's origin).
  std::string origin;
  Responder responder;

  bool raw() const { return std::holds_alternative<Bytes>(body); }
  // The JSON body, or null for a raw body.
  const base::json::Json& json() const;
};

// ---- permission table --------------------------------------------------------------------------

// One allowed entry for a platform command: the windows (glob patterns, '*' = any run of characters)
// and webviews it applies to, and whether it is for local pages only.
struct PermissionEntry {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local_only = true;
};

// Full command name ("plugin:window|minimize") to its allowed entries; plus denied names.
struct PermissionTable {
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> allowed;
  std::vector<std::string> denied;

  std::size_t size() const { return allowed.size(); }
};

// Glob match with '*' as the only wildcard.
bool glob_match(std::string_view pattern, std::string_view text);

// "plugin:<family>|<command>[|...]" split into family and command; nothing for an own command.
struct PlatformCommandName {
  std::string_view family;
  std::string_view command;
};
std::optional<PlatformCommandName> parse_platform_command(std::string_view name);

// The shell's admission test. `is_local` says whether the calling page's origin is one of the
// application's own. Own commands are checked only for pages that are not local (and, there being
// no table of own commands, refused).
bool admitted(const PermissionTable& table, std::string_view name, std::string_view window_label,
              std::string_view webview_label, bool is_local);

std::string not_allowed_message(std::string_view name);  // "Command <name> not allowed by ACL"
std::string not_found_message(std::string_view name);    // "Command <name> not found"

}  // namespace pelnor::platform
