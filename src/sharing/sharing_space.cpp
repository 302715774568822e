/*
 * Reads a SpaceRef from JSON through one record description that requires both members.
 */
#include "sharing/sharing_space.h"

namespace pelnor::sharing {

base::Result<SpaceRef> json_read(base::json::Source& in, base::json::Tag<SpaceRef>) {
  // Built on the first call only; concurrent first callers wait for it.
  static const auto record = base::json::Record<SpaceRef>("SpaceRef")
                                 .required("type", &SpaceRef::type)
                                 .required("id", &SpaceRef::id);
  return record.read(in);
}

}  // namespace pelnor::sharing
