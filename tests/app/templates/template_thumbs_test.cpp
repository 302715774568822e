// Pictures of Google templates: fetched by revision, refreshed in the background at most once per
// file, announced only when written, never read half written.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/fs.h"
#include "templates/template_thumbs.h"
#include "templates/thumb_cache.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google_test {
namespace {

namespace fs = std::filesystem;
using templates::TemplateThumbKind;

class ThumbCacheTemplates : public GoogleFixture {
 protected:
  // The explicit length 10 counts the \x89 escape as one byte, followed by "PNG-slide". The
  // picture's name depends on the slide and not on the deck, so a second call replaces the picture
  // of the first.
  void add_template_deck(const std::string& id, std::string picture = std::string("\x89PNG-slide", 10)) {
    google_.grant(id);
    google_.add_deck(id, "Template", {"s1"});
    google_.put_picture("thumb-s1.png", {picture.begin(), picture.end()});
  }
  // Counts fetches of the picture alone; a refresh that finds the revision unchanged adds nothing
  // here.
  std::size_t picture_requests(const std::string& id) const {
    return requests_to("/v1/presentations/" + id + "/pages/s1/thumbnail").size();
  }
};

TEST_F(ThumbCacheTemplates, RefreshesOnlyWhenTheRevisionChanged) {
  const std::string id = "1AbC.dE_f";
  add_template_deck(id);
  // The picture and its mark share a cleaned name, in which the dot of the id becomes an
  // underscore.
  const auto [picture, mark] = *templates::template_thumb_path(TemplateThumbKind::slides, id);
  EXPECT_EQ(picture.filename(), "1AbC_dE_f.png");
  EXPECT_EQ(mark.filename(), "1AbC_dE_f.rev");
  EXPECT_FALSE(templates::template_thumb_read_cached(TemplateThumbKind::slides, id).has_value());

  // True means that a new picture was written, false that none was.
  EXPECT_EQ(templates::slide_template_thumb_refresh(muted(), id), true);
  // The mark holds the revision the picture was made from, which later refreshes compare with the
  // deck's.
  EXPECT_EQ(*base::read_file(mark, 100), "rev-1");
  EXPECT_EQ(templates::template_thumb_read_cached(TemplateThumbKind::slides, id), std::string("\x89PNG-slide", 10));
  EXPECT_EQ(requests_to("/v1/presentations/1AbC.dE_f/pages/s1/thumbnail")[0].target,
            "/v1/presentations/1AbC.dE_f/pages/s1/thumbnail?thumbnailProperties.mimeType=PNG&"
            "thumbnailProperties.thumbnailSize=MEDIUM");

  std::ofstream(mark) << "rev-1\n";  // marks are trimmed
  EXPECT_EQ(templates::slide_template_thumb_refresh(muted(), id), false);
  EXPECT_EQ(picture_requests(id), 1u);
  fs::remove(picture);  // deleted by hand: fetched again
  // A matching mark is not enough: the picture itself must exist too.
  EXPECT_EQ(templates::slide_template_thumb_refresh(muted(), id), true);
  EXPECT_EQ(picture_requests(id), 2u);

  templates::template_thumb_remove(TemplateThumbKind::slides, id);
  EXPECT_FALSE(fs::exists(picture));
  EXPECT_FALSE(fs::exists(mark));
}

TEST_F(ThumbCacheTemplates, TasksAnnounceOnlyWrittenPicturesOncePerFile) {
  add_template_deck("tpl-deck");
  templates::thumb_task_slides(app(), "template-1", "tpl-deck");
  ASSERT_EQ(events_->named("template-thumb-updated").size(), 1u);
  EXPECT_EQ(events_->named("template-thumb-updated")[0].payload, (Json{{"id", "template-1"}, {"kind", "slides"}}));
  templates::thumb_task_slides(app(), "template-1", "tpl-deck");  // current: nothing to announce
  EXPECT_EQ(events_->named("template-thumb-updated").size(), 1u);

  // A refresh of the file already running: this one does nothing.
  auto presentation = google_.presentation("tpl-deck").value();
  // A new revision makes a refresh due, so only the running job can explain why the next task
  // fetches nothing.
  presentation["revisionId"] = "rev-2";
  google_.put_presentation("tpl-deck", presentation);
  // The key is the kind and the file id, not the template id, so two templates on one file would
  // share a job.
  ASSERT_TRUE(templates::thumb_job_start("slides:tpl-deck"));
  templates::thumb_task_slides(app(), "template-1", "tpl-deck");
  EXPECT_EQ(picture_requests("tpl-deck"), 1u);
  // Without this release the task further down would be skipped as well, and would prove nothing
  // about failed writes.
  templates::thumb_job_done("slides:tpl-deck");

  // A picture that cannot be written is not announced, and its mark stays as it was.
  const auto [picture, mark] = *templates::template_thumb_path(TemplateThumbKind::slides, "tpl-deck");
  fs::remove(picture);
  // A folder that is not empty stands in the picture's place, so no file can be put there.
  fs::create_directories(picture / "blocked");
  EXPECT_EQ(templates::slide_template_thumb_refresh(muted(), "tpl-deck"), false);
  templates::thumb_task_slides(app(), "template-1", "tpl-deck");
  EXPECT_EQ(events_->named("template-thumb-updated").size(), 1u);
  // The deck is at rev-2, but the mark must not claim that revision for a picture that was never
  // stored.
  EXPECT_EQ(*base::read_file(mark, 100), "rev-1");
}

TEST_F(ThumbCacheTemplates, AReaderNeverSeesAPartialPicture) {
  // 256 KiB gives the reader a fair chance of catching a write halfway if pictures were written in
  // place.
  const std::string big(256 * 1024, 'p');
  add_template_deck("tpl-big", big);
  std::atomic<bool> stop{false};
  std::atomic<int> partial{0}, seen{0};
  std::thread reader([&] {
    while (!stop) {
      if (auto bytes = templates::template_thumb_read_cached(TemplateThumbKind::slides, "tpl-big")) {
        ++seen;
        if (*bytes != big) ++partial;
      }
    }
  });
  for (int i = 0; i < 100; ++i) {
    auto presentation = google_.presentation("tpl-big").value();
    // Runs from rev-2 to rev-101. Each differs from the mark before it, so each refresh has to
    // replace the picture while the reader is at work.
    presentation["revisionId"] = "rev-" + std::to_string(i + 2);
    google_.put_presentation("tpl-big", presentation);
    ASSERT_EQ(templates::slide_template_thumb_refresh(muted(), "tpl-big"), true);
  }
  // The reader loops until it sees this, so it must be set before the join.
  stop = true;
  reader.join();
  // Without at least one read the check for partial pictures would pass on nothing.
  EXPECT_GT(seen.load(), 0);
  EXPECT_EQ(partial.load(), 0);
}

}  // namespace
}  // namespace pelnor::google_test
