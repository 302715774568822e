// The single Google reads that commands run in a call mode of their choosing.
#include <functional>

#include "google/targets/scoped_reads.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google_test {
namespace {

using Script = testing::FakeAccountService::Script;

class GslidesReadScoped : public GoogleFixture {};

TEST_F(GslidesReadScoped, RequestsByteForByteAndAnswersUnchanged) {
  google_.grant("deck-1");
  google_.add_deck("deck-1", "Deck", {"s1"});
  google_.grant("file-1");
  google_.add_document("doc-1", Json{{"documentId", "doc-1"}, {"title", "Doc"}});
  google_.grant("doc-1");
  struct Case {
    std::function<google::GoogleResult<Json>()> read;
    std::string path;
    std::string target;
  };
  const std::vector<Case> cases = {
      {[&] { return google::targets::gslides_get_master_fonts(plain(), "deck-1"); }, "/v1/presentations/deck-1",
       "/v1/presentations/deck-1?fields=masters(pageElements(shape(placeholder(type),text(textElements(textRun(style("
       "fontFamily,weightedFontFamily)))))))"},
      {[&] { return google::targets::gslides_get_color_scheme(plain(), "deck-1"); }, "/v1/presentations/deck-1",
       "/v1/presentations/deck-1?fields=masters(pageProperties/colorScheme/colors)"},
      {[&] { return google::targets::gslides_get_presentation_scoped(plain(), "deck-1"); }, "/v1/presentations/deck-1",
       "/v1/presentations/deck-1"},
      {[&] { return google::targets::drive_file_info_scoped(plain(), "file-1"); }, "/drive/v3/files/file-1",
       "/drive/v3/files/file-1?supportsAllDrives=true&fields=driveId,ownedByMe,owners(displayName)"},
      {[&] { return google::targets::gdocs_get_document_scoped(plain(), "doc-1"); }, "/v1/documents/doc-1",
       "/v1/documents/doc-1?fields=documentId,title,revisionId"},
  };
  const Json answer{{"answer", 1}};
  for (const Case& c : cases) {
    fake_.enqueue("GET", c.path, Script{200, answer.dump()});
    const auto before = requests_to(c.path).size();
    EXPECT_EQ(c.read(), answer) << c.target;
    const auto sent = requests_to(c.path);
    ASSERT_EQ(sent.size(), before + 1) << c.target;
    EXPECT_EQ(sent.back().target, c.target);
  }
}

TEST_F(GslidesReadScoped, MutedReadsRaiseNoPromptAndScopedReadsDo) {
  const auto quiet = google::targets::gslides_get_color_scheme(muted(), "closed-deck");
  ASSERT_FALSE(quiet.has_value());
  EXPECT_EQ(quiet.error().kind, google::GoogleError::Kind::NeedsPermission);
  EXPECT_TRUE(events_->named("gslides-grant-needed").empty());

  const auto scoped_read = google::targets::gslides_get_color_scheme(scoped(), "closed-deck");
  ASSERT_FALSE(scoped_read.has_value());
  EXPECT_EQ(scoped_read.error().kind, google::GoogleError::Kind::NeedsPermission);
  EXPECT_EQ(events_->named("gslides-grant-needed").size(), 1u);
  EXPECT_EQ(raises(), 1);
}

}  // namespace
}  // namespace pelnor::google_test
