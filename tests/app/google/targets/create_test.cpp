// New Google Slides decks: empty ones and Drive copies of saved templates, marked, recorded and,
// for templates shared in a project, reported to the account service.
#include <string>

#include <filesystem>

#include "base/test/log_capture.h"
#include "commands/table.h"
#include "base/text.h"
#include "google/google_calls.h"
#include "google/google_tokens.h"
#include "google/targets/create.h"
#include "templates/template_origins.h"
#include "templates/template_store.h"
#include "testing/fake_hub_projects.h"
#include "projects/workspaces.h"
#include "tests/app/command_call.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google_test {
namespace {

using Script = testing::FakeAccountService::Script;
using google::GoogleFailure;

// Runs the creation of empty presentations and of template copies against scripted fake services,
// then checks both the returned JSON and what was sent. An empty deck needs one Slides request. A
// copy goes through template lookup, the Drive copy, a tag on the new file, a read-back of its
// slides and, for project templates, an edition report to the account service. Steps after the
// Drive copy may fail without failing the call. The last fixture reaches the same functions
// through a registered command and process-wide bindings, which have to be cleared after use.
class GslidesWriteCreate : public GoogleFixture {};

TEST_F(GslidesWriteCreate, AnEmptyDeckWithItsTitleAndTheCreationTokenKept) {
  const auto made = google::targets::gslides_create_presentation(scoped(), "Board review");
  ASSERT_TRUE(made.has_value()) << made.error().second;
  // The preview reference is "gslides:" plus the presentation id; the prefix is eight characters
  // long, so substr(8) leaves the bare id that the expected URL is built from.
  const std::string id = (*made)["preview_ref"].get<std::string>().substr(8);
  EXPECT_EQ(*made, (Json{{"presentation_url", "https://docs.google.com/presentation/d/" + id + "/edit"},
                         {"preview_ref", "gslides:" + id},
                         {"title", "Board review"},
                         {"slides", 1}}));
  const auto sent = requests_to("/v1/presentations");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("authorization"), "Bearer gtok-new");
  EXPECT_EQ(sent[0].json, (Json{{"title", "Board review"}}));
  // The token that created the deck is cached under the new presentation's id, so a later lookup
  // by that id finds it.
  EXPECT_EQ(google::google_token_cache_fresh(id), "gtok-new");
}

TEST_F(GslidesWriteCreate, RefusalsOfTheSlidesApiAndOfTheToken) {
  struct Case {
    const char* name;
    Script reply;
    GoogleFailure failure;
  };
  // A 429 maps to the shared quota failure. Other error statuses become a 502 whose text carries
  // Google's status and message, and the message part stays blank when the body is not JSON. A 200
  // without a usable id counts as a failure too.
  const Case cases[] = {
      {"429 is the quota error", Script{429, R"({"error":{"message":"slow down"}})"},
       google::google_error_response(google::GoogleError::quota())},
      {"500 names the status and Google's message", Script{500, R"({"error":{"message":"Backend failed"}})"},
       {502, "Google Slides answered 500: Backend failed"}},
      {"an error without a JSON body", Script{503, "upstream", {}, false, "text/plain"},
       {502, "Google Slides answered 503: "}},
      {"200 with an empty body", Script{200, ""}, {502, "Google created no presentation id"}},
      {"200 with an empty id", Script{200, R"({"presentationId":""})"}, {502, "Google created no presentation id"}},
  };
  for (const Case& c : cases) {
    fake_.enqueue("POST", "/v1/presentations", c.reply);
    const auto made = google::targets::gslides_create_presentation(scoped(), "Deck");
    ASSERT_FALSE(made.has_value()) << c.name;
    EXPECT_EQ(made.error(), c.failure) << c.name;
  }
  // The last case answered with an empty id, so this checks that the id is tested before the token
  // is cached; otherwise an entry would sit under the empty key.
  EXPECT_FALSE(google::google_token_cache_fresh("").has_value());

  // The failure is now queued on the token request, which comes before the Slides call.
  fake_.enqueue("POST", "/api/google/create-token", Script{401, "{}"});
  const auto signed_out = google::targets::gslides_create_presentation(scoped(), "Deck");
  ASSERT_FALSE(signed_out.has_value());
  EXPECT_EQ(signed_out.error(), google::google_error_response(google::GoogleError::not_signed_in()));
  // Still five requests, one for each case above: the signed-out attempt stopped before reaching
  // the Slides API.
  EXPECT_EQ(requests_to("/v1/presentations").size(), std::size(cases));
}

