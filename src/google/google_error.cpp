/*
 * Turns an error value into three forms: a sentence for the assistant, an HTTP status paired with
 * that sentence, and a line for the log. Each form is a switch over the kind, so a new kind needs
 * a case in all three. The address of a prompt is left out of the sentence and cut at its query in
 * the log line.
 */
#include "google/google_error.h"

#include <fmt/format.h>

namespace pelnor::google {
namespace {

// Without a "?" find gives npos and substr keeps the whole address.
std::string before_query(const std::string& url) { return url.substr(0, url.find('?')); }

}  // namespace

std::string google_error_message(const GoogleError& error) {
  using Kind = GoogleError::Kind;
  switch (error.kind) {
    case Kind::NotSignedIn: return "Hub is not signed in to Halvestrom. Sign in from the Hub window, then retry.";
    case Kind::NeedsPermission:
      return "Halvestrom has not been given this file yet. Hub shows the user a prompt with an Open picker button "
             "(one click) and waited for it. Ask the user to click it in Hub, then retry.";
    case Kind::ReauthRequired:
      return "Halvestrom needs Google access to Slides. Hub shows the user a prompt with a Connect Google button and "
             "waited for it. Ask the user to click it in Hub, then retry.";
    case Kind::RevisionConflict:
      return "The presentation changed while Hub was writing to it. Nothing from this call was written; inspect it "
             "again and retry.";
    case Kind::Quota: return "Google's Slides quota is exhausted for the moment. Wait a minute and retry.";
    // The message has to read on from "no": not_found("slides in this deck") gives "Google Slides
    // has no slides in this deck."
    case Kind::NotFound: return "Google Slides has no " + error.message + ".";
    case Kind::Api: return fmt::format("Google Slides answered {}: {}", error.status, error.message);
    case Kind::Network: return "Could not reach Google: " + error.message;
    case Kind::Backend: return "The Halvestrom backend could not hand Hub a Google token: " + error.message;
  }
  // Reached when kind holds none of the listed values.
  return error.message;
}

GoogleFailure google_error_response(GoogleError error) {
  using Kind = GoogleError::Kind;
  int status = 502;
  switch (error.kind) {
    case Kind::NotSignedIn: status = 401; break;
    case Kind::NeedsPermission: status = 403; break;
    case Kind::ReauthRequired: status = 401; break;
    case Kind::RevisionConflict: status = 409; break;
    case Kind::Quota: status = 429; break;
    case Kind::NotFound: status = 404; break;
    // The received status survives in the text alone: api(500, "x") is answered with 502 and
    // "Google Slides answered 500: x".
    case Kind::Api:
    case Kind::Network:
    case Kind::Backend: status = 502; break;
  }
  return {status, google_error_message(error)};
}

GoogleError google_network_error(std::string client_error) { return GoogleError::network(std::move(client_error)); }

std::string google_error_diagnostic(const GoogleError& error) {
  using Kind = GoogleError::Kind;
  switch (error.kind) {
    case Kind::NotSignedIn: return "NotSignedIn";
    // Doubled braces print one brace, and {:?} quotes the text and escapes line breaks, so a
    // message can't spread over several log lines.
    case Kind::NeedsPermission: return fmt::format("NeedsPermission {{ url: {:?} }}", before_query(error.url));
    case Kind::ReauthRequired: return fmt::format("ReauthRequired {{ url: {:?} }}", before_query(error.url));
    case Kind::RevisionConflict: return "RevisionConflict";
    case Kind::Quota: return "Quota";
    case Kind::NotFound: return fmt::format("NotFound({:?})", error.message);
    case Kind::Api: return fmt::format("Api {{ status: {}, message: {:?} }}", error.status, error.message);
    case Kind::Network: return fmt::format("Network({:?})", error.message);
    case Kind::Backend: return fmt::format("Backend({:?})", error.message);
  }
  return {};
}

}  // namespace pelnor::google
