#pragma once
// Which template a document was made from: one entry of the template catalogue's `origins`.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_record.h"

namespace pelnor::templates {

// Fields in declaration order, the order of the array form and of the writer.
struct Origin {
  std::string kind;         // "pptx", "slides", "docs", as the recording caller names it
  std::string target;       // the document made
  std::string template_id;
  uint64_t guide_version = 0;
  std::string template_sha;  // sha256 of a shared PowerPoint template's file; empty otherwise
  uint64_t at = 0;           // seconds since 1970-01-01 00:00 UTC
  bool operator==(const Origin&) const = default;
};

// Stored records nest at most this deep: the 128th open bracket fails.
inline constexpr int kStoredRecordDepth = 127;

// An object {kind, target, template_id (required); guide_version, template_sha, at} or the
// array of the same values in order (the last three may be left off).
base::Result<Origin> json_read(base::json::Source& in, base::json::Tag<Origin>);
// A whole JSON text; messages end with " at line L column C".
base::Result<Origin> origin_from_text(std::string_view text);
// Keys in declaration order; template_sha left out when empty.
base::json::OrderedJson origin_to_json(const Origin& origin);

}  // namespace pelnor::templates
