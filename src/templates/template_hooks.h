#pragma once
// What the template commands need from folders above this one (projects/, slides/): opening a
// file in its default program, the Recent files list and the document preview. The composition
// root fills these; tests put in doubles.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

// What the preview reports for a file it opened.
struct PreviewOpened {
  std::string file_path;
  std::string preview_ref;
};

struct TemplateHooks {
  // Starts the file's default program; its error text passes through.
  std::function<base::Status(std::string_view path)> open_with_default_app;
  // Puts a file first in Recent files; failures are not reported.
  std::function<void(const std::string& path)> recent_presentations_touch;
  // Opens a local file in the preview (no particular slide, main window brought forward).
  std::function<base::Result<PreviewOpened>(const platform::AppHandle& app, const std::string& path)>
      document_preview_open_file;
};

// The hooks in force (empty ones until the composition root sets them: opening and the preview
// then fail, Recent files is left alone).
TemplateHooks template_hooks();
void set_template_hooks(TemplateHooks hooks);

}  // namespace pelnor::templates
