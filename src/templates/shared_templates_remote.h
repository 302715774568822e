#pragma once
// Shared Google templates are changed on the account service first: registered, changed with a
// version check, copied, moved and deleted there, and each change ends with one sharing sync,
// awaited, whose merge brings the store up to date. Ids enter paths as one percent-encoded
// segment. Blocking: run on a worker.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_record.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

// Where a page asks a template to be shared: {"type", "id"} or ["type", "id"].
struct SpaceRef {
  std::string type;
  std::string id;
  bool operator==(const SpaceRef&) const = default;
};
base::Result<SpaceRef> json_read(base::json::Source& in, base::json::Tag<SpaceRef>);

inline constexpr std::string_view kTemplateChangedElsewhere =
    "Someone changed this template a moment ago. Hub has loaded their version; try again.";
inline constexpr std::string_view kTemplateOnlyLocal =
    "This template is saved only on this Hub. Sign in so Hub can upload it, then move it.";

// POST /api/document-templates {"kind", "name", "file_id", "url"[, "space"]}; on success one sync
// and the id the service gave (empty when it named none). A refusal runs no sync.
base::Result<std::string> document_template_register_remote(const platform::AppHandle& app, std::string_view kind,
                                                            std::string_view name, std::string_view file_id,
                                                            std::string_view url,
                                                            const std::optional<SpaceRef>& space, bool via_agent);
// PATCH /api/document-templates/{id} with `body` plus the stored "version" when it is not 0;
// never marked as an assistant's. The sync runs whatever the outcome; a 409 is
// kTemplateChangedElsewhere.
base::Status document_template_patch_remote(const platform::AppHandle& app, std::string_view id,
                                            base::json::Json body);
// DELETE /api/document-templates/{id}; the sync runs only after a success.
base::Status document_template_delete_remote(const platform::AppHandle& app, std::string_view id, bool via_agent);
// The stored version of the first Google Slides, then Google Docs template with the id; 0 for
// none or without a store.
std::uint64_t document_template_version(const platform::AppHandle& app, std::string_view id);

// Command `document_template_copy_to`: POST /api/document-templates/{id}/copy {["space"],
// ["name" trimmed, when not empty]}; the service decides whether the template may be copied.
base::Status document_template_copy_to(const platform::AppHandle& app, std::string_view id,
                                       const std::optional<SpaceRef>& space, const std::optional<std::string>& name,
                                       bool via_agent);
// Command `document_template_move`: the edit check, then the change of "space"; a template kept
// only on this Hub fails with kTemplateOnlyLocal.
base::Status document_template_move(const platform::AppHandle& app, std::string_view id, const SpaceRef& space);

}  // namespace pelnor::templates
