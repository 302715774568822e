/*
 * Reads a sharing space from a command's JSON argument; a missing value gives an empty optional,
 * while a malformed one fails with the reader's message tied to the argument's key.
 */
#include "commands/template_args.h"

namespace pelnor::commands {

base::Result<templates::SpaceRef> space_ref_read(const Json& value) {
  return base::json::read_value<templates::SpaceRef>(value);
}

base::Result<std::optional<templates::SpaceRef>> optional_space_ref(const Args& args, std::string_view key) {
  const auto value = BASE_TRY(args.optional_json(key));
  if (!value) return std::optional<templates::SpaceRef>();
  auto space = space_ref_read(*value);
  if (!space) return base::fail(args.error(key, space.error()));
  return std::optional<templates::SpaceRef>(std::move(*space));
}

}  // namespace pelnor::commands
