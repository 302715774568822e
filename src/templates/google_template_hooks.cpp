/*
 * Holds one process-wide set of hooks behind a mutex and hands out copies whose empty members are
 * filled with fallbacks.
 */
#include "templates/google_template_hooks.h"

#include <mutex>

#include "templates/guide_naming.h"

namespace pelnor::templates {
namespace {

std::mutex& hooks_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The one stored set; touch it only while holding hooks_mutex.
GoogleTemplateHooks& hooks() {
  static GoogleTemplateHooks value;
  return value;
}

constexpr std::string_view kNoGoogleFiles = "Hub cannot create Google files in this build yet.";

}  // namespace

// The fallbacks go into the copy, so the stored set keeps its gaps. Callers run the hooks after
// the lock is released, so a hook may itself call this function without deadlocking.
GoogleTemplateHooks google_template_hooks() {
  std::lock_guard lock(hooks_mutex());
  GoogleTemplateHooks out = hooks();
  // Calling an empty std::function throws, so each member is given something callable.
  if (!out.gslides_create_presentation)
    out.gslides_create_presentation = [](const platform::AppHandle&, std::string_view) -> base::Result<base::json::Json> {
      return base::fail(std::string(kNoGoogleFiles));
    };
  if (!out.presentation_preview_show)
    out.presentation_preview_show = [](const platform::AppHandle&, std::string_view, std::string, bool) -> base::Status {
      return base::fail("Document previews are not available in this version of Pelnor.");
    };
  if (!out.sharing_sync_and_notify) out.sharing_sync_and_notify = [](const platform::AppHandle&) {};
  if (!out.recent_pptx_path)
    out.recent_pptx_path = [](const platform::AppHandle&, std::string_view) -> std::optional<std::string> {
      return std::nullopt;
    };
  if (!out.template_guide_naming_apply) out.template_guide_naming_apply = template_guide_naming_apply;
  return out;
}

// Replaces the whole set: a member left empty goes back to its fallback, and copies already taken
// keep the old hooks.
void set_google_template_hooks(GoogleTemplateHooks value) {
  std::lock_guard lock(hooks_mutex());
  hooks() = std::move(value);
}

}  // namespace pelnor::templates
