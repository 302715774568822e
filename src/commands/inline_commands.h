#pragma once
// The services behind the commands the dispatcher carries out itself, callable without a page.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/powerpoint_install_guide.h"
#include "bridge/shell_open.h"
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

// The add-in's install guide and the opener behind it live with the bridge.
using bridge::kInstallGuideFile;
using bridge::powerpoint_install_guide_open;
using bridge::shell_open_target;

// The folders the install guide is looked for in: "resources" beside the executable, then the
// resources folder fixed at build time.
std::vector<std::filesystem::path> install_guide_folders();

}  // namespace pelnor::commands
