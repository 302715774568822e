// The pages' chart-defaults commands: their changes, replies and texts; a failure leaves the file
// as it was, sends no event and schedules no sync.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "chart_defaults_fixture.h"
#include "tests/app/command_call.h"
#include "commands/table.h"
#include "templates/template_store.h"

namespace pelnor::chart_defaults_test {
namespace {

// Drives the chart-defaults commands against a store file, first as direct calls and at the end by
// name through the command table. A test puts a store in place, takes a snapshot with remember(),
// runs a command and then compares file, event count and sync ticket with that snapshot. Commands
// build on each other's results within a test, so the snapshot has to be taken again after a
// successful write and before the next comparison.
class ChartDefaultsCommands : public ChartDefaultsFixture {
 protected:
  // Three sets, Brand first; Org is shared.
  void put_three() {
    ChartTemplatesStore store = chart_templates_store_empty();
    store.seeded = true;
    // Agrees with the first set in the list, the state that removing and reordering are expected
    // to restore.
    store.default_id = "a";
    store.owner_id = 7;
    store.templates = {set("a", "Brand", Json{{"title.size", 20}}), set("b", "Report"), set("org", "Org")};
    // This flag is what makes removal answer that the organization set stays; together with the
    // version below it also shows what a save must leave alone.
    store.templates[2].shared = true;
    store.templates[2].version = 3;
    put_store(store);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // Taken from the store and not from a command's reply, so the order checked is the one that
    // was kept.
    for (const auto& t : stored().templates) out.push_back(t.name);
    return out;
  }
  // A command that must fail with `text` and leave everything as it was.
  void expect_refused(const base::Result<ChartTemplatesList>& result, const std::string& text) {
    // A fatal failure leaves this helper but not the calling test, which goes on with its next
    // line.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), text);
    // Compares the whole content, so a refused command may not even rewrite the same sets in
    // another form. Two missing files count as equal.
    EXPECT_EQ(read(store_path()), before_);
    EXPECT_EQ(events("chart-templates-changed"), events_before_);
    EXPECT_EQ(chart_defaults_sync_ticket().load(), ticket_before_);
  }
  void remember() {
    // Empty if there is no store file yet.
    before_ = read(store_path());
    events_before_ = events("chart-templates-changed");
    // The ticket is reached without the app, so tests work with the difference to this value and
    // not with a fixed number.
    ticket_before_ = chart_defaults_sync_ticket().load();
  }
  // A successful write: one more event and one more scheduled sync.
  void expect_written() {
    // Exactly one: a command that announced its change twice would fail here as well.
    EXPECT_EQ(events("chart-templates-changed"), events_before_ + 1);
    EXPECT_EQ(chart_defaults_sync_ticket().load(), ticket_before_ + 1);
  }

