#pragma once
// The error of every Google Slides, Drive and Docs request and of the account service's Google
// routes. Its display texts are written for AI assistants and say what to do next; the local
// API answers each kind with a fixed status.
#include <cstdint>
#include <string>
#include <utility>

namespace pelnor::google {

struct GoogleError {
  enum class Kind {
    NotSignedIn,       // no signed-in account, or the account service answered 401
    NeedsPermission,   // the account service has not been given the file (url: the picker)
    ReauthRequired,    // Google must be connected again (url: the reconnect page)
    RevisionConflict,  // Google refused a write because the revision changed
    Quota,             // Google answered 429 three times in one call
    NotFound,          // Google answered 404 (message: what is missing)
    Api,               // any other failure reply (status, message)
    Network,           // a transport failure (message: the client's text)
    Backend,           // the account service would not create a token for a new file
  };
  Kind kind = Kind::Api;
  std::string url;           // NeedsPermission, ReauthRequired
  std::string message;       // NotFound, Api, Network, Backend
  std::uint16_t status = 0;  // Api: the status that was received

  bool operator==(const GoogleError&) const = default;

  static GoogleError not_signed_in() { return {Kind::NotSignedIn, {}, {}, 0}; }
  static GoogleError needs_permission(std::string url) { return {Kind::NeedsPermission, std::move(url), {}, 0}; }
  static GoogleError reauth_required(std::string url) { return {Kind::ReauthRequired, std::move(url), {}, 0}; }
  static GoogleError revision_conflict() { return {Kind::RevisionConflict, {}, {}, 0}; }
  static GoogleError quota() { return {Kind::Quota, {}, {}, 0}; }
  static GoogleError not_found(std::string what) { return {Kind::NotFound, {}, std::move(what), 0}; }
  static GoogleError api(std::uint16_t status, std::string message) {
    return {Kind::Api, {}, std::move(message), status};
  }
  static GoogleError network(std::string text) { return {Kind::Network, {}, std::move(text), 0}; }
  static GoogleError backend(std::string text) { return {Kind::Backend, {}, std::move(text), 0}; }
};

// The display text; never holds the prompt's address.
std::string google_error_message(const GoogleError& error);

// The failure form of the Google targets: the local API's HTTP status and the message.
using GoogleFailure = std::pair<int, std::string>;

// The local API's status for the error and its display text.
GoogleFailure google_error_response(GoogleError error);

// `Network` carrying the HTTP client's description of a transport failure.
GoogleError google_network_error(std::string client_error);

// The form for diagnostic lines: the variant and its fields, addresses cut before "?" so that
// no signed query or token reaches a log.
std::string google_error_diagnostic(const GoogleError& error);

}  // namespace pelnor::google
