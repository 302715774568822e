/*
 * Drives whole sync runs against the fake service and checks what they leave in the project store,
 * sharing.json, the template store and the guide folder. A run exchanges projects and templates
 * with the Hub, writes the cache and then brings the guides up to date; an error that ends it
 * keeps the steps already done. Success is announced as sharing-changed and failure as
 * sharing-sync-failed, and waits rely on these events. The last two tests cover concurrent runs
 * and the timing of the background loop.
 */
#include <gtest/gtest.h>

#include <future>

#include "sharing/project_actions.h"
#include "base/test/log_capture.h"
#include "sharing/sharing_sync.h"
#include "sharing_fixture.h"

using namespace pelnor::sharing;

namespace pelnor::sharing_test {
namespace {

using namespace std::chrono_literals;

class SharingSync : public SharingFixture {
 protected:
  // One run as the pages start it; whether it succeeded.
  bool run() { return sharing_sync_and_notify(app()); }
  // The spaces arrive through the document-templates listing. Scripting the path again replaces
  // the empty listing from SetUp.
  void script_spaces(const Json& spaces) {
    fake_.script("GET", "/api/document-templates", {.body = Json{{"data", spaces}}.dump()});
  }
  // A failed load marks the test failed and gives empty lists, so callers can go on without
  // touching a missing value.
  templates::TemplateLists stored_templates() {
    auto lists = templates_->load();
    EXPECT_TRUE(lists.has_value());
    return lists.value_or(templates::TemplateLists{});
  }
};

TEST_F(SharingSync, AddedProjectIsCreatedLinkedAndStored) {
  auto added = add_workspace(app(), std::string("Q3 plan"), std::nullopt, true);
  ASSERT_TRUE(added.has_value()) << added.error();
  const std::string local_id = (*added)["id"];
  // Adding the project starts the sync by itself in the background. The event comes at the end of
  // the run, so the requests, the link and the cache file may be checked only after this wait.
  ASSERT_TRUE(eventually([&] { return events_->count("sharing-changed") == 1; }));

  ASSERT_EQ(requests("POST", "/api/projects"), 1u);
  for (const auto& r : fake_.requests()) {
    if (r.method == "POST") {
      EXPECT_EQ(Json::parse(r.body), (Json{{"name", "Q3 plan"}}));
    }
  }
  const auto hub = hub_.projects();
  ASSERT_EQ(hub.size(), 1u);
  EXPECT_EQ(local(local_id)->project_id, hub[0].id);
  EXPECT_TRUE(std::filesystem::exists(home_.app_data() / "sharing.json"));
  const Json state = sharing_state(app());
  ASSERT_EQ(state["projects"].size(), 1u);
  EXPECT_EQ(state["projects"][0]["workspace_id"], local_id);
  EXPECT_EQ(state["projects"][0]["chart_defaults"]["can_edit"], true);
  EXPECT_FALSE(sync_failed);
}

TEST_F(SharingSync, RefusedRegistrationStopsCreatingUntilSignIn) {
  for (int status : {403, 422}) {
    SCOPED_TRACE(status);
    // The flag is process-wide and still set from the previous status; left alone, it would keep
    // the 422 round from sending its POST.
    registration_unavailable = false;
    fake_.clear_log();
    add_local("One " + std::to_string(status));
    add_local("Two " + std::to_string(status));
    fake_.script("POST", "/api/projects", {.status = status, .body = R"({"message":"Teams only"})"});
    EXPECT_TRUE(run());  // the run goes on and succeeds
    EXPECT_TRUE(registration_unavailable);
    // One refusal is enough to stop creating for the run. In the 422 round four local projects are
    // unlinked, and still a single POST goes out.
    EXPECT_EQ(requests("POST", "/api/projects"), 1u);  // the second project is skipped
    // The flag outlives the run, so the second run sends no POST and the count stays at 1.
    EXPECT_TRUE(run());
    EXPECT_EQ(requests("POST", "/api/projects"), 1u);
  }
  // A sign-in clears the flag; creation resumes for every unlinked project.
  fake_.clear_scripts();
  script_spaces(Json::array());
  // The test plays the sign-in by clearing the flag by hand.
  registration_unavailable = false;
  fake_.clear_log();
  EXPECT_TRUE(run());
  // Two rounds added two projects each, and none was linked so far: 2 x 2 = 4 creations.
  EXPECT_EQ(requests("POST", "/api/projects"), 4u);
  EXPECT_EQ(workspaces_unlinked().size(), 0u);

  // Any other refusal fails the run.
  add_local("Three");
  fake_.script("POST", "/api/projects", {.status = 500, .body = "boom"});
  testing::LogCapture log;
  EXPECT_FALSE(run());
  EXPECT_TRUE(log.contains("[sharing] sync against " + fake_.base_url() + " failed: 500 boom"));
  // A 500 ends the run but says nothing about the right to register, so the flag stays clear and a
  // later run may try again.
  EXPECT_FALSE(registration_unavailable);
}

TEST_F(SharingSync, ListingWithoutDataFailsAndKeepsEveryLink) {
  const std::string hub_id = hub_.add("Plan");
  const std::string linked = add_local("Plan", hub_id);
  // A good run first, so that there is a link and a stored cache which the bad listings below
  // could damage.
  ASSERT_TRUE(run());
  const std::string stored = sharing_cache_to_text(sharing_cache_read());

  // The replies carry no error status but hold no list: one is not JSON, one lacks data and one
  // has an object as data. Reading them as an empty listing would unlink every local project,
  // because a project missing from the listing loses its link.
  for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
           {"/api/projects", "<html>maintenance</html>"},
           {"/api/projects", R"({"items":[]})"},
           {"/api/document-templates", R"({"data":{}})"}}) {
    SCOPED_TRACE(path + " " + body);
    fake_.clear_scripts();
    // The empty listing is scripted before the case's own reply, since the third case scripts this
    // same path and the later script wins.
    script_spaces(Json::array());
    fake_.script("GET", path, {.body = body});
    testing::LogCapture log;
    EXPECT_FALSE(run());
    EXPECT_TRUE(log.contains("failed: GET " + path + " answered without a data list"));
    EXPECT_TRUE(sync_failed);
    EXPECT_EQ(local(linked)->project_id, hub_id);
    EXPECT_EQ(sharing_cache_to_text(sharing_cache_read()), stored);
  }
  EXPECT_EQ(events_->count("sharing-sync-failed"), 3u);
}

