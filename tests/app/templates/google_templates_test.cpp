// The Google Slides and Docs templates: the catalogue's removals and add checks, the edit right
// of shared templates, the access texts, the account service's template calls and the sync's
// store steps.
#include <filesystem>

#include "google_template_fixture.h"
#include "templates/google_access_errors.h"
#include "templates/google_templates.h"
#include "templates/shared_templates_remote.h"
#include "templates/template_edit_rights.h"
#include "templates/template_thumbs.h"

namespace pelnor::template_test {
namespace {

using templates::GoogleTemplateKind;
using templates::TemplateSpace;
using templates::TemplateThumbKind;

// Compared by value in EditRightTable, so its three fields have to match the "space" objects of
// the hand-written JSON there.
const TemplateSpace kSales{"project", "hp-1", "Sales"};

std::vector<std::string> ids(const std::vector<templates::GoogleTemplate>& list) {
  std::vector<std::string> out;
  for (const auto& t : list) out.push_back(t.id);
  return out;
}

class GoogleTemplates : public GoogleTemplateFixture {
 protected:
  // The picture is only the text "png": these tests ask whether a cached file is there, not
  // whether it can be shown. A failed ASSERT here ends the helper but not the test that called it.
  void cache_thumb(TemplateThumbKind kind, const std::string& file_id) {
    const auto paths = templates::template_thumb_path(kind, file_id);
    ASSERT_TRUE(paths.has_value()) << paths.error();
    write(paths->first, "png");
  }
  bool thumb_cached(TemplateThumbKind kind, const std::string& file_id) {
    return templates::template_thumb_read_cached(kind, file_id).has_value();
  }
};

TEST_F(GoogleTemplates, LocalRemovalDropsEveryRecordAndThePictureOnceNoTemplateNamesTheFile) {
  // Two slide records share the id "a" but name different decks, and "b" names deck-1 as well.
  // That overlap lets one removal drop two records and still leave a user of deck-1 behind.
  put_google({google("gslides", "a", "A", "deck-1"), google("gslides", "b", "B", "deck-1"),
              google("gslides", "a", "A again", "deck-2")});
  cache_thumb(TemplateThumbKind::slides, "deck-1");
  cache_thumb(TemplateThumbKind::slides, "deck-2");

  // Both records of "a" go; the picture test uses the first one's deck, which "b" still names.
  ASSERT_TRUE(templates::google_templates_remove(app(), GoogleTemplateKind::slides, "a", true).has_value());
  EXPECT_EQ(ids(lists().slides), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(thumb_cached(TemplateThumbKind::slides, "deck-1"));
  EXPECT_TRUE(thumb_cached(TemplateThumbKind::slides, "deck-2"));

  // "b" was the last record naming deck-1, so this removal takes the cached picture with it.
  ASSERT_TRUE(templates::google_templates_remove(app(), GoogleTemplateKind::slides, "b", false).has_value());
  EXPECT_TRUE(lists().slides.empty());
  EXPECT_FALSE(thumb_cached(TemplateThumbKind::slides, "deck-1"));

  // Counted after the two removals that worked, so the later comparison measures the refused ones
  // alone: an id that matches nothing must not rewrite the store.
  const int saves = store_->saves;
  for (const char* id : {"b", "B", "nothing"}) {
    const auto removed = templates::google_templates_remove(app(), GoogleTemplateKind::slides, id, false);
    ASSERT_FALSE(removed.has_value()) << id;
    EXPECT_EQ(removed.error(), "That template is no longer saved.");
  }
  EXPECT_EQ(store_->saves, saves);
  // No record here carries a space, so none of the removals may reach the account service.
  EXPECT_TRUE(sent("DELETE", "/api/document-templates").empty());
}

TEST_F(GoogleTemplates, SharedRemovalGoesToTheServiceAfterTheEditCheck) {
  hub_.add_space({"project", "hp-1", "Sales", true, {}});
  testing::FakeHubTemplates::Template shared;
  shared.id = "s-1";
  shared.kind = "gdocs";
  shared.name = "Memo";
  shared.file_id = "doc-1";
  hub_.put("hp-1", shared);
  // The last argument of "ro" withdraws the edit right in the local record. The fake service never
  // gets a template with that id, so the refusal below has to come from the local check.
  put_google({}, {google("gdocs", "s-1", "Memo", "doc-1", kSales), google("gdocs", "ro", "Locked", "doc-2", kSales, false)});

  // The refused case runs first, while the request log still holds no DELETE. An empty log
  // afterwards shows that the right is checked before anything is sent.
  const auto refused = templates::google_templates_remove(app(), GoogleTemplateKind::docs, "ro", false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Only the project's owner and administrators can change its templates.");
  EXPECT_TRUE(sent("DELETE", "/api/document-templates").empty());
  EXPECT_EQ(lists().docs.size(), 2u);

  ASSERT_TRUE(templates::google_templates_remove(app(), GoogleTemplateKind::docs, "s-1", true).has_value());
  const auto deletes = sent("DELETE", "/api/document-templates");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].path, "/api/document-templates/s-1");
  EXPECT_EQ(deletes[0].header("x-halvestrom-via-agent"), "1");
  // One sync for two removal calls: only the one that the service carried out starts a sync.
  EXPECT_EQ(syncs(), 1);
  EXPECT_FALSE(hub_.find("s-1").has_value());
}

// google_template_name_check works on a list in memory: it refuses a taken name or a file already
// saved under the same kind, and otherwise appends the record itself.
TEST_F(GoogleTemplates, AddChecksRefuseTakenNamesAndFilesSavedTwice) {
  auto all = lists();
  all.slides = {google("gslides", "a", "Pitch", "deck-1")};
  all.docs = {google("gdocs", "d", "Memo", "doc-1")};
  // A PowerPoint entry belongs in the list because names are unique across kinds: "BOARD deck" as
  // a Docs template collides with it below.
  all.pptx.push_back({"p", "Board Deck", "board.pptx", 1, false, {}, std::nullopt, std::nullopt});
  struct Case {
    std::string kind, name, file_id, error;
  };
  // Names are compared without outer spaces and without regard to case, and the refusal quotes the
  // saved spelling: " blank " is answered with "Blank". That name is none of the three added
  // above; it is taken from the start.
  const Case cases[] = {
      {"gslides", " blank ", "deck-9", "A template named \"Blank\" is already saved."},
      {"gdocs", "BOARD deck", "doc-9", "A template named \"Board Deck\" is already saved."},
      {"gslides", "Other name", "deck-1", "This deck is already saved as \"Pitch\"."},
      {"gdocs", "Other name", "doc-1", "This document is already saved as \"Memo\"."},
  };
  for (const auto& c : cases) {
    // The check takes a list it may change, so each case gets its own copy and a record added by
    // mistake cannot disturb the next one.
    auto copy = all;
    const auto checked = templates::google_template_name_check(copy, google(c.kind, "new", c.name, c.file_id));
    ASSERT_FALSE(checked.has_value()) << c.name;
    EXPECT_EQ(checked.error(), c.error);
    // One deck and one document went in, so 2 means that the refused record was not appended.
    EXPECT_EQ(copy.slides.size() + copy.docs.size(), 2u);
  }
  // A deck saved as a document template is another kind's file: it is taken.
  ASSERT_TRUE(templates::google_template_name_check(all, google("gslides", "new", "Memo 2", "doc-1")).has_value());
  // The accepted record is already in the list, after the existing one, without a separate call to
  // add it.
  EXPECT_EQ(ids(all.slides), (std::vector<std::string>{"a", "new"}));
}

TEST_F(GoogleTemplates, BlankFilesOpenInThePreview) {
  // Creating the deck also opens its preview, which is why four previews are counted below
  // although the loop asks for only three.
  const auto deck = templates::slide_decks_create_blank(app());
  ASSERT_TRUE(deck.has_value()) << deck.error();
  EXPECT_EQ((*deck)["preview_ref"], "gslides:new-deck");

  // The three references cover the right prefix, the prefix of the other kind and a reference with
  // no colon. Only the first yields a file id; the other two still open a preview, with an empty
  // id.
  const Json records[] = {Json{{"preview_ref", "gdocs:doc-7"}, {"title", "Plan"}},
                          Json{{"preview_ref", "gslides:doc-7"}}, Json{{"preview_ref", "gdocs"}}};
  for (const auto& record : records) ASSERT_TRUE(templates::google_doc_preview_open(app(), record, "Untitled document"));
  const auto shown = previews();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].file_id, "new-deck");
  EXPECT_EQ(shown[0].title, "Untitled presentation");
  EXPECT_FALSE(shown[0].document);
  EXPECT_EQ(shown[1].file_id, "doc-7");
  EXPECT_EQ(shown[1].title, "Plan");
  EXPECT_TRUE(shown[1].document);
  EXPECT_EQ(shown[2].file_id, "");
  // This record has no title, so the text passed as the last argument stands in for it.
  EXPECT_EQ(shown[2].title, "Untitled document");
  EXPECT_EQ(shown[3].file_id, "");
}

