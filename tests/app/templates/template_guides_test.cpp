// Template entries, the guide store and fetch, the naming rule, the lookup by reference, the file
// references and the guide queries, against the fake account service's guide route.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/crypto.h"
#include "base/fs.h"
#include "base/time_text.h"
#include "template_fixture.h"
#include "templates/guide_naming.h"
#include "templates/template_entries.h"
#include "templates/template_file_refs.h"
#include "templates/template_guide_queries.h"
#include "templates/template_guides.h"
#include "templates/template_reference.h"
#include "testing/fake_hub_projects.h"

namespace pelnor::template_test {
namespace template_guides_test {

namespace fs = std::filesystem;
using namespace std::chrono;

// Builds a template whose file id and address follow from its id. A template in a space cannot be
// edited, one without a space can, so tests choose the right to edit by giving a space or not.
GoogleTemplate google_template(std::string kind, std::string id, std::string name,
                               std::optional<TemplateSpace> space = std::nullopt, uint64_t guide_version = 0) {
  GoogleTemplate t;
  t.kind = std::move(kind);
  t.id = std::move(id);
  t.name = std::move(name);
  // Uses `t.id`, since the parameter was moved from above.
  t.file_id = "file-of-" + t.id;
  t.url = "https://docs.google.com/x/" + t.id;
  t.space = std::move(space);
  t.can_edit = !t.space.has_value();
  t.guide_version = guide_version;
  return t;
}

using TemplateGuideStore = TemplateFixture;
using TemplateEntries = TemplateFixture;
using TemplateReference = TemplateFixture;
using TemplateGuideQueries = TemplateFixture;

const TemplateSpace kSales{"project", "hp-1", "Sales"};

// ASSERT needs a function returning void, which is why this small step is a helper of its own.
void write_text(const fs::path& path) { ASSERT_TRUE(base::write_file_atomic(path, "x").has_value()); }
const TemplateSpace kOrg{"organization", "org-1", "Acme"};

// Placeholders are matched without regard to case, and whatever is not a known one stays exactly
// as typed. That covers unknown names, empty braces, inner spaces and a brace that is never
// closed.
TEST(GuideNaming, RendersDatesAndKeepsEverythingElse) {
  struct Case {
    const char* pattern;
    year_month_day date;
    const char* want;
  };
  const year_month_day march7 = 2025y / March / 7;
  // Weeks follow ISO 8601, but the year is the calendar's: 30 December 2024 is a Monday in week 1
  // of 2025 and gives "2024 week 01", while 3 January 2021 is a Sunday still in week 53 of 2020.
  // The short year of -1 is 99, not a negative number. In "{{yyyy}}" only the inner braces are
  // used up, leaving "{2025}". The finished name is trimmed, with the wide space U+3000 and the
  // no-break space U+00A0 counted as blanks.
  const Case cases[] = {
      {"{yyyy}-{mm}", march7, "2025-03"},
      {"{YYYY}-{Mm}-{DD}", march7, "2025-03-07"},
      {"{month} {yyyy}", march7, "March 2025"},
      {"{mon}{yy}", march7, "Mar25"},
      {"{q} {yyyy}", march7, "Q1 2025"},
      {"{q}", 2025y / November / 30, "Q4"},
      {"{yyyy} week {week}", 2024y / December / 30, "2024 week 01"},
      {"{yyyy} week {week}", 2021y / January / 3, "2021 week 53"},
      {"{week}", 2025y / January / 6, "02"},
      {"{yy}", year{-1} / January / 1, "99"},
      {"{yyyy}", year{-1} / January / 1, "-1"},
      {"{yy}", 2005y / May / 1, "05"},
      {"{foo}", march7, "{foo}"},
      {"{Foo_2}", march7, "{Foo_2}"},
      {"{Straße} {dd}", march7, "{Straße} 07"},
      {"{}", march7, "{}"},
      {"{ yyyy}", march7, "{ yyyy}"},
      {"{yyyy", march7, "{yyyy"},
      {"{yy-mm}", march7, "{yy-mm}"},
      {"{{yyyy}}", march7, "{2025}"},
      {"  {yyyy}  ", march7, "2025"},
      {"\u3000Report {MONTH}\u00a0", march7, "Report March"},
  };
  for (const Case& c : cases) EXPECT_EQ(guide_naming_render(c.pattern, c.date), c.want) << c.pattern;
}

// The id becomes a file name, so only ASCII letters, digits and hyphens pass here. Anything else,
// such as ".." or a slash, must not lead to a path at all.
TEST_F(TemplateGuideStore, IdsNameFilesOnlyWhenPlain) {
  const fs::path folder = home_.home() / "app-data" / "template-guides";
  EXPECT_EQ(template_guide_path(app(), "Deck-01").value(), folder / "Deck-01.json");
  // Asking for a path has already created the folder, before any guide is written.
  EXPECT_TRUE(fs::is_directory(folder));
  for (const char* bad : {"", "a_b", "a.b", "a/b", "..", "a b", "d\u00e9ck"}) {
    EXPECT_EQ(template_guide_path(app(), bad).error(), "That is not a template id.") << bad;
    // Writing under a bad id reports nothing back, so the read and the count of files below show
    // that it had no effect.
    template_guide_write(app(), bad, Json{{"version", 1}});
    EXPECT_FALSE(template_guide_read(app(), bad).has_value()) << bad;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0);

  template_guide_write(app(), "Deck-01", Json{{"version", 2}, {"guide", {{"naming", "{yyyy}"}}}});
  // The keys come out in alphabetical order, "guide" before "version", although the version was
  // given first.
  EXPECT_EQ(read(folder / "Deck-01.json"), R"({"guide":{"naming":"{yyyy}"},"version":2})");
  template_guide_write(app(), "Deck-01", nullptr);
  EXPECT_EQ(template_guide_read(app(), "Deck-01"), Json(nullptr));  // null is a stored guide
  write(folder / "Deck-01.json", "not json");
  // A damaged file counts as no stored guide, in contrast to a stored null just above.
  EXPECT_FALSE(template_guide_read(app(), "Deck-01").has_value());
}

// Adds one Google Slides template, "g-1", whose guide has version 3, to a project space on the
// fake service. Tests pass entries with a version of their choice to play a list that is up to
// date or has moved on.
class TemplateGuideFetch : public TemplateFixture {
 protected:
  void SetUp() override {
    // The base setup comes first because it signs in to the fake service and builds the
    // application used by the tests.
    TemplateFixture::SetUp();
    hub_.add_space({"project", "hp-1", "Sales", true, {}});
    testing::FakeHubTemplates::Template t;
    t.id = "g-1";
    t.kind = "gslides";
    t.guide_version = 3;
    t.guide = Json{{"version", 3}, {"guide", {{"purpose", "Board update"}}}, {"can_edit", true}};
    hub_.put("hp-1", t);
  }
  // The version given here is the one the template list claims. It is what a stored copy is
  // compared with, and it need not match the guide on the service.
  TemplateEntry shared(std::string id, uint64_t version) const {
    return {std::move(id), "G", "file", "url", kSales, version, false, "slides"};
  }
  std::size_t guide_requests(const std::string& id) const {
    return requests("GET", "/api/document-templates/" + id + "/guide");
  }
};

// A template without a space, and a shared one with guide version 0, have no guide on the service,
// so an empty one is made up on the spot. Its version is 0 even though the local entry says 5, and
// asking for a fresh one changes nothing.
TEST_F(TemplateGuideFetch, BuiltInGuidesNeedNoRequest) {
  const TemplateEntry local{"loc-1", "Local", "file", "", std::nullopt, 5, true, "slides"};
  EXPECT_EQ(template_guide_fetch(app(), local, true).value(),
            (Json{{"version", 0}, {"guide", Json::object()}, {"can_edit", true}, {"local", true}}));
  // The right to edit is copied from the entry, and the "local" mark is left out because this
  // template has a space.
  EXPECT_EQ(template_guide_fetch(app(), shared("g-0", 0), false).value(),
            (Json{{"version", 0}, {"guide", Json::object()}, {"can_edit", false}}));
  template_guide_write(app(), "loc-1", Json{{"version", 9}});
  EXPECT_EQ(template_guide_fetch(app(), local, true).value(), Json({{"version", 9}}));  // a kept copy wins
  EXPECT_EQ(fake_.requests().size(), 0u);
}

// A stored copy is used without asking only if its version equals the entry's. It is also the
// fallback when the service fails, so a user who is offline keeps the last known guide.
TEST_F(TemplateGuideFetch, StoredCopiesAnswerUntilTheVersionMoves) {
  const Json fetched = template_guide_fetch(app(), shared("g-1", 3), false).value();
  EXPECT_EQ(fetched["guide"]["purpose"], "Board update");
  // The first fetch leaves its answer in the guide store, word for word.
  EXPECT_EQ(template_guide_read(app(), "g-1"), fetched);
  EXPECT_EQ(template_guide_fetch(app(), shared("g-1", 3), false).value(), fetched);  // same version
  EXPECT_EQ(guide_requests("g-1"), 1u);
  EXPECT_TRUE(template_guide_fetch(app(), shared("g-1", 3), true).has_value());  // fresh always asks
  EXPECT_EQ(guide_requests("g-1"), 2u);

  // Another version asks; a failing request still answers the stored copy.
  fake_.script("GET", "/api/document-templates/g-1/guide", {.status = 500, .body = R"({"message":"down"})"});
  // The entry claims version 4 and the copy has 3, so a request is made; it fails with 500 and the
  // older copy is answered instead of an error.
  EXPECT_EQ(template_guide_fetch(app(), shared("g-1", 4), false).value(), fetched);
  EXPECT_EQ(guide_requests("g-1"), 3u);
  // Without a stored copy the failure is worded for the user.
  EXPECT_EQ(template_guide_fetch(app(), shared("gone", 2), false).error(), "That is no longer shared with you.");
}

// An answer without "data" counts as success with a null guide, and that null is stored. As it has
// no version, it counts as 0 and cannot match the entry's 3, so the next fetch asks again.
TEST_F(TemplateGuideFetch, AnAnswerWithoutDataStoresNull) {
  fake_.script("GET", "/api/document-templates/g-1/guide", {.status = 200, .body = "{}"});
  EXPECT_EQ(template_guide_fetch(app(), shared("g-1", 3), false).value(), Json(nullptr));
  EXPECT_EQ(read(home_.home() / "app-data" / "template-guides" / "g-1.json"), "null");
  EXPECT_EQ(template_guide_fetch(app(), shared("g-1", 3), false).value(), Json(nullptr));  // version 0 != 3
  EXPECT_EQ(guide_requests("g-1"), 2u);
}

// Slash, question mark and hash have to be percent-encoded. Left as they are, they would split the
// path or begin a query or fragment, and the request would go to another route.
TEST_F(TemplateGuideFetch, IdsReachTheServiceAsOneSegment) {
  (void)template_guide_fetch(app(), shared("a/b?x#y", 1), true);
  EXPECT_EQ(requests("GET", "/api/document-templates/a%2Fb%3Fx%23y/guide"), 1u);
}

// Kinds come in a fixed order: slides, docs, then PowerPoint. The local PowerPoint template is
// missing from the result because it has no shared file, while local Google templates stay in.
TEST_F(TemplateEntries, ListGoogleThenSharedPowerPoint) {
  const SharedFile file{kSales, true, 4, "abc", 2, 7, std::nullopt};
  auto all = lists();
  all.slides = {google_template("gslides", "s1", "Pitch", kSales, 3), google_template("gslides", "s2", "Local")};
  all.docs = {google_template("gdocs", "d1", "Memo")};
  all.pptx = {pptx_template("p-local", "Mine"), pptx_template("p-shared", "Brand", file)};
  ASSERT_TRUE(store_->save(all).has_value());

  const auto entries = templates_all_kinds(app());
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.kind + ":" + e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"slides:s1", "slides:s2", "docs:d1", "pptx:p-shared"}));
  // A PowerPoint entry has no address and uses its own id as file id. Its guide version is 7,
  // taken from the shared file's last number and not from its version 4 or file version 2.
  EXPECT_EQ(entries[3], (TemplateEntry{"p-shared", "Brand", "p-shared", "", kSales, 7, true, "pptx"}));
  // The record names the kind "slides" although the template itself was stored with "gslides".
  EXPECT_EQ(template_record_json(entries[0]).dump(),
            R"({"can_edit":false,"file_id":"file-of-s1","guide_version":3,"id":"s1","kind":"slides","name":"Pitch",)"
            R"("space":{"id":"hp-1","name":"Sales","type":"project"},"url":"https://docs.google.com/x/s1"})");
  EXPECT_EQ(template_record_json(entries[1])["space"], Json(nullptr));

  // A store that cannot be loaded gives an empty list here, not an error, so callers cannot tell
  // it apart from a store without templates.
  store_->load_error = "disk gone";
  EXPECT_TRUE(templates_all_kinds(app()).empty());
}

