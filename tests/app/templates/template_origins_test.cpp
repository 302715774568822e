// Which template each document was made from: recording, replacing, trimming to 400, and
// reading the records back.
#include <gtest/gtest.h>

#include <filesystem>

#include "template_fixture.h"
#include "templates/template_origins.h"

namespace pelnor::template_test {
namespace {

namespace fs = std::filesystem;
using templates::OriginDocument;
using templates::OriginSummary;

// Checks the records that tie a produced document to its template, by writing them through
// template_origin_record and reading them back from the store or through the two query functions.
// The helpers share the fixture's store and clock, so a test can move time forward or save a
// hand-built list and then record on top of it. A record is identified by kind and target
// together, and takes its guide version and digest from the saved template at the time of
// recording.
class TemplateOrigins : public TemplateFixture {
 protected:
  void record(std::string_view kind, std::string_view target, std::string_view id) {
    templates::template_origin_record(app(), kind, target, id);
  }
  // Records hold whole seconds while the clock gives milliseconds, hence the division.
  uint64_t now() const { return static_cast<uint64_t>(clock_.unix_ms() / 1000); }
};

TEST_F(TemplateOrigins, RecordTrimsReplacesAndKeepsTheNewest400) {
  record("pptx", "  /a.pptx \n", "t1");
  // A target or a template id that is blank after trimming leaves no record, so the list still has
  // one entry after these two calls.
  record("pptx", "   ", "t1");
  record("pptx", "/b.pptx", " ");
  ASSERT_EQ(lists().origins.size(), 1u);
  // No template "t1" is saved, so the guide version stays 0 and the digest empty; the target has
  // lost its blanks and newline.
  EXPECT_EQ(lists().origins[0], (templates::Origin{"pptx", "/a.pptx", "t1", 0, "", now()}));

  // Five seconds on, so the time checked below shows that replacing a record also renews its time.
  clock_.set_unix_ms(clock_.unix_ms() + 5000);
  record("pptx", "/a.pptx", "t2");    // replaces
  record("slides", "/a.pptx", "t3");  // another kind: its own record
  const auto origins = lists().origins;
  ASSERT_EQ(origins.size(), 2u);
  EXPECT_EQ(origins[0].template_id, "t2");
  EXPECT_EQ(origins[0].at, now());
  EXPECT_EQ(origins[1].kind, "slides");

  auto all = lists();
  all.origins.clear();
  // Fills the list to its limit with d0 to d399. Recording d400 makes 401, so the oldest, d0, goes
  // and d1 becomes the front.
  for (int i = 0; i < 400; ++i) all.origins.push_back({"docs", "d" + std::to_string(i), "t", 0, "", 1});
  ASSERT_TRUE(store_->save(all));
  record("docs", "d400", "t");
  const auto kept = lists().origins;
  ASSERT_EQ(kept.size(), 400u);
  EXPECT_EQ(kept.front().target, "d1");
  EXPECT_EQ(kept.back().target, "d400");
}

TEST_F(TemplateOrigins, VersionsAndDigestsComeFromTheTemplate) {
  auto all = lists();
  // Only the PowerPoint template gets a digest; the Google one has a guide version alone, so its
  // record must show 7 with an empty digest.
  templates::SharedFile shared;
  shared.sha256 = "abc";
  shared.guide_version = 4;
  all.pptx.push_back({"p1", "Deck", "d.pptx", 1, false, {}, {}, shared});
  templates::GoogleTemplate deck;
  deck.kind = "gslides";
  deck.id = "g1";
  deck.guide_version = 7;
  all.slides.push_back(deck);
  ASSERT_TRUE(store_->save(all));
  record("pptx", "/x.pptx", "p1");
  record("slides", "deck-1", "g1");
  // A template id that is not saved is still recorded, with guide version 0 and no digest.
  record("pptx", "/y.pptx", "nobody");
  const auto origins = lists().origins;
  ASSERT_EQ(origins.size(), 3u);
  EXPECT_EQ(origins[0].guide_version, 4u);
  EXPECT_EQ(origins[0].template_sha, "abc");
  EXPECT_EQ(origins[1].guide_version, 7u);
  EXPECT_EQ(origins[1].template_sha, "");
  EXPECT_EQ(origins[2].guide_version, 0u);
  EXPECT_EQ(origins[2].template_sha, "");
}

TEST_F(TemplateOrigins, FindAndListNewestFirst) {
  auto all = lists();
  // Saved directly because recording would replace the earlier "/a" entry, and this test needs
  // both. The times are out of order and two of them are equal, to exercise the sort.
  all.origins = {{"pptx", "/a", "t1", 1, "", 10},
                 {"docs", "d1", "t1", 0, "", 30},
                 {"pptx", "/a", "t2", 2, "s", 20},  // a hand-made duplicate: the later one counts
                 {"slides", "s1", "t1", 0, "", 30},
                 {"pptx", "/b", "t1", 0, "", 5}};
  ASSERT_TRUE(store_->save(all));
  EXPECT_EQ(templates::template_origin_find(app(), "pptx", "/a"), (OriginSummary{"t2", "s", 2, 20}));
  // Finding compares the target exactly: unlike recording, it does not trim, so a leading blank
  // means no match.
  EXPECT_EQ(templates::template_origin_find(app(), "pptx", " /a"), std::nullopt);
  EXPECT_EQ(templates::template_origin_find(app(), "docs", "/a"), std::nullopt);
  // Newest first, and of the two records at time 30 the one stored later, s1, leads. "/a" is still
  // listed for t1 although finding it answers t2.
  EXPECT_EQ(templates::template_origins_for_template(app(), "t1"),
            (std::vector<OriginDocument>{{"slides", "s1", 30}, {"docs", "d1", 30}, {"pptx", "/a", 10}, {"pptx", "/b", 5}}));
  // Template ids are compared with their case.
  EXPECT_TRUE(templates::template_origins_for_template(app(), "T1").empty());
}

TEST_F(TemplateOrigins, FileKeysAreCanonicalPaths) {
  const fs::path real = home_.home() / "real";
  fs::create_directories(real);
  write(real / "a.pptx", "x");
  // The same file can now be reached by two paths. Without one canonical key, a document recorded
  // through the link would not be found through the real folder.
  fs::create_symlink(real, home_.home() / "link");
  EXPECT_EQ(templates::file_origin_key((home_.home() / "link" / "." / "a.pptx").string()),
            (fs::canonical(real) / "a.pptx").string());
  // A path that does not exist cannot be resolved, so it is its own key.
  EXPECT_EQ(templates::file_origin_key("/no/such/file.pptx"), "/no/such/file.pptx");
  // The byte FF is not valid UTF-8 and becomes U+FFFD, the three bytes EF BF BD. The relative path
  // is not made absolute.
  EXPECT_EQ(templates::file_origin_key("relative\xFF.pptx"), "relative\xEF\xBF\xBD.pptx");
}

}  // namespace
}  // namespace pelnor::template_test
