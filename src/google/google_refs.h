#pragma once
// Google Slides and Docs references ("gslides:<id>", "gdocs:<id>"), their editor addresses and
// the JSON record of a Google file attached to a project.
#include <string>
#include <string_view>

#include "base/json.h"
#include "projects/workspaces.h"

namespace pelnor::gslides {

// Scheme and host of Google's document editors, shared by Slides and Docs addresses.
inline constexpr std::string_view kGoogleEditorOrigin = "https://docs.google.com";

// The editor address of a reference: "gdocs:<id>" gives the Docs address, anything else the
// Slides address of what follows "gslides:" (empty without that prefix). Never fails.
std::string google_ref_url(std::string_view reference);

// {"preview_ref", "path", "file_name", "file_path", "kind", "google": true}.
base::json::Json google_file_json(const GoogleFile& file);

}  // namespace pelnor::gslides
