#pragma once
// Template guides: the account service's versioned instructions for a shared template. The last
// copy of each is kept as "<id>.json" (compact JSON) in the app data folder's "template-guides",
// so a guide shows without a request when its version did not change, and still shows offline.
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_entries.h"

namespace pelnor::templates {

// The guide file of a template id, its folder created (also when only reading). Errors: "That
// is not a template id." (ids are ASCII letters, digits and "-"), the app data folder's text,
// "Could not store the guide: <why>".
base::Result<std::filesystem::path> template_guide_path(const platform::AppHandle& app, std::string_view id);

// The stored guide: any JSON value, null included; nothing when the id is refused or the file
// is missing, unreadable or not JSON.
std::optional<base::json::Json> template_guide_read(const platform::AppHandle& app, std::string_view id);

// Replaces the stored guide; every failure is ignored (the copy is only a cache).
void template_guide_write(const platform::AppHandle& app, std::string_view id, const base::json::Json& value);

// Sends "template-guide-changed" {"id"} to all windows; a failed send is ignored.
void template_guide_changed_emit(const platform::AppHandle& app, std::string_view id);

// The template's guide: the stored copy or a built-in one when that will do, else asked of the
// account service (GET /api/document-templates/<id>/guide) and stored. `fresh` always asks for
// a shared template. A failed request falls back to the stored copy of any version; without
// one its text as hub_error_message words it. Blocking (one request at most).
base::Result<base::json::Json> template_guide_fetch(const platform::AppHandle& app, const TemplateEntry& entry,
                                                    bool fresh);

// The `version` of a guide: 0 when missing or not a non-negative integer.
uint64_t template_guide_version(const base::json::Json& guide);

}  // namespace pelnor::templates
