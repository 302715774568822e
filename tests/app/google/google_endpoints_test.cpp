// Where Google requests go, and the test origin that evaluation mode allows.
#include "google/google_endpoints.h"

#include <gtest/gtest.h>

namespace pelnor::google_test {
namespace {

// No origin at all and a refused origin both end on the production hosts. They differ in ignored,
// which is set when an offered origin was turned down.
TEST(GoogleEndpoints, ProductionAndTestOrigins) {
  const auto production = google::google_endpoints_for(std::nullopt, true);
  EXPECT_EQ(production.endpoints.slides_base(), "https://slides.googleapis.com/v1/presentations");
  EXPECT_EQ(production.endpoints.docs_base(), "https://docs.googleapis.com/v1/documents");
  EXPECT_EQ(production.endpoints.drive_base(), "https://www.googleapis.com/drive/v3/files");
  EXPECT_EQ(production.endpoints.storage_host, "storage.googleapis.com");
  EXPECT_TRUE(production.endpoints.plain_http_host.empty());
  EXPECT_FALSE(production.ignored);

  // The trailing slash is dropped before paths are appended, so slides_base() has one slash before
  // v1, not two.
  const auto test = google::google_endpoints_for("http://127.0.0.1:4567/", true);
  EXPECT_FALSE(test.ignored);
  EXPECT_EQ(test.endpoints.slides_base(), "http://127.0.0.1:4567/v1/presentations");
  EXPECT_EQ(test.endpoints.drive_base(), "http://127.0.0.1:4567/drive/v3/files");
  // Pictures are matched by host alone, so port 4567 is left out.
  EXPECT_EQ(test.endpoints.picture_domains, (std::vector<std::string>{"127.0.0.1"}));

  // Each row breaks one condition: evaluation mode off, a named host instead of the loopback
  // address, https instead of http, a path after the port, and text that is no URL.
  struct Case {
    const char* origin;
    bool evaluation;
  } ignored[] = {
      {"http://127.0.0.1:4567", false},
      {"http://google.example.test:80", true},
      {"https://127.0.0.1:4567", true},
      {"http://127.0.0.1:4567/v1", true},
      {"not a url", true},
  };
  for (const Case& c : ignored) {
    const auto choice = google::google_endpoints_for(c.origin, c.evaluation);
    EXPECT_TRUE(choice.ignored.has_value()) << c.origin;
    EXPECT_EQ(choice.endpoints.slides_origin, "https://slides.googleapis.com") << c.origin;
    // Plain http must stay closed when the origin is refused.
    EXPECT_TRUE(choice.endpoints.plain_http_host.empty());
  }
}

}  // namespace
}  // namespace pelnor::google_test
