/*
 * Reads the channel table from JSON text: read_text builds the map and json_read supplies the
 * reader for each channel's identity.
 */
#include "documents/office_channels.h"

namespace pelnor::documents {

base::Result<OfficeChannelIdentity> json_read(base::json::Source& in, base::json::Tag<OfficeChannelIdentity>) {
  // Static, so the field table is built on the first call and reused for later records.
  static const auto record = base::json::Record<OfficeChannelIdentity>("OfficeChannelIdentity")
                                 .required("id", &OfficeChannelIdentity::id)
                                 .required("origin", &OfficeChannelIdentity::origin);
  return record.read(in);
}

base::Result<OfficeChannelTable> read_office_channel_table(std::string_view text) {
  return base::json::read_text<OfficeChannelTable>(text);
}

}  // namespace pelnor::documents