// A reference can be an id, a name, or a space and a name with a slash between them.
TEST_F(TemplateReference, FindsByIdSpaceAndName) {
  EXPECT_EQ(template_find_by_reference(app(), "x").error(),
            "There is no template \"x\" with a guide. list_templates names them.");
  auto all = lists();
  // Two templates share a name in different spaces, one name starts with a letter outside ASCII,
  // and one contains the separator itself.
  all.slides = {google_template("gslides", "s1", "Quarterly Review", kSales),
                google_template("gslides", "s2", "Quarterly Review", kOrg),
                google_template("gslides", "s3", "\u00dcber Deck"),
                google_template("gslides", "s4", "Nowhere / Q")};
  ASSERT_TRUE(store_->save(all).has_value());
  struct Case {
    const char* reference;
    const char* id;  // "" for the error
  };
  // Blanks at the ends are dropped, and names are compared without regard to case, also for "Ü". A
  // name found twice gives the first in the list, here s1, and the space in front is what reaches
  // s2. "Nowhere / Q" is found because it is a template's whole name, while "Nowhere / Quarterly
  // Review" fails as there is no such space; it does not fall back to the part after the slash.
  const Case cases[] = {
      {"  s1 \n", "s1"},
      {"quarterly review", "s1"},
      {"Organization / QUARTERLY review ", "s2"},
      {"sales / Quarterly Review", "s1"},
      {"\u00fcBER DECK", "s3"},
      {"Nowhere / Q", "s4"},
      {"Nowhere / Quarterly Review", ""},
  };
  for (const Case& c : cases) {
    const auto found = template_find_by_reference(app(), c.reference);
    if (*c.id == '\0') {
      EXPECT_FALSE(found.has_value()) << c.reference;
    } else {
      ASSERT_TRUE(found.has_value()) << c.reference << ": " << found.error();
      EXPECT_EQ(found->id, c.id) << c.reference;
    }
  }
}