TEST_F(SharingSync, UnlistedProjectsAreUnlinkedAndNamesFollowTheHub) {
  // The spaces around the name are there to be trimmed: the local project ends up as "Renamed on
  // the Hub".
  const std::string kept = hub_.add("  Renamed on the Hub  ");
  const std::string local_kept = add_local("Old name", kept);
  // The fake Hub has no project with this id, so the listing lacks it, as after a deletion.
  const std::string local_gone = add_local("Gone", "hp-deleted");
  ASSERT_TRUE(run());
  EXPECT_EQ(local(local_kept)->name, "Renamed on the Hub");
  EXPECT_EQ(local(local_gone)->project_id, std::nullopt);
  // Unlinked in this run, it gets a Hub project of its own in the next.
  ASSERT_TRUE(run());
  EXPECT_TRUE(local(local_gone)->project_id.has_value());
}

TEST_F(SharingSync, ChartDefaultsAreReadPerProjectAndPassedToSpaces) {
  const std::string refused = hub_.add("Refused");
  testing::FakeHubProjects::Project with_sets;
  with_sets.name = "Sets";
  // can_edit is a string and organization_sets an object. Neither fails the run: they are stored
  // as false and as an empty list, while the valid id and set beside them are kept.
  with_sets.chart_defaults = Json::parse(
      R"({"default_chart_defaults_id":"cd-2","can_edit":"yes","sets":[{"id":"cd-2","style":{}}],"organization_sets":{}})");
  const std::string second = hub_.add(with_sets);
  fake_.script("GET", "/api/projects/" + refused + "/chart-defaults", {.status = 500, .body = "no"});
  // The template id contains the type, so "project" and "Project" give different templates for the
  // same project id.
  auto space = [](std::string type, std::string id) {
    return Json{{"type", type},
                {"id", id},
                {"name", "S " + id},
                {"can_edit", true},
                {"templates", {{{"kind", "gslides"}, {"id", "g-" + type + id}, {"name", "Deck"}, {"guide_version", 0}}}}};
  };
  script_spaces(Json{space("project", second), space("project", refused), space("Project", second)});
  testing::LogCapture log;
  // The scripted 500 for one project's chart defaults costs a log line and that project's entry in
  // project_sets; the run as a whole still succeeds.
  ASSERT_TRUE(run());
  EXPECT_TRUE(log.contains("[sharing] chart defaults of project " + refused + ": 500 no"));

  const Cache cache = sharing_cache_read();
  ASSERT_EQ(cache.project_sets.size(), 1u);
  // default_chart_defaults_id from the service is stored as default_id.
  EXPECT_EQ(cache.project_sets[0], (ProjectSets{second, "cd-2", false, {Json::parse(R"({"id":"cd-2","style":{}})")}, {}}));
  // The cached space has no templates key; its templates go to the template store, which is
  // checked next.
  EXPECT_EQ(cache.spaces[0], (Json{{"can_edit", true}, {"id", second}, {"name", "S " + second}, {"type", "project"}}));

  const auto slides = stored_templates().slides;
  ASSERT_EQ(slides.size(), 3u);
  EXPECT_EQ(slides[0].inherited_chart_defaults_id, "cd-2");
  EXPECT_EQ(slides[1].inherited_chart_defaults_id, std::nullopt);  // its project's sets are unknown
  EXPECT_EQ(slides[2].inherited_chart_defaults_id, std::nullopt);  // not exactly "project"
}

