#pragma once
// Failures travel as results: a value or an error message.
#include <expected>
#include <string>
#include <utility>

namespace base {

template <class T>
using Result = std::expected<T, std::string>;
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace base

// Propagates a failed result to the caller in one short line:
//   auto text = BASE_TRY(read_file(path, cap));
#define BASE_TRY(expr)                                                     \
  ({                                                                       \
    auto&& base_try_result_ = (expr);                                      \
    if (!base_try_result_) return std::unexpected(std::move(base_try_result_).error()); \
    std::move(base_try_result_).value();                                   \
  })

// The same for results without a value: BASE_TRY_VOID(write_file_atomic(...));
#define BASE_TRY_VOID(expr)                                                \
  do {                                                                     \
    auto&& base_try_result_ = (expr);                                      \
    if (!base_try_result_) return std::unexpected(std::move(base_try_result_).error()); \
  } while (0)