// Lists templates using only the guides already stored, so listing never waits for the service.
// The three templates stand for a guide with contents, no stored guide, and a stored record
// without a guide in it.
TEST_F(TemplateGuideQueries, ListAddsWhatStoredGuidesSay) {
  auto all = lists();
  all.slides = {google_template("gslides", "s1", "Pitch", kSales, 3), google_template("gslides", "s2", "Local")};
  all.docs = {google_template("gdocs", "d1", "Memo")};
  ASSERT_TRUE(store_->save(all).has_value());
  template_guide_write(app(), "s1", Json{{"version", 1}, {"guide", {{"purpose", "Board"}, {"naming", "{yyyy}"}}}});
  template_guide_write(app(), "d1", Json{{"version", 1}});
  const Json list = template_guides_list(app());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["purpose"], "Board");
  // The stored guide has no cadence, so the key is there with null.
  EXPECT_EQ(list[0]["cadence"], nullptr);
  EXPECT_EQ(list[0]["naming"], "{yyyy}");
  // Without a stored guide the keys are missing altogether, which lets a reader tell "not known"
  // from "known to be unset".
  EXPECT_FALSE(list[1].contains("purpose"));
  // For d1 a record is stored, so the keys appear, although it holds nothing but a version.
  EXPECT_TRUE(list[2].contains("cadence") && list[2]["cadence"].is_null());
  EXPECT_EQ(fake_.requests().size(), 0u);
}

