// How a failed Google copy of a template is answered, with the sharing hint for shared templates.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "templates/template_api_error.h"

namespace pelnor::templates {
namespace {

using google::GoogleError;

// The leading space joins the hint to the end of the plain message. The text names "Sales", so
// every space in the cases below carries that name.
constexpr const char* kHint =
    " This template belongs to Sales. Ask the person who manages it to share the file with you in Google Drive, or "
    "to move it into a shared drive the team can open.";

// A case with `hint` set expects the plain message followed by kHint; the others expect the plain
// message alone.
struct ApiErrorCase {
  const char* name;
  std::optional<TemplateSpace> space;
  GoogleError error;
  int status;
  bool hint;
};

// The hint takes two things at once: a template in a project or organization space, and an error
// that sharing could explain, namely not_found or an api error with 403 or 404. The status depends
// on the error alone: not_found answers 404, while each api error here answers 502 whatever code
// Google gave.
TEST(GslidesWriteApiErrors, StatusByKindAndTheSharingHint) {
  const TemplateSpace project{"project", "hp-1", "Sales"};
  const TemplateSpace organization{"organization", "org", "Sales"};
  // This space has the same name as the others, so only its type can keep the hint away.
  const TemplateSpace user{"user", "u", "Sales"};
  const ApiErrorCase cases[] = {
      {"not signed in", project, GoogleError::not_signed_in(), 401, false},
      {"needs permission", project, GoogleError::needs_permission("https://x/picker"), 403, false},
      {"reauth", project, GoogleError::reauth_required("https://x/connect"), 401, false},
      {"revision conflict never gets the hint", project, GoogleError::revision_conflict(), 409, false},
      {"quota", project, GoogleError::quota(), 429, false},
      {"not found in a project", project, GoogleError::not_found("file deck-1"), 404, true},
      {"not found in the organization", organization, GoogleError::not_found("file deck-1"), 404, true},
      {"not found without a space", std::nullopt, GoogleError::not_found("file deck-1"), 404, false},
      {"not found in a user space", user, GoogleError::not_found("file deck-1"), 404, false},
      {"Api 404 in a project", project, GoogleError::api(404, "File not found"), 502, true},
      {"Api 403 in a project", project, GoogleError::api(403, "The caller does not have permission"), 502, true},
      {"Api 500 in a project", project, GoogleError::api(500, "Internal error"), 502, false},
      {"Api 404 without a space", std::nullopt, GoogleError::api(404, "File not found"), 502, false},
      {"network", project, GoogleError::network("timed out"), 502, false},
      {"backend", project, GoogleError::backend("no token"), 502, false},
  };
  for (const ApiErrorCase& c : cases) {
    const auto [status, message] = google_error_to_api_error(c.space, c.error);
    EXPECT_EQ(status, c.status) << c.name;
    // The plain wording is taken from the function that makes it, so this test pins only what is
    // added to it and survives a change of the wording.
    const std::string plain = google::google_error_message(c.error);
    EXPECT_EQ(message, c.hint ? plain + kHint : plain) << c.name;
  }
}

}  // namespace
}  // namespace pelnor::templates