TEST_F(GslidesWriteCreate, TheProjectCommandsReachTheBoundCreation) {
  google::google_calls_install(app());
  // Installing the calls does not supply the creation functions; until they are bound, the call
  // returns a failure instead of a deck.
  EXPECT_FALSE(google::google_calls().presentation_create("Deck").has_value());  // not bound yet
  google::google_calls_bind_presentation_creation(
      {.create = google::targets::gslides_create_presentation, .copy_template = google::targets::gslides_copy_template});
  const auto made = google::google_calls().presentation_create("Deck");
  ASSERT_TRUE(made.has_value()) << made.error().second;
  EXPECT_EQ((*made)["title"], "Deck");
  // With no templates saved, the copy function's own message comes back, which shows that the
  // second binding is in place as well.
  const auto copied = google::google_calls().presentation_copy_template("Nothing saved", std::nullopt, std::nullopt);
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error(),
            (GoogleFailure{400, "No Google Slides templates are saved in Hub. Add \"Nothing saved\" under Templates, "
                                "then retry."}));
  // The bindings live outside the fixture, so an empty set is bound to keep later tests from
  // starting with these functions still attached.
  google::google_calls_bind_presentation_creation({});
}

// Adds a three-slide source deck and a project to the Google fixture. Tests save the templates
// they need themselves, so one that saves none would see empty lists.
class GslidesWriteCopy : public GoogleFixture {
 protected:
  void SetUp() override {
    GoogleFixture::SetUp();
    google_.grant("tpl-deck");
    google_.add_deck("tpl-deck", "Template deck", {"s1", "s2", "s3"});
    sales_ = hub_.add("Sales");
  }
  // Only the slides list is filled; the other lists are saved empty. A failed ASSERT here returns
  // from this helper alone and marks the test failed, but the calling test carries on.
  void save_templates(std::vector<templates::GoogleTemplate> slides) {
    templates::TemplateLists lists;
    lists.slides = std::move(slides);
    ASSERT_TRUE(templates::template_store(app()).save(lists).has_value());
  }
  // Every template made here points at the same Drive file, "tpl-deck", so they differ only in id,
  // name and space. That lets copy_name() watch a single copy path. The guide version 4 reappears
  // in the edition report.
  templates::GoogleTemplate slides_template(std::string id, std::string name,
                                            std::optional<templates::TemplateSpace> space = std::nullopt) {
    templates::GoogleTemplate t;
    t.kind = "gslides";
    t.id = std::move(id);
    t.name = std::move(name);
    t.file_id = "tpl-deck";
    t.url = "https://docs.google.com/presentation/d/tpl-deck/edit";
    t.space = std::move(space);
    t.guide_version = 4;
    return t;
  }
  // The name Drive was asked to give the copy.
  std::string copy_name() const {
    // The latest request is used, so a test that copies in a loop reads the name from its current
    // round. No request, no JSON body or no name all give an empty string.
    const auto copies = requests_to("/drive/v3/files/tpl-deck/copy");
    return copies.empty() ? std::string() : copies.back().json.value_or(Json::object()).value("name", "");
  }

  // Built from the base fixture's fake_, which is already constructed when this member is
  // initialized.
  testing::FakeHubProjects hub_{fake_};
  std::string sales_;
};

