#pragma once
// Declared command wrappers: for each synchronous page command of the Hub's own families, the
// values the native side supplies (in their order), the keys read from the page's arguments
// with their kinds (in their order) and the form of the reply. One generic wrapper takes the
// injected values first, then reads the keys in order and stops at the first bad one, calls the
// bound body with what it read and shapes the reply. A declared command that no body is bound
// to stays out of the table, so the dispatcher answers it like an unknown name.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "commands/table.h"

namespace pelnor::commands {

enum class ArgKind : std::uint8_t {
  Text,
  OptionalText,
  Boolean,
  OptionalBoolean,
  Number,
  OptionalNumber,
  U32,
  OptionalU32,
  U64,
  OptionalU64,
  JsonValue,          // any JSON value, null included
  OptionalJsonValue,  // any JSON value; null is absent
  Texts,          // a list of texts
  U32List,        // a list of unsigned 32-bit integers
};

bool arg_kind_optional(ArgKind kind);

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

enum class InjectedKind : std::uint8_t {
  App,      // the application handle
  Window,   // the calling window; fails when the calling web view is not its window's only one
  WebView,  // the calling web view
  Request,  // the call's body and headers, whole
  State,    // a managed state instance; fails when none was registered
};

struct Injected {
  InjectedKind kind;
  std::string_view key;  // "app" or "appHandle", "window", "state"; empty where none
  // For managed state: the check that the instance is registered (the command layer's text).
  base::Status (*check)(const Invocation&) = nullptr;
};

inline constexpr Injected inject_app{InjectedKind::App, "app"};
inline constexpr Injected inject_app_handle{InjectedKind::App, "appHandle"};
inline constexpr Injected inject_window{InjectedKind::Window, "window"};
inline constexpr Injected inject_webview{InjectedKind::WebView, ""};
inline constexpr Injected inject_request{InjectedKind::Request, ""};
template <class T>
constexpr Injected inject_state() {
  return Injected{InjectedKind::State, "state", [](const Invocation& call) -> base::Status {
                    auto state = call.state<T>();
                    if (!state) return std::unexpected(std::move(state).error());
                    return {};
                  }};
}

// What a successful call answers; the "or message" forms also pass the body's error on.
enum class ReplyForm : std::uint8_t {
  Value,               // a value; the body cannot fail
  Optional,            // a value or null; the body cannot fail
  Null,                // always null
  ValueOrMessage,      // a value, or the body's error message
  OptionalOrMessage,   // a value, null, or the body's error message
  NullOrMessage,       // null, or the body's error message
  RawOrMessage,        // the body's bytes as they are, or its error message
};

struct WrapperSpec {
  std::string_view name;
  std::vector<Injected> injected = {};
  std::vector<ArgSpec> args = {};
  ReplyForm reply = ReplyForm::ValueOrMessage;
  // How the dispatcher runs it once bound: on the delivering thread, or as a task (the dialog
  // commands, and commands that wait on the disk or the user).
  CommandKind bound_as = CommandKind::Sync;
};

// One family of commands, as the pages group them.
struct WrapperFamily {
  std::string_view title;
  std::vector<WrapperSpec> rows;
};

// The families, each declared in its own file.
const WrapperFamily& hub_window_wrappers();
const WrapperFamily& template_sharing_recent_wrappers();
const WrapperFamily& project_wrappers();
const WrapperFamily& project_file_wrappers();
const WrapperFamily& conversation_wrappers();
const WrapperFamily& chart_template_wrappers();
const WrapperFamily& presentation_wrappers();
const WrapperFamily& live_presentation_wrappers();
const WrapperFamily& session_wrappers();
const WrapperFamily& sign_in_wrappers();
const WrapperFamily& ai_client_wrappers();
const WrapperFamily& template_wrappers();
const WrapperFamily& utility_wrappers();

std::span<const WrapperFamily* const> wrapper_families();
// The declared wrapper of exactly this name, or null.
const WrapperSpec* find_wrapper(std::string_view name);

// One argument as read: absent (an optional kind without a value) or the kind's value.
using ArgValue = std::variant<std::monostate, std::string, bool, double, std::uint32_t, std::uint64_t, Json,
                              std::vector<std::string>, std::vector<std::uint32_t>>;

// What a bound body gets: the call, its injected values and the arguments read in order.
// Asking for a key the wrapper does not declare, or in another kind, is a programming fault
// and aborts.
class WrappedCall {
 public:
  WrappedCall(Invocation& call, std::optional<platform::Window> window, std::vector<std::pair<std::string_view, ArgValue>> args)
      : call_(call), window_(std::move(window)), args_(std::move(args)) {}

  const platform::AppHandle& app() const { return call_.app(); }
  const platform::InvokeRequest& request() const { return call_.request(); }
  const std::string& name() const { return call_.name(); }
  // The calling window; only for wrappers that inject it.
  const platform::Window& window() const;
  // The calling web view's label (its window's label when the call names none).
  const std::string& webview_label() const;
  // A managed state the wrapper injects (already checked to be registered).
  template <class T>
  std::shared_ptr<T> state() const {
    return call_.state<T>().value();
  }

  const std::string& text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  double number(std::string_view key) const;
  std::optional<double> optional_number(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  std::optional<std::uint32_t> optional_u32(std::string_view key) const;
  std::uint64_t u64(std::string_view key) const;
  std::optional<std::uint64_t> optional_u64(std::string_view key) const;
  const Json& value(std::string_view key) const;
  std::optional<Json> optional_value(std::string_view key) const;
  const std::vector<std::string>& texts(std::string_view key) const;
  const std::vector<std::uint32_t>& u32_list(std::string_view key) const;

  // The arguments in the order they were read.
  const std::vector<std::pair<std::string_view, ArgValue>>& args() const { return args_; }

 private:
  const ArgValue& arg(std::string_view key) const;
  template <class T>
  const T& required(std::string_view key) const;
  template <class T>
  std::optional<T> optional(std::string_view key) const;

  Invocation& call_;
  std::optional<platform::Window> window_;
  std::vector<std::pair<std::string_view, ArgValue>> args_;
};

using WrappedBody = std::function<Outcome(WrappedCall&)>;

// Reads one argument of `kind` under `key`, with the texts of the argument errors.
base::Result<ArgValue> read_argument(const Args& args, const ArgSpec& spec);

// Runs a declared wrapper: injected values, then the arguments, then the body, then the reply.
Outcome run_wrapper(const WrapperSpec& spec, Invocation& call, const WrappedBody& body);

// Binds a body to the declared wrapper of `name`; a name nobody declared is a programming fault
// and aborts.
void bind_wrapper(CommandTable& table, std::string_view name, WrappedBody body);

}  // namespace pelnor::commands
