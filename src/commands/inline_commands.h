#pragma once
// The services behind the commands the dispatcher carries out itself, callable without a page.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::commands {

// Removes the Recent-files entry of a preview reference (one leading "pptx-file:", "gslides:" or
// "gdocs:" dropped), writes the list, clears the active presentation when it was that entry and
// sends "recent-presentations-changed" to every window. An unknown id changes nothing but still
// writes and sends. Reports nothing.
void remove_recent_presentation(const platform::AppHandle& app, std::string_view preview_ref);

// Shows the copy a PowerPoint template's sync kept aside after a conflict. Errors: "That template
// is no longer saved.", "Hub kept no copy of this template aside.", "Could not show the file in
// File Explorer".
base::Status pptx_template_reveal_unsynced_copy(const platform::AppHandle& app, std::string_view id);

// Opens a link or a file with the desktop's default program (an argument vector, never a shell
// string); whether it started.
bool shell_open_target(std::string_view target);

// The file the install guide falls back to, and the folders it is looked for in: "resources"
// beside the executable, then the resources folder fixed at build time.
inline constexpr std::string_view kInstallGuideFile = "halvestrom-install-guide.pptx";
std::vector<std::filesystem::path> install_guide_folders();

// Opens the PowerPoint add-in's install link; when that cannot be started, the install guide
// from the first folder that holds it. Errors: "PowerPoint install guide is not in this Hub
// build.", "failed to open install guide".
base::Status powerpoint_install_guide_open(std::span<const std::filesystem::path> folders);

}  // namespace pelnor::commands
