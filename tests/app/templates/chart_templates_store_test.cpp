// The chart-defaults store file: its form, what makes it unreadable, thumbnails, pending changes
// and the per-account stash files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chart_defaults_fixture.h"

namespace pelnor::chart_defaults_test {
namespace {

namespace fs = std::filesystem;

class ChartDefaultsStore : public ChartDefaultsFixture {};

TEST_F(ChartDefaultsStore, EmptyObjectReadsAsVersionZeroAndWritesAllSevenMembers) {
  write(store_path(), "{}");
  StoreFile file = StoreFile::read(store_path());
  EXPECT_FALSE(file.unreadable);
  EXPECT_EQ(file.store.version, 0u);
  EXPECT_TRUE(file.store.templates.empty());
  EXPECT_FALSE(file.store.seeded);
  ASSERT_TRUE(file.write().has_value());
  // The comparison is byte for byte, so it fixes the member order, the two-space indent and the
  // lack of a final newline. The version goes from 0 to 1 on write, and the two absent ids are
  // written as null, not left out.
  EXPECT_EQ(*read(store_path()),
            "{\n  \"version\": 1,\n  \"default_id\": null,\n  \"seeded\": false,\n  \"templates\": [],\n"
            "  \"owner_id\": null,\n  \"dirty_ids\": [],\n  \"deleted_ids\": []\n}");
}

TEST_F(ChartDefaultsStore, SetsAreWrittenInTheirOrderAndStylesNormalisedOnRead) {
  ChartTemplatesStore store = chart_templates_store_empty();
  store.default_id = "a";
  store.seeded = true;
  store.templates = {set("a", "Brand", Json{{"title.size", 12}}), set("b", "Report")};
  store.templates[1].thumbnail = "<svg/>";
  store.templates[1].shared = true;
  store.templates[1].version = 4;
  store.owner_id = 7;
  store.dirty_ids = {"a"};
  store.deleted_ids = {"z"};
  put_store(store);
  // An empty thumbnail is left out of the text, as in set a, while an empty style is still written
  // as {} in set b. shared and version are written even when they are false and 0.
  EXPECT_EQ(*read(store_path()), R"({
  "version": 1,
  "default_id": "a",
  "seeded": true,
  "templates": [
    {
      "id": "a",
      "name": "Brand",
      "builtin": false,
      "style": {
        "title.size": 12
      },
      "shared": false,
      "version": 0
    },
    {
      "id": "b",
      "name": "Report",
      "builtin": false,
      "style": {},
      "thumbnail": "<svg/>",
      "shared": true,
      "version": 4
    }
  ],
  "owner_id": 7,
  "dirty_ids": [
    "a"
  ],
  "deleted_ids": [
    "z"
  ]
})");
  EXPECT_EQ(stored(), store);

  // A set read without thumbnail or style: empty thumbnail, the style normalised from null.
  write(store_path(), R"({"templates": [{"id": "x", "name": "X", "style": {"house_style": {"fontFamily": "Inter"}}},
                                        {"id": "y", "name": "Y"}]})");
  const ChartTemplatesStore read_back = stored();
  ASSERT_EQ(read_back.templates.size(), 2u);
  // The nested house_style.fontFamily comes out as the flat key font.family. The extra parentheses
  // keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(read_back.templates[0].style, (Json{{"font.family", "Inter"}}));
  EXPECT_EQ(read_back.templates[1].style, Json::object());
  EXPECT_EQ(read_back.templates[1].thumbnail, "");
}

TEST_F(ChartDefaultsStore, FaultsOfFormMakeTheWholeFileUnreadable) {
  // One fault per text. The number 4294967296 is 2^32, one more than a u32 holds, so it must be
  // refused and not wrapped to 0. The repeated member is refused although both of its values are
  // valid booleans.
  const char* faults[] = {
      R"({"templates": [{"id": "a"}]})",                                   // a set without name
      R"({"templates": [{"name": "A"}]})",                                 // without id
      R"({"templates": [{"id": "a", "name": "A", "thumbnail": null}]})",  // null thumbnail
      R"({"seeded": true, "seeded": false})",                              // repeated member
      R"({"owner_id": -1})",                                               // owner is u64
      R"({"owner_id": "7"})",
      R"({"version": 4294967296})",                                        // version is u32
      R"({"templates": {}})",
      R"([])",
      "{\"templates\": [",
      "garbage",
  };
  for (const char* text : faults) {
    SCOPED_TRACE(text);
    write(store_path(), text);
    StoreFile file = StoreFile::read(store_path());
    EXPECT_TRUE(file.unreadable.has_value());
    // read() hands back an empty store beside the fault instead of the sets it could still parse,
    // so a single bad set costs the whole list.
    EXPECT_EQ(file.store, chart_templates_store_empty());
  }
  // Forms that are tolerated: null for either optional id, members the store does not know, and no
  // file at all.
  write(store_path(), R"({"owner_id": null, "default_id": null, "unknown": [1, {"a": 2}]})");
  EXPECT_FALSE(StoreFile::read(store_path()).unreadable);
  EXPECT_FALSE(StoreFile::read(home_.app_data() / "missing.json").unreadable);
}

