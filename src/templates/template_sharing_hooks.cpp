/*
 * Holds one process-wide set of hooks behind a mutex, created on first use. Setting replaces the
 * whole set.
 */
#include "templates/template_sharing_hooks.h"

#include <mutex>

#include "base/json.h"

namespace pelnor::templates {

namespace {

std::mutex& template_sharing_hooks_hooks_mutex() {
  static std::mutex mutex;
  return mutex;
}

TemplateSharingHooks& template_sharing_hooks_hooks() {
  static TemplateSharingHooks value;
  return value;
}

}  // namespace

// Returns a copy, so a hook runs after the lock is released and a long sync does not block others
// here. Each unset hook is filled in the copy only, because calling an empty std::function throws.
TemplateSharingHooks template_sharing_hooks() {
  std::lock_guard lock(template_sharing_hooks_hooks_mutex());
  TemplateSharingHooks out = template_sharing_hooks_hooks();
  if (!out.sharing_sync_and_notify) out.sharing_sync_and_notify = [](const platform::AppHandle&) {};
  if (!out.sharing_spaces_list) out.sharing_spaces_list = [] { return std::vector<base::json::Json>(); };
  return out;
}

void set_template_sharing_hooks(TemplateSharingHooks value) {
  std::lock_guard lock(template_sharing_hooks_hooks_mutex());
  template_sharing_hooks_hooks() = std::move(value);
}

}  // namespace pelnor::templates
