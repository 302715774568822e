#include "dev/dev_args.h"
#include "base/json_member.h"

namespace pelnor::dev {

namespace {
using base::json::member;
}  // namespace

base::Result<std::string> dev_arg_str(const base::json::Json& args, std::string_view key) {
  if (auto text = dev_arg_opt_str(args, key)) return *text;
  return base::fail(std::string(key) + " is required.");
}

std::optional<std::string> dev_arg_opt_str(const base::json::Json& args, std::string_view key) {
  return base::json::string_member(args, key);
}

base::Result<std::optional<sharing::SpaceRef>> space_ref_from_json(const base::json::Json& args) {
  const auto* value = member(args, "space");
  if (!value || value->is_null()) return std::optional<sharing::SpaceRef>();
  auto space = BASE_TRY_CONTEXT(base::json::read_value<sharing::SpaceRef>(*value), "space: ");
  return std::optional<sharing::SpaceRef>(std::move(space));
}

}  // namespace pelnor::dev
