/*
 * Holds one process-wide set of hooks behind a mutex. Readers get a copy with fallbacks for unset
 * hooks, so they can call each without checking it and with the lock already released.
 */
#include "templates/template_hooks.h"

#include <mutex>

namespace pelnor::templates {
namespace {

// Created on first use, so it exists even if hooks are set during static initialisation.
std::mutex& template_hooks_hooks_mutex() {
  static std::mutex mutex;
  return mutex;
}

TemplateHooks& template_hooks_hooks() {
  static TemplateHooks value;
  return value;
}

}  // namespace

TemplateHooks template_hooks() {
  std::lock_guard lock(template_hooks_hooks_mutex());
  TemplateHooks out = template_hooks_hooks();
  if (!out.open_with_default_app)
    out.open_with_default_app = [](std::string_view) -> base::Status { return base::fail("Could not open the file"); };
  if (!out.recent_presentations_touch) out.recent_presentations_touch = [](const std::string&) {};
  if (!out.document_preview_open_file)
    out.document_preview_open_file = [](const platform::AppHandle&, const std::string&) -> base::Result<PreviewOpened> {
      return base::fail("Document previews are not available in this version of Pelnor.");
    };
  return out;
}

void set_template_hooks(TemplateHooks value) {
  std::lock_guard lock(template_hooks_hooks_mutex());
  template_hooks_hooks() = std::move(value);
}

}  // namespace pelnor::templates
