// File ids of Google decks and documents from references, editor addresses and bare ids.
#include <gtest/gtest.h>

#include "google/google_file_ids.h"

using namespace pelnor::google;

namespace pelnor::google {
namespace {

// Tail shared by the refusals below. Each row puts the quoted input in front of it.
const std::string kSlidesOther = " is not a Google Slides presentation: pass its URL "
                                 "(https://docs.google.com/presentation/d/\u2026) or a gslides: ref.";

TEST(GoogleRefs, PresentationIds) {
  const struct {
    // Outer whitespace is trimmed before anything else, so " gslides:/x " is quoted in its error
    // without the spaces. A space inside, as in "gslides:a b", makes the reference fail.
    std::string text;
    std::string id;     // empty: fails
    // Also picks the branch in the loop: empty means the row must yield an id.
    std::string error;
  } cases[] = {
      {"  gslides:abc \n", "abc", ""},
      {"gslides:abc/slide1/img2", "abc", ""},  // a chart reference yields its deck
      {"gslides:", "", "\"gslides:\" names no presentation."},
      {" gslides:/x ", "", "\"gslides:/x\" names no presentation."},
      {"gslides:a b", "", "\"gslides:a b\" names no presentation."},
      {"https://docs.google.com/presentation/d/1234567890/edit#slide=id.p", "1234567890", ""},
      {"https://docs.google.com/presentation/u/1/d/abcdefghij_-/edit", "abcdefghij_-", ""},
      {"https://docs.google.com/presentation/d/123456789/edit", "", "\"https://docs.google.com/presentation/d/123456789/edit\"" + kSlidesOther},
      {"https://docs.google.com/presentation/d/0123456789.x/edit", "0123456789", ""},
      {"1234567890123456789", "", "\"1234567890123456789\"" + kSlidesOther},
      {"12345678901234567890", "12345678901234567890", ""},
      {"abc:def.ghi-jkl_mnopqrs", "abc:def.ghi-jkl_mnopqrs", ""},
      {"GSLIDES:abc", "", "\"GSLIDES:abc\"" + kSlidesOther},
      // The Hub's other references are never taken for bare ids, however long.
      {"pptx-file:0123456789abcdef0123", "", "\"pptx-file:0123456789abcdef0123\"" + kSlidesOther},
      {"gdocs:0123456789abcdefghij", "", "\"gdocs:0123456789abcdefghij\"" + kSlidesOther},
      {"ce:0123456789abcdefghijk", "", "\"ce:0123456789abcdefghijk\"" + kSlidesOther},
  };
  for (const auto& c : cases) {
    auto id = gslides_presentation_id(c.text);
    if (c.error.empty()) {
      // A failure shows up as its message in angle brackets, which cannot equal the expected id.
      // error() is read only when there is no value, since reading it otherwise is undefined.
      EXPECT_EQ(id.value_or("<" + (id ? "" : id.error()) + ">"), c.id) << c.text;
    } else {
      // The mirror case: an id that should not have been found is printed in angle brackets
      // instead of its value being dropped.
      EXPECT_EQ(id.has_value() ? "<" + *id + ">" : id.error(), c.error) << c.text;
    }
  }
}

TEST(GoogleRefs, DocumentIds) {
  EXPECT_EQ(gdocs_document_id("gdocs:doc-1/kix.obj").value(), "doc-1");
  // Both texts are longer than twenty characters, so the refusal has to come from their prefix and
  // not from their length.
  for (const std::string other : {"pptx-file:0123456789abcdef0123", "gslides:0123456789abcdefghij"}) {
    EXPECT_EQ(gdocs_document_id(other).error(), "\"" + other + "\" is not a Google Doc: pass its URL "
                                                "(https://docs.google.com/document/d/\u2026) or a gdocs: ref.");
  }
  EXPECT_EQ(gdocs_document_id("https://docs.google.com/document/d/1AbCdEfGhIjK/edit").value(), "1AbCdEfGhIjK");
  EXPECT_EQ(gdocs_document_id("gdocs:").error(), "\"gdocs:\" names no document.");
  // The id itself is well formed here. The address is refused because it points to a presentation.
  EXPECT_EQ(gdocs_document_id("https://docs.google.com/presentation/d/1234567890/edit").error(),
            "\"https://docs.google.com/presentation/d/1234567890/edit\" is not a Google Doc: pass its URL "
            "(https://docs.google.com/document/d/\u2026) or a gdocs: ref.");
}

}  // namespace
}  // namespace pelnor::google
