#pragma once
// Readers of the arguments of the developer commands (a parsed JSON object).
// Arguments that are not an object have no keys.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "sharing/sharing_space.h"

namespace pelnor::dev {

// The text under `key`; "KEY is required." when it is missing, null or not a text.
base::Result<std::string> dev_arg_str(const base::json::Json& args, std::string_view key);
// The text under `key`, or nothing when it is missing, null or not a text.
std::optional<std::string> dev_arg_opt_str(const base::json::Json& args, std::string_view key);
// The space under "space": nothing when missing or null; "space: MESSAGE" when unreadable.
base::Result<std::optional<sharing::SpaceRef>> space_ref_from_json(const base::json::Json& args);

}  // namespace pelnor::dev
