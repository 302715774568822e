#pragma once
// Failures travel as results: a value or an error message.
//
// Propagation macros. BASE_TRY, BASE_TRY_CONTEXT and BASE_MUST are GNU statement
// expressions (`({ ... })`, supported by g++ and clang): they give the result's value, and
// BASE_TRY and BASE_TRY_CONTEXT `return` the error from the enclosing function.
//
// Never use BASE_TRY or BASE_TRY_CONTEXT inside a braced initializer, such as
//   Json{{"name", BASE_TRY(read_name())}}          // wrong: leaks on the error path
// The `return` leaves the statement expression while the elements built so far are
// temporaries of the unfinished initializer list, and the compiler does not destroy them.
// Take the value into a variable first:
//   const std::string name = BASE_TRY(read_name());
//   return Json{{"name", name}};
// Neither compiler can be made to refuse that use, so the rule is checked by review (and the
// sanitizer build reports the leak if a test reaches such an error path).
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

namespace base {

template <class T>
using Result = std::expected<T, std::string>;
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

namespace detail {

// Stops the process after a BASE_MUST whose call failed: logs the expression, the place and
// the error, then aborts.
[[noreturn]] void must_failed(std::string_view expression, std::string_view error, const char* file, int line);

template <class E>
std::string error_text(const E& error) {
  if constexpr (std::is_convertible_v<const E&, std::string_view>) {
    return std::string(std::string_view(error));
  } else if constexpr (std::is_integral_v<E>) {
    return "error " + std::to_string(error);
  } else {
    return "an error";
  }
}

}  // namespace detail

}  // namespace base

// Propagates a failed result to the caller in one short line:
//   auto text = BASE_TRY(read_file(path, cap));
// Works for results without a value too (the macro then gives void).
#define BASE_TRY(expr)                                                     \
  ({                                                                       \
    auto&& base_try_result_ = (expr);                                      \
    if (!base_try_result_) return std::unexpected(std::move(base_try_result_).error()); \
    std::move(base_try_result_).value();                                   \
  })

// The same with a prefix put before the error message; the prefix is a {fmt} format and its
// arguments, formatted only on the error path:
//   auto text = BASE_TRY_CONTEXT(read_file(path, cap), "reading {}: ", path.string());
//   BASE_TRY_CONTEXT(window.show(), "failed to show window: ");
// The error type of `expr` must be std::string.
#define BASE_TRY_CONTEXT(expr, ...)                                        \
  ({                                                                       \
    auto&& base_try_result_ = (expr);                                      \
    if (!base_try_result_)                                                 \
      return std::unexpected(fmt::format(__VA_ARGS__) + std::move(base_try_result_).error()); \
    std::move(base_try_result_).value();                                   \
  })

// The same for results without a value: BASE_TRY_VOID(write_file_atomic(...));
#define BASE_TRY_VOID(expr)                                                \
  do {                                                                     \
    auto&& base_try_result_ = (expr);                                      \
    if (!base_try_result_) return std::unexpected(std::move(base_try_result_).error()); \
  } while (0)

// For calls that cannot fail with the arguments given (a constant that is known to parse, a
// write into memory): gives the value, or logs the expression and its error and aborts.
// Never for outside input; that is what BASE_TRY is for.
//   const Json defaults = BASE_MUST(base::json::parse(R"({"zoom":1})"));
#define BASE_MUST(expr)                                                    \
  ({                                                                       \
    auto&& base_must_result_ = (expr);                                     \
    if (!base_must_result_)                                                \
      ::base::detail::must_failed(#expr, ::base::detail::error_text(base_must_result_.error()), __FILE__, __LINE__); \
    std::move(base_must_result_).value();                                  \
  })