// A rule that is missing or made up of blanks gives no name at all instead of an empty one. The
// second rule contains the wide space U+3000, so trimming only ASCII blanks would let it through.
TEST_F(TemplateGuideQueries, NamingApplyNeedsARule) {
  auto all = lists();
  all.slides = {google_template("gslides", "s1", "Report", kSales, 1), google_template("gslides", "s2", "Blank rule", kSales, 1),
                google_template("gslides", "s3", "No rule", kSales, 1)};
  ASSERT_TRUE(store_->save(all).has_value());
  template_guide_write(app(), "s1", Json{{"version", 1}, {"guide", {{"naming", "  Report {yyyy} "}}}});
  template_guide_write(app(), "s2", Json{{"version", 1}, {"guide", {{"naming", " \u3000 "}}}});
  template_guide_write(app(), "s3", Json{{"version", 1}, {"guide", Json::object()}});
  // The rule is rendered with today's local date, so the expected year is worked out the same way
  // and not written down.
  EXPECT_EQ(template_guide_naming_apply(app(), "s1"), "Report " + guide_naming_render("{yyyy}", local_today()));
  EXPECT_EQ(template_guide_naming_apply(app(), "s2"), std::nullopt);
  EXPECT_EQ(template_guide_naming_apply(app(), "s3"), std::nullopt);
  EXPECT_EQ(template_guide_naming_apply(app(), " s1"), std::nullopt);  // ids are not trimmed
  EXPECT_EQ(fake_.requests().size(), 0u);
}

