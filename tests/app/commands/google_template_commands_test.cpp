// The Google template commands as a page calls them: pictures (cached at once with one refresh,
// else fetched without a prompt), adds signed in and signed out, copies shown in the preview,
// and the theme of presentation templates of both kinds.
#include <filesystem>

#include "testing/eventually.h"
#include "commands/table.h"
#include "google/google_calls.h"
#include "templates/template_records.h"
#include "templates/template_thumbs.h"
#include "tests/app/command_call.h"
#include "tests/app/templates/google_template_fixture.h"

namespace pelnor::commands {
// These functions are declared by hand instead of through a header, so the parameter lists must
// follow the definitions. A difference would show up when the test is linked, not when it is
// compiled.
void register_google_template_commands(CommandTable& table);
void register_slide_template_commands(CommandTable& table);
void register_doc_template_commands(CommandTable& table);
void register_template_theme_commands(CommandTable& table);
}  // namespace pelnor::commands

namespace pelnor::template_test {
namespace {

using namespace std::chrono_literals;
using Access = testing::FakeGoogle::Access;
using Script = testing::FakeAccountService::Script;
using templates::TemplateThumbKind;

// Calls go by command name through `table_`, so a test covers the reading of the arguments and the
// form of the reply along with the command itself. A test first puts state into the store, the
// fake Hub or the fake Google of the base fixture, then calls, then checks the reply together with
// what was stored or sent.
class GoogleTemplateCommands : public GoogleTemplateFixture {
 protected:
  void SetUp() override {
    GoogleTemplateFixture::SetUp();
    clock_.set_auto_advance(true, 1ms);
    commands::register_google_template_commands(table_);
    commands::register_slide_template_commands(table_);
    commands::register_doc_template_commands(table_);
    commands::register_template_theme_commands(table_);
    // The project that the signed-in add names as `hp-1`; the name `Sales` in its reply has to
    // come from here, as the page does not send it.
    hub_.add_space({"project", "hp-1", "Sales", true, {}});
  }
  platform::Reply call(std::string name, Json args) {
    return testing::call_command(table_, app(), std::move(name), std::move(args));
  }
  // A reply that succeeded is marked as a test failure, yet its text is still returned, so the
  // caller's comparison runs too. An error is expected to be a JSON string; anything else comes
  // back as the raw reply text, which keeps the failed comparison readable.
  std::string error_of(const platform::Reply& reply) {
    EXPECT_FALSE(reply.ok) << reply.json;
    const Json v = reply.value();
    return v.is_string() ? v.get<std::string>() : reply.json;
  }
  // The picture goes where the command will look, because both use the path for a kind and a
  // Google file id; the template id plays no part in it. The fatal assertions need a function that
  // returns void, and they leave this helper, not the test that called it.
  void cache_thumb(TemplateThumbKind kind, const std::string& file_id, std::string bytes) {
    const auto paths = templates::template_thumb_path(kind, file_id);
    ASSERT_TRUE(paths.has_value()) << paths.error();
    write(paths->first, bytes);
  }
  commands::CommandTable table_;
};

// The two templates take the two routes: the document has a cached picture and must answer
// although Google cannot be reached, while the deck has none and must ask Google, ending in an
// error instead of a prompt.
TEST_F(GoogleTemplateCommands, PicturesComeFromTheCacheAtOnceOrWithoutAPrompt) {
  put_google({google("gslides", "s", "Deck", "deck-1-long-id-0123456789")}, {google("gdocs", "d", "Memo", "doc-1-long-id-0123456789")});
  cache_thumb(TemplateThumbKind::docs, "doc-1-long-id-0123456789", "cached-bytes");
  fake_.script("*", "/api/google/access-token", Script{0, "", 0ms, true});  // Google unreachable

  // Asked for by template id `d`, while the cached file is named after the document's Google id,
  // so the command has to look up the record first.
  const auto cached = call("doc_template_thumbnail", Json{{"id", "d"}});
  ASSERT_TRUE(cached.ok) << cached.json;
  ASSERT_TRUE(cached.raw.has_value());
  EXPECT_EQ(std::string(cached.raw->begin(), cached.raw->end()), "cached-bytes");
  // One refresh was started; it fails quietly and ends.
  EXPECT_TRUE(testing::eventually([&] { return !sent("POST", "/api/google/access-token").empty(); }));
  // A start that returns false means that the refresh still holds this key, so the poll tries
  // again. A start that returns true proves that the refresh let go of it, but it also claims the
  // key for the test, so it must be given back at once or later refreshes of this document would
  // be held off.
  EXPECT_TRUE(testing::eventually([&] {
    if (!templates::thumb_job_start("docs:doc-1-long-id-0123456789")) return false;
    templates::thumb_job_done("docs:doc-1-long-id-0123456789");
    return true;
  }));

  // The token route has to answer again; otherwise the deck would fail for want of a token and
  // never reach the permission check that yields `no-access`.
  fake_.clear_scripts();
  google_.set_access("deck-1-long-id-0123456789", Access::needs_permission);
  EXPECT_EQ(error_of(call("slide_template_thumbnail", Json{{"id", "s"}})), "no-access");
  EXPECT_TRUE(sent("POST", "/api/google/access-token").size() >= 1u);
  // The missing permission may be reported in the reply only. A grant event here would open a
  // prompt just because a page drew its pictures.
  for (const auto& e : script().event_log("main")) EXPECT_NE(e.first, "gslides-grant-needed");
  EXPECT_EQ(error_of(call("slide_template_thumbnail", Json{{"id", "gone"}})), "That template is no longer saved.");
}

// Without a session the add still works for personal templates. The steps build on each other: the
// deck saved first is what the later duplicate cases run into, and the store is spoiled last
// because that loses the earlier records.
TEST_F(GoogleTemplateCommands, AddsWhileSignedOut) {
  account::hub_clear_session(app());
  // Tokens the Hub still holds: the add proves access to the file before anything else.
  for (const char* id : {"deck-1-long-id-0123456789", "doc-1-long-id-0123456789", "doc-2-long-id-0123456789"}) google::google_token_cache_put(id, std::string("gtok-") + id);
  google_.add_deck("deck-1-long-id-0123456789", "Deck", {"s1"});
  google_.add_document("doc-1-long-id-0123456789", Json{{"documentId", "doc-1-long-id-0123456789"}, {"title", "Memo"}});
  auto all = lists();
  // A PowerPoint template whose name the document add below repeats in lower case, to show that
  // names must be unique across the kinds and without regard to case.
  all.pptx.push_back({"p", "Board Deck", "board.pptx", 1, false, {}, std::nullopt, std::nullopt});
  ASSERT_TRUE(store_->save(all));

  const std::string hundred(100, 'x');
  // Two spaces and 100 letters go in, and 80 letters come out. The spaces must be trimmed before
  // the cut: cutting to 80 first would leave 78 letters.
  const auto added = call("slide_templates_add", Json{{"name", "  " + hundred}, {"url", "gslides:deck-1-long-id-0123456789"}});
  ASSERT_TRUE(added.ok) << added.json;
  const Json record = added.value();
  EXPECT_EQ(record["name"], std::string(80, 'x'));
  // The short form `gslides:` plus id is turned into the full edit link before it is stored, so
  // records look alike whichever form the user pasted.
  EXPECT_EQ(record["url"], "https://docs.google.com/presentation/d/deck-1-long-id-0123456789/edit");
  EXPECT_EQ(record["presentation_id"], "deck-1-long-id-0123456789");
  EXPECT_EQ(record["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(lists().slides.size(), 1u);

  struct Refusal {
    std::string command;
    Json args;
    std::string error;
  };
  // The order of the checks shows in the first case: its deck is already saved, yet the blank name
  // is what gets reported. The next two give the same deck as a full link and as a bare id, and
  // both must come down to one presentation id. The name clash quotes the stored spelling, not the
  // typed one. The last case names a project that exists, so the missing session alone is the
  // reason for the refusal.
  const Refusal refusals[] = {
      {"slide_templates_add", Json{{"name", " \t "}, {"url", "deck-1-long-id-0123456789"}}, "Give the template a name."},
      {"slide_templates_add", Json{{"name", "Other"}, {"url", "https://docs.google.com/presentation/d/deck-1-long-id-0123456789/edit"}},
       "This deck is already saved as \"" + std::string(80, 'x') + "\"."},
      {"slide_templates_add", Json{{"name", "Other"}, {"url", "deck-1-long-id-0123456789"}},
       "This deck is already saved as \"" + std::string(80, 'x') + "\"."},
      {"doc_templates_add", Json{{"name", "board deck"}, {"url", "gdocs:doc-1-long-id-0123456789"}},
       "A template named \"Board Deck\" is already saved."},
      {"doc_templates_add", Json{{"name", "Memo"}, {"url", "gdocs:doc-1-long-id-0123456789"}, {"space", {{"type", "project"}, {"id", "hp-1"}}}},
       "Sign in to Halvestrom to add a template to a project or the organization."},
  };
  for (const auto& r : refusals) EXPECT_EQ(error_of(call(r.command, r.args)), r.error) << r.args.dump();
  // The count is still one and there are no documents, so a refused add leaves nothing behind.
  EXPECT_EQ(lists().slides.size(), 1u);
  EXPECT_TRUE(lists().docs.empty());

  const auto doc = call("doc_templates_add", Json{{"name", "Memo"}, {"url", "gdocs:doc-1-long-id-0123456789"}, {"space", {"user", "me"}}});
  ASSERT_TRUE(doc.ok) << doc.json;
  EXPECT_EQ(doc.value()["url"], "https://docs.google.com/document/d/doc-1-long-id-0123456789/edit");
  // Duplicates are found by document id: the new name `Memo 2` is free, but the bare id is the one
  // already saved through the `gdocs:` form.
  const auto twice = call("doc_templates_add", Json{{"name", "Memo 2"}, {"url", "doc-1-long-id-0123456789"}});
  EXPECT_EQ(error_of(twice), "This document is already saved as \"Memo\".");
  EXPECT_EQ(lists().docs.size(), 1u);

  // An unreadable store is kept aside, not emptied, by the next add.
  write(home_.home() / "slide-templates.json", "{ not json");
  google_.add_document("doc-2-long-id-0123456789", Json{{"documentId", "doc-2-long-id-0123456789"}, {"title", "Notes"}});
  ASSERT_TRUE(call("doc_templates_add", Json{{"name", "Notes"}, {"url", "doc-2-long-id-0123456789"}}).ok);
  bool kept = false;
  // The name of the kept file goes on after the prefix, so the folder is searched by prefix
  // instead of asking for one fixed path.
  for (const auto& entry : std::filesystem::directory_iterator(home_.home()))
    kept = kept || entry.path().filename().string().starts_with("slide-templates.json.unreadable-");
  EXPECT_TRUE(kept);
  // One document, not two: the spoiled file also held `Memo`, which went aside with it, so `Notes`
  // starts a fresh list. Slides and documents thus share this file, despite its name.
  EXPECT_EQ(lists().docs.size(), 1u);
}

// With a session, an add registers the template with the Hub and then relies on a sync to bring
// the record into the local list. The three parts cover the full path, a registration that the
// sync does not bring back, and a deck that Hub may not open.
TEST_F(GoogleTemplateCommands, AddsWhileSignedInRegisterAndSync) {
  google_.grant("deck-1-long-id-0123456789");
  google_.add_deck("deck-1-long-id-0123456789", "Deck", {"s1"});
  const auto added = call("slide_templates_add", Json{{"name", "Pitch"}, {"url", "deck-1-long-id-0123456789"}, {"viaAgent", true},
                                                       {"space", {{"type", "project"}, {"id", "hp-1"}}}});
  ASSERT_TRUE(added.ok) << added.json;
  // The page sent type and id only; the name has been filled in from the known space.
  EXPECT_EQ(added.value()["space"], (Json{{"type", "project"}, {"id", "hp-1"}, {"name", "Sales"}}));
  const auto posts = sent("POST", "/api/document-templates");
  // Exactly one registration may go out, since a second would create the template twice.
  ASSERT_EQ(posts.size(), 1u);
  // `viaAgent` in the arguments travels as a request header, so the service can tell such calls
  // from those a person makes.
  EXPECT_EQ(posts[0].header("x-halvestrom-via-agent"), "1");
  const auto stored = lists().slides;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].space->id, "hp-1");

  // Registered, but the sync has not brought it yet.
  google_.grant("deck-2-long-id-0123456789");
  google_.add_deck("deck-2-long-id-0123456789", "Deck 2", {"s1"});
  // The scripted answer takes the place of the fake Hub's own, so the id `ghost` is never put
  // among its templates. The sync that follows finds no such record, and the command must say that
  // the template was saved, not that the add failed.
  fake_.enqueue("POST", "/api/document-templates", Script{200, R"({"data":{"id":"ghost"}})"});
  EXPECT_EQ(error_of(call("slide_templates_add", Json{{"name", "Ghost"}, {"url", "deck-2-long-id-0123456789"}})),
            "The template was saved; reopen Templates to see it.");

  // The deck is closed to Hub, so the add stops with advice that the user can follow.
  google_.set_access("deck-3-long-id-0123456789", Access::needs_permission);
  EXPECT_EQ(error_of(call("slide_templates_add", Json{{"name", "No"}, {"url", "deck-3-long-id-0123456789"}})),
            "Hub does not have this deck yet. Use the Open picker prompt, then add the link again.");
}

// Copying has two steps, making the copy at Google and opening it in the preview, and the second
// can fail after the first has taken effect.
TEST_F(GoogleTemplateCommands, CopiesOpenInThePreviewEvenWhenThePreviewFails) {
  google_.grant("doc-1-long-id-0123456789");
  google_.put_presentation("doc-1-long-id-0123456789", Json{{"presentationId", "doc-1-long-id-0123456789"}});
  put_google({}, {google("gdocs", "d", "Memo", "doc-1-long-id-0123456789")});
  const auto copy = call("doc_templates_copy", Json{{"id", "d"}});
  ASSERT_TRUE(copy.ok) << copy.json;
  EXPECT_EQ(copy.value()["template"], "Memo");
  ASSERT_EQ(previews().size(), 1u);
  EXPECT_EQ(previews()[0].title, "Memo");
  EXPECT_TRUE(previews()[0].document);

  // From here the preview refuses to open, so the error of the call is the preview's own text.
  preview_error_ = "The control panel could not open.";
  EXPECT_EQ(error_of(call("doc_templates_copy", Json{{"id", "d"}})), "The control panel could not open.");
  // Two posts, one for each call with a saved id: the failed preview neither prevents nor undoes
  // the second copy.
  EXPECT_EQ(sent("POST", "/drive/v3/files/doc-1-long-id-0123456789/copy").size(), 2u);  // the copy exists all the same
  // Ids are compared with case, so `D` does not find the record `d`.
  EXPECT_EQ(error_of(call("doc_templates_copy", Json{{"id", "D"}})), "That template is no longer saved.");
}

// A theme question names only an id, which may belong to a PowerPoint file or a Google deck. The
// cases show which is asked first and how each kind answers when its source cannot be read.
TEST_F(GoogleTemplateCommands, ThemeOfBothKinds) {
  auto all = lists();
  // Shares its id with a Google deck below, and `l.pptx` is never written. Its stored color must
  // win over the deck's, which shows that the PowerPoint list is searched first.
  all.pptx.push_back({"both", "Local", "l.pptx", 1, false, {"#112233"}, std::nullopt, std::nullopt});
  all.slides = {google("gslides", "both", "Deck", "deck-1-long-id-0123456789"), google("gslides", "g", "Deck", "deck-1-long-id-0123456789"),
                google("gslides", "closed", "Closed", "deck-2-long-id-0123456789")};
  ASSERT_TRUE(store_->save(all));
  google_.grant("deck-1-long-id-0123456789");
  // A master with two colors and a title font. Channels run from 0 to 1, so red 1 becomes
  // `#FF0000` and blue 1 becomes `#0000FF`. The accent is listed before the dark color on purpose:
  // the scheme must put the dark one first, and the plain color list must leave it out.
  google_.put_presentation(
      "deck-1-long-id-0123456789",
      Json{{"masters",
            Json::array({Json{{"pageProperties",
                               {{"colorScheme",
                                 {{"colors", Json::array({Json{{"type", "ACCENT1"}, {"color", {{"rgbColor", {{"red", 1}}}}}},
                                                          Json{{"type", "DARK1"}, {"color", {{"rgbColor", {{"blue", 1}}}}}}})}}}}},
                              {"pageElements",
                               Json::array({Json{{"shape",
                                                  {{"placeholder", {{"type", "TITLE"}}},
                                                   {"text", {{"textElements", Json::array({Json{
                                                                {"textRun", {{"style", {{"fontFamily", "Oswald"}}}}}}})}}}}}}})}}})}});
  google_.set_access("deck-2-long-id-0123456789", Access::needs_permission);

  struct Case {
    std::string command;
    std::string id;
    Json answer;  // a text is the error
    bool ok;
  };
  // The deck `closed` gives two different answers: the scheme is an empty list and a success,
  // while the colors are an error with advice. For `both`, colors come from the record, but the
  // font needs the file and fails.
  const Case cases[] = {
      {"presentation_template_theme_colors", "both", Json::array({"#112233"}), true},  // stored, file gone
      {"presentation_template_theme_font", "both", "", false},
      {"presentation_template_theme_colors", "g", Json::array({"#FF0000"}), true},
      {"presentation_template_theme_scheme", "g", Json::array({"#0000FF", "#FF0000"}), true},
      {"presentation_template_theme_font", "g", "Oswald", true},
      {"presentation_template_theme_scheme", "closed", Json::array(), true},
      {"presentation_template_theme_colors", "closed", "Hub can't open this deck. Use the access prompt, then import again.",
       false},
      {"presentation_template_theme_font", "nothing", "That template is no longer saved.", false},
  };
  for (const auto& c : cases) {
    const auto reply = call(c.command, Json{{"id", c.id}});
    EXPECT_EQ(reply.ok, c.ok) << c.command << " " << c.id << " " << reply.json;
    // An empty answer means that the case checks success or failure alone, because the error text
    // then depends on how the missing file is reported.
    if (c.answer != Json("")) {
      EXPECT_EQ(reply.value(), c.answer) << c.command << " " << c.id;
    }
  }
  // Blank is a PowerPoint template like any other.
  EXPECT_TRUE(call("presentation_template_theme_font", Json{{"id", "blank"}}).ok);
}

}  // namespace
}  // namespace pelnor::template_test
