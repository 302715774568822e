#pragma once
// Handing outside addresses to the user's browser or mail program. The desktop opener starts
// with an argument vector (no shell), is not waited for, and counts as accepted once started.
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::account {

// Hands the URL unchanged to the desktop opener; true when it was accepted.
bool shell_open_url(std::string_view url);

// http://, https:// or mailto: (ASCII case ignored) without control characters.
base::Status open_url_in_browser(std::string_view url);

// Command `hub_open_external_url`: "http://" or "https://" exactly, then open_url_in_browser.
base::Status hub_open_external_url(std::string_view url);

// Command `hub_open_document_link`: at most 2048 bytes, no white space or control character,
// a parseable http(s) URL with a host or mailto URL with an address; opened in its normalised form.
base::Status hub_open_document_link(std::string_view url);

}  // namespace pelnor::account
