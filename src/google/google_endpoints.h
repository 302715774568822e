#pragma once
// Where the Google clients send their requests: the Slides, Docs and Drive origins, the domains
// picture bytes may be fetched from and the storage host of upload addresses. In evaluation mode
// HALVESTROM_TEST_GOOGLE_URL (a loopback http origin) stands in for all of Google, for tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor::google {

struct GoogleEndpoints {
  std::string slides_origin;  // "https://slides.googleapis.com"
  std::string docs_origin;
  std::string drive_origin;
  std::vector<std::string> picture_domains;  // a host equal to one, or below one after a dot
  std::string storage_host;
  // The one host plain http is allowed for (the test origin's), else empty.
  std::string plain_http_host;

  std::string slides_base() const { return slides_origin + "/v1/presentations"; }
  std::string docs_base() const { return docs_origin + "/v1/documents"; }
  std::string drive_base() const { return drive_origin + "/drive/v3/files"; }
};

// Google's public endpoints.
GoogleEndpoints google_production_endpoints();

// The endpoints for a test origin: used only in evaluation mode and for an http origin on a
// loopback host; otherwise the production endpoints and a reason to say why it was ignored.
struct EndpointChoice {
  GoogleEndpoints endpoints;
  std::optional<std::string> ignored;  // why the test origin was not used
};
EndpointChoice google_endpoints_for(std::optional<std::string_view> test_origin, bool evaluation_mode);

// The endpoints of this process (the environment is read at every call; an ignored test
// setting is reported once on stderr).
GoogleEndpoints google_endpoints();

// A file id as one path segment: letters, digits and "-._:~" stay, every other byte is
// percent-encoded, so an id can never reach another route or query.
std::string google_path_segment(std::string_view id);

}  // namespace pelnor::google
