#pragma once
// A reference to a sharing space: its kind and its id.
#include <string>

#include "base/json_record.h"

namespace pelnor::sharing {

struct SpaceRef {
  std::string type;
  std::string id;
  bool operator==(const SpaceRef&) const = default;
};

// An object {"type", "id"} or the array [type, id].
base::Result<SpaceRef> json_read(base::json::Source& in, base::json::Tag<SpaceRef>);

}  // namespace pelnor::sharing
