#pragma once
// The PowerPoint add-in's install: its link into the Office add-in store, else the guide
// presentation shipped with the Hub.
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace pelnor::bridge {

inline constexpr std::string_view kInstallGuideFile = "halvestrom-install-guide.pptx";

// Opens the install link; when that cannot be started, the install guide from the first of
// `folders` that holds it. Errors: "PowerPoint install guide is not in this Hub build.",
// "failed to open install guide".
base::Status powerpoint_install_guide_open(std::span<const std::filesystem::path> folders);

}  // namespace pelnor::bridge
