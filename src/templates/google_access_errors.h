#pragma once
// Google failures of template operations in the words of the step that failed: adding a
// template by its link, reading a deck's theme, and a template's picture.
#include <string>

#include "google/google_error.h"

namespace pelnor::templates {

// Adding a template by its link: a missing grant or a lapsed Google connection says what to do
// and to add the link again; anything else is the client's text. Documents share the texts.
std::string google_template_access_error(const google::GoogleError& error);
// Reading or changing a deck's theme: sign in, or use the access prompt, then import again.
std::string google_deck_access_error(const google::GoogleError& error);
// A template's picture: "no-access" when Hub may not reach the file (the page shows its own
// hint), else google_template_access_error.
std::string template_thumb_error_reason(const google::GoogleError& error);

}  // namespace pelnor::templates
