/*
 * Turns a Google failure's kind into the sentence a template step shows, one switch per step, with
 * the client's own text for kinds a step has no words for.
 */
#include "templates/google_access_errors.h"

namespace pelnor::templates {

using Kind = google::GoogleError::Kind;

std::string google_template_access_error(const google::GoogleError& error) {
  switch (error.kind) {
    case Kind::NeedsPermission:
      return "Hub does not have this deck yet. Use the Open picker prompt, then add the link again.";
    case Kind::ReauthRequired:
      return "Connect Google from the prompt in Hub, then add the link again.";
    default:
      return google::google_error_message(error);
  }
}

std::string google_deck_access_error(const google::GoogleError& error) {
  switch (error.kind) {
    case Kind::NotSignedIn:
      return "Sign in to Google in Hub, then import again.";
    case Kind::NeedsPermission:
    case Kind::ReauthRequired:
      return "Hub can't open this deck. Use the access prompt, then import again.";
    default:
      return google::google_error_message(error);
  }
}

std::string template_thumb_error_reason(const google::GoogleError& error) {
  switch (error.kind) {
    case Kind::NotSignedIn:
    case Kind::NeedsPermission:
    case Kind::ReauthRequired:
      return "no-access";
    default:
      // The three access kinds are taken above, so this call gets only kinds that
      // google_template_access_error also passes on to google_error_message; its advice to add the
      // link again can't appear under a picture.
      return google_template_access_error(error);
  }
}

}  // namespace pelnor::templates
