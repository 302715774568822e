#pragma once
// How a failed Google copy of a template is answered: the local API's status for the error's
// kind and the client's text, with a hint to ask for the file when a shared template's file
// could not be found or read.
#include <optional>

#include "google/google_error.h"
#include "templates/template_space.h"

namespace pelnor::templates {

// Status by kind: NotSignedIn 401, NeedsPermission 403, ReauthRequired 401, RevisionConflict 409,
// Quota 429, NotFound 404, Api/Network/Backend 502. NotFound, and Api with Google's status 403
// or 404, get the sharing hint naming the space when the template has a space whose type is not
// "user".
google::GoogleFailure google_error_to_api_error(const std::optional<TemplateSpace>& space, google::GoogleError error);

}  // namespace pelnor::templates
