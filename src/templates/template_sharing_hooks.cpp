#include "templates/template_sharing_hooks.h"

#include <mutex>

#include "base/json.h"

namespace pelnor::templates {

namespace {

std::mutex& hooks_mutex() {
  static std::mutex mutex;
  return mutex;
}

TemplateSharingHooks& hooks() {
  static TemplateSharingHooks value;
  return value;
}

}  // namespace

TemplateSharingHooks template_sharing_hooks() {
  std::lock_guard lock(hooks_mutex());
  TemplateSharingHooks out = hooks();
  if (!out.sharing_sync_and_notify) out.sharing_sync_and_notify = [](const platform::AppHandle&) {};
  if (!out.sharing_spaces_list) out.sharing_spaces_list = [] { return std::vector<base::json::Json>(); };
  return out;
}

void set_template_sharing_hooks(TemplateSharingHooks value) {
  std::lock_guard lock(hooks_mutex());
  hooks() = std::move(value);
}

}  // namespace pelnor::templates
