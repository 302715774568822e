#pragma once
// The channel table of the built-in PPTX channel document: channel name to the identity of
// the add-in published on that channel.
#include <map>
#include <string>
#include <string_view>

#include "base/json_record.h"

namespace pelnor::documents {

struct OfficeChannelIdentity {
  std::string id;
  std::string origin;
  bool operator==(const OfficeChannelIdentity&) const = default;
};

// Ordered by channel name; a name given twice keeps the later record.
using OfficeChannelTable = std::map<std::string, OfficeChannelIdentity>;

// An object {"id", "origin"} (other keys skipped) or the array [id, origin].
base::Result<OfficeChannelIdentity> json_read(base::json::Source& in, base::json::Tag<OfficeChannelIdentity>);

// The whole document: an object of channels.
base::Result<OfficeChannelTable> read_office_channel_table(std::string_view text);

}  // namespace pelnor::documents