  std::optional<std::string> before_;
  std::size_t events_before_ = 0;
  uint64_t ticket_before_ = 0;
};

TEST_F(ChartDefaultsCommands, ListRepliesWithTheFirstSetAsDefault) {
  auto empty = chart_templates_list(app());
  ASSERT_TRUE(empty.has_value());
  // The reply has an empty string where the store itself has no default at all.
  EXPECT_EQ(empty->default_id, "");
  EXPECT_TRUE(empty->templates.empty());
  EXPECT_FALSE(read(store_path()));  // listing writes nothing

  put_three();
  ChartTemplatesStore store = stored();
  store.default_id = "b";  // the reply names the first set, not this member
  put_store(store);
  auto listed = chart_templates_list(app());
  EXPECT_EQ(listed->default_id, "a");
  EXPECT_EQ(listed->templates.size(), 3u);
  // The first 60 characters end inside "builtin", which is enough to fix the order of the leading
  // members.
  EXPECT_EQ(base::json::write(chart_templates_list_to_json(*listed)).substr(0, 60),
            R"({"default_id":"a","templates":[{"id":"a","name":"Brand","bui)");
}

TEST_F(ChartDefaultsCommands, SaveAddsAndChangesSets) {
  put_three();
  remember();
  // Each argument needs tidying: blanks around the name and the thumbnail, a size given as text,
  // and a style key outside the catalogue.
  auto added = chart_templates_save(app(), std::nullopt, "  Quarterly  ",
                                    Json{{"title.size", "30"}, {"unknown", 1}}, "  <svg></svg> ");
  ASSERT_TRUE(added.has_value()) << added.error();
  expect_written();
  ChartTemplatesStore store = stored();
  ASSERT_EQ(store.templates.size(), 4u);
  // Refers into store, so it must not be used once store is read again further down.
  const ChartTemplate& made = store.templates.back();
  EXPECT_EQ(made.name, "Quarterly");
  EXPECT_EQ(made.style, (Json{{"title.size", 30}}));
  EXPECT_EQ(made.thumbnail, "<svg></svg>");
  EXPECT_EQ(made.version, 0u);
  EXPECT_FALSE(made.shared);
  EXPECT_EQ(made.id.size(), 36u);
  // In the 8-4-4-4-12 text form of a UUID, index 14 (8 + 1 + 4 + 1) is the version digit, so this
  // asks for a random, version 4 id.
  EXPECT_EQ(made.id[14], '4');
  // Just the new set is marked; the three around it were not changed.
  EXPECT_EQ(store.dirty_ids, (std::vector<std::string>{made.id}));
  EXPECT_EQ(store.default_id, "a");  // untouched
  EXPECT_EQ(added->templates.back(), made);

  // Changed by id under other capitals: name and style change, place, version and sharing stay;
  // a thumbnail that is not SVG keeps the old one.
  remember();
  // The set's own name in other capitals does not count as taken, because a set is not compared
  // with itself.
  auto changed = chart_templates_save(app(), std::string("org"), "ORG", Json{{"legend.visible", true}}, "<png>");
  ASSERT_TRUE(changed.has_value()) << changed.error();
  expect_written();
  store = stored();
  EXPECT_EQ(store.templates[2].name, "ORG");
  EXPECT_EQ(store.templates[2].style, (Json{{"legend.visible", true}}));
  EXPECT_TRUE(store.templates[2].shared);
  // Saving does not raise the version; the change is recorded through dirty_ids.
  EXPECT_EQ(store.templates[2].version, 3u);
  EXPECT_EQ(store.dirty_ids.back(), "org");

  // A new set whose thumbnail is refused has none; a long name is cut to 80 characters.
  const std::string long_name(90, 'n');
  // The test for SVG minds capitals, so "<SVG>" is refused. A null style is accepted and stored as
  // an empty object.
  ASSERT_TRUE(chart_templates_save(app(), std::nullopt, long_name, Json(nullptr), "<SVG>").has_value());
  EXPECT_EQ(stored().templates.back().name, std::string(80, 'n'));
  EXPECT_EQ(stored().templates.back().thumbnail, "");
  EXPECT_EQ(stored().templates.back().style, Json::object());
}

TEST_F(ChartDefaultsCommands, SaveRefusals) {
  put_three();
  remember();
  // The name is trimmed before it is checked, so blanks and tabs alone count as no name.
  expect_refused(chart_templates_save(app(), std::nullopt, " \t ", Json::object(), std::nullopt),
                 "Give the template a name.");
  // The message quotes the name as typed, without its blanks, and not the stored "Brand" it
  // collides with.
  expect_refused(chart_templates_save(app(), std::nullopt, "  bRAND ", Json::object(), std::nullopt),
                 "A chart template named \"bRAND\" already exists.");
  // Changing a set is held to the same rule: "b" may not take the name of "a".
  expect_refused(chart_templates_save(app(), std::string("b"), "brand", Json::object(), std::nullopt),
                 "A chart template named \"brand\" already exists.");
  // The name is free, so the refusal is due to the id alone; an unknown id does not create a new
  // set.
  expect_refused(chart_templates_save(app(), std::string("gone"), "Fresh", Json::object(), std::nullopt),
                 "That template is no longer saved.");
  // Only A-Z fold: a name differing in an accented capital is another name.
  ASSERT_TRUE(chart_templates_save(app(), std::nullopt, "\xc3\x89t\xc3\xa9", Json::object(), std::nullopt));
  ASSERT_TRUE(chart_templates_save(app(), std::nullopt, "\xc3\xa9t\xc3\xa9", Json::object(), std::nullopt));

  // A just removed set cannot be saved by its id.
  ASSERT_TRUE(chart_templates_remove(app(), "b"));
  // Three writes have succeeded since the last snapshot, so the old one no longer describes the
  // file.
  remember();
  expect_refused(chart_templates_save(app(), std::string("b"), "New name", Json::object(), std::nullopt),
                 "That template is no longer saved.");
}

TEST_F(ChartDefaultsCommands, RemoveKeepsOneAndTheOrganisationSet) {
  put_three();
  // Document templates that name the sets lose their own references; inherited ones stay.
  TemplateLists refs;
  // The references are spread so that removing "a" must clear this one, leave the deck's own "b"
  // and leave the inherited "a".
  refs.blank_chart_defaults_id = "a";
  GoogleTemplate deck;
  deck.kind = "gslides";
  deck.id = "g";
  deck.chart_defaults_id = "b";
  deck.inherited_chart_defaults_id = "a";
  refs.slides.push_back(deck);
  // Saved before remember(), so that the snapshot describes the state just before the removal.
  ASSERT_TRUE(template_store(app()).save(refs).has_value());
  remember();
  auto removed = chart_templates_remove(app(), "a");
  ASSERT_TRUE(removed.has_value()) << removed.error();
  expect_written();
  // With the first set gone, the next in line becomes the default, in the reply and in the store.
  EXPECT_EQ(removed->default_id, "b");
  ChartTemplatesStore store = stored();
  EXPECT_EQ(store.default_id, "b");
  // Remembers the removed id, which is no longer found among the sets.
  EXPECT_EQ(store.deleted_ids, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(template_store(app()).load()->blank_chart_defaults_id.has_value());
  EXPECT_EQ(template_store(app()).load()->slides[0].chart_defaults_id, "b");
  EXPECT_EQ(template_store(app()).load()->slides[0].inherited_chart_defaults_id, "a");

  remember();
  expect_refused(chart_templates_remove(app(), "org"), "The organization set stays in the list.");
  // A second removal is refused and so does not add "a" to deleted_ids again.
  expect_refused(chart_templates_remove(app(), "a"), "That template is no longer saved.");
  // Leaves the shared set alone in the list for the next checks.
  ASSERT_TRUE(chart_templates_remove(app(), "b"));
  remember();
  // Only the shared set is left: it stays, whatever the id.
  expect_refused(chart_templates_remove(app(), "org"), "The organization set stays in the list.");
  // Shows the order of the checks: the shared set is recognised first, then the last set is
  // protected, and an unknown id is reported just when more than one set is left. Hence "nope"
  // gets this text here, while "a" was called no longer saved when two sets remained.
  expect_refused(chart_templates_remove(app(), "nope"), "Keep at least one set of chart defaults.");
  EXPECT_EQ(stored().deleted_ids, (std::vector<std::string>{"a", "b"}));
  // The deck named "b" as its own set, so this reference went with the removal of "b".
  EXPECT_FALSE(template_store(app()).load()->slides[0].chart_defaults_id.has_value());

  // An own only set, and no sets at all.
  ChartTemplatesStore one = chart_templates_store_empty();
  one.templates = {set("x", "X")};
  put_store(one);
  remember();
  expect_refused(chart_templates_remove(app(), "nope"), "Keep at least one set of chart defaults.");
  expect_refused(chart_templates_remove(app(), "x"), "Keep at least one set of chart defaults.");
  // An empty store gives the same text as a single set, not the one about an unknown id.
  put_store(chart_templates_store_empty());
  remember();
  expect_refused(chart_templates_remove(app(), "x"), "Keep at least one set of chart defaults.");

  // A dirty set removed is no longer dirty; its id waits once in deleted_ids.
  put_three();
  // Saving under its unchanged name is allowed and puts "b" into dirty_ids, which the removal then
  // has to undo.
  ASSERT_TRUE(chart_templates_save(app(), std::string("b"), "Report", Json::object(), std::nullopt));
  ASSERT_TRUE(chart_templates_remove(app(), "b"));
  EXPECT_TRUE(stored().dirty_ids.empty());
  EXPECT_EQ(stored().deleted_ids, (std::vector<std::string>{"b"}));
}

TEST_F(ChartDefaultsCommands, ReorderTakesEverySetOnce) {
  put_three();
  remember();
  const std::string refused = "The list has to include each of your chart defaults once.";
  // One case each for a missing id, a repeated id in a list of the right length, an id in other
  // capitals, and a list that is complete but too long. The repeated id shows that comparing
  // lengths would not be enough.
  expect_refused(chart_templates_reorder(app(), {"a", "b"}), refused);
  expect_refused(chart_templates_reorder(app(), {"a", "b", "b"}), refused);
  expect_refused(chart_templates_reorder(app(), {"a", "b", "B"}), refused);
  expect_refused(chart_templates_reorder(app(), {"a", "b", "org", "a"}), refused);

  auto reordered = chart_templates_reorder(app(), {"org", "a", "b"});
  ASSERT_TRUE(reordered.has_value()) << reordered.error();
  expect_written();
  EXPECT_EQ(reordered->default_id, "org");
  EXPECT_EQ(names(), (std::vector<std::string>{"Org", "Brand", "Report"}));
  // All three sets change place here, and they are marked in their new order.
  EXPECT_EQ(stored().dirty_ids, (std::vector<std::string>{"org", "a", "b"}));
  // The default follows the new first set in the store too, not just in the reply.
  EXPECT_EQ(stored().default_id, "org");

  // No sets and no ids: written all the same.
  put_store(chart_templates_store_empty());
  remember();
  // An empty order matches an empty store, so it counts as a success and, as checked below, as a
  // full write with event and sync.
  ASSERT_TRUE(chart_templates_reorder(app(), {}).has_value());
  expect_written();
  EXPECT_EQ(stored().default_id, std::nullopt);
}

TEST_F(ChartDefaultsCommands, DuplicateFindsAFreeCopyName) {
  put_three();
  remember();
  // An unknown id is refused before anything is added.
  expect_refused(chart_templates_duplicate(app(), "nope"), "That template is no longer saved.");
  ASSERT_TRUE(chart_templates_duplicate(app(), "a").has_value());
  expect_written();
  ASSERT_TRUE(chart_templates_duplicate(app(), "a").has_value());
  // Copies go to the end of the list and not next to their original. The first has no number, and
  // counting starts at 2.
  EXPECT_EQ(names(), (std::vector<std::string>{"Brand", "Report", "Org", "Brand copy", "Brand copy 2"}));
  const ChartTemplatesStore store = stored();
  EXPECT_EQ(store.templates[3].style, (Json{{"title.size", 20}}));
  // The copies share a style but get ids of their own; with the same id, one could not be saved or
  // removed without the other.
  EXPECT_NE(store.templates[3].id, store.templates[4].id);
  EXPECT_EQ(store.dirty_ids, (std::vector<std::string>{store.templates[3].id, store.templates[4].id}));
  EXPECT_EQ(store.default_id, "a");

  // A copy of a copy, and names compared with A-Z folded.
  ASSERT_TRUE(chart_templates_save(app(), std::nullopt, "report COPY", Json::object(), std::nullopt));
  ASSERT_TRUE(chart_templates_duplicate(app(), "b").has_value());
  EXPECT_EQ(names().back(), "Report copy 2");
}

TEST_F(ChartDefaultsCommands, DuplicateOfAnEightyCharacterNameEnds) {
  ChartTemplatesStore store = chart_templates_store_empty();
  // The first character takes two bytes, so the name has 81 bytes and a limit counted in bytes
  // would give other results.
  const std::string name = "\xc3\xa9" + std::string(79, 'x');  // 80 characters
  store.templates = {set("a", name)};
  put_store(store);
  ASSERT_TRUE(chart_templates_duplicate(app(), "a").has_value());
  ASSERT_TRUE(chart_templates_duplicate(app(), "a").has_value());
  const auto all = names();
  ASSERT_EQ(all.size(), 3u);
  // The name is shortened to make room for the ending: 1 + 74 + 5 = 80 characters here and 1 + 72
  // + 7 = 80 below. If the ending were added first and the whole then cut to 80, each attempt
  // would give the original name again and the search for a free one would not end.
  EXPECT_EQ(all[1], "\xc3\xa9" + std::string(74, 'x') + " copy");
  EXPECT_EQ(all[2], "\xc3\xa9" + std::string(72, 'x') + " copy 2");
  EXPECT_EQ(base::scalar_count(all[1]), 80u);
  EXPECT_EQ(base::scalar_count(all[2]), 80u);
}

TEST_F(ChartDefaultsCommands, EnsureFirstSeedsOnce) {
  ChartTemplatesStore store = chart_templates_store_empty();
  // The store has a set but is not marked as seeded. The name is in small letters to show that
  // "Default 1" counts as taken.
  store.templates = {set("d1", "default 1")};
  put_store(store);
  remember();
  // The style comes in the nested layout and is stored in the flat form, as font.family.
  auto first = chart_templates_ensure_first(app(), Json{{"house_style", Json{{"fontFamily", "Inter"}}}}, "<svg/>");
  ASSERT_TRUE(first.has_value()) << first.error();
  expect_written();
  store = stored();
  ASSERT_EQ(store.templates.size(), 2u);
  // The new set goes to the front, which also makes it the default, and takes the first free
  // number.
  EXPECT_EQ(store.templates[0].name, "Default 2");
  EXPECT_EQ(store.templates[0].style, (Json{{"font.family", "Inter"}}));
  EXPECT_EQ(store.templates[0].thumbnail, "<svg/>");
  EXPECT_TRUE(store.seeded);
  EXPECT_EQ(store.default_id, store.templates[0].id);
  EXPECT_EQ(first->default_id, store.templates[0].id);
  // The set that was moved back by one place is not marked.
  EXPECT_EQ(store.dirty_ids, (std::vector<std::string>{store.templates[0].id}));

  // Seeded: the list as it is, nothing written, no event, no sync.
  remember();
  // The seeded flag decides: once it is set, the call turns into a plain listing and ignores the
  // style it is given.
  auto again = chart_templates_ensure_first(app(), Json::object(), std::nullopt);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->templates.size(), 2u);
  EXPECT_EQ(read(store_path()), before_);
  EXPECT_EQ(events("chart-templates-changed"), events_before_);
  EXPECT_EQ(chart_defaults_sync_ticket().load(), ticket_before_);

  // A never-seeded empty store gets Default 1.
  put_store(chart_templates_store_empty());
  // A null style is enough to seed; it does not count as a missing argument.
  ASSERT_TRUE(chart_templates_ensure_first(app(), Json(nullptr), std::nullopt).has_value());
  EXPECT_EQ(names(), (std::vector<std::string>{"Default 1"}));
}

TEST_F(ChartDefaultsCommands, AGarbageFileIsKeptAsideAndListsEmpty) {
  // Cannot be read as a store; listing treats it as an empty one instead of failing.
  write(store_path(), "\x01garbage");
  auto listed = chart_templates_list(app());
  ASSERT_TRUE(listed.has_value());
  EXPECT_TRUE(listed->templates.empty());
  EXPECT_EQ(read(store_path()), "\x01garbage");  // reading changes nothing
  // The first write is what moves the unreadable file aside, before the new store takes its name.
  ASSERT_TRUE(chart_templates_save(app(), std::nullopt, "Brand", Json::object(), std::nullopt).has_value());
  EXPECT_EQ(names(), (std::vector<std::string>{"Brand"}));
  bool kept = false;
  // Looks for the beginning of the name, because what follows the last hyphen is not fixed here.
  for (const auto& entry : std::filesystem::directory_iterator(home_.app_data()))
    kept = kept || entry.path().filename().string().starts_with("chart-templates.json.unreadable-");
  EXPECT_TRUE(kept);
}

TEST_F(ChartDefaultsCommands, StoreFailureLeavesNoEventAndNoSync) {
  // A file stands where the app data folder would be.
  write(home_.app_data(), "not a folder");
  remember();
  // The calls run in the order listed, before any result is checked, so the counts at the end
  // cover all six.
  const std::vector<base::Result<ChartTemplatesList>> results = {
      chart_templates_list(app()),
      chart_templates_save(app(), std::nullopt, "New", Json::object(), std::nullopt),
      chart_templates_remove(app(), "a"),
      chart_templates_reorder(app(), {}),
      chart_templates_duplicate(app(), "a"),
      chart_templates_ensure_first(app(), Json::object(), std::nullopt),
  };
  for (const auto& result : results) {
    ASSERT_FALSE(result.has_value());
    // Just the beginning is compared, since the rest depends on the cause. Removing or duplicating
    // the unknown "a" gives this text too, so the store is read before ids are checked.
    EXPECT_TRUE(result.error().starts_with("Could not store chart templates: ")) << result.error();
  }
  EXPECT_EQ(*read(home_.app_data()), "not a folder");
  EXPECT_EQ(events("chart-templates-changed"), events_before_);
  EXPECT_EQ(chart_defaults_sync_ticket().load(), ticket_before_);
}

TEST_F(ChartDefaultsCommands, APoisonedStoreLockStillServes) {
  put_three();
  // Marks the lock as if a holder had failed; commands are expected to go on working with it.
  chart_templates_lock().poison();
  auto listed = chart_templates_list(app());
  auto saved = chart_templates_save(app(), std::nullopt, "After", Json::object(), std::nullopt);
  // Comes before the assertions, because a failed one leaves the test at once, and the lock is
  // reached without the app, so it could stay poisoned for later tests.
  chart_templates_lock().clear_poison();
  ASSERT_TRUE(listed.has_value());
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(saved->templates.size(), 4u);
}

}  // namespace
}  // namespace pelnor::chart_defaults_test

