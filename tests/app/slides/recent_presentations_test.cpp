// Recent files as the pages see them, references to their entries, and showing a file or a
// Google item in the Hub window.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.h"
#include "base/test/fake_clock.h"
#include "projects/document_path.h"
#include "projects/recent_files.h"
#include "slides/document_preview.h"
#include "slides/pptx_slide_count.h"
#include "slides/recent_presentations.h"
#include "testing/files.h"
#include "testing/zip_fixtures.h"
#include "tests/app/hub_fixture.h"
#include "tests/app/slides/preview_decks.h"

namespace pelnor::slides {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using namespace std::chrono_literals;

// Fills a PresentationsState of its own with local and Google entries and checks what the pages
// get from it: listed records, lookups by reference, the pending presentation and the events sent
// when a file is shown or touched. add_local and add_google write into the list directly, so tests
// of plain lookups need no running app, while those that pass app() call start() first. Showing a
// file updates the list, sends "presentation-open" and leaves a pending item that
// take_pending_presentation hands out once. The tray test works on the process-wide state instead
// of the fixture's.
class PreviewRecent : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    home_.env().set("HOME", home_.home().string());
    root_ = fs::canonical(home_.home());
  }
  // A local file put in Recent files; gives its reference.
  std::string add_local(const fs::path& path) {
    // The same id that document_preview_open_file derives, so both ways of listing a file lead to
    // one reference.
    const std::string id = projects::sha256_hex(path.string());
    auto guard = state_.lock().value();
    projects::recent_add_path(guard->recent, id, path.string(), 1000);
    return "pptx-file:" + id;
  }
  // `document` decides between the two Google kinds: true gives "google_docs" with a "gdocs:"
  // reference, false gives a "gslides:" one.
  void add_google(const std::string& id, const std::string& title, bool document) {
    auto guard = state_.lock().value();
    projects::recent_push(guard->recent, projects::RecentEntry{id, "", 2000, projects::GoogleDeck{title, document}});
  }
  // Names only, in the order in which the window received them.
  std::vector<std::string> events_seen(const std::string& label) {
    std::vector<std::string> names;
    for (const auto& [name, payload] : script().event_log(label)) names.push_back(name);
    return names;
  }

  base::FakeClock fake_;
  projects::PresentationsState state_{fake_};
  fs::path root_;
};

TEST_F(PreviewRecent, RecordsDescribeLocalAndGoogleEntries) {
  const fs::path deck = root_ / "Deck.PPTX";
  testing::write_bytes(deck, "x");
  // Listed but never written, so its record has to say that it does not exist.
  const fs::path gone = root_ / "gone.docx";
  add_local(deck);
  add_local(gone);
  add_google("G1", "", false);
  add_google("D1", "", true);
  add_google("D2", "Plan", true);
  const Json list = list_recent_presentations(state_);
  // The entry added last comes first: D2, D1, G1, gone.docx, Deck.PPTX.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0], (Json{{"exists", true}, {"file_name", "Plan"}, {"kind", "google_docs"}, {"preview_ref", "gdocs:D2"},
                           {"file_path", "https://docs.google.com/document/d/D2/edit"}}));
  // D1 and G1 are listed under a general name for their kind, D2 under its own title.
  EXPECT_EQ(list[1]["file_name"], "Google Doc");
  EXPECT_EQ(list[2]["file_name"], "Google Slides deck");
  EXPECT_EQ(list[2]["file_path"], "https://docs.google.com/presentation/d/G1/edit");
  EXPECT_EQ(list[2]["preview_ref"], "gslides:G1");
  EXPECT_EQ(list[3], (Json{{"exists", false}, {"file_name", "gone.docx"}, {"kind", "document"},
                           {"file_path", gone.string()}, {"preview_ref", "pptx-file:" + projects::sha256_hex(gone.string())}}));
  // The kind comes from the extension in any letter case, here ".PPTX".
  EXPECT_EQ(list[4]["kind"], "presentation");
  EXPECT_EQ(list[4]["exists"], true);
  // The root path has no last component to show, so a fixed name stands in.
  EXPECT_EQ(file_display_name("/"), "Presentation");
}

