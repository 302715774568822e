/*
 * Carries out declared wrappers: a body is bound to a row by name, and a later call runs that
 * row's injections, argument reads, body and reply shaping in turn. Two kinds of trouble are kept
 * apart. Bad input from a page comes back as an error Outcome, while a mismatch between a row and
 * its body aborts the process. The arguments are stored as variants tagged with their exact type,
 * and the WrappedCall accessors rely on that tag.
 */
#include "commands/wrapper.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace pelnor::commands {
namespace {

[[noreturn]] void wrapper_fault(std::string_view what, std::string_view command, std::string_view key) {
  // The views need not end in a null character, so each is printed with an explicit length, which
  // printf expects as an int.
  std::fprintf(stderr, "command wrapper fault: %.*s (command %.*s, key %.*s)\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(command.size()), command.data(), static_cast<int>(key.size()), key.data());
  std::abort();
}

template <class T>
ArgValue wrap_optional(std::optional<T> value) {
  if (!value) return std::monostate{};
  // Names the alternative outright, so the variant's converting constructor cannot pick another
  // type, for instance Json for a number. The accessors later look for exactly this T.
  return ArgValue(std::in_place_type<T>, std::move(*value));
}

}  // namespace

// JsonValue counts as required even though it accepts null, because that null is itself the value.
bool arg_kind_optional(ArgKind kind) {
  switch (kind) {
    case ArgKind::OptionalText:
    case ArgKind::OptionalBoolean:
    case ArgKind::OptionalNumber:
    case ArgKind::OptionalU32:
    case ArgKind::OptionalU64:
    case ArgKind::OptionalJsonValue:
      return true;
    default:
      return false;
  }
}

namespace {

template <class T>
base::Result<ArgValue> required_value(base::Result<T> read) {
  if (!read) return std::unexpected(std::move(read).error());
  return ArgValue(std::in_place_type<T>, std::move(*read));
}

template <class T>
base::Result<ArgValue> optional_value(base::Result<std::optional<T>> read) {
  if (!read) return std::unexpected(std::move(read).error());
  return wrap_optional(std::move(*read));
}

}  // namespace

base::Result<ArgValue> read_argument(const Args& args, const ArgSpec& spec) {
  const std::string_view key = spec.key;
  // There is no default case, so control gets past the switch only for a kind without a case, and
  // that is treated as a programming fault.
  switch (spec.kind) {
    case ArgKind::Text: return required_value(args.text(key));
    case ArgKind::OptionalText: return optional_value(args.optional_text(key));
    case ArgKind::Boolean: return required_value(args.boolean(key));
    case ArgKind::OptionalBoolean: return optional_value(args.optional_boolean(key));
    case ArgKind::Number: return required_value(args.number(key));
    case ArgKind::OptionalNumber: return optional_value(args.optional_number(key));
    case ArgKind::U32: return required_value(args.u32(key));
    case ArgKind::OptionalU32: return optional_value(args.optional_u32(key));
    case ArgKind::U64: return required_value(args.u64(key));
    case ArgKind::OptionalU64: return optional_value(args.optional_u64(key));
    case ArgKind::JsonValue: return required_value(args.json(key));
    case ArgKind::OptionalJsonValue: return optional_value(args.optional_json(key));
    case ArgKind::Texts: return required_value(args.texts(key));
    case ArgKind::U32List: return required_value(args.u32_list(key));
  }
  wrapper_fault("unknown argument kind", args.command(), key);
}

Outcome run_wrapper(const WrapperSpec& spec, Invocation& call, const WrappedBody& body) {
  // 1. The injected values, in the wrapper's order.
  std::optional<platform::Window> window;
  // Only Window and State need work here. The other kinds are reached through the call itself, for
  // example with WrappedCall::app(). A failure in this loop ends the call before any argument is
  // read.
  for (const Injected& injected : spec.injected) {
    if (injected.kind == InjectedKind::Window) window = BASE_TRY(call.window());
    if (injected.kind == InjectedKind::State && injected.check != nullptr) BASE_TRY_VOID(injected.check(call));
  }
  // 2. The arguments, in declaration order; the first bad one ends the call.
  std::vector<std::pair<std::string_view, ArgValue>> args;
  args.reserve(spec.args.size());
  for (const ArgSpec& arg : spec.args) {
    ArgValue value = BASE_TRY(read_argument(call.args(), arg));
    args.emplace_back(arg.key, std::move(value));
  }
  // 3. The body, 4. the reply in the declared form.
  WrappedCall wrapped(call, std::move(window), std::move(args));
  Outcome outcome = body(wrapped);
  // An error from the body is passed on before the reply form is looked at, whatever form the row
  // declares.
  if (!outcome) return outcome;
  switch (spec.reply) {
    case ReplyForm::Null:
    case ReplyForm::NullOrMessage:
      // The body's own value is dropped: a body that returned 5 under either null form would still
      // answer null.
      return Answer(Json(nullptr));
    case ReplyForm::RawOrMessage:
      // A file's contents travel as they are; an empty file is an empty body, never null.
      if (!std::holds_alternative<platform::Bytes>(*outcome)) wrapper_fault("raw reply without bytes", spec.name, "");
      return outcome;
    default:
      return outcome;
  }
}

void bind_wrapper(CommandTable& table, std::string_view name, WrappedBody body) {
  const WrapperSpec* spec = find_wrapper(name);
  if (spec == nullptr) wrapper_fault("no wrapper declared", name, "");
  // The stored lambda keeps the bare spec pointer, so the family that owns the row must outlive
  // the table.
  table.add(std::string(name), spec->bound_as,
            [spec, body = std::move(body)](Invocation& call) -> Outcome { return run_wrapper(*spec, call, body); });
}

std::span<const WrapperFamily* const> wrapper_families() {
  // Keep the size in step with the list. With fewer entries than 13 the rest would be null
  // pointers, which find_wrapper dereferences; with more, the code does not compile.
  static const std::array<const WrapperFamily*, 13> families = {
      &hub_window_wrappers(),   &template_sharing_recent_wrappers(),
      &project_wrappers(),      &project_file_wrappers(),
      &conversation_wrappers(), &chart_template_wrappers(),
      &presentation_wrappers(), &live_presentation_wrappers(),
      &session_wrappers(),      &sign_in_wrappers(),
      &ai_client_wrappers(),    &template_wrappers(),
      &utility_wrappers(),
  };
  return families;
}

// Searches the families in the order listed above, and the first exact match wins.
const WrapperSpec* find_wrapper(std::string_view name) {
  for (const WrapperFamily* family : wrapper_families()) {
    for (const WrapperSpec& spec : family->rows) {
      if (spec.name == name) return &spec;
    }
  }
  return nullptr;
}

// ---- the wrapped call ----------------------------------------------------------------------------

const platform::Window& WrappedCall::window() const {
  if (!window_) wrapper_fault("the calling window is not injected", call_.name(), "window");
  return *window_;
}

const std::string& WrappedCall::webview_label() const {
  const platform::InvokeRequest& r = call_.request();
  return r.webview_label.empty() ? r.window_label : r.webview_label;
}

const ArgValue& WrappedCall::arg(std::string_view key) const {
  // An optional key without a value is still in args_, as monostate, so only a key missing from
  // the row reaches the fault below.
  for (const auto& [k, v] : args_) {
    if (k == key) return v;
  }
  wrapper_fault("key not declared", call_.name(), key);
}

template <class T>
const T& WrappedCall::required(std::string_view key) const {
  // No conversion takes place: a key declared U32 and read with number() aborts. An optional kind
  // read this way works while the page sends a value and aborts on the first call without one.
  const T* value = std::get_if<T>(&arg(key));
  if (value == nullptr) wrapper_fault("key read in another kind", call_.name(), key);
  return *value;
}

template <class T>
std::optional<T> WrappedCall::optional(std::string_view key) const {
  const ArgValue& v = arg(key);
  // Absence is tested before the type, since monostate would otherwise count as a wrong kind.
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  const T* value = std::get_if<T>(&v);
  if (value == nullptr) wrapper_fault("key read in another kind", call_.name(), key);
  return *value;
}

// The reference points into args_ and is valid only while the WrappedCall lives, that is, during
// the body. The optional readers return copies instead.
const std::string& WrappedCall::text(std::string_view key) const { return required<std::string>(key); }
std::optional<std::string> WrappedCall::optional_text(std::string_view key) const { return optional<std::string>(key); }
bool WrappedCall::boolean(std::string_view key) const { return required<bool>(key); }
std::optional<bool> WrappedCall::optional_boolean(std::string_view key) const { return optional<bool>(key); }
double WrappedCall::number(std::string_view key) const { return required<double>(key); }
std::optional<double> WrappedCall::optional_number(std::string_view key) const { return optional<double>(key); }
std::uint32_t WrappedCall::u32(std::string_view key) const { return required<std::uint32_t>(key); }
std::optional<std::uint32_t> WrappedCall::optional_u32(std::string_view key) const {
  return optional<std::uint32_t>(key);
}
std::uint64_t WrappedCall::u64(std::string_view key) const { return required<std::uint64_t>(key); }
std::optional<std::uint64_t> WrappedCall::optional_u64(std::string_view key) const {
  return optional<std::uint64_t>(key);
}
const Json& WrappedCall::value(std::string_view key) const { return required<Json>(key); }
std::optional<Json> WrappedCall::optional_value(std::string_view key) const { return optional<Json>(key); }
const std::vector<std::string>& WrappedCall::texts(std::string_view key) const {
  return required<std::vector<std::string>>(key);
}
const std::vector<std::uint32_t>& WrappedCall::u32_list(std::string_view key) const {
  return required<std::vector<std::uint32_t>>(key);
}

}  // namespace pelnor::commands
