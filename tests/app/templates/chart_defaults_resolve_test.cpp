// Which chart defaults apply to a document: a template's own or inherited set, the set of the
// template a document was made from, Blank's, and a Google copy's Drive mark read once and then
// answered from its recorded origin. Also the setting of a template's chart defaults.
#include "google_template_fixture.h"
#include "templates/chart_defaults_lookup.h"
#include "templates/chart_defaults_refs.h"
#include "templates/chart_defaults_resolve.h"
#include "templates/chart_templates_store.h"
#include "templates/template_origins.h"

namespace pelnor::template_test {
namespace {

using Script = testing::FakeAccountService::Script;
using templates::DocumentReference;
using templates::TemplateSpace;

// Seeds one template for each way a document can get its chart defaults, then asks for the set of
// a reference. Three sets exist: cd-1, cd-2 and cd-3. Slides t-own names cd-1, t-inh inherits
// cd-2, and t-gone names a set that does not exist; the document template d and the pptx template
// p name cd-3, and Blank names cd-2. Tests add recorded origins or Drive replies on top of these
// lists, and the expected ids follow from this seeding.
class ChartDefaultsResolve : public GoogleTemplateFixture {
 protected:
  void SetUp() override {
    GoogleTemplateFixture::SetUp();
    templates::ChartTemplatesStore sets = templates::chart_templates_store_empty();
    for (const char* id : {"cd-1", "cd-2", "cd-3"}) {
      templates::ChartTemplate set;
      set.id = id;
      set.name = std::string("Set ") + id;
      set.style = Json::object();
      sets.templates.push_back(set);
    }
    std::filesystem::create_directories(home_.app_data());
    ASSERT_TRUE(templates::chart_templates_store_write(home_.app_data() / "chart-templates.json", sets));

    auto own = google("gslides", "t-own", "Own", "deck-1");
    own.chart_defaults_id = "cd-1";
    auto inherits = google("gslides", "t-inh", "Inherits", "deck-2", TemplateSpace{"project", "hp-1", "Sales"});
    // An empty id of its own counts as no choice, so deck-2 resolves to the inherited cd-2.
    inherits.chart_defaults_id = "";
    inherits.inherited_chart_defaults_id = "cd-2";
    auto gone = google("gslides", "t-gone", "Gone", "deck-3");
    // No set with this id was written above, so deck-3 must resolve to nothing and not to the
    // dangling id.
    gone.chart_defaults_id = "deleted-set";
    auto doc = google("gdocs", "d", "Memo", "doc-1");
    doc.chart_defaults_id = "cd-3";
    auto all = lists();
    all.slides = {own, inherits, gone};
    all.docs = {doc};
    all.blank_chart_defaults_id = "cd-2";
    // Starts on cd-3, so that the cd-2 seen after the setting test is a real change.
    all.pptx.push_back({"p", "Board", "board.pptx", 1, false, {}, std::string("cd-3"), std::nullopt});
    ASSERT_TRUE(store_->save(all));
  }
  std::optional<std::string> resolve(DocumentReference ref) { return templates::chart_defaults_resolve(app(), ref); }
  // The four parameters are all optional strings, so a swapped pair still compiles; the order is
  // presentation URL, preview reference, file path, document URL.
  static DocumentReference ref(std::optional<std::string> url, std::optional<std::string> preview,
                               std::optional<std::string> path = std::nullopt,
                               std::optional<std::string> doc = std::nullopt) {
    DocumentReference r;
    r.presentation_url = std::move(url);
    r.preview_ref = std::move(preview);
    r.file_path = std::move(path);
    r.document_url = std::move(doc);
    return r;
  }
  std::size_t drive_reads() const { return sent("GET", "/drive/v3/files/").size(); }
};

TEST_F(ChartDefaultsResolve, TemplatesOriginsAndBlank) {
  // If this origin were followed, deck-1 would give cd-2 from t-inh; the first case below expects
  // its own cd-1.
  templates::template_origin_record(app(), "slides", "deck-1", "t-inh");  // a template is never its origin's
  templates::template_origin_record(app(), "slides", "copy-1", "t-inh");
  templates::template_origin_record(app(), "docs", "doc-copy", "d");
  const std::string made_from_blank = (home_.home() / "blank.pptx").string();
  write(made_from_blank, "pptx");
  templates::template_origin_record(app(), "pptx", templates::file_origin_key(made_from_blank), "blank");
  // Makes the preview reference lead to the same path whose origin is recorded above, so both
  // routes must end at Blank's set.
  recent_["pptx-file:recent-1"] = made_from_blank;

  struct Case {
    std::string name;
    DocumentReference ref;
    std::optional<std::string> id;
  };
  // The references are trimmed before use: " gslides:copy-1 " finds the origin t-inh, which has no
  // set of its own, and so gives the inherited cd-2. A blank text counts as no reference.
  const Case cases[] = {
      {"a template deck's own set", ref("gslides:deck-1", std::nullopt), "cd-1"},
      {"an inherited set", ref(std::nullopt, "gslides:deck-2"), "cd-2"},
      {"a set no longer known", ref("gslides:deck-3", std::nullopt), std::nullopt},
      {"a copy takes its template's", ref(std::nullopt, " gslides:copy-1 "), "cd-2"},
      {"a document copy", ref(std::nullopt, "gdocs:doc-copy"), "cd-3"},
      {"gdocs: beats presentation_url", ref("gslides:deck-1", "gdocs:doc-copy"), "cd-3"},
      {"gdocs: alone", ref(std::nullopt, "gdocs:"), std::nullopt},
      {"a file made from Blank", ref(std::nullopt, std::nullopt, made_from_blank), "cd-2"},
      {"the same file through Recent files", ref(std::nullopt, "pptx-file:recent-1"), "cd-2"},
      {"a file outside Recent files", ref(std::nullopt, "pptx-file:elsewhere"), std::nullopt},
      {"blank texts", ref("  ", " ", "", " "), std::nullopt},
  };
  // The sets can be read and cd-1 is found, so an empty result in the table is not caused by a
  // store that failed to load.
  const auto lookup = templates::chart_defaults_lookup(app(), "cd-1");
  ASSERT_TRUE(lookup.has_value()) << lookup.error();
  for (const auto& c : cases) EXPECT_EQ(resolve(c.ref), c.id) << c.name;
  // Templates, recorded origins and Recent files answer the whole table without asking Drive.
  EXPECT_EQ(drive_reads(), 0u);

  // Clearing drops Blank's own reference to cd-2, so the file made from Blank loses its set.
  // References to other sets, such as deck-1's cd-1, are left alone.
  templates::chart_defaults_clear_refs(app(), "cd-2");
  EXPECT_EQ(resolve(ref(std::nullopt, std::nullopt, made_from_blank)), std::nullopt);
  EXPECT_EQ(resolve(ref(std::nullopt, "gslides:deck-2")), "cd-2");  // inherited sets stay
  EXPECT_EQ(templates::chart_defaults_for_file(app(), "gslides:deck-1"), "cd-1");
}

TEST_F(ChartDefaultsResolve, DriveMarkIsReadOnceAndRecordedAsTheOrigin) {
  google_.grant("doc-9");
  // The mark names template d, whose set is cd-3; no origin is recorded for doc-9 beforehand.
  fake_.enqueue("GET", "/drive/v3/files/doc-9", Script{200, R"({"appProperties":{"halvestromTemplate":"d"}})"});
  EXPECT_EQ(templates::chart_defaults_for_file(app(), "gdocs:doc-9"), "cd-3");
  const auto reads = sent("GET", "/drive/v3/files/");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].target, "/drive/v3/files/doc-9?supportsAllDrives=true&fields=appProperties");
  EXPECT_EQ(templates::template_origin_find(app(), "docs", "doc-9")->template_id, "d");
  EXPECT_EQ(templates::chart_defaults_for_file(app(), "gdocs:doc-9"), "cd-3");
  // The second answer came from the recorded origin, as the count of reads has not grown.
  EXPECT_EQ(drive_reads(), 1u);