// The origin recorded when a file was made leads back to its template. The digest kept in it is
// compared with the template file as it is now, to tell whether the template has changed since.
TEST_F(TemplateGuideQueries, ForFileTellsWhetherThePowerPointTemplateChanged) {
  // No origin: null, without asking anybody.
  fake_.script("*", "/api/document-templates/s1/guide", {.drop = true});
  // The document has no recorded origin, so the answer is null and not an error. The scripted
  // service drops every request for the guide, so an answer cannot come from there.
  EXPECT_EQ(template_guide_for_file(app(), "gslides:abcdefghijklmnopqrstuvwxyz").value(), Json(nullptr));
  EXPECT_EQ(template_guide_for_file(app(), "gdocs:").error(), "\"gdocs:\" names no document.");

  const std::string old_bytes = "template as copied";
  write(file_of("brand"), old_bytes);
  const SharedFile file{kSales, true, 1, base::sha256_hex(old_bytes), 1, 0, std::nullopt};
  auto all = lists();
  all.pptx = {pptx_template("brand", "Brand", file)};
  const fs::path copy = home_.home() / "decks" / "Made.PPTX";
  write(copy, "a copy");
  // Origins are kept under the canonical path, so the test records that form and then asks with
  // the path as written.
  const std::string target = path_display_canonical(copy.string());
  all.origins = {Origin{"pptx", target, "brand", 4, base::sha256_hex(old_bytes), 1700000000}};
  ASSERT_TRUE(store_->save(all).has_value());

  Json made = template_guide_for_file(app(), copy.string()).value();
  EXPECT_EQ(made["template"]["id"], "brand");
  // The template's guide version is 0, so this empty guide needs no request. The 4 on the next
  // line comes from the origin and tells which version was in use when the file was made.
  EXPECT_EQ(made["guide"], (Json{{"version", 0}, {"guide", Json::object()}, {"can_edit", true}}));
  EXPECT_EQ(made["made_with_guide_version"], 4);
  EXPECT_EQ(made["made_at"], 1700000000);
  EXPECT_EQ(made["template_changed_since_copy"], false);

  write(file_of("brand"), "template changed since");
  EXPECT_EQ(template_guide_for_file(app(), copy.string()).value()["template_changed_since_copy"], true);
  fs::remove(file_of("brand"));  // unreadable: no claim that it changed
  EXPECT_EQ(template_guide_for_file(app(), copy.string()).value()["template_changed_since_copy"], false);
}

