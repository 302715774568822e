#pragma once
// Feature flags: HALVESTROM_FEATURE_<NAME>=1 or =true (any letter case) turns on the flag
// "<name>" (ASCII capitals lowered). The pages decide what each name means.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelnor::app {

// The flags that the given environment entries turn on, sorted by bytes, each name once.
std::vector<std::string> feature_flags_from(const std::vector<std::pair<std::string_view, std::string_view>>& env);

// The same for the process environment as it is now (command `feature_flags`).
std::vector<std::string> feature_flags();

}  // namespace pelnor::app
