// The chart-defaults sync against the fake account service, with the Hub's waits on a fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "chart_defaults_fixture.h"

namespace pelnor::chart_defaults_test {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// Drives the sync from a prepared store file to the store it leaves behind. A test writes a store
// with put_synced, marks changes with mark_dirty, fills the fake service, and then either calls
// sync() to run at once or lets pass_debounce release syncs that wait on the fake clock. Results
// are read back from the store file, the request log, the window's events and the captured log.
// Delayed syncs run on their own, so tests wait for their effects with eventually.
class ChartDefaultsSync : public ChartDefaultsFixture {
 protected:
  void sync() { chart_defaults_sync(app()); }
  // A store of user 7 that the service has seen: nothing pending.
  void put_synced(std::vector<ChartTemplate> sets) {
    ChartTemplatesStore store = chart_templates_store_empty();
    // Matches the id the fake service gives its user by default, so a sync keeps this store and
    // does not switch to another account's.
    store.owner_id = 7;
    store.seeded = true;
    store.templates = std::move(sets);
    // An empty list leaves the store without a default.
    if (!store.templates.empty()) store.default_id = store.templates.front().id;
    put_store(store);
  }
  // Replaces both pending lists and does not add to them. Call it after put_synced, which writes a
  // whole new store and would wipe the marks. The ids need not belong to sets in the store.
  void mark_dirty(std::vector<std::string> ids, std::vector<std::string> deleted = {}) {
    ChartTemplatesStore store = stored();
    store.dirty_ids = std::move(ids);
    store.deleted_ids = std::move(deleted);
    put_store(store);
  }
  static ChartTemplate synced(std::string id, std::string name, uint64_t version, bool shared = false) {
    ChartTemplate t = set(std::move(id), std::move(name));
    t.version = version;
    t.shared = shared;
    return t;
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& t : stored().templates) out.push_back(t.id);
    return out;
  }
  // Lets the delayed syncs asleep now run their second.
  void pass_debounce(int sleepers) {
    // The clock may move only once the expected number of syncs is asleep; one that fell asleep
    // after the advance would wait for another second that never comes.
    ASSERT_TRUE(clock_.wait_for_waiters(sleepers));
    clock_.advance(1s);
  }
  std::string failed_line(std::string_view text) const {
    return "[chart-defaults] sync failed against " + fake_.base_url() + ": " + std::string(text);
  }
};

TEST_F(ChartDefaultsSync, NothingPendingAsksForTheList) {
  put_synced({synced("a", "Old", 1)});
  service_.put(remote_set("a", "Brand", 0, 4));
  // The colour is sent without its hash sign, to show below that adoption normalises styles.
  service_.put(remote_set("b", "Report", 1, 2, true, Json{{"palette", {"112233"}}}));
  sync();
  EXPECT_EQ(requests("GET", "/api/user"), 1u);
  EXPECT_EQ(requests("GET", "/api/chart-defaults"), 1u);
  // With nothing dirty or deleted the list is only fetched, and the local name "Old" gives way to
  // the service's.
  EXPECT_EQ(requests("POST", "/api/chart-defaults/sync"), 0u);
  const ChartTemplatesStore store = stored();
  ASSERT_EQ(store.templates.size(), 2u);
  EXPECT_EQ(store.templates[0].name, "Brand");
  EXPECT_EQ(store.templates[0].version, 4u);
  EXPECT_TRUE(store.templates[1].shared);
  EXPECT_EQ(store.templates[1].style, (Json{{"palette", {"#112233"}}}));
  EXPECT_EQ(store.default_id, "a");
  EXPECT_EQ(events("chart-templates-changed"), 1u);

  for (const auto& r : fake_.requests()) {
    EXPECT_EQ(r.header("authorization"), "Bearer fake-token-1");
    EXPECT_EQ(r.header("accept"), "application/json");
    EXPECT_EQ(r.header("x-halvestrom-client"), "hub");
    EXPECT_EQ(r.header("x-hub-brand"), "pelnor");
  }
}