// Editions come from the project's records on the service and from origins on this computer. They
// are merged, sorted with the newest first and cut to ten. With one local file, eleven dated decks
// and one undated deck there are twelve or more candidates, so the cut is put to the test.
TEST_F(TemplateGuideQueries, EditionsMergeServerAndLocalCopies) {
  testing::FakeHubProjects projects(fake_);
  testing::FakeHubProjects::Project project;
  project.name = "Sales";
  Json server = Json::array();
  // Day 1 to day 11 become deck-101 to deck-111, so the number in a deck's id tells its place in
  // time.
  for (int day = 1; day <= 11; ++day) {
    server.push_back({{"deck_url", "https://docs.google.com/presentation/d/deck-" + std::to_string(100 + day) + "-xxxxxxxxxxxx/edit"},
                      {"created_at", "2025-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00.5+01:00"},
                      {"title", "Week " + std::to_string(day)},
                      {"made_by", {{"name", "Ada"}}},
                      {"guide_version", 2}});
  }
  server.push_back({{"deck_url", "gslides:undated-deck-xxxxxxxxxxxx"}});
  // Its date in March would put this record first, so its absence from the top shows that an
  // address that names no deck is dropped.
  server.push_back({{"deck_url", "not a deck"}, {"created_at", "2025-03-01T00:00:00Z"}});
  project.template_editions["s1"] = server;
  const std::string project_id = projects.add(project);

  const fs::path kept = home_.home() / "decks" / "kept.pptx";
  write(kept, "deck");
  const int64_t feb = base::rfc3339_seconds("2025-02-01T00:00:00Z").value();
  auto all = lists();
  all.slides = {google_template("gslides", "s1", "Weekly", TemplateSpace{"project", project_id, "Sales"})};
  all.docs = {google_template("gdocs", "d1", "Memo")};
  // Only the first origin yields an entry of its own. The second names a file that does not exist
  // and the third a deck the service also lists; both have later times, so either would come
  // before the first if it were kept. The fourth belongs to another template.
  all.origins = {Origin{"pptx", kept.string(), "s1", 0, "", static_cast<uint64_t>(feb)},
                 Origin{"pptx", (home_.home() / "gone.pptx").string(), "s1", 0, "", static_cast<uint64_t>(feb + 5)},
                 Origin{"slides", "deck-111-xxxxxxxxxxxx", "s1", 0, "", static_cast<uint64_t>(feb + 9)},
                 Origin{"docs", "doc-1", "d1", 0, "", 10}};
  ASSERT_TRUE(store_->save(all).has_value());

  const Json editions = template_editions(app(), "Weekly").value()["editions"];
  ASSERT_EQ(editions.size(), 10u);
  // A local edition carries just its path and time, since nothing else is recorded for it here.
  EXPECT_EQ(editions[0], (Json{{"path", kept.string()}, {"made_at", feb}}));
  EXPECT_EQ(editions[1]["path"], "gslides:deck-111-xxxxxxxxxxxx");  // the server's record, not the local one
  // The service gave 10:00:00.5 at one hour ahead of UTC, which is 09:00:00 UTC once the fraction
  // is dropped.
  EXPECT_EQ(editions[1]["made_at"], base::rfc3339_seconds("2025-01-11T09:00:00Z").value());
  EXPECT_EQ(editions[1]["made_by"], "Ada");
  EXPECT_EQ(editions[1]["title"], "Week 11");
  // The local file takes the first place and deck-111 down to deck-103 take the other nine, so
  // deck-102, deck-101 and the undated deck are cut off.
  EXPECT_EQ(editions[9]["path"], "gslides:deck-103-xxxxxxxxxxxx");  // the undated one fell off the end
  EXPECT_EQ(requests("GET", "/api/projects/" + project_id + "/template-editions"), 1u);

  const Json docs = template_editions(app(), "d1").value();
  // This template has no space, so there is no project to ask: the count of requests below stays
  // at 1, and the origin alone supplies the edition.
  EXPECT_EQ(docs["editions"], (Json::array({Json{{"path", "gdocs:doc-1"}, {"made_at", 10}}})));
  EXPECT_EQ(requests("GET", "/api/projects/" + project_id + "/template-editions"), 1u);
  EXPECT_EQ(template_editions(app(), "nope").error(), "There is no template \"nope\" with a guide. list_templates names them.");
}