  // A copy without a mark, a bare id that would leave the files route, an unreachable Drive.
  google_.grant("deck-9");
  EXPECT_EQ(templates::chart_defaults_for_file(app(), "gslides:deck-9"), std::nullopt);
  EXPECT_EQ(templates::chart_defaults_for_file(app(), "gdocs:a/../../about"), std::nullopt);
  // The search starts just behind the route's prefix, so a slash found there would mean that an id
  // had spilled into further path segments.
  for (const auto& r : sent("GET", "/drive/v3/files/"))
    EXPECT_EQ(r.path.find('/', std::string("/drive/v3/files/").size()), std::string::npos) << r.path;
}

TEST_F(ChartDefaultsResolve, SettingChartDefaults) {
  struct Case {
    std::string id;
    std::optional<std::string> value;
    std::string error;
  };
  const Case refused[] = {
      {"t-own", std::string("No such set"), "No chart template \"No such set\". Hub has \"Set cd-1\", \"Set cd-2\", \"Set cd-3\"."},
      {"nothing", std::string("cd-1"), "That template is no longer saved."},
  };
  // A refusal must come before anything is saved, so the count of saves is compared around both
  // refused calls.
  const int saves = store_->saves;
  for (const auto& c : refused)
    EXPECT_EQ(templates::presentation_template_set_chart_defaults(app(), c.id, c.value).error(), c.error) << c.id;
  EXPECT_EQ(store_->saves, saves);

  // A text of spaces clears the set, and " cd-1 " below is stored trimmed. The id "blank"
  // addresses Blank's own field instead of an entry in the lists.
  ASSERT_TRUE(templates::presentation_template_set_chart_defaults(app(), "t-own", std::string("   ")));
  ASSERT_TRUE(templates::presentation_template_set_chart_defaults(app(), "blank", std::string(" cd-1 ")));
  ASSERT_TRUE(templates::presentation_template_set_chart_defaults(app(), "p", std::string("cd-2")));
  const auto after = lists();
  EXPECT_EQ(after.slides[0].chart_defaults_id, std::nullopt);
  EXPECT_EQ(after.blank_chart_defaults_id, "cd-1");
  EXPECT_EQ(after.pptx[0].chart_defaults_id, "cd-2");
  // Changes to these three templates stay on this machine.
  EXPECT_TRUE(sent("PATCH", "/api/document-templates").empty());

  // A shared Google template is changed on the account service, then synced.
  EXPECT_EQ(templates::presentation_template_set_chart_defaults(app(), "t-inh", std::nullopt).error(),
            "That is no longer shared with you.");
  const auto patches = sent("PATCH", "/api/document-templates/t-inh");
  ASSERT_EQ(patches.size(), 1u);
  // Clearing is sent as an explicit null; an empty object would not equal this body.
  EXPECT_EQ(patches[0].json, (Json{{"chart_defaults_id", nullptr}}));
  // The sync runs even though the call itself ended in an error.
  EXPECT_EQ(syncs(), 1);
}

}  // namespace
}  // namespace pelnor::template_test
