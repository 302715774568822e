#pragma once
// The pages' commands on shared PowerPoint templates: sharing a template (or a new file for it)
// with a project, the slide keys its guide lost, and the templates that can still be shared.
// Blocking where they ask the account service.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

struct PptxShareRequest {
  std::string id;
  std::string project_id;          // used only when the template is not shared yet
  std::optional<std::string> path;  // a new file for the template, used as sent
  bool via_agent = false;
};

// Uploads the template's file (or the file at `path`, as a presentation package), clears a
// copy kept aside after a conflict, runs one sharing sync and answers the uploaded file record.
// Errors: shown through pptx_template_upload_error, except a failure to save the template after
// the upload.
base::Result<base::json::Json> pptx_templates_upload(const platform::AppHandle& app, const PptxShareRequest& request);

// [{"key", "title"}] of the slide keys the template's guide reports as orphaned; [] without a
// request for a template that is not shared.
base::Result<base::json::Json> pptx_template_orphans(const platform::AppHandle& app, std::string_view id);

// The items of "/data/orphaned_slide_keys" of a guide reply, each with its slide's title in
// "/data/guide/slides" ("" when it has none).
base::json::Json guide_orphans_parse(const base::json::Json& reply);

// {"enabled": true, "projects": the sharing spaces, "templates": the PowerPoint templates that
// are neither built in nor shared, in their stored form}. Error: the store's.
base::Result<base::json::OrderedJson> pptx_templates_shareable(const platform::AppHandle& app);

}  // namespace pelnor::templates
