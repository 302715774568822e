#include "bridge/powerpoint_focus.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "base/text.h"
#include "bridge/shell_open.h"

namespace pelnor::bridge {
namespace {

constexpr std::string_view kCannotFocus = "Could not bring that PowerPoint window forward.";
constexpr std::array<std::string_view, 8> kPowerPointExtensions = {".pptx", ".pptm", ".ppt",  ".potx",
                                                                   ".potm", ".ppsx", ".ppsm", ".pps"};

bool openable_presentation(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string extension = base::ascii_lower(std::filesystem::path(path).extension().string());
  return std::find(kPowerPointExtensions.begin(), kPowerPointExtensions.end(), extension) != kPowerPointExtensions.end();
}

}  // namespace

std::optional<std::string> powerpoint_presentation_path(std::string_view presentation_id) {
  const std::string_view t = base::trim(presentation_id);
  if (t.empty()) return std::nullopt;
  if (t.starts_with("file://")) return base::percent_decode_lossy(t.substr(7));
  if (t.starts_with("/") || (t.size() > 2 && t[1] == ':')) return std::string(t);
  return std::nullopt;
}

base::Status focus_powerpoint_presentation(std::string_view, const std::optional<std::string>& presentation_id) {
  if (!presentation_id) return base::fail(std::string(kCannotFocus));
  const auto path = powerpoint_presentation_path(*presentation_id);
  if (!path || !openable_presentation(*path) || !shell_open_target(*path)) return base::fail(std::string(kCannotFocus));
  return {};
}

}  // namespace pelnor::bridge
