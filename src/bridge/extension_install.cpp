#include "bridge/extension_install.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "account/outside_links.h"
#include "app/app_paths.h"
#include "app/product_hosts.h"
#include "app/tool_environment.h"
#include "base/text.h"
#include "bridge/chrome_detection.h"
#include "bridge/chrome_for_testing.h"
#include "bridge/chrome_policy.h"
#include "bridge/probe_sources.h"

namespace pelnor::bridge {
namespace {

namespace fs = std::filesystem;

bool extension_install_is_regular(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A variable's value trimmed, when it is set, valid UTF-8 and not blank.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  const std::string_view trimmed = base::trim(value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

base::Result<ExtensionInstallResult> open_store_page() {
  BASE_TRY_VOID(account::hub_open_external_url(std::string(app::kChromeWebStoreDetailPage) +
                                               std::string(app::kBrowserExtensionStoreId)));
  return ExtensionInstallResult{"web_store", true};
}

std::optional<fs::path> unpacked_extension() {
  std::vector<fs::path> candidates;
  if (auto dist = env_text("HALVESTROM_CE_DIST")) candidates.emplace_back(*dist);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(exe.parent_path() / "resources" / "ce-extension");
  for (const fs::path& folder : candidates) {
    if (extension_install_is_regular(folder / "manifest.json")) return folder;
  }
  return std::nullopt;
}

std::optional<fs::path> test_browser() {
  if (auto named = env_text("HALVESTROM_CE_CHROMIUM"); named && extension_install_is_regular(*named)) return fs::path(*named);
  std::vector<fs::path> found;
  if (auto home = app::user_home_dir()) {
    chrome_for_testing_find(*home / "Library/Caches/ms-playwright", found);
    chrome_for_testing_find(*home / ".cache/ms-playwright", found);
    if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr && *local != '\0')
      chrome_for_testing_find(fs::path(local) / "ms-playwright", found);
  }
  return chrome_for_testing_newest(found);
}

base::Result<ExtensionInstallResult> start_acceptance_browser(const ProbeSources& sources) {
  const auto extension = unpacked_extension();
  if (!extension) return base::fail("Chrome extension build not found. Run npm run build-dev.");
  const fs::path profile = BASE_TRY(app::product_home_dir()) / "ce-chrome";
  std::error_code ec;
  fs::create_directories(profile, ec);
  if (ec) return base::fail(fmt::format("failed to create {}: {}", profile.string(), ec.message()));
  const auto program = test_browser();
  if (!program) return base::fail("Chrome for Testing was not found. Install it with npx playwright install chromium.");
  const std::vector<std::string> argv = {
      program->string(),
      "--user-data-dir=" + profile.string(),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-default-apps",
      "--enable-unsafe-extension-debugging",
      "--disable-extensions-except=" + extension->string(),
      "--load-extension=" + extension->string(),
  };
  if (auto started = sources.runner->start_detached(argv); !started)
    return base::fail("failed to launch Chrome for Testing: " + started.error());
  return ExtensionInstallResult{"acceptance_profile", true};
}

}  // namespace

base::Result<ExtensionInstallResult> install_chrome_extension(base::Clock& clock) {
  const ProbeSources sources = probe_sources();
  ChromeStatus status = detect_chrome(clock);
  if (status.extension_installed) return ExtensionInstallResult{"none", false};
  if (status.management == ChromeManagement::managed_by_other) return open_store_page();
  if (app::mcp_tool_environment() == app::ToolEnvironment::acceptance) return start_acceptance_browser(sources);

  status = detect_chrome(clock);
  if (status.management == ChromeManagement::managed_by_hub) return ExtensionInstallResult{"policy", false};
  if (status.management == ChromeManagement::managed_by_other) return open_store_page();

  const std::vector<std::string> listed =
      sources.chrome_policy->values(platform::PolicyScope::user, platform::kChromeForceInstallKey);
  if (std::any_of(listed.begin(), listed.end(), [](const std::string& e) { return !chrome_force_list_entry_is_ours(e); }))
    return open_store_page();
  if (!listed.empty()) return ExtensionInstallResult{"policy", false};

  const platform::PolicyWriteOutcome written = sources.chrome_policy->force_install_write(chrome_force_install_entry());
  switch (written.kind) {
    case platform::PolicyWriteOutcome::Kind::written: return ExtensionInstallResult{"policy", true};
    case platform::PolicyWriteOutcome::Kind::not_started: return base::fail("failed to write Chrome policy: " + written.error);
    case platform::PolicyWriteOutcome::Kind::failed: break;
  }
  return open_store_page();
}

}  // namespace pelnor::bridge
