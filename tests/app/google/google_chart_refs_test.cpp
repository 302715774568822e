// Chart references of Google Slides and Google Docs files.
#include <gtest/gtest.h>

#include "google/gslides_chart_ref.h"

namespace pelnor::google_test {
namespace {

// The gslides: prefix is optional and surrounding white space is ignored, but exactly three
// non-empty parts are required. Dots, colons, underscores and hyphens are allowed within an id.
TEST(GoogleChartRefs, SlidesReferences) {
  const google::GSlidesChartRef ref{"deck.1:a", "p_1", "img-2"};
  for (const char* text : {"gslides:deck.1:a/p_1/img-2", "deck.1:a/p_1/img-2", " \tgslides:deck.1:a/p_1/img-2\n"})
    EXPECT_EQ(google::gslides_chart_ref_parse(text).value(), ref) << text;
  // Text written from a reference must parse back to the same reference.
  EXPECT_EQ(google::gslides_chart_ref_parse(google::gslides_chart_ref_text(ref)).value(), ref);

  for (const char* bad : {"gslides:a/b/c/d", "gslides:a/b", "a//c", " gslides:a/b c/d ", "gslides:a/b/ü", ""}) {
    // The message quotes the input untrimmed, so " gslides:a/b c/d " appears with its outer
    // spaces.
    EXPECT_EQ(google::gslides_chart_ref_parse(bad).error(),
              "\"" + std::string(bad) +
                  "\" is not a Google Slides chart ref: expected gslides:<presentation id>/<slide id>/<image id>, as "
                  "list_charts returns.");
  }
}

// Same rules with two parts: a third part, an empty one or a character such as "?" is refused.
TEST(GoogleChartRefs, DocsReferences) {
  const google::GDocsChartRef ref{"doc-1", "kix.obj1"};
  for (const char* text : {"gdocs:doc-1/kix.obj1", "doc-1/kix.obj1", "  gdocs:doc-1/kix.obj1  "})
    EXPECT_EQ(google::gdocs_chart_ref_parse(text).value(), ref) << text;
  for (const char* bad : {"gdocs:doc-1", "gdocs:a/b/c", " gdocs:/b ", "gdocs:a/b?"}) {
    EXPECT_EQ(google::gdocs_chart_ref_parse(bad).error(),
              "\"" + std::string(bad) +
                  "\" is not a Google Docs chart ref: expected gdocs:<document id>/<image id>, as inspect_presentation "
                  "returns.");
  }
}

}  // namespace
}  // namespace pelnor::google_test
