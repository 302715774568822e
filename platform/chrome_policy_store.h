#pragma once
// Chrome's extension install policy, as the browser reads it: the values of one policy list
// under the machine-wide or the per-user scope, and the per-user write of one force-install
// entry. The lists are named by their policy key path, as in
// "Software\Policies\Google\Chrome\ExtensionInstallForcelist".
//
// Linux: the machine-wide scope is Chrome's managed policy folder (every "*.json" file in name
// order, the string members of the array named by the key's last component); the per-user scope
// is empty and cannot be written, because Chrome reads no per-user policy here.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor::platform {

enum class PolicyScope { machine, user };

inline constexpr std::string_view kChromeForceInstallKey = "Software\\Policies\\Google\\Chrome\\ExtensionInstallForcelist";
inline constexpr std::string_view kChromeBlockListKey = "Software\\Policies\\Google\\Chrome\\ExtensionInstallBlocklist";
// Chrome's own managed policy folder on Linux.
inline constexpr std::string_view kChromeManagedPolicyFolder = "/etc/opt/chrome/policies/managed";

struct PolicyWriteOutcome {
  enum class Kind { written, failed, not_started };
  Kind kind = Kind::failed;
  std::string error;  // the system's text when not started
};

class ChromePolicyStore {
 public:
  virtual ~ChromePolicyStore() = default;
  // The list's values in the store's order; empty when there are none or they cannot be read.
  virtual std::vector<std::string> values(PolicyScope scope, std::string_view key) = 0;
  // Writes `entry` as the per-user force-install list's value "1".
  virtual PolicyWriteOutcome force_install_write(std::string_view entry) = 0;
};

// The registry tool's arguments for the per-user force-install write of `entry`, in order.
std::vector<std::string> force_install_write_argv(std::string_view entry);

// The Linux store over a managed policy folder (a missing or unreadable folder has no values).
std::shared_ptr<ChromePolicyStore> managed_folder_policy_store(std::filesystem::path folder);

}  // namespace pelnor::platform