// The position is the index in the whole store, not among the sets sent: "a" stands second, so it
// goes out with position 1. The dirty id "gone" has no set in the store and is left out of the
// body.
TEST_F(ChartDefaultsSync, PendingChangesArePostedInDeclaredOrder) {
  ChartTemplate brand = synced("a", "Brand", 3);
  brand.style = Json{{"title.size", 20}, {"font.family", "Inter"}};
  brand.thumbnail = "<svg/>";
  put_synced({synced("z", "First", 1), brand, synced("b", "Report", 1)});
  mark_dirty({"a", "gone"}, {"old"});
  sync();
  const auto bodies = service_.sync_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  std::string raw;
  // The raw text is compared because parsed JSON would hide the order of the keys.
  for (const auto& r : fake_.requests())
    if (r.method == "POST") raw = r.body;
  EXPECT_EQ(raw, R"({"deleted_ids":["old"],"sets":[{"id":"a","name":"Brand","position":1,)"
                 R"("style":{"font.family":"Inter","title.size":20},"thumbnail":"<svg/>","version":3}]})");
  // Adopted: the service's list, nothing pending.
  const ChartTemplatesStore store = stored();
  EXPECT_TRUE(store.dirty_ids.empty());
  EXPECT_TRUE(store.deleted_ids.empty());
  // The sets z and b were not pending and the service does not list them, so adoption removes
  // them.
  EXPECT_EQ(ids(), (std::vector<std::string>{"a"}));
  // The service did not hold "a", so it stored it as new with version 1 although 3 was sent; the
  // store takes the service's number.
  EXPECT_EQ(store.templates[0].version, 1u);
}

TEST_F(ChartDefaultsSync, ThreeCommandsWithinASecondGiveOneRequest) {
  put_synced({synced("a", "Brand", 1)});
  service_.put(remote_set("a", "Brand", 0, 1));
  // Each save leaves its own sync asleep for a second, which makes three sleepers, but only one of
  // them may reach the service.
  for (const char* name : {"One", "Two", "Three"})
    ASSERT_TRUE(chart_templates_save(app(), std::nullopt, name, Json::object(), std::nullopt).has_value());
  EXPECT_EQ(requests("GET", "/api/user"), 0u);
  pass_debounce(3);
  // Three events come from the saves and the fourth from the adoption.
  ASSERT_TRUE(eventually([&] { return events("chart-templates-changed") == 4; }));
  EXPECT_TRUE(clock_.wait_for_waiters(0));
  EXPECT_EQ(requests("GET", "/api/user"), 1u);
  ASSERT_EQ(service_.sync_bodies().size(), 1u);
  EXPECT_EQ(service_.sync_bodies()[0]["sets"].size(), 3u);
  // The three new sets join "Brand", which was never pending and came back in the service's list.
  EXPECT_EQ(stored().templates.size(), 4u);
  EXPECT_FALSE(chart_templates_has_pending(stored()));
}

TEST_F(ChartDefaultsSync, ASaveWhileThePostIsOutIsSentASecondLater) {
  put_synced({synced("a", "Brand", 1)});
  service_.put(remote_set("a", "Brand", 0, 1));
  mark_dirty({"a"});
  // The hook runs after the request has arrived and before it is answered, so the store changes
  // while the sync waits. It is used up by the first POST, so the second one saves nothing more.
  service_.on_sync([&] {
    ASSERT_TRUE(chart_templates_save(app(), std::nullopt, "Late", Json::object(), std::nullopt).has_value());
  });
  sync();
  // Not adopted: the late set is still here and still pending.
  ASSERT_EQ(stored().templates.size(), 2u);
  EXPECT_EQ(stored().templates[1].name, "Late");
  EXPECT_TRUE(chart_templates_has_pending(stored()));

  pass_debounce(2);  // the save's and the sync's
  // The service notes the body before it replies, so the count alone would not show that the reply
  // has been adopted.
  ASSERT_TRUE(eventually([&] { return service_.sync_bodies().size() == 2 && !chart_templates_has_pending(stored()); }));
  const Json second = service_.sync_bodies()[1];
  // "Brand" is sent again along with "Late", because the first reply was not adopted and its dirty
  // mark remained.
  ASSERT_EQ(second["sets"].size(), 2u);
  EXPECT_EQ(second["sets"][1]["name"], "Late");
  EXPECT_EQ(stored().templates[1].name, "Late");
  EXPECT_EQ(stored().templates[1].version, 1u);
}

