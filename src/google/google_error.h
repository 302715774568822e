#pragma once
// The error of the Google Slides, Drive and Docs calls. The project commands tell two kinds apart,
// each carrying the address of the prompt the Hub shows; every other failure carries its text.
#include <string>

namespace pelnor::google {

struct GoogleError {
  enum class Kind {
    NeedsPermission,  // Hub has not been given the file yet
    ReauthRequired,   // Google access must be granted again
    Other,
  };
  Kind kind = Kind::Other;
  std::string url;      // NeedsPermission, ReauthRequired: where the prompt sends the user
  std::string message;  // Other: the text for the user or agent

  static GoogleError needs_permission(std::string url) { return {Kind::NeedsPermission, std::move(url), {}}; }
  static GoogleError reauth_required(std::string url) { return {Kind::ReauthRequired, std::move(url), {}}; }
  static GoogleError other(std::string message) { return {Kind::Other, {}, std::move(message)}; }
};

// The text for the user or agent; never holds the prompt's address.
std::string google_error_message(const GoogleError& error);

}  // namespace pelnor::google