TEST_F(GoogleTemplates, EditRightTable) {
  // A store written by hand: "can_edit" left out counts as editable.
  write(home_.home() / "slide-templates.json", R"({
  "google_slides": [
    {"id":"own","name":"Own","url":"u","presentation_id":"p1"},
    {"id":"both","name":"Both","url":"u","presentation_id":"p2","space":{"type":"project","id":"hp-1","name":"Sales"}},
    {"id":"locked","name":"Locked","url":"u","presentation_id":"p3","can_edit":false,
     "space":{"type":"project","id":"hp-1","name":"Sales"}}
  ],
  "google_docs": [
    {"id":"both","name":"Both doc","url":"u","document_id":"d1","can_edit":false,
     "space":{"type":"project","id":"hp-1","name":"Sales"}}
  ],
  "powerpoint": [
    {"id":"pp","name":"PP","file_name":"pp.pptx","slides":1,
     "shared_file":{"space":{"type":"project","id":"hp-1","name":"Sales"},"can_edit":false,"version":1,"sha256":"",
                    "file_version":1,"guide_version":0}}
  ],
  "excel": [],
  "word": []
})");
  // space is the expected answer when the check passes: the template's project, or nullopt for an
  // unshared or unknown id.
  struct Case {
    std::string id;
    std::optional<TemplateSpace> space;
    bool refused;
  };
  // "both" is saved as an editable deck and as a locked document, and the deck decides. "pp" is
  // locked too, but passes with no space because this check does not look at PowerPoint entries.
  // An unknown id is no error here.
  const Case cases[] = {
      {"own", std::nullopt, false},   {"nothing", std::nullopt, false}, {"both", kSales, false},
      {"locked", std::nullopt, true}, {"pp", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto checked = templates::template_space_edit_check(app(), c.id);
    // Has to be an ASSERT: the branches below read either the error or the value, and only one of
    // them exists.
    ASSERT_EQ(checked.has_value(), !c.refused) << c.id;
    if (c.refused) {
      EXPECT_EQ(checked.error(), "Only the project's owner and administrators can change its templates.");
    } else {
      EXPECT_EQ(*checked, c.space) << c.id;
    }
  }
  // A store that cannot be loaded must not count as permission: even "own", which passed above,
  // now gives the store's error text unchanged.
  store_->load_error = "Could not store templates: no folder";
  EXPECT_EQ(templates::template_space_edit_check(app(), "own").error(), "Could not store templates: no folder");
}