// A path is resolved through links only if the file exists. Otherwise the text comes back
// unchanged, so a file that has been deleted can still be looked up by the name it was given.
TEST(TemplateGuideFileRefs, CanonicalPathsOrTheTextAsGiven) {
  testing::TempHome home;
  // The temporary folder may itself be reached through a link, so it is resolved first; the
  // expected paths would not match on such a system otherwise.
  const fs::path real = fs::canonical(home.home());
  fs::create_directories(real / "decks");
  write_text(real / "decks" / "a.pptx");
  fs::create_directory_symlink(real / "decks", real / "link");
  EXPECT_EQ(path_display_canonical((real / "link" / "a.pptx").string()), (real / "decks" / "a.pptx").string());
  EXPECT_EQ(path_display_canonical((real / "link" / "gone.pptx").string()), (real / "link" / "gone.pptx").string());
  EXPECT_EQ(path_display_canonical("relative/x.pptx"), "relative/x.pptx");
}

// The letters T and Z may be in lower case, and a fraction is cut off, not rounded: .999 adds
// nothing. The offset is taken away to reach UTC, so 00:13:20+02:00 is 22:13:20 of the day before,
// and 21:13:20-01:00 is that same moment.
TEST(TemplateGuideTimes, ReadsRfc3339) {
  EXPECT_EQ(base::rfc3339_seconds("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(base::rfc3339_seconds("2023-11-14t22:13:20.999z"), 1700000000);
  EXPECT_EQ(base::rfc3339_seconds("2023-11-15T00:13:20+02:00"), 1700000000);
  EXPECT_EQ(base::rfc3339_seconds("2023-11-14T21:13:20-01:00"), 1700000000);
  // Dates that do not exist, hours past the day's end, a missing offset, text after the end and a
  // point without digits are all refused, not adjusted.
  for (const char* bad : {"", "2023-11-14", "2023-02-30T00:00:00Z", "2023-11-14T22:13:20", "2023-11-14T22:13:20Zx",
                          "2023-11-14T25:00:00Z", "2023-11-14T22:13:20.Z"})
    EXPECT_FALSE(base::rfc3339_seconds(bad).has_value()) << bad;
}

}  // namespace template_guides_test
}  // namespace pelnor::template_test