TEST_F(ChartDefaultsSync, EmptyListAfterAPostKeepsSeeded) {
  put_synced({synced("a", "Brand", 1)});
  // A removal alone is enough to make the sync post instead of asking for the list.
  mark_dirty({}, {"a-old"});
  // The scripted reply stands in for the fake's own answer, so the list is empty whatever the
  // service holds.
  fake_.script("POST", "/api/chart-defaults/sync", {.body = R"({"data":[]})"});
  sync();
  const ChartTemplatesStore store = stored();
  EXPECT_TRUE(store.templates.empty());
  // An empty list must not turn the store back into one that was never seeded.
  EXPECT_TRUE(store.seeded);
  EXPECT_EQ(store.default_id, std::nullopt);

  // A store never seeded becomes seeded with the first non-empty list.
  ChartTemplatesStore fresh = chart_templates_store_empty();
  fresh.owner_id = 7;
  put_store(fresh);
  service_.put(remote_set("s", "Shared", 0));
  sync();
  EXPECT_TRUE(stored().seeded);
}

// Positions are b 2, c 0, a 0 and d 1. Sorting by position gives a and c before d and b, and the
// tie at 0 is settled by id, hence a, c, d, b.
TEST_F(ChartDefaultsSync, AdoptionOrdersByPositionThenIdAndCleansRecords) {
  put_synced({});
  // The name is one character over the limit of 80, and a negative version is read as 0.
  Json a = remote_set("a", std::string(81, 'n'), 0, -3);
  a["thumbnail"] = nullptr;
  service_.put(remote_set("b", "B", 2));
  service_.put(remote_set("c", "C", 0));
  service_.put(a);
  Json d = remote_set("d", "D", 1);
  // A thumbnail with a script element is dropped whole, while the rest of the record is kept.
  d["thumbnail"] = "<svg><script/></svg>";
  d["style"] = Json{{"layout", Json{{"aspectPreset", "4:3"}}}};
  service_.put(d);
  sync();
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "c", "d", "b"}));
  const ChartTemplatesStore store = stored();
  EXPECT_EQ(store.templates[0].version, 0u);
  EXPECT_EQ(store.templates[0].thumbnail, "");
  EXPECT_EQ(store.templates[0].name, std::string(80, 'n'));
  EXPECT_EQ(store.templates[2].thumbnail, "");
  EXPECT_EQ(store.templates[2].style, (Json{{"layout.aspect", "4:3"}}));
  // The store had no default, so the first set in the new order becomes it.
  EXPECT_EQ(store.default_id, "a");
}

TEST_F(ChartDefaultsSync, RecordsOfReplies) {
  // One bad record fails the whole reply, and a position with a fraction is refused, not rounded.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {R"({"items":[]})", "chart defaults response has no data"},
      {R"([])", "chart defaults response has no data"},
      {R"({"data":{}})", "invalid type: map, expected a sequence"},
      {R"({"data":[{"id":"a"}]})", "missing field `name`"},
      {R"({"data":["a"]})", "invalid type: string \"a\", expected struct RemoteSet"},
      {R"({"data":[{"id":"a","name":"A","position":1.5}]})", "invalid type: floating point `1.5`, expected i64"},
  };
  for (const auto& [body, error] : bad) {
    SCOPED_TRACE(body);
    auto parsed = chart_defaults_parse_sets(Json::parse(body));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), error);
  }
  // An unparsable reply is logged and changes nothing.
  put_synced({synced("a", "Brand", 1)});
  // The bytes of the file are compared, so that a failed parse cannot alter even a field the other
  // checks would miss.
  const auto before = read(store_path());
  fake_.script("GET", "/api/chart-defaults", {.body = R"({"data":{}})"});
  testing::LogCapture log;
  sync();
  EXPECT_TRUE(log.contains("[chart-defaults] invalid type: map, expected a sequence"));
  EXPECT_EQ(read(store_path()), before);
}

