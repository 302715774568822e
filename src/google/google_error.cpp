#include "google/google_error.h"

namespace pelnor::google {

std::string google_error_message(const GoogleError& error) {
  switch (error.kind) {
    case GoogleError::Kind::NeedsPermission:
      return "Halvestrom has not been given this file yet. Hub shows the user a prompt with an Open picker button "
             "(one click) and waited for it. Ask the user to click it in Hub, then retry.";
    case GoogleError::Kind::ReauthRequired:
      return "Halvestrom needs Google access to Slides. Hub shows the user a prompt with a Connect Google button and "
             "waited for it. Ask the user to click it in Hub, then retry.";
    case GoogleError::Kind::Other: break;
  }
  return error.message;
}

}  // namespace pelnor::google