namespace pelnor::chart_defaults_test {
namespace {

// The six page commands of the command table: arguments read by key, replies in the compact
// declared-order form.
TEST_F(ChartDefaultsCommands, PageCommandsAnswerTheOrderedList) {
  const commands::CommandTable& table = commands::command_table();
  // Takes the arguments as one JSON object, as a page would send them, and runs the command
  // through the table by its name.
  auto call = [&](std::string name, Json args) { return testing::call_command(table, app(), std::move(name), std::move(args)); };

  // The thumbnail key may be left out, and a style of null is accepted as long as its key is
  // there.
  platform::Reply first = call("chart_templates_ensure_first", Json{{"style", nullptr}});
  ASSERT_TRUE(first.ok) << first.json;
  const std::string id = first.value()["default_id"];
  // The whole text is compared to fix the order of the members. A set without a thumbnail has no
  // such member at all, instead of an empty one.
  EXPECT_EQ(first.json, R"({"default_id":")" + id + R"(","templates":[{"id":")" + id +
                            R"(","name":"Default 1","builtin":false,"style":{},"shared":false,"version":0}]})");
  // An id of null means the same as no id: a new set is made.
  platform::Reply saved = call("chart_templates_save", Json{{"name", "Brand"}, {"style", {{"title.size", 9}}},
                                                             {"thumbnail", "<svg/>"}, {"id", nullptr}});
  ASSERT_TRUE(saved.ok) << saved.json;
  // Index 1, because a new set is added behind the seeded "Default 1".
  const std::string brand = saved.value()["templates"][1]["id"];
  // With a thumbnail, its member stands between style and shared.
  EXPECT_NE(saved.json.find(R"("style":{"title.size":9},"thumbnail":"<svg/>","shared":false)"), std::string::npos);
  EXPECT_TRUE(call("chart_templates_duplicate", Json{{"id", brand}}).ok);
  // Puts brand in front, so that it becomes the default when the seeded set is removed next. The
  // copy's id is taken from the store, where it stands last.
  EXPECT_TRUE(call("chart_templates_reorder", Json{{"ids", Json::array({brand, id, stored().templates[2].id})}}).ok);
  EXPECT_EQ(call("chart_templates_remove", Json{{"id", id}}).value()["default_id"], brand);
  // Seeded, saved and duplicated make three sets, less the one removed.
  EXPECT_EQ(call("chart_templates_list", Json::object()).value()["templates"].size(), 2u);

  struct Refusal {
    std::string name;
    Json args;
    std::string error;
  };
  // The first two fail while the arguments are read, and their texts name the argument and the
  // command; the third has valid arguments and gets the command's own text unchanged. Leaving out
  // style is an error although null is not.
  const Refusal refusals[] = {
      {"chart_templates_save", Json{{"name", "X"}},
       "invalid args `style` for command `chart_templates_save`: command chart_templates_save missing required key style"},
      {"chart_templates_reorder", Json{{"ids", "a"}},
       "invalid args `ids` for command `chart_templates_reorder`: invalid type: string \"a\", expected a sequence"},
      {"chart_templates_reorder", Json{{"ids", Json::array({brand})}},
       "The list has to include each of your chart defaults once."},
  };
  for (const Refusal& r : refusals) {
    const platform::Reply reply = call(r.name, r.args);
    EXPECT_FALSE(reply.ok);
    // A failed reply carries its text as a JSON string, so it is compared as a value and not with
    // the raw reply.
    EXPECT_EQ(reply.value(), Json(r.error)) << r.name;
  }
}

}  // namespace
}  // namespace pelnor::chart_defaults_test
