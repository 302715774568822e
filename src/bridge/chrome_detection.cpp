#include "bridge/chrome_detection.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_paths.h"
#include "app/product_hosts.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "bridge/probe_sources.h"

namespace pelnor::bridge {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAcceptanceProfile = "ce-chrome";
// Chrome's own Local State stays far below this.
constexpr std::uint64_t kLocalStateLimit = 64 * 1024 * 1024;

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool is_dir(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool extension_in(const fs::path& user_data) {
  std::unique_ptr<DIR, DirClose> dir(::opendir(user_data.c_str()));
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const fs::path extensions = user_data / std::string(name) / "Extensions";
    if (!is_dir(extensions)) continue;
    for (std::string_view id : app::kBrowserExtensionIds) {
      if (is_dir(extensions / std::string(id))) return true;
    }
  }
  return false;
}

bool cloud_managed(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    if (folder.filename() == kAcceptanceProfile) continue;
    const fs::path file = folder / "Local State";
    if (!is_regular(file)) continue;
    auto text = base::read_file_bounded(file, kLocalStateLimit);
    if (!text || !base::is_valid_utf8(*text)) return false;
    auto parsed = base::json::parse(*text);
    return parsed && chrome_local_state_managed(*parsed);
  }
  return false;
}

ChromeStatus detect(const ProbeSources& sources) {
  ChromeStatus status;
  const std::vector<fs::path> folders = chrome_user_data_dirs();
  for (const fs::path& folder : folders) {
    if (extension_in(folder)) {
      status.extension_installed = true;
      break;
    }
  }
  status.running = platform::process_running(*sources.processes, "chrome.exe");
  using platform::PolicyScope;
  platform::ChromePolicyStore& store = *sources.chrome_policy;
  std::vector<std::string> force = store.values(PolicyScope::machine, platform::kChromeForceInstallKey);
  std::vector<std::string> block = store.values(PolicyScope::machine, platform::kChromeBlockListKey);
  for (auto& v : store.values(PolicyScope::user, platform::kChromeForceInstallKey)) force.push_back(std::move(v));
  for (auto& v : store.values(PolicyScope::user, platform::kChromeBlockListKey)) block.push_back(std::move(v));
  status.management = chrome_management_classify(cloud_managed(folders), block, force);
  return status;
}

}  // namespace

std::vector<fs::path> chrome_user_data_dirs() {
  std::vector<fs::path> out;
  if (auto home = app::product_home_dir()) out.push_back(*home / std::string(kAcceptanceProfile));
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string_view config_dir = config ? base::trim(config) : std::string_view{};
  if (!config_dir.empty() && config_dir.front() == '/') {
    out.push_back(fs::path(std::string(config_dir)) / "google-chrome");
  } else if (auto home = app::user_home_dir()) {
    out.push_back(*home / ".config" / "google-chrome");
  }
  return out;
}

ProbeCache<ChromeStatus>& chrome_detection_cache() {
  static ProbeCache<ChromeStatus> cache("Chrome detection");
  return cache;
}

ChromeStatus detect_chrome(base::Clock& clock) {
  const ProbeSources sources = probe_sources();
  if (auto kept = chrome_detection_cache().fresh(clock, sources.generation)) return *kept;
  ChromeStatus status = detect(sources);
  chrome_detection_cache().store(clock, sources.generation, status);
  return status;
}

}  // namespace pelnor::bridge