TEST_F(GslidesWriteCopy, ACopyIsMarkedRecordedReadBackAndReported) {
  save_templates({slides_template("t-1", "Quarterly", templates::TemplateSpace{"project", sales_, "Sales"})});
  base::LogCapture log;
  // The reference matches "Quarterly" despite its spaces and lower case, and the title loses its
  // outer spaces before it is sent to Drive and returned.
  const auto copied = google::targets::gslides_copy_template(scoped(), " quarterly ", sales_, "  Q3 review ");
  ASSERT_TRUE(copied.has_value()) << copied.error().second;
  const std::string id = (*copied)["preview_ref"].get<std::string>().substr(8);
  EXPECT_EQ(*copied, (Json{{"presentation_url", "https://docs.google.com/presentation/d/" + id + "/edit"},
                           {"preview_ref", "gslides:" + id},
                           {"title", "Q3 review"},
                           {"slides", 3},
                           {"template", "Quarterly"}}));
  EXPECT_EQ(copy_name(), "Q3 review");
  // The origin is stored under the copy's id, not the template file's, and leads back to the saved
  // template's id.
  EXPECT_EQ(templates::template_origin_find(app(), "slides", id)->template_id, "t-1");
  // The tag request goes to the new file itself, so the template's own Drive file is left
  // unmarked.
  const auto tags = requests_to("/drive/v3/files/" + id);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].json, (Json{{"appProperties", Json{{"halvestromTemplate", "t-1"}}}}));
  // The report combines the template's id and guide version with the link and final title of the
  // copy, so it can only be built once the copy exists.
  EXPECT_EQ(hub_.template_editions(sales_),
            (std::vector<Json>{Json{{"template_id", "t-1"},
                                    {"guide_version", 4},
                                    {"deck_url", "https://docs.google.com/presentation/d/" + id + "/edit"},
                                    {"title", "Q3 review"}}}));
  // Failures after the copy are logged rather than returned, so an empty log is what proves that
  // tagging and reporting went through.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(GslidesWriteCopy, TheCopysNameIsTheTrimmedTitleElseTheTemplatesCutTo200Characters) {
  const std::string long_name(250, 'n');
  std::string wide;
  // The 250 characters take 500 bytes. Cutting to 200 characters leaves 400 bytes, while a cut at
  // 200 bytes would keep only 100 characters.
  for (int i = 0; i < 250; ++i) wide += "\u00e9";  // two bytes each
  save_templates({slides_template("t-1", "Plain"), slides_template("t-2", wide)});
  struct Case {
    const char* name;
    std::string ref;
    std::optional<std::string> title;
    std::string copy_name;
  };
  // A title of only blanks, including the wide space U+3000, counts as no title. The limit applies
  // to the chosen name whether it came from the caller or from the template, as the "t-2" case
  // shows.
  const Case cases[] = {
      {"no title: the template's name", "t-1", std::nullopt, "Plain"},
      {"a blank title: the template's name", "t-1", std::string(" \t\u3000"), "Plain"},
      {"250 characters are cut to 200", "t-1", long_name, std::string(200, 'n')},
      {"multi-byte characters are cut at 200 characters", "t-1", wide, std::string(base::take_scalars(wide, 200))},
      {"a long multi-byte template name", "t-2", std::nullopt, std::string(base::take_scalars(wide, 200))},
  };
  for (const Case& c : cases) {
    // The references here are template ids; a template can be found by its id as well as by its
    // name.
    const auto copied = google::targets::gslides_copy_template(scoped(), c.ref, std::nullopt, c.title);
    ASSERT_TRUE(copied.has_value()) << c.name << ": " << copied.error().second;
    EXPECT_EQ(copy_name(), c.copy_name) << c.name;
    EXPECT_EQ(base::scalar_count(copy_name()), base::scalar_count(c.copy_name)) << c.name;
    EXPECT_EQ((*copied)["title"], c.copy_name) << c.name;
  }
}

