#pragma once
// Arguments of the template commands that name a sharing space: {"type", "id"} or ["type", "id"].
#include <optional>
#include <string_view>

#include "commands/args.h"
#include "templates/shared_templates_remote.h"

namespace pelnor::commands {

base::Result<templates::SpaceRef> space_ref_read(const Json& value);
// Absent or null is none.
base::Result<std::optional<templates::SpaceRef>> optional_space_ref(const Args& args, std::string_view key);

}  // namespace pelnor::commands