TEST_F(PreviewRecent, ReferencesFindEntriesWhateverTheirPrefix) {
  const fs::path deck = root_ / "Upper.PPTX";
  testing::write_bytes(deck, "deck bytes");
  const std::string ref = add_local(deck);
  // "pptx-file:" is 10 characters long; what follows is the bare id.
  const std::string id = ref.substr(10);
  add_google("G1", "Deck", false);
  // The lookup goes by the id alone: without a prefix, or with a Google prefix, it still finds the
  // local file.
  for (const std::string& r : {ref, id, "gdocs:" + id, "gslides:" + id})
    EXPECT_EQ(projects::recent_document_path(r, state_), deck.string()) << r;
  EXPECT_EQ(projects::recent_pptx_path(ref, state_), deck.string());
  EXPECT_EQ(projects::recent_pptx_path("nothing", state_), std::nullopt);
  EXPECT_EQ(read_presentation_file(ref, state_).value(), "deck bytes");
  EXPECT_EQ(read_presentation_file("gslides:G1", state_).error(),
            " is not a presentation, spreadsheet, document or Markdown file.");
  EXPECT_EQ(read_presentation_file("nope", state_).error(), "That file is not in Recent files.");
  // The entry outlives its file, so the lookup succeeds and the error now comes from the disk.
  fs::remove(deck);
  // rfind with position 0 tests for a beginning; the rest of the message is the system's reason
  // and is not pinned.
  EXPECT_EQ(read_presentation_file(ref, state_).error().rfind("Could not read " + deck.string() + ": ", 0), 0u);
  EXPECT_EQ(open_recent_in_app(ref, state_).error(), deck.string() + " is not on disk.");
  EXPECT_EQ(open_recent_in_app("nope", state_).error(), "That file is not in Recent files.");
}

TEST_F(PreviewRecent, PendingPresentationIsTakenOnce) {
  start();
  const fs::path deck = root_ / "deck.pptx";
  testing::write_bytes(deck, preview_test::deck_bytes(1));
  ASSERT_TRUE(document_preview_open_file(app(), deck.string(), 0, false, state_));
  // The second call replaces the pending item as a whole: slide 0 from the first call does not
  // survive, and null is handed out.
  ASSERT_TRUE(document_preview_open_file(app(), deck.string(), std::nullopt, false, state_));
  const Json taken = take_pending_presentation(state_);
  EXPECT_EQ(taken, (Json{{"preview_ref", "pptx-file:" + projects::sha256_hex(deck.string())}, {"slide", nullptr}}));
  EXPECT_EQ(take_pending_presentation(state_), Json(nullptr));
}

TEST_F(PreviewRecent, TouchingMovesAFileFirstOnceAndTellsThePages) {
  start();
  make_window("watcher");
  const fs::path a = root_ / "a.png", b = root_ / "b.png";
  testing::write_bytes(a, "a");
  testing::write_bytes(b, "b");
  // Counts over the whole log, so the expected numbers are running totals: 1, 1, 2, 2.
  const auto changed = [&] {
    settle();
    std::size_t n = 0;
    for (const auto& e : events_seen("watcher")) n += e == "recent-presentations-changed";
    return n;
  };
  projects::recent_presentations_touch(app(), a.string(), state_);
  EXPECT_EQ(changed(), 1u);
  projects::recent_presentations_touch(app(), a.string(), state_);  // already first: nothing
  EXPECT_EQ(changed(), 1u);
  projects::recent_presentations_touch(app(), b.string(), state_);
  EXPECT_EQ(changed(), 2u);
  // A file that is not on disk is not put in the list, so the pages are told nothing.
  projects::recent_presentations_touch(app(), (root_ / "missing.png").string(), state_);
  EXPECT_EQ(changed(), 2u);
}

