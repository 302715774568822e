/*
 * Reads Chrome's policy lists from a folder of JSON files and builds the registry command for a
 * force-install entry. Each call to values lists and parses the folder again, so nothing is cached
 * and edits show on the next call. The argument builder stands apart from the store: it only
 * returns the vector and runs nothing.
 */
#include "platform/chrome_policy_store.h"

#include <algorithm>
#include <system_error>

#include "base/fs.h"
#include "base/json.h"

namespace pelnor::platform {
namespace {

// A policy file larger than this is not Chrome's (it refuses much smaller ones).
constexpr std::uint64_t kPolicyFileLimit = 4 * 1024 * 1024;

class ManagedFolderStore final : public ChromePolicyStore {
 public:
  explicit ManagedFolderStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::vector<std::string> values(PolicyScope scope, std::string_view key) override {
    if (scope != PolicyScope::machine) return {};
    // Keeps what follows the last backslash:
    // "Software\Policies\Google\Chrome\ExtensionInstallBlocklist" gives
    // "ExtensionInstallBlocklist". A key without one is used whole.
    const std::string member(key.substr(key.rfind('\\') == std::string_view::npos ? 0 : key.rfind('\\') + 1));
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Directory iteration has no set order; sorting makes the order of the values repeatable.
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& file : files) {
      auto text = base::read_file_bounded(file, kPolicyFileLimit);
      // A file that is unreadable, too large or malformed is passed over, and the others still
      // count. Duplicates across files are kept.
      if (!text) continue;
      auto doc = base::json::parse(*text);
      if (!doc || !doc->is_object()) continue;
      auto found = doc->find(member);
      if (found == doc->end() || !found->is_array()) continue;
      for (const auto& v : *found) {
        if (v.is_string()) out.push_back(v.get<std::string>());
      }
    }
    return out;
  }

  PolicyWriteOutcome force_install_write(std::string_view) override {
    return PolicyWriteOutcome{PolicyWriteOutcome::Kind::failed, {}};
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::vector<std::string> force_install_write_argv(std::string_view entry) {
  // The entry is an argument of its own and needs no shell quoting; "/f" overwrites an existing
  // value without a prompt.
  return {"reg", "add", "HKCU\\" + std::string(kChromeForceInstallKey), "/v", "1", "/t", "REG_SZ", "/d",
          std::string(entry), "/f"};
}

std::shared_ptr<ChromePolicyStore> managed_folder_policy_store(std::filesystem::path folder) {
  return std::make_shared<ManagedFolderStore>(std::move(folder));
}

}  // namespace pelnor::platform