TEST_F(SharingSync, RefusedTemplateUploadIsRetriedWithoutChartDefaults) {
  auto deck = [](std::string id, std::optional<std::string> chart_defaults) {
    templates::GoogleTemplate t;
    t.kind = "gslides";
    t.id = std::move(id);
    t.name = "Deck " + t.id;
    t.file_id = "file-" + t.id;
    t.url = "https://example.com/" + t.id;
    t.chart_defaults_id = std::move(chart_defaults);
    return t;
  };
  templates::TemplateLists lists;
  // Decks a and b can be tried with and without chart defaults, while c has none to drop and so
  // has no second form to send.
  lists.slides = {deck("a", "cd-1"), deck("b", "cd-1"), deck("c", std::nullopt)};
  ASSERT_TRUE(templates_->save(lists));
  std::mutex mutex;
  std::vector<Json> bodies;
  // Returning nullopt leaves a request to the fake's other replies, so the rest of the run is
  // answered as usual.
  fake_.add_handler([&](const testing::FakeAccountService::Request& r) -> std::optional<testing::FakeAccountService::Reply> {
    if (r.method != "POST" || r.path != "/api/document-templates") return std::nullopt;
    Json body = Json::parse(r.body);
    std::lock_guard lock(mutex);
    bodies.push_back(body);
    // The service refuses the chart defaults, and template "b" whatever it holds.
    if (body.contains("chart_defaults_id") || body["id"] == "b") return testing::FakeAccountService::Reply(422, R"({"message":"Not allowed"})");
    return testing::FakeAccountService::Reply(200, R"({"data":{}})");
  });
  testing::LogCapture log;
  ASSERT_TRUE(run());
  // a is refused, then accepted without its chart defaults; b is refused both ways; c passes at
  // once. That makes 2 + 2 + 1 = 5 bodies, in the order of the stored list.
  ASSERT_EQ(bodies.size(), 5u);
  EXPECT_EQ(bodies[0], (Json{{"id", "a"}, {"kind", "gslides"}, {"name", "Deck a"}, {"file_id", "file-a"},
                             {"url", "https://example.com/a"}, {"chart_defaults_id", "cd-1"}}));
  EXPECT_FALSE(bodies[1].contains("chart_defaults_id"));
  EXPECT_EQ(bodies[2]["id"], "b");
  EXPECT_FALSE(bodies[3].contains("chart_defaults_id"));
  EXPECT_EQ(bodies[4]["id"], "c");
  // The line is written once the retry has failed too. Deck a, whose second attempt passed, leaves
  // no trace in the log.
  EXPECT_TRUE(log.contains("[sharing] could not upload template \"Deck b\": 422 Not allowed"));
  EXPECT_FALSE(log.contains("\"Deck a\""));
  // The spaces list none of them: only the failed upload stays a local template.
  const auto slides = stored_templates().slides;
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_EQ(slides[0].id, "b");
}