TEST(PreviewSlideCount, CountsSlidePartsFromTheZipDirectory) {
  // Each part holds just "x": the count depends on the names, not on what the slides contain.
  const auto zip = [](std::vector<std::string> names) {
    std::vector<std::pair<std::string, std::string>> parts;
    for (auto& n : names) parts.emplace_back(std::move(n), "x");
    return testing::zip_from_parts(parts);
  };
  // Three of the seven names count: slide1, slide2 and slide10. The others lack a number, have a
  // letter in its place, lie in the _rels folder or go on after ".xml".
  const std::string three = zip({"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide10.xml",
                                 "ppt/slides/slide.xml", "ppt/slides/slideA.xml", "ppt/slides/_rels/slide1.xml.rels",
                                 "ppt/slides/slide1.xml.bak"});
  EXPECT_EQ(pptx_slide_count(three), 3u);
  // A readable archive without slides gives 0; nullopt is kept for bytes that cannot be read as a
  // zip.
  EXPECT_EQ(pptx_slide_count(zip({})), 0u);
  // The end record of a zip takes at least 22 bytes, so 21 bytes cannot hold one.
  EXPECT_EQ(pptx_slide_count(three.substr(0, 21)), std::nullopt);
  EXPECT_EQ(pptx_slide_count(std::string(100, 'x')), std::nullopt);
  // The directory offset pointing outside the file.
  std::string outside = three;
  const auto end = outside.rfind(std::string("PK\x05\x06", 4));
  // Bytes 16 to 19 of the end record hold the offset of the central directory; all ones point far
  // beyond this small file.
  for (int i = 0; i < 4; ++i) outside[end + 16 + i] = '\xFF';
  EXPECT_EQ(pptx_slide_count(outside), std::nullopt);
  // A comment after the end record still finds it.
  std::string commented = three;
  // Byte 20 is the low byte of the comment length, and "hello" has 5 characters. The end record is
  // then no longer the last thing in the file, so it has to be searched for backwards.
  commented[end + 20] = 5;
  commented += "hello";
  EXPECT_EQ(pptx_slide_count(commented), 3u);
}

TEST_F(PreviewRecent, LocalPreviewsCheckTheRequestFirst) {
  start();
  // A folder with a deck's name passes the checks on extension and existence, so it reaches the
  // one for a regular file.
  const fs::path folder = root_ / "folder.pptx";
  fs::create_directories(folder);
  testing::write_bytes(root_ / "notzip.docx", "plain text");
  testing::write_bytes(root_ / "any.doc", "plain text");
  testing::write_bytes(root_ / "any.rtf", "{\\rtf1}");
  testing::write_bytes(root_ / "notes.md", "# Notes");
  testing::write_bytes(root_ / "empty.pptx", "");
  struct Case {
    std::string path;
    std::string error;  // empty: shown
  };
  const std::string r = root_.string();
  // The cases also fix the order of the checks. "notes.txt" is relative as well, yet its error is
  // about the extension, so that comes first; then follow the absolute path, existence, regular
  // file and zip contents. The .doc, .rtf and .md files are shown although they are no zip
  // archives.
  const std::vector<Case> cases = {
      {"deck.pptx", "file_path must be absolute; got deck.pptx."},
      {"notes.txt", "notes.txt is not a .pptx, .xlsx, .docx, .doc, .odt, .rtf or .md file."},
      {"sheet.xlsx", "file_path must be absolute; got sheet.xlsx."},
      {r + "/missing.pptx", "No file exists at " + r + "/missing.pptx."},
      {r + "/missing.docx", "No file exists at " + r + "/missing.docx."},
      {folder.string(), folder.string() + " is not a file."},
      {r + "/notzip.docx", r + "/notzip.docx is not an Office file (.pptx, .xlsx, .docx and .odt files are zip archives)."},
      {r + "/empty.pptx", r + "/empty.pptx is not an Office file (.pptx, .xlsx, .docx and .odt files are zip archives)."},
      {r + "/any.doc", ""},
      {r + "/any.rtf", ""},
      {r + "/notes.md", ""},
  };
  for (const Case& c : cases) {
    const auto shown = document_preview_open_file(app(), c.path, std::nullopt, false, state_);
    if (c.error.empty()) {
      EXPECT_TRUE(shown) << c.path << ": " << shown.error();
      EXPECT_EQ(shown->slides, std::nullopt) << c.path;
    } else {
      // "shown" stands in when the call succeeds, since error() may only be asked of a failed
      // result.
      EXPECT_EQ(shown ? std::string("shown") : shown.error(), c.error) << c.path;
    }
  }
  // This check is narrower: it refuses the Markdown file that the preview has just shown.
  EXPECT_EQ(pptx_local_path_check(r + "/notes.md").error(), r + "/notes.md is not a .pptx file.");
}

