/*
 * Turns a Google error into the local API's answer and appends advice on getting access when a
 * shared template's file was out of reach.
 */
#include "templates/template_api_error.h"

#include <utility>

namespace pelnor::templates {
namespace {

bool file_unreachable(const google::GoogleError& error) {
  using Kind = google::GoogleError::Kind;
  return error.kind == Kind::NotFound || (error.kind == Kind::Api && (error.status == 403 || error.status == 404));
}

}  // namespace

google::GoogleFailure google_error_to_api_error(const std::optional<TemplateSpace>& space, google::GoogleError error) {
  // Decided before the next statement moves `error` away; its kind and status must not be read
  // after that.
  const bool hint = file_unreachable(error) && space && space->type != "user";
  google::GoogleFailure failure = google::google_error_response(std::move(error));
  if (hint) {
    failure.second += " This template belongs to " + space->name +
                      ". Ask the person who manages it to share the file with you in Google Drive, or to move it "
                      "into a shared drive the team can open.";
  }
  return failure;
}

}  // namespace pelnor::templates
