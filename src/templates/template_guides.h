#pragma once
// Template guides: a JSON document per template (with an unsigned "version") fetched from the
// account service and kept as "{id}.json" in the app data folder's "template-guides".
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_store.h"

namespace pelnor::templates {

// The stored guide of a template, or nothing (none stored, unreadable, or an id that cannot
// name a file).
std::optional<base::json::Json> template_guide_read(const platform::AppHandle& app, std::string_view id);

// The template's guide. Fresh with a guide version other than 0: asked of the account service
// (GET /api/document-templates/{id}/guide) and stored; otherwise the stored one when there is
// one.
base::Result<base::json::Json> template_guide_fetch(const platform::AppHandle& app, const TemplateEntry& entry,
                                                    bool fresh);

// Sends "template-guide-changed" {"id"} to all windows.
void template_guide_changed_emit(const platform::AppHandle& app, std::string_view id);

}  // namespace pelnor::templates