// The service holds s1 with version 2 and the store sends it with version 0, so the POST is
// refused with 422. As the store has never been synced, the service's list is taken and nothing is
// logged.
TEST_F(ChartDefaultsSync, FirstSyncClashAdoptsTheServiceList) {
  service_.put(remote_set("s1", "Brand", 0, 2));
  service_.put(remote_set("s2", "Other", 1, 1));
  // A never-synced store whose set the service already holds.
  ChartTemplatesStore store = chart_templates_store_empty();
  // No owner and no dirty ids are set here, yet the set is still posted by the first sync.
  store.seeded = true;
  store.templates = {set("s1", "Brand here")};
  put_store(store);
  testing::LogCapture log;
  sync();
  EXPECT_EQ(requests("POST", "/api/chart-defaults/sync"), 1u);
  EXPECT_EQ(ids(), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(stored().templates[0].name, "Brand");
  EXPECT_FALSE(chart_templates_has_pending(stored()));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  // With a removal pending it is no clash: logged, and everything stays pending.
  ChartTemplatesStore removal = stored();
  removal.templates = {set("s1", "Brand here")};
  removal.dirty_ids = {"s1"};
  // Adopting the service's list here would lose the removal of "x", so the refusal is treated as
  // an ordinary failure.
  removal.deleted_ids = {"x"};
  put_store(removal);
  sync();
  EXPECT_TRUE(log.contains(failed_line("422 Unprocessable Entity {\"message\":\"Set Already Exists\"}")));
  EXPECT_EQ(stored().deleted_ids, (std::vector<std::string>{"x"}));

  store.dirty_ids = {"s1"};
  // The words are matched without regard to case, but both the 422 and "already exists" must be
  // there.
  EXPECT_TRUE(chart_defaults_first_sync_clash(store, "422 Unprocessable Entity ALREADY EXISTS"));
  EXPECT_FALSE(chart_defaults_first_sync_clash(store, "400 Bad Request already exists"));
  EXPECT_FALSE(chart_defaults_first_sync_clash(store, "422 Unprocessable Entity exists"));
  // The set s3 is not among the dirty ids, so not every set is pending and the store no longer
  // counts as a first sync.
  store.templates.push_back(set("s3", "Synced"));
  EXPECT_FALSE(chart_defaults_first_sync_clash(store, "422 x already exists"));
}

TEST_F(ChartDefaultsSync, ConflictOnASharedSetTakesTheServiceVersion) {
  ChartTemplate org = synced("org", "Org renamed here", 1, true);
  put_synced({org});
  mark_dirty({"org"});
  // The store sends version 1 against the service's 2, which the fake refuses with 409 because the
  // set is shared.
  service_.put(remote_set("org", "Org", 0, 2, true));
  // The ticket grows when another sync is scheduled, so an unchanged number shows that none was.
  const uint64_t ticket = chart_defaults_sync_ticket().load();
  sync();
  EXPECT_EQ(stored().templates[0].name, "Org");
  EXPECT_EQ(stored().templates[0].version, 2u);
  EXPECT_FALSE(chart_templates_has_pending(stored()));
  const auto conflicts = payloads("chart-templates-conflict");
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0], (Json{{"id", "org"}, {"version", 2}}));
  EXPECT_EQ(events("chart-templates-changed"), 1u);
  EXPECT_EQ(chart_defaults_sync_ticket().load(), ticket);  // nothing left to send
}

