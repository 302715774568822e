/*
 * Turns gslides: and gdocs: references into the editor addresses a browser opens, and checks the
 * JSON record built from a reference and a file name. The record takes both its address and its
 * kind from the reference.
 */
#include <gtest/gtest.h>

#include "google/google_refs.h"
#include "projects/project_google_files.h"

using namespace pelnor::google;
using namespace pelnor::projects;

namespace pelnor::google {
namespace {

// The id is pasted in unchecked, so "gdocs:" gives an address with an empty id. Text without a
// known prefix, a leading space included, becomes a presentation address with no id.
TEST(GoogleRefs, EditorAddresses) {
  const struct {
    const char* reference;
    const char* url;
  } cases[] = {
      {"gslides:abc", "https://docs.google.com/presentation/d/abc/edit"},
      {"gdocs:xyz", "https://docs.google.com/document/d/xyz/edit"},
      {"gdocs:", "https://docs.google.com/document/d//edit"},
      {"plain-id", "https://docs.google.com/presentation/d//edit"},
      {" gslides:abc", "https://docs.google.com/presentation/d//edit"},  // no trimming
  };
  for (const auto& c : cases) EXPECT_EQ(google_ref_url(c.reference), c.url) << c.reference;
}

TEST(GoogleRefs, FileRecord) {
  auto doc = google_file_json({"gdocs:d1", "Minutes"});
  EXPECT_EQ(doc.dump(),
            R"({"file_name":"Minutes","file_path":"https://docs.google.com/document/d/d1/edit","google":true,)"
            R"("kind":"document","path":"gdocs:d1","preview_ref":"gdocs:d1"})");
  EXPECT_EQ(google_file_json({"gslides:p1", "Deck"})["kind"], "presentation");
}

}  // namespace
}  // namespace pelnor::google
