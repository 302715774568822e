#include "mcp/name_key.h"

#include "mcp/arg_schema.h"

namespace pelnor::mcp {

// The argument checks compare names by the same key.
std::string name_key(std::string_view text) { return arg_schema_normalize(text); }

}  // namespace pelnor::mcp
