#pragma once
// The names of base/json.h's value types, for headers that only pass values along (by
// reference, or as declared parameters and results). A file that builds, reads or writes
// values includes base/json.h itself.
#include <nlohmann/json_fwd.hpp>

namespace base::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

}  // namespace base::json
