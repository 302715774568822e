#pragma once
// Which template each document was made from: the store's "origins" (at most 400, oldest first,
// one per kind and target), recorded when a document is made and read back by the template
// guides and editions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/fwd.h"

namespace pelnor::templates {

struct OriginSummary {
  std::string template_id;
  std::string template_sha;
  uint64_t guide_version = 0;
  uint64_t at = 0;
  bool operator==(const OriginSummary&) const = default;
};

struct OriginDocument {
  std::string kind;
  std::string target;
  uint64_t at = 0;
  bool operator==(const OriginDocument&) const = default;
};

// Records that the document `target` (trimmed; "pptx" targets are `file_origin_key`s) of `kind`
// was made from `template_id` now, replacing an earlier record of the same kind and target and
// dropping the oldest beyond 400. An empty target or template id records nothing; failures
// leave the store as it was and are not reported.
void template_origin_record(const platform::AppHandle& app, std::string_view kind, std::string_view target,
                            std::string_view template_id);
// The newest record of exactly this kind and target.
std::optional<OriginSummary> template_origin_find(const platform::AppHandle& app, std::string_view kind,
                                                  std::string_view target);
// The documents made from a template, newest first (same second: the later-recorded first).
std::vector<OriginDocument> template_origins_for_template(const platform::AppHandle& app, std::string_view template_id);
// The key a file on disk is known by: its canonical path, else the path as given, as text.
std::string file_origin_key(std::string_view path);

}  // namespace pelnor::templates
