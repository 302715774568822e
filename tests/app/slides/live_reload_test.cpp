// The active presentation and live reload: one "pptx-file-changed" per burst of changes to the
// watched file, revisions counting from 1 per activation, and the real watcher's events for a
// file written in place or replaced by a rename.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.h"
#include "base/test/fake_clock.h"
#include "platform/file_watch.h"
#include "projects/recent_files.h"
#include "slides/live_reload.h"
#include "testing/files.h"
#include "testing/log_capture.h"
#include "tests/app/hub_fixture.h"

namespace pelnor::slides {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using namespace std::chrono_literals;

// Runs activate_presentation against a fake clock and a fake folder watcher, with files whose
// modification times the test picks, and reads back the revisions that reached a scripted page
// window. A test writes the file, sends a watcher event for its folder, moves watch_clock_ past
// the wait and then collects the "pptx-file-changed" payloads for one reference. SetUp makes the
// window "page" before a test activates anything, because the event log is read under that label.
// The last test leaves the fakes aside and uses the default clock and watcher.
class PreviewLiveReload : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    home_.env().set("HOME", home_.home().string());
    // Test paths, watched folders and expected strings are all built from this canonical form, so
    // a symlink in the temporary path cannot give one file two spellings.
    root_ = fs::canonical(home_.home());
    start();
    make_window("page");
  }
  void TearDown() override {
    // Ends the activation before the base fixture is torn down, and while the clock and watcher
    // that deps_ points at still exist.
    deactivate_presentation(state_);
    HubFixture::TearDown();
  }
  // Lists the file and gives its reference: the prefix plus the SHA-256 of the path string. The
  // state stays locked until the return.
  std::string add(const fs::path& path) {
    const std::string id = projects::sha256_hex(path.string());
    auto guard = state_.lock().value();
    projects::recent_add_path(guard->recent, id, path.string(), 1000);
    return "pptx-file:" + id;
  }
  // A file whose modification time is `second` seconds after a fixed point.
  void write(const fs::path& path, int second) {
    testing::write_bytes(path, "v" + std::to_string(second));
    // Set after the write, because writing stamps the file with the current time.
    fs::last_write_time(path, base_time_ + std::chrono::seconds(second));
  }
  // Filters the whole log of the page, which is not cleared between activations, so revisions from
  // earlier activations of the same reference stay in front of the new ones.
  std::vector<std::int64_t> revisions(const std::string& ref) {
    settle();
    std::vector<std::int64_t> out;
    for (const auto& [name, payload] : script().event_log("page"))
      if (name == "pptx-file-changed" && payload["preview_ref"] == ref) out.push_back(payload["revision"].get<std::int64_t>());
    return out;
  }
  // Waits until the change check is waiting on the fake clock, then moves it.
  void pass(std::chrono::milliseconds d) {
    // Time moved before the check is waiting would not count towards its wait. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(watch_clock_.wait_for_waiters(1));
    watch_clock_.advance(d);
  }
  // The names are relative to `folder`, as in the tests' "deck.pptx" under root_.
  void event(const fs::path& folder, std::vector<std::string> names,
             platform::WatchEventKind kind = platform::WatchEventKind::Modify) {
    watcher_.send(folder, platform::WatchEvent{kind, std::move(names)});
  }
  // Waits (real time) until `n` revisions were sent for the reference.
  std::vector<std::int64_t> wait_revisions(const std::string& ref, std::size_t n) {
    // Each round settles through revisions(). When the rounds run out the list is returned as it
    // is, so the caller's comparison shows what did arrive; surplus revisions show up there too.
    for (int i = 0; i < 200; ++i) {
      auto got = revisions(ref);
      if (got.size() >= n) return got;
    }
    return revisions(ref);
  }

  fs::path root_;
  // An hour back, so the small offsets given to write() stay in the past and differ from the time
  // a plain write would leave.
  const fs::file_time_type base_time_ = fs::file_time_type::clock::now() - std::chrono::hours(1);
  base::FakeClock fake_;
  // Separate from fake_, which the state uses, so moving the change check's time does not move the
  // state's.
  base::FakeClock watch_clock_;
  platform::FakeFileWatcher watcher_;
  // Built from fake_, so it has to stay declared below it.
  projects::PresentationsState state_{fake_};
  LiveReloadDeps deps_{&watch_clock_, &watcher_};
};

