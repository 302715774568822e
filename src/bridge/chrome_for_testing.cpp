#include "bridge/chrome_for_testing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "base/text.h"

namespace pelnor::bridge {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kProgramNames = {"chrome", "Chromium", "chrome.exe",
                                                           "Google Chrome for Testing"};

struct ChromeForTestingDirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

using Entered = std::set<std::pair<dev_t, ino_t>>;

void find_in(const fs::path& folder, std::vector<fs::path>& list, Entered& entered) {
  std::unique_ptr<DIR, ChromeForTestingDirClose> dir(::opendir(folder.c_str()));
  if (!dir) return;
  struct stat self {};
  if (::fstat(::dirfd(dir.get()), &self) != 0 || !entered.emplace(self.st_dev, self.st_ino).second) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    fs::path full = folder / std::string(name);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      find_in(full, list, entered);
    } else if (S_ISREG(st.st_mode) && base::is_valid_utf8(name) &&
               std::find(kProgramNames.begin(), kProgramNames.end(), name) != kProgramNames.end()) {
      list.push_back(std::move(full));
    }
  }
}

std::int64_t modified_ns(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace

void chrome_for_testing_find(const fs::path& folder, std::vector<fs::path>& list) {
  Entered entered;
  find_in(folder, list, entered);
}

std::optional<fs::path> chrome_for_testing_newest(std::span<const fs::path> found) {
  if (found.empty()) return std::nullopt;
  std::vector<std::pair<std::int64_t, const fs::path*>> timed;
  for (const fs::path& p : found) timed.emplace_back(modified_ns(p), &p);
  std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return *timed.back().second;
}

}  // namespace pelnor::bridge