TEST_F(GslidesWriteCopy, EditionsAreRecordedOnlyForTemplatesSharedInAProject) {
  // "t-user" carries the project's id in a user space, so a check on the id alone would wrongly
  // record an edition for Sales. The decision has to rest on the kind of space.
  save_templates({slides_template("t-own", "Own"),
                  slides_template("t-org", "Org", templates::TemplateSpace{"organization", "org-1", "Acme"}),
                  slides_template("t-user", "User", templates::TemplateSpace{"user", sales_, "Me"}),
                  slides_template("t-odd", "Odd", templates::TemplateSpace{"project", "a/b c", "Odd"})});
  for (const char* ref : {"t-own", "t-org", "t-user"}) {
    ASSERT_TRUE(google::targets::gslides_copy_template(scoped(), ref, std::nullopt, std::nullopt).has_value()) << ref;
  }
  EXPECT_TRUE(hub_.template_editions(sales_).empty());
  // Looks at every request, not just those for Sales, so a report sent under some other id would
  // be caught too.
  for (const auto& r : fake_.requests()) EXPECT_FALSE(r.path.ends_with("/template-editions")) << r.path;

  // The space id is one path segment; the service's refusal is logged and the copy still succeeds.
  base::LogCapture log;
  const auto odd = google::targets::gslides_copy_template(scoped(), "t-odd", std::nullopt, std::nullopt);
  ASSERT_TRUE(odd.has_value()) << odd.error().second;
  EXPECT_EQ((*odd)["template"], "Odd");
  // The slash becomes %2F and the space %20. Left as it is, the slash would split the id into two
  // path segments and address a different route.
  EXPECT_EQ(fake_.count("/api/projects/a%2Fb%20c/template-editions"), 1u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("[template-guides] could not record the edition for the project: "))
      << log.lines()[0];
}

TEST_F(GslidesWriteCopy, BestEffortStepsAfterTheCopy) {
  save_templates({slides_template("t-1", "Quarterly")});
  base::LogCapture log;
  // Drive copies are named "copy<n>-tpl-deck"; the first copy here is the first of the test.
  fake_.enqueue("PATCH", "/drive/v3/files/copy1-tpl-deck", Script{500, "{}"});
  // Both failures are queued in advance because the tag and the read-back happen inside the single
  // copy call below; the predictable copy id makes that possible.
  fake_.enqueue("GET", "/v1/presentations/copy1-tpl-deck", Script{500, R"({"error":{"message":"down"}})"});
  const auto copied = google::targets::gslides_copy_template(scoped(), "Quarterly", std::nullopt, "Kept");
  ASSERT_TRUE(copied.has_value()) << copied.error().second;
  EXPECT_EQ((*copied)["preview_ref"], "gslides:copy1-tpl-deck");
  // The slide count comes from the read-back, so it falls to 0 when that fails, while the title
  // and template name are already known without it.
  EXPECT_EQ((*copied)["slides"], 0);
  EXPECT_EQ((*copied)["title"], "Kept");
  EXPECT_EQ((*copied)["template"], "Quarterly");
  // Only the failed tag is logged; the failed read-back shows solely as the zero count.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "[gslides] tag copy with template: Google Slides answered 500: tagging the copy with its template");
}