TEST_F(PreviewLiveReload, ABurstGivesOneEventAndLaterChangesCountOn) {
  const fs::path deck = root_ / "deck.pptx";
  write(deck, 0);
  const std::string ref = add(deck);
  const auto record = activate_presentation(app(), ref, state_, deps_);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(*record, (Json{{"exists", true}, {"file_name", "deck.pptx"}, {"file_path", deck.string()},
                           {"kind", "presentation"}, {"preview_ref", ref}}));
  EXPECT_EQ(watcher_.live_watches(), 1);

  // Three events of different kinds at 0, 100 and 200 ms, then 250 ms of quiet: one revision for
  // all of them. The Remove does not stop the report, as the file is still there.
  write(deck, 1);
  event(root_, {"deck.pptx"});
  watch_clock_.advance(100ms);
  event(root_, {"deck.pptx"}, platform::WatchEventKind::Create);
  watch_clock_.advance(100ms);
  event(root_, {"deck.pptx"}, platform::WatchEventKind::Remove);
  pass(250ms);
  EXPECT_EQ(wait_revisions(ref, 1), (std::vector<std::int64_t>{1}));

  watch_clock_.advance(1s);
  write(deck, 2);
  event(root_, {"deck.pptx"});
  pass(250ms);
  EXPECT_EQ(wait_revisions(ref, 2), (std::vector<std::int64_t>{1, 2}));

  // Other files, access events and a change that leaves the time as it was send nothing.
  event(root_, {"other.pptx"});
  event(root_, {"deck.pptx"}, platform::WatchEventKind::Access);
  // A plain advance and not pass(): the two events above should start no check, so there may be
  // nothing waiting on the clock.
  watch_clock_.advance(1s);
  // This event does lead to a check, but the file still has the time from write(deck, 2), so no
  // revision 3 follows.
  event(root_, {"deck.pptx"});
  pass(250ms);
  watch_clock_.advance(1s);
  EXPECT_EQ(revisions(ref), (std::vector<std::int64_t>{1, 2}));

  // An overflow counts for the file; its time moved, so it is reported.
  write(deck, 3);
  event(root_, {}, platform::WatchEventKind::Overflow);
  pass(250ms);
  EXPECT_EQ(wait_revisions(ref, 3), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(PreviewLiveReload, ReactivationKeepsTheWatchAndAnotherItemStartsOver) {
  const fs::path a = root_ / "a.pptx", b = root_ / "b.docx";
  write(a, 0);
  write(b, 0);
  const std::string ref_a = add(a), ref_b = add(b);
  ASSERT_TRUE(activate_presentation(app(), ref_a, state_, deps_));
  write(a, 1);
  event(root_, {"a.pptx"});
  pass(250ms);
  EXPECT_EQ(wait_revisions(ref_a, 1).size(), 1u);

  ASSERT_TRUE(activate_presentation(app(), ref_a, state_, deps_));  // the same item: counters kept
  EXPECT_EQ(watcher_.live_watches(), 1);
  write(a, 2);
  event(root_, {"a.pptx"});
  pass(250ms);
  EXPECT_EQ(wait_revisions(ref_a, 2), (std::vector<std::int64_t>{1, 2}));

  ASSERT_TRUE(activate_presentation(app(), ref_b, state_, deps_));
  EXPECT_EQ(projects::active_presentation_path(state_), std::nullopt);  // a .docx
  ASSERT_TRUE(activate_presentation(app(), ref_a, state_, deps_));
  // Still one watch after three switches: each activation gives up the watch of the item before
  // it.
  EXPECT_EQ(watcher_.live_watches(), 1);
  EXPECT_EQ(projects::active_presentation_path(state_), (std::pair<std::string, std::string>{ref_a, a.string()}));
  write(a, 3);
  event(root_, {"a.pptx"});
  pass(250ms);
  // The last 1 belongs to the new activation. Showing b in between ended the first count, while
  // its 1 and 2 remain in the page's log.
  EXPECT_EQ(wait_revisions(ref_a, 3), (std::vector<std::int64_t>{1, 2, 1}));

  deactivate_presentation(state_);
  EXPECT_EQ(watcher_.live_watches(), 0);
  EXPECT_EQ(projects::active_presentation_path(state_), std::nullopt);
}

TEST_F(PreviewLiveReload, GoogleItemsUnlistedItemsAndUnwatchableFiles) {
  {
    // The block releases the state before activate_presentation is given the same state.
    auto guard = state_.lock().value();
    projects::recent_push(guard->recent, projects::RecentEntry{"G1", "", 1, projects::GoogleDeck{"", false}});
  }
  const auto google = activate_presentation(app(), "gslides:G1", state_, deps_);
  ASSERT_TRUE(google);
  EXPECT_EQ(*google, (Json{{"exists", true}, {"file_name", ""}, {"file_path", "https://docs.google.com/presentation/d/G1/edit"},
                           {"kind", "google_slides"}, {"preview_ref", "gslides:G1"}}));
  EXPECT_TRUE(projects::active_presentation_is("G1", state_));
  EXPECT_EQ(projects::active_presentation_path(state_), std::nullopt);

  // A failed activation leaves the item that was active before in place.
  EXPECT_EQ(activate_presentation(app(), "nope", state_, deps_).error(), "That file is not in Recent files.");
  EXPECT_TRUE(projects::active_presentation_is("G1", state_));

  const fs::path deck = root_ / "deck.pptx";
  write(deck, 0);
  const std::string ref = add(deck);
  testing::LogCapture log;
  // A watch that cannot be set up costs only the live reload: activation still succeeds, the
  // reason is logged and the file becomes the active one.
  watcher_.fail_next("No space left on device");
  ASSERT_TRUE(activate_presentation(app(), ref, state_, deps_));
  EXPECT_TRUE(log.contains("[presentations] live reload is off for " + deck.string() + ": No space left on device"));
  EXPECT_FALSE(projects::active_presentation_is(ref.substr(10), state_));  // a local file is no Google item
  EXPECT_EQ(projects::active_presentation_path(state_), (std::pair<std::string, std::string>{ref, deck.string()}));
}

TEST_F(PreviewLiveReload, TheRealWatcherSeesWritesInPlaceAndRenamesOntoTheFile) {
  const fs::path deck = root_ / "live.pptx";
  write(deck, 0);
  const std::string ref = add(deck);
  LiveReloadDeps real{};  // the real clock and inotify
  ASSERT_TRUE(activate_presentation(app(), ref, state_, real));
  // Polls in real time, 300 rounds with a 10 ms sleep, so at least 3 s pass before it gives up.
  const auto wait_for = [&](std::size_t n) {
    for (int i = 0; i < 300; ++i) {
      if (revisions(ref).size() >= n) break;
      std::this_thread::sleep_for(10ms);
    }
    return revisions(ref);
  };
  write(deck, 1);
  EXPECT_EQ(wait_for(1), (std::vector<std::int64_t>{1}));
  // Leaves the first change time to be finished with, so that the rename counts as a change of its
  // own and not as part of the same burst.
  std::this_thread::sleep_for(400ms);
  const fs::path temp = root_ / "live.pptx.tmp";
  write(temp, 2);
  // The rename brings the temporary file's modification time along, so the deck's time moves from
  // second 1 to second 2.
  fs::rename(temp, deck);
  EXPECT_EQ(wait_for(2), (std::vector<std::int64_t>{1, 2}));
  std::this_thread::sleep_for(400ms);
  testing::write_bytes(root_ / "neighbour.pptx", "n");
  // That nothing is sent can only be seen by waiting longer than a change would need.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(revisions(ref), (std::vector<std::int64_t>{1, 2}));
}

}  // namespace
}  // namespace pelnor::slides