TEST_F(SharingSync, GuidesAreRefreshedAndOrphansRemoved) {
  templates::TemplateLists lists;
  templates::GoogleTemplate local_only;
  local_only.kind = "gslides";
  local_only.id = "t1";
  local_only.name = "Mine";
  lists.slides = {local_only};
  ASSERT_TRUE(templates_->save(lists));
  script_spaces(Json{{{"type", "project"},
                      {"id", "hp-x"},
                      {"name", "X"},
                      {"can_edit", true},
                      {"templates",
                       {{{"kind", "gslides"}, {"id", "t2"}, {"name", "No guide"}, {"guide_version", 0}},
                        {{"kind", "gdocs"}, {"id", "t3"}, {"name", "Guided"}, {"guide_version", 2}}}}}});
  // The local template's upload is refused, so it stays a local template with its guide.
  fake_.script("POST", "/api/document-templates", {.status = 422, .body = R"({"message":"No"})"});
  testing::LogCapture log;
  fake_.script("GET", "/api/document-templates/t3/guide", {.body = R"({"data":{"version":2,"text":"Use blue."}})"});
  const auto guides = home_.app_data() / "template-guides";
  // A folder whose name ends like a guide file, to show that the cleanup does not remove
  // directories.
  std::filesystem::create_directories(guides / "folder.json");
  // The copies start at version 1, so t3 is behind the version 2 that its space lists.
  // t1.json.json counts as the guide of t1 although it carries the suffix twice.
  for (const char* name : {"t1.json.json", "t2.json", "t3.json", "gone.json"})
    ASSERT_TRUE(base::write_file_atomic(guides / name, R"({"version":1})"));

  ASSERT_TRUE(run());
  // The stored version 1 is below the listed 2, hence one fetch and one event. t2 lists version 0,
  // which means no guide to fetch, and its file is removed.
  EXPECT_EQ(requests("GET", "/api/document-templates/t3/guide"), 1u);
  EXPECT_EQ(events_->count("template-guide-changed"), 1u);
  EXPECT_TRUE(std::filesystem::exists(guides / "t1.json.json"));  // a local template's guide stays
  EXPECT_FALSE(std::filesystem::exists(guides / "t2.json"));       // shared, guide version 0
  EXPECT_TRUE(std::filesystem::exists(guides / "t3.json"));
  EXPECT_FALSE(std::filesystem::exists(guides / "gone.json"));
  EXPECT_TRUE(std::filesystem::exists(guides / "folder.json"));  // deleted as a file only: stays

  // Up to date now: the next run asks for nothing.
  ASSERT_TRUE(run());
  // The first run stored version 2, equal to the listed one, so the total stays at 1.
  EXPECT_EQ(requests("GET", "/api/document-templates/t3/guide"), 1u);

  // An older copy whose refresh fails stays, and nothing is announced.
  ASSERT_TRUE(base::write_file_atomic(guides / "t3.json", R"({"version":1})"));
  fake_.script("GET", "/api/document-templates/t3/guide", {.status = 500, .body = R"({"message":"down"})"});
  // Putting version 1 back makes the guide stale again. The refresh is tried, as the count of 2
  // shows, but its 500 neither fails the run nor raises a second event.
  ASSERT_TRUE(run());
  EXPECT_EQ(requests("GET", "/api/document-templates/t3/guide"), 2u);
  EXPECT_EQ(events_->count("template-guide-changed"), 1u);
}

TEST_F(SharingSync, FailedCacheWriteFailsTheRunBeforeTheGuides) {
  const std::string hub_id = hub_.add("Plan");
  const std::string local_id = add_local("Plan");
  // A shared template whose guide is out of date and a guide that no template owns: a run that
  // reached the guide step would fetch the one and delete the other.
  script_spaces(Json{{{"type", "project"},
                      {"id", hub_id},
                      {"name", "Plan"},
                      {"can_edit", true},
                      {"templates", {{{"kind", "gdocs"}, {"id", "t3"}, {"name", "Guided"}, {"guide_version", 2}}}}}});
  fake_.script("GET", "/api/document-templates/t3/guide", {.body = R"({"data":{"version":2,"text":"Use blue."}})"});
  const auto guides = home_.app_data() / "template-guides";
  std::filesystem::create_directories(guides);
  for (const char* name : {"t3.json", "gone.json"}) ASSERT_TRUE(base::write_file_atomic(guides / name, R"({"version":1})"));
  // A folder that is not empty stands where the cache file belongs, so the file cannot be put in
  // its place and the write fails.
  ASSERT_TRUE(std::filesystem::create_directories(home_.app_data() / "sharing.json" / "blocked"));

  EXPECT_FALSE(run());
  EXPECT_EQ(events_->count("sharing-sync-failed"), 1u);
  EXPECT_TRUE(local(local_id)->project_id.has_value());  // earlier steps stay done
  // No fetch, no event and two untouched files together show that the run ended before the guide
  // step. The order matters: guides would otherwise change for a cache that was never stored.
  EXPECT_EQ(requests("GET", "/api/document-templates/t3/guide"), 0u);
  EXPECT_EQ(events_->count("template-guide-changed"), 0u);
  EXPECT_TRUE(std::filesystem::exists(guides / "gone.json"));
  EXPECT_EQ(base::read_file(guides / "t3.json", 1024).value(), R"({"version":1})");
}