TEST_F(ChartDefaultsSync, ConflictKeepsTheOtherLocalChanges) {
  put_synced({synced("org", "Org renamed here", 1, true), synced("b", "Report", 1), set("mine", "Mine")});
  ChartTemplatesStore store = stored();
  store.templates[1].name = "Report renamed";
  // Has to be written before mark_dirty, which reads the store from disk and would otherwise lose
  // the new name.
  put_store(store);
  mark_dirty({"org", "b", "mine"}, {"old"});
  service_.put(remote_set("org", "Org", 0, 2, true));
  service_.put(remote_set("b", "Report", 1, 5));
  service_.put(remote_set("old", "Old", 2, 1));
  const uint64_t ticket = chart_defaults_sync_ticket().load();
  sync();
  // The conflicting set is the service's; the others keep their local change and stay pending.
  EXPECT_EQ(ids(), (std::vector<std::string>{"org", "b", "mine"}));
  store = stored();
  EXPECT_EQ(store.templates[0].name, "Org");
  EXPECT_EQ(store.templates[1].name, "Report renamed");
  // The renamed set keeps its local name but takes the service's version 5, so the next POST sends
  // the current number.
  EXPECT_EQ(store.templates[1].version, 5u);
  EXPECT_EQ(store.dirty_ids, (std::vector<std::string>{"b", "mine"}));
  // The fake refuses the request as a whole and removes nothing, so the removal of "old" has to be
  // sent again.
  EXPECT_EQ(store.deleted_ids, (std::vector<std::string>{"old"}));
  EXPECT_EQ(payloads("chart-templates-conflict"), (std::vector<Json>{Json{{"id", "org"}, {"version", 2}}}));
  EXPECT_EQ(chart_defaults_sync_ticket().load(), ticket + 1);

  // The next sync sends them and they survive.
  pass_debounce(1);
  ASSERT_TRUE(eventually([&] { return service_.sync_bodies().size() == 2 && !chart_templates_has_pending(stored()); }));
  EXPECT_EQ(service_.sync_bodies()[1]["deleted_ids"], Json::array({"old"}));
  EXPECT_EQ(ids(), (std::vector<std::string>{"org", "b", "mine"}));
  EXPECT_EQ(stored().templates[1].name, "Report renamed");
  // The service raises its version 5 by one for the accepted rename; "mine" is new to it and
  // starts at 1.
  EXPECT_EQ(stored().templates[1].version, 6u);
  EXPECT_EQ(stored().templates[2].version, 1u);
}

TEST_F(ChartDefaultsSync, ASecondConflictAdoptsAndLogsWhatWasDropped) {
  put_synced({synced("org", "Org here", 1, true), set("mine", "Mine")});
  mark_dirty({"org", "mine"});
  service_.put(remote_set("org", "Org", 0, 2, true));
  // The script answers both POSTs with 409, the second one even though "org" is no longer among
  // the sets sent.
  fake_.script("POST", "/api/chart-defaults/sync", {.status = 409, .body = "stale"});
  testing::LogCapture log;
  sync();
  EXPECT_EQ(ids(), (std::vector<std::string>{"org", "mine"}));
  pass_debounce(1);
  // After the second refusal no shared set is left to blame, so the service's list is adopted
  // whole and "Mine" is lost, which is why the log has to name it.
  ASSERT_TRUE(eventually([&] { return requests("POST", "/api/chart-defaults/sync") == 2 && ids().size() == 1; }));
  EXPECT_TRUE(eventually([&] { return log.contains("[chart-defaults] refused again; local changes dropped: \"Mine\""); }));
  EXPECT_FALSE(chart_templates_has_pending(stored()));
  EXPECT_EQ(payloads("chart-templates-conflict").size(), 1u);  // only the first names the shared set
}

TEST_F(ChartDefaultsSync, ConflictAfterALocalChangeMergesVersionsAndTriesAgain) {
  put_synced({synced("org", "Org here", 1, true)});
  mark_dirty({"org"});
  service_.put(remote_set("org", "Org", 0, 2, true));
  // The save lands before the 409 is sent, so the store has changed by the time the sync handles
  // the conflict.
  service_.on_sync([&] {
    ASSERT_TRUE(chart_templates_save(app(), std::nullopt, "Late", Json::object(), std::nullopt).has_value());
  });
  sync();
  const ChartTemplatesStore store = stored();
  // The local name stays and only the version moves from 1 to 2, so the next attempt is no longer
  // stale. Both "org" and "Late" stay pending and no conflict is reported.
  EXPECT_EQ(store.templates[0].name, "Org here");
  EXPECT_EQ(store.templates[0].version, 2u);
  EXPECT_EQ(store.dirty_ids.size(), 2u);
  EXPECT_TRUE(payloads("chart-templates-conflict").empty());
}

