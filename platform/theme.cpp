/*
 * Holds one optional number for the whole process, empty until set; the mutex lets threads read
 * and replace it concurrently.
 */
#include "platform/theme.h"

#include <mutex>

namespace pelnor::platform {

namespace {
std::mutex g_theme_mutex;
std::optional<std::uint32_t> g_value;
}  // namespace

std::optional<std::uint32_t> apps_use_light_theme() {
  std::lock_guard lock(g_theme_mutex);
  return g_value;
}

void set_apps_use_light_theme(std::optional<std::uint32_t> value) {
  std::lock_guard lock(g_theme_mutex);
  g_value = value;
}

}  // namespace pelnor::platform