TEST_F(GslidesWriteCopy, FailuresBeforeTheCopyExists) {
  save_templates({slides_template("t-1", "Quarterly", templates::TemplateSpace{"project", sales_, "Sales"}),
                  slides_template("t-2", "Twin"), slides_template("t-3", "twin")});
  // The message lists what is saved so the caller can choose: a template in a project is shown as
  // "Sales / Quarterly", one without a space by its bare name.
  const auto unknown = google::targets::gslides_copy_template(scoped(), "Annual", std::nullopt, std::nullopt);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(),
            (GoogleFailure{400, "No saved template \"Annual\". Hub has \"Sales / Quarterly\", \"Twin\", \"twin\"."}));
  // Names are compared without regard to case, so "TWIN" fits both entries. The call refuses
  // instead of picking one, and quotes the saved spellings.
  const auto twins = google::targets::gslides_copy_template(scoped(), "TWIN", std::nullopt, std::nullopt);
  ASSERT_FALSE(twins.has_value());
  EXPECT_EQ(twins.error().first, 400);
  EXPECT_EQ(twins.error().second, "More than one template is called \"TWIN\": \"Twin\", \"twin\". Pass the one you mean.");

  // Google's 404 is turned into a 502 that keeps its message and adds whose template it is, naming
  // the space the template belongs to.
  fake_.enqueue("POST", "/drive/v3/files/tpl-deck/copy", Script{404, R"({"error":{"message":"File not found"}})"});
  const auto refused = google::targets::gslides_copy_template(scoped(), "t-1", std::nullopt, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().first, 502);
  EXPECT_TRUE(refused.error().second.starts_with("Google Slides answered 404: File not found This template belongs to "
                                                 "Sales."))
      << refused.error().second;
  // The template is shared in Sales, yet no edition is recorded, because reporting waits for a
  // successful copy.
  EXPECT_TRUE(hub_.template_editions(sales_).empty());
}

// The project page's command makes real decks once the composition root has bound the creations.
class GslidesWriteProjectDecks : public GslidesWriteCopy {
 protected:
  // The base setup comes first, since the calls are installed on its app and the project is added
  // from its home folder.
  void SetUp() override {
    GslidesWriteCopy::SetUp();
    commands::register_project_commands(table_);
    google::google_calls_install(app());
    google::google_calls_bind_presentation_creation(
        {.create = google::targets::gslides_create_presentation, .copy_template = google::targets::gslides_copy_template});
    workspace_ = add_project(home_.home());
  }
  // Undoes the setup before the base fixture goes away: bindings first, then the project, then the
  // base teardown.
  void TearDown() override {
    google::google_calls_bind_presentation_creation({});
    remove_project(workspace_);
    GslidesWriteCopy::TearDown();
  }
  // Fills in the project and the slides kind, so tests pass only a title or a template. Those two
  // keys overwrite any given in args.
  platform::Reply create(Json args) {
    args["workspaceId"] = workspace_;
    args["kind"] = "slides";
    return testing::call_command(table_, app(), "create_workspace_google_file", std::move(args));
  }

  commands::CommandTable table_;
  std::string workspace_;
};

TEST_F(GslidesWriteProjectDecks, BlankDecksAndTemplateCopiesJoinTheProject) {
  save_templates({slides_template("t-1", "Quarterly")});
  // Without a template the command takes the empty-deck path: one slide, and a null template in
  // the reply.
  const platform::Reply blank = create(Json{{"title", "Kick-off"}});
  ASSERT_TRUE(blank.ok) << blank.json;
  EXPECT_EQ(blank.value()["file_name"], "Kick-off");
  EXPECT_EQ(blank.value()["slides"], 1);
  EXPECT_TRUE(blank.value()["template"].is_null());

  // No title is given, so the file takes the template's saved name, "Quarterly", rather than the
  // lower-case spelling in the request.
  const platform::Reply copied = create(Json{{"template", "quarterly"}});
  ASSERT_TRUE(copied.ok) << copied.json;
  EXPECT_EQ(copied.value()["template"], "Quarterly");
  EXPECT_EQ(copied.value()["slides"], 3);
  EXPECT_EQ(copied.value()["file_name"], "Quarterly");

  // The user reads the operation's own text.
  const platform::Reply unknown = create(Json{{"template", "Annual"}});
  ASSERT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value(), "No saved template \"Annual\". Hub has \"Quarterly\".");
}

}  // namespace
}  // namespace pelnor::google_test
