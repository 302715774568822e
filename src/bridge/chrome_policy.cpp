#include "bridge/chrome_policy.h"

#include <algorithm>

#include "app/product_hosts.h"
#include "base/text.h"

namespace pelnor::bridge {

std::string_view chrome_management_name(ChromeManagement management) {
  switch (management) {
    case ChromeManagement::managed_by_other: return "managed_by_other";
    case ChromeManagement::managed_by_hub: return "managed_by_hub";
    case ChromeManagement::unmanaged: break;
  }
  return "unmanaged";
}

std::vector<std::string> chrome_policy_values_parse(std::string_view output) {
  constexpr std::string_view kType = "REG_SZ";
  std::vector<std::string> out;
  while (!output.empty()) {
    const auto end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
    line = base::trim(line);
    const auto at = line.find(kType);
    if (at == std::string_view::npos) continue;
    const std::string_view value = base::trim(line.substr(at + kType.size()));
    if (!value.empty()) out.emplace_back(value);
  }
  return out;
}

std::string chrome_force_install_entry() {
  std::string entry(app::kBrowserExtensionStoreId);
  entry += ';';
  entry += app::kChromeWebStoreUpdateUrl;
  return entry;
}

bool chrome_force_list_entry_is_ours(std::string_view entry) {
  const auto semicolon = entry.find(';');
  if (semicolon == std::string_view::npos) return false;
  const std::string_view id = base::trim(entry.substr(0, semicolon));
  const std::string_view url = base::trim(entry.substr(semicolon + 1));
  return id.size() == 32 && base::ascii_lower(id) == app::kBrowserExtensionStoreId &&
         url == app::kChromeWebStoreUpdateUrl;
}

namespace {
bool non_blank_text(const base::json::Json& root, const char* pointer) {
  const base::json::Json::json_pointer at(pointer);
  if (!root.contains(at)) return false;
  const auto& value = root.at(at);
  return value.is_string() && !base::trim(value.get_ref<const std::string&>()).empty();
}
}  // namespace

bool chrome_local_state_managed(const base::json::Json& local_state) {
  const base::json::Json::json_pointer enterprise("/management/platform/enterprise_managed");
  if (local_state.contains(enterprise) && local_state.at(enterprise).is_boolean() && local_state.at(enterprise).get<bool>())
    return true;
  return non_blank_text(local_state, "/browser/cloud_management/enrollment_token") ||
         non_blank_text(local_state, "/browser/cloud_management/dm_token");
}

ChromeManagement chrome_management_classify(bool cloud_managed, std::span<const std::string> block_list,
                                            std::span<const std::string> force_list) {
  if (cloud_managed) return ChromeManagement::managed_by_other;
  if (std::any_of(block_list.begin(), block_list.end(), [](const std::string& v) { return !base::trim(v).empty(); }))
    return ChromeManagement::managed_by_other;
  bool any = false;
  for (const std::string& value : force_list) {
    if (base::trim(value).empty()) continue;
    if (!chrome_force_list_entry_is_ours(value)) return ChromeManagement::managed_by_other;
    any = true;
  }
  return any ? ChromeManagement::managed_by_hub : ChromeManagement::unmanaged;
}

}  // namespace pelnor::bridge