TEST_F(PreviewRecent, ADeckIsShownWithItsSlideCountAndTheEventsInOrder) {
  start();
  make_window("page");
  const fs::path deck = root_ / "three.pptx";
  testing::write_bytes(deck, preview_test::deck_bytes(3));
  const auto first = document_preview_open_file(app(), deck.string(), 0, false, state_);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->slides, 3u);
  EXPECT_EQ(first->path, deck.string());
  EXPECT_EQ(first->preview_ref, "pptx-file:" + projects::sha256_hex(deck.string()));
  EXPECT_FALSE(first->reused);
  settle();
  std::vector<std::pair<std::string, Json>> seen;
  // The window may receive other events too; only these two are kept, in the order they came.
  for (const auto& e : script().event_log("page"))
    if (e.first == "recent-presentations-changed" || e.first == "presentation-open") seen.push_back(e);
  ASSERT_EQ(seen.size(), 2u);
  // The pages hear of the changed list before they are asked to open the entry.
  EXPECT_EQ(seen[0].first, "recent-presentations-changed");
  EXPECT_EQ(seen[1], (std::pair<std::string, Json>{"presentation-open", Json{{"preview_ref", first->preview_ref}, {"slide", 0}}}));
  EXPECT_EQ(list_recent_presentations(state_)[0]["preview_ref"], first->preview_ref);

  (*state_.lock())->active = projects::ActivePresentation{first->preview_ref.substr(10), deck.string(), false, nullptr};
  const auto again = document_preview_open_file(app(), deck.string(), std::nullopt, false, state_);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->preview_ref, first->preview_ref);
  // The deck was already active, so the preview counts as reused; the first time, nothing was.
  EXPECT_TRUE(again->reused);

  const auto google = presentation_preview_show(app(), "G9", "Deck", 4, false, false, state_);
  ASSERT_TRUE(google);
  EXPECT_FALSE(*google);
  // Neither earlier open was collected; the latest one replaces them, so slide 4 of the Google
  // deck is handed out.
  EXPECT_EQ(take_pending_presentation(state_), (Json{{"preview_ref", "gslides:G9"}, {"slide", 4}}));
  EXPECT_EQ(list_recent_presentations(state_)[0]["file_name"], "Deck");
}

TEST_F(PreviewRecent, TheTrayItemOpensAPickedDeckInThePreview) {
  start();
  make_window("page");
  auto guard_reset = [] {
    auto g = projects::presentations_state().lock();
    if (g) (*g)->pending.reset();
  };
  // The tray item uses the process-wide state, where an earlier test could have left a pending
  // item.
  guard_reset();
  const fs::path deck = root_ / "picked.pptx";
  testing::write_bytes(deck, preview_test::deck_bytes(2));
  // Queued before the click, so that the answer is there when the file dialog asks for it.
  script().queue_dialog_answer(platform::DialogAnswer::files(platform::DialogKind::OpenFile, {deck.string()}));
  script().click_menu_item("tray_pptx_preview");
  const std::string ref = "pptx-file:" + projects::sha256_hex(deck.string());
  bool opened = false;
  // The click does not wait for the deck to open, so the log is read again after each settle, up
  // to 100 times.
  for (int i = 0; i < 100 && !opened; ++i) {
    settle();
    for (const auto& [name, payload] : script().event_log("page"))
      opened = opened || (name == "presentation-open" && payload["preview_ref"] == ref);
  }
  EXPECT_TRUE(opened);
  // A dialog with a message would be a notice to the user; the file picker has none.
  for (const auto& d : script().dialog_log()) EXPECT_FALSE(d.message.has_value());
  // Called without a state it reads the process-wide one, and empties it for later tests. The tray
  // names no slide, hence null.
  EXPECT_EQ(take_pending_presentation(), (Json{{"preview_ref", ref}, {"slide", nullptr}}));
}

}  // namespace
}  // namespace pelnor::slides
