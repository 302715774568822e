#pragma once
// Google Slides and Docs references ("gslides:<id>", "gdocs:<id>") and their editor addresses.
#include <string>
#include <string_view>

namespace pelnor::google {

// Scheme and host of Google's document editors, shared by Slides and Docs addresses.
inline constexpr std::string_view kGoogleEditorOrigin = "https://docs.google.com";

// The editor address of a reference: "gdocs:<id>" gives the Docs address, anything else the
// Slides address of what follows "gslides:" (empty without that prefix). Never fails.
std::string google_ref_url(std::string_view reference);

}  // namespace pelnor::google