TEST_F(SharingSync, RunsQueueOneAfterAnother) {
  hub_.add("Plan");
  // std::launch::async gives each refresh its own thread; the default policy could put both off
  // until get and run them in turn on this one.
  auto first = std::async(std::launch::async, [&] { return sharing_refresh(app()); });
  auto second = std::async(std::launch::async, [&] { return sharing_refresh(app()); });
  EXPECT_EQ(first.get()["projects"].size(), 1u);
  EXPECT_EQ(second.get()["projects"].size(), 1u);
  // The second refresh is not merged into the first but makes a full run of its own, with its own
  // listing and event.
  EXPECT_EQ(requests("GET", "/api/projects"), 2u);
  EXPECT_EQ(events_->count("sharing-changed"), 2u);
  // Requests never overlap: each run's listing comes after the previous run's last request.
  const auto log = fake_.requests();
  ASSERT_EQ(log.size(), 6u);  // per run: projects, templates, chart defaults
  // Entries 0 to 2 belong to the first run, so entry 3 has to be the listing that opens the
  // second. Interleaved runs would put the second listing earlier.
  EXPECT_EQ(log[3].path, "/api/projects");
}

TEST_F(SharingSync, SignedOutLoopLooksEveryThreeSecondsAndSendsNothing) {
  home_.env().unset("HALVESTROM_SESSION_TOKEN");
  // The app is built anew with a fresh SessionState, so nothing remembered from the sign-in in
  // SetUp carries over.
  make_app();
  // Being signed out makes the run return false, yet it is not announced as a failure: the event
  // log is still empty further down.
  EXPECT_FALSE(run());
  EXPECT_EQ(sharing_refresh(app())["signed_in"], false);
  // The lambda holds its own copy of the app handle, because the loop keeps running beyond this
  // statement until TearDown stops the runtime.
  runtime_.spawn([app = app()] { sharing_sync_loop(app); });
  for (int i = 0; i < 3; ++i) {
    // The clock may move only once the loop is waiting on it. Advancing earlier would pass the
    // time before the wait began, and the loop would then sleep for a further 3 s that nobody
    // advances.
    ASSERT_TRUE(clock_.wait_for_waiters(1));
    clock_.advance(3s);
  }
  // The loop is waiting again, so its third look is over and the two checks for silence cover it.
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  EXPECT_TRUE(fake_.requests().empty());
  EXPECT_TRUE(events_->events().empty());

  // Signed in: the next look makes a run, then the loop waits 300 s.
  ASSERT_TRUE(session_save_after_login(app(), Session{"fake-token-1", std::nullopt, std::nullopt}));
  clock_.advance(3s);
  ASSERT_TRUE(eventually([&] { return events_->count("sharing-changed") == 1; }));
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  clock_.advance(299s);
  // After 299 s the loop must still be in the same wait, and the listing count of 1 confirms that
  // no run has started. The one further second completes the 300.
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  EXPECT_EQ(requests("GET", "/api/projects"), 1u);
  clock_.advance(1s);
  ASSERT_TRUE(eventually([&] { return events_->count("sharing-changed") == 2; }));

  // After a failed run it looks again in 30 s.
  fake_.script("GET", "/api/projects", {.status = 500, .body = ""});
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  // The wait before this run is still 300 s, because it was set after the last success. The run
  // now fails, and the next wait is the short one of 30 s.
  clock_.advance(300s);
  ASSERT_TRUE(eventually([&] { return events_->count("sharing-sync-failed") == 1; }));
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  clock_.advance(30s);
  ASSERT_TRUE(eventually([&] { return events_->count("sharing-sync-failed") == 2; }));
}

}  // namespace
}  // namespace pelnor::sharing_test
