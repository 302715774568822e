#pragma once
// What the Google template operations need from folders above this one: making a Google deck,
// the preview, the sharing sync and the Recent files path of a local deck. The composition root
// fills these; tests put in doubles. Unset hooks fail with a plain text, sync nothing and find
// nothing. The guide's name for a copy is the guide store's own unless a test replaces it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

struct GoogleTemplateHooks {
  // A new empty Google Slides deck: {"preview_ref": "gslides:<id>", "title", ...}.
  std::function<base::Result<base::json::Json>(const platform::AppHandle& app, std::string_view title)>
      gslides_create_presentation;
  // Puts a Google file first in Recent files and shows it in the control panel.
  std::function<base::Status(const platform::AppHandle& app, std::string_view file_id, std::string title,
                             bool document)>
      presentation_preview_show;
  // One sharing sync to its end (a running one is waited for); its outcome is not reported.
  std::function<void(const platform::AppHandle& app)> sharing_sync_and_notify;
  // The file path of a "pptx-file:" reference in Recent files.
  std::function<std::optional<std::string>(const platform::AppHandle& app, std::string_view reference)>
      recent_pptx_path;
  // The name a template's guide gives a new copy, when it has one.
  std::function<std::optional<std::string>(const platform::AppHandle& app, std::string_view template_id)>
      template_guide_naming_apply;
};

GoogleTemplateHooks google_template_hooks();
void set_google_template_hooks(GoogleTemplateHooks hooks);

}  // namespace pelnor::templates
