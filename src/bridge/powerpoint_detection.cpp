#include "bridge/powerpoint_detection.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "app/product_hosts.h"
#include "base/fs.h"
#include "base/text.h"
#include "bridge/probe_sources.h"
#include "documents/builtin_docs.h"

namespace pelnor::bridge {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDeepestLevel = 8;
constexpr std::uint64_t kLargestFile = 262'144;
constexpr std::array<std::string_view, 6> kNeverEntered = {"html",      "tokens",     "appstates",
                                                           "resources", "javascript", "extendedmanifestresources"};

struct PowerpointDetectionDirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool holds_needle(std::string_view lower, std::span<const std::string> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](const std::string& n) { return lower.find(n) != std::string_view::npos; });
}

}  // namespace

std::vector<std::string> pptx_addin_needles() {
  std::vector<std::string> out;
  for (const auto& [name, channel] : documents::builtin_pptx_channels()) out.push_back(base::ascii_lower(channel.id));
  out.push_back(base::ascii_lower(app::kPowerPointAddinAssetId));
  return out;
}

bool pptx_addin_wef_search(const fs::path& root, std::span<const std::string> needles) {
  struct stat root_st {};
  if (::stat(root.c_str(), &root_st) != 0 || !S_ISDIR(root_st.st_mode)) return false;
  std::vector<std::pair<fs::path, std::size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    auto [folder, level] = std::move(stack.back());
    stack.pop_back();
    if (level > kDeepestLevel) continue;
    std::unique_ptr<DIR, PowerpointDetectionDirClose> dir(::opendir(folder.c_str()));
    if (!dir) continue;
    const std::string own = base::ascii_lower(folder.filename().string());
    const bool manifest_folder = own == "wef" || own == "manifests";
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == ".." || base::ascii_lower(name) == ".ds_store") continue;
      const std::string lower_name = base::ascii_lower(name);
      if (manifest_folder && holds_needle(lower_name, needles)) return true;
      const fs::path full = folder / std::string(name);
      struct stat st {};
      if (::lstat(full.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
      if (S_ISDIR(st.st_mode)) {
        if (std::find(kNeverEntered.begin(), kNeverEntered.end(), lower_name) == kNeverEntered.end())
          stack.emplace_back(full, level + 1);
      } else if (manifest_folder && S_ISREG(st.st_mode) && st.st_size >= 1 &&
                 static_cast<std::uint64_t>(st.st_size) <= kLargestFile) {
        auto text = base::read_file_bounded(full, kLargestFile);
        if (text && holds_needle(base::ascii_lower(base::utf8_lossy(*text)), needles)) return true;
      }
    }
  }
  return false;
}

ProbeCache<PowerPointStatus>& powerpoint_detection_cache() {
  static ProbeCache<PowerPointStatus> cache("PowerPoint detection");
  return cache;
}

PowerPointStatus powerpoint_detect(base::Clock& clock) {
  const ProbeSources sources = probe_sources();
  if (auto kept = powerpoint_detection_cache().fresh(clock, sources.generation)) return *kept;
  PowerPointStatus status;
  if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr && *local != '\0') {
    const std::vector<std::string> needles = pptx_addin_needles();
    status.addin_installed = pptx_addin_wef_search(fs::path(local) / "Microsoft/Office/16.0/Wef", needles);
  }
  status.running = platform::process_running(*sources.processes, "POWERPNT.EXE");
  powerpoint_detection_cache().store(clock, sources.generation, status);
  return status;
}

}  // namespace pelnor::bridge