TEST_F(GoogleTemplates, ProjectLinksReadTheStoresGoogleTemplates) {
  put_google({google("gslides", "a", "Pitch", "deck-1", kSales)}, {google("gdocs", "d", "Memo", "doc-1")});
  // The loaders called next take no application argument; this call is what ties them to the one
  // under test, so it has to come first.
  templates::template_source_install(app());
  const auto slides = templates::template_source().slide_templates_load();
  const auto docs = templates::template_source().doc_templates_load();
  ASSERT_TRUE(slides.has_value() && docs.has_value());
  ASSERT_EQ(slides->size(), 1u);
  EXPECT_EQ((*slides)[0].name, "Pitch");
  EXPECT_EQ((*slides)[0].space, kSales);
  ASSERT_EQ(docs->size(), 1u);
  EXPECT_EQ((*docs)[0].name, "Memo");
  app_.reset();  // the application went away: empty lists, no dangling store
  EXPECT_TRUE(templates::template_source().slide_templates_load()->empty());
}

TEST(GoogleTemplateAccessErrors, WordedForEachStep) {
  using google::GoogleError;
  // One error is worded three ways: for adding a link, for importing a deck and for a missing
  // picture.
  struct Case {
    GoogleError error;
    std::string add, deck, thumb;
  };
  // Taken from the shared wording instead of being typed out, since the quota error must pass
  // through all three functions unaltered. The three access errors, by contrast, all shrink to
  // "no-access" for the picture.
  const std::string quota = google::google_error_message(GoogleError::quota());
  const Case cases[] = {
      {GoogleError::needs_permission("https://picker"),
       "Hub does not have this deck yet. Use the Open picker prompt, then add the link again.",
       "Hub can't open this deck. Use the access prompt, then import again.", "no-access"},
      {GoogleError::reauth_required("https://connect"), "Connect Google from the prompt in Hub, then add the link again.",
       "Hub can't open this deck. Use the access prompt, then import again.", "no-access"},
      {GoogleError::not_signed_in(), google::google_error_message(GoogleError::not_signed_in()),
       "Sign in to Google in Hub, then import again.", "no-access"},
      {GoogleError::quota(), quota, quota, quota},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(templates::google_template_access_error(c.error), c.add);
    EXPECT_EQ(templates::google_deck_access_error(c.error), c.deck);
    EXPECT_EQ(templates::template_thumb_error_reason(c.error), c.thumb);
  }
}

}  // namespace
}  // namespace pelnor::template_test