TEST_F(ChartDefaultsStore, AnUnreadableFileIsKeptAsideBeforeTheFirstWrite) {
  write(store_path(), "not json");
  testing::LogCapture log;
  StoreFile file = StoreFile::read(store_path());
  ASSERT_TRUE(file.unreadable);
  file.store.templates.push_back(set("a", "A"));
  // The same object is written twice. By the second write the file holds the new store, so keeping
  // it aside again would add a second file and break the count of one below.
  ASSERT_TRUE(file.write().has_value());
  ASSERT_TRUE(file.write().has_value());  // kept aside once
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(home_.app_data())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("chart-templates.json.unreadable-")) {
      ++aside;
      EXPECT_EQ(*read(entry.path()), "not json");
    }
  }
  EXPECT_EQ(aside, 1);
  EXPECT_TRUE(log.contains("[chart-defaults] kept unreadable"));
  EXPECT_EQ(stored().templates.size(), 1u);
}

TEST_F(ChartDefaultsStore, ThumbnailsAreCheckedSvgText) {
  // The tags add 4 + 6 bytes to the 199,990 here, which makes exactly 200,000: still accepted,
  // while one byte more is refused.
  const std::string big(200'000 - 10, 'x');
  struct Case {
    std::string in;
    std::string out;
  };
  // Refused text comes out as an empty string. Outer white space is trimmed; the opening svg tag
  // must be lower case, while a script tag is found in any mix of case. The bare four-character
  // opening passes, so no closing tag is asked for, and the 200,001-byte case falls by its length,
  // not by its ending.
  const std::vector<Case> cases = {
      {" \n<svg viewBox=\"0 0 1 1\"></svg>\t\n", "<svg viewBox=\"0 0 1 1\"></svg>"},
      {"<svg" + big + "</svg>", "<svg" + big + "</svg>"},          // 200,000 bytes
      {"<svg" + big + "</svg>x", ""},                               // 200,001 bytes
      {"<SVG></SVG>", ""},
      {"<sv", ""},
      {"<svg", "<svg"},
      {"<svg><SCRIPT>alert(1)</SCRIPT></svg>", ""},
      {"<svg><ScRiPt src=x></svg>", ""},
      {"<svg onload=\"x\"></svg>", "<svg onload=\"x\"></svg>"},  // pages block inline handlers
      {"<png>", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Only the first 40 characters go into the trace; a whole input would put up to 200,001 bytes
    // into a failure message.
    SCOPED_TRACE(c.in.substr(0, 40));
    EXPECT_EQ(chart_thumbnail_sanitize(c.in), c.out);
  }
}

TEST_F(ChartDefaultsStore, PendingNeedsAnExistingDirtySetOrARemoval) {
  ChartTemplatesStore store = chart_templates_store_empty();
  store.templates = {set("a", "A")};
  EXPECT_FALSE(chart_templates_has_pending(store));
  store.dirty_ids = {"gone"};
  EXPECT_FALSE(chart_templates_has_pending(store));
  chart_templates_mark_dirty(store, "a");
  chart_templates_mark_dirty(store, "a");
  // Marking twice adds the id once, at the end. Marking does not drop the stale id either.
  EXPECT_EQ(store.dirty_ids, (std::vector<std::string>{"gone", "a"}));
  EXPECT_TRUE(chart_templates_has_pending(store));
  store.dirty_ids = {};
  // b names no set in the store, yet it counts: unlike a dirty id, a removal needs no entry in
  // templates to be pending.
  store.deleted_ids = {"b"};
  EXPECT_TRUE(chart_templates_has_pending(store));
}

TEST_F(ChartDefaultsStore, OwnerSwitchStashesAndRestoresAccounts) {
  ChartTemplatesStore mine = chart_templates_store_empty();
  mine.seeded = true;
  mine.templates = {set("a", "Brand"), set("b", "Report")};
  mine.default_id = "a";
  put_store(mine);

  // Unowned: claimed by 7, every set dirty.
  StoreFile file = StoreFile::read(store_path());
  ASSERT_EQ(chart_templates_switch_owner(file, 7).value(), OwnerSwitch::changed);
  EXPECT_EQ(stored().owner_id, 7u);
  EXPECT_EQ(stored().dirty_ids, (std::vector<std::string>{"a", "b"}));

  // Synced: nothing dirty any more.
  ChartTemplatesStore synced = stored();
  synced.dirty_ids.clear();
  put_store(synced);
  const std::string seven = *read(store_path());
  // Read again, because put_store changed the disk behind this object, which still holds the dirty
  // ids.
  file = StoreFile::read(store_path());
  EXPECT_EQ(chart_templates_switch_owner(file, 7).value(), OwnerSwitch::unchanged);

  // 7 -> 9: 7's store is stashed byte for byte, 9 starts empty.
  ASSERT_EQ(chart_templates_switch_owner(file, 9).value(), OwnerSwitch::changed);
  EXPECT_EQ(*read(stash_path(7)), seven);
  ChartTemplatesStore nine = chart_templates_store_empty();
  nine.owner_id = 9;
  EXPECT_EQ(stored(), nine);
  EXPECT_FALSE(fs::exists(stash_path(9)));

  // 9 -> 7: 7's sets are back, owned by 7, nothing dirty; 9's empty store is stashed.
  file = StoreFile::read(store_path());
  // The restored store carries its own owner, 7, so it is not claimed anew and its sets stay
  // clean. That is what parts it from the unowned stores at the start and end of this test, where
  // every set turns dirty.
  ASSERT_EQ(chart_templates_switch_owner(file, 7).value(), OwnerSwitch::changed);
  EXPECT_EQ(*read(store_path()), seven);
  EXPECT_TRUE(stored().dirty_ids.empty());
  EXPECT_EQ(stored().templates.size(), 2u);
  EXPECT_EQ(chart_templates_store_read(stash_path(9)), nine);
  EXPECT_TRUE(fs::exists(stash_path(7)));  // left in place

  // A stash that belongs to nobody is claimed for the user who brings it in.
  ChartTemplatesStore orphan = chart_templates_store_empty();
  orphan.templates = {set("o", "Orphan")};
  // The stash goes straight to the path for 11 with no owner id inside, so the path alone ties it
  // to that user.
  ASSERT_TRUE(chart_templates_store_write(stash_path(11), orphan).has_value());
  file = StoreFile::read(store_path());
  ASSERT_EQ(chart_templates_switch_owner(file, 11).value(), OwnerSwitch::changed);
  EXPECT_EQ(stored().owner_id, 11u);
  EXPECT_EQ(stored().dirty_ids, (std::vector<std::string>{"o"}));
}

TEST_F(ChartDefaultsStore, UnreadableStashIsKeptAsideBeforeItIsReplaced) {
  ChartTemplatesStore mine = chart_templates_store_empty();
  mine.owner_id = 7;
  mine.templates = {set("a", "Brand")};
  put_store(mine);
  // The path that the switch needs for 7's store is already taken by text that cannot be parsed.
  // The broken text must survive under another name while the readable store takes its place.
  write(stash_path(7), "{broken");
  StoreFile file = StoreFile::read(store_path());
  ASSERT_TRUE(chart_templates_switch_owner(file, 9).has_value());
  EXPECT_EQ(chart_templates_store_read(stash_path(7)).templates.size(), 1u);
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(home_.app_data()))
    kept = kept || entry.path().filename().string().starts_with("chart-templates-7.json.unreadable-");
  EXPECT_TRUE(kept);
}

TEST_F(ChartDefaultsStore, PathFailureIsReported) {
  // The app data folder cannot be made: a file stands where it would be.
  write(home_.app_data(), "x");
  auto path = chart_templates_store_path();
  ASSERT_FALSE(path.has_value());
  EXPECT_TRUE(path.error().starts_with("Could not store chart templates: ")) << path.error();
}

}  // namespace
}  // namespace pelnor::chart_defaults_test