TEST_F(ChartDefaultsSync, UserWithoutAnIntegerIdSyncsNothing) {
  put_synced({synced("a", "Brand", 1)});
  // Only a non-negative JSON integer is taken as an id: 7.0 and 1e1 are whole numbers in value but
  // are written as floating point.
  for (const char* user : {R"({"id": 7.0})", R"({"id": 1e1})", R"({"id": "7"})", R"({"id": -1})", R"({"name": "x"})",
                           R"([7])"}) {
    SCOPED_TRACE(user);
    fake_.clear_log();
    fake_.script("GET", "/api/user", {.body = user});
    testing::LogCapture log;
    sync();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[chart-defaults] chart defaults: signed-in user has no id"}));
    // The sync stops after asking for the user, since without an id it cannot tell whose store
    // this is.
    EXPECT_EQ(fake_.requests().size(), 1u);
  }
  fake_.script("GET", "/api/user", {.status = 401, .body = "{}"});
  testing::LogCapture log;
  sync();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[chart-defaults] 401 Unauthorized {}"}));
}

TEST_F(ChartDefaultsSync, SignedOutSendsAndLogsNothing) {
  home_.env().unset("HALVESTROM_SESSION_TOKEN");
  // The application is built again once the token is gone, so that it starts with a new session
  // state.
  make_app();
  put_synced({synced("a", "Brand", 1)});
  mark_dirty({"a"});
  testing::LogCapture log;
  sync();
  EXPECT_TRUE(fake_.requests().empty());
  EXPECT_TRUE(log.lines().empty());
  // The request itself does report the signed-out state; it is the sync that keeps quiet about it.
  auto request = chart_defaults_request(app(), "/api/user", std::nullopt);
  ASSERT_FALSE(request.has_value());
  EXPECT_EQ(request.error(), "signed out");
}

TEST_F(ChartDefaultsSync, FailuresAreLoggedAndChangesStayPending) {
  put_synced({synced("a", "Brand", 1)});
  mark_dirty({"a"});
  std::string body;
  for (int i = 0; i < 300; ++i) body += "\xc3\xa9";
  fake_.script("POST", "/api/chart-defaults/sync", {.status = 500, .body = body});
  testing::LogCapture log;
  sync();
  std::string cut;
  // The reply's text is cut to 240 characters, not bytes: each of these takes two bytes, so 480
  // bytes remain and no character is split.
  for (int i = 0; i < 240; ++i) cut += "\xc3\xa9";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{failed_line("500 Internal Server Error " + cut)}));
  EXPECT_TRUE(chart_templates_has_pending(stored()));

  log.clear();
  fake_.script("POST", "/api/chart-defaults/sync", {.status = 599, .body = ""});
  sync();
  // The space at the end stays because it divides the status from a body that is empty here.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{failed_line("599 <unknown status code> ")}));

  // Nobody answers.
  log.clear();
  fake_.script("POST", "/api/chart-defaults/sync", {.body = "", .drop = true});
  sync();
  ASSERT_EQ(log.lines().size(), 1u);
  // Only the start is compared, as the rest is the text of the connection error.
  EXPECT_TRUE(log.lines()[0].starts_with(failed_line(""))) << log.lines()[0];
  EXPECT_TRUE(chart_templates_has_pending(stored()));
}

TEST_F(ChartDefaultsSync, AnotherAccountGetsItsOwnStore) {
  put_synced({synced("a", "Brand", 1)});
  // Kept to show that switching accounts sets the first user's store aside byte for byte.
  const std::string seven = *read(store_path());
  service_.set_user(Json{{"id", 9}});
  service_.put(remote_set("n", "Nine's", 0));
  sync();
  EXPECT_EQ(*read(stash_path(7)), seven);
  EXPECT_EQ(stored().owner_id, 9u);
  EXPECT_EQ(ids(), (std::vector<std::string>{"n"}));
  EXPECT_EQ(events("chart-templates-changed"), 2u);  // the switch, then the adoption
}

}  // namespace
}  // namespace pelnor::chart_defaults_test
