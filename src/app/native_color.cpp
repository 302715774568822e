/*
 * Answers every request with the same failure, whatever colour is passed.
 */
#include "app/native_color.h"

namespace pelnor::app {

base::Result<std::string> pick_native_color(const std::optional<std::string>& /*initial_hex*/) {
  return base::fail(std::string(kNativeColorUnavailable));
}

}  // namespace pelnor::app
