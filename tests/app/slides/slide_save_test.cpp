// Saving the bytes a page's editor produced: the request's checks, the header rules, the saver
// chosen by the entry's kind with its backup folder, and a saver that stops.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.h"
#include "base/test/fake_clock.h"
#include "base/text.h"
#include "projects/recent_files.h"
#include "slides/slide_save.h"
#include "testing/temp_home.h"

namespace pelnor::slides {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// What one saver was handed, with the paths flattened to strings so that a test can compare them
// directly.
struct SaverCall {
  std::string saver;
  std::string target;
  // Empty when no copy path was handed over, and also for the savers that have no such parameter.
  std::optional<std::string> copy;
  std::string backups;
  std::string bytes;
};

// Runs the save against recording savers and a recent list kept in memory. The savers write
// nothing, so a test judges a save by calls_ and by the reply.
class PreviewSave : public ::testing::Test {
 protected:
  void SetUp() override { home_.env().set("HOME", home_.home().string()); }

  // The id is the hash of the path's text, which lets a test work out the id of an entry added
  // earlier. The guard is a local, so the state is unlocked again before the save that looks the
  // entry up. No file is created at the path.
  std::string add(const std::string& path) {
    const std::string id = projects::sha256_hex(path);
    auto guard = state_.lock().value();
    projects::recent_add_path(guard->recent, id, path, 1000);
    return id;
  }
  // The savers capture the fixture through reply, so the returned services must not outlive the
  // test.
  documents::DocumentServices services() {
    documents::DocumentServices s;
    const auto reply = [this](std::string saver, const fs::path& target, std::optional<fs::path> copy, const fs::path& backups,
                              std::string bytes) -> base::Result<documents::SaveReply> {
      calls_.push_back({std::move(saver), target.string(), copy ? std::optional(copy->string()) : std::nullopt,
                        backups.string(), std::move(bytes)});
      documents::SaveReply r;
      // Echoes the target, so a test can see that the saver's own reply reaches the caller.
      r.saved_path = target.string();
      r.message = "Saved";
      return r;
    };
    s.office_save_pptx = [reply](const fs::path& t, const std::optional<fs::path>& c, const fs::path& b, std::string bytes) {
      return reply("pptx", t, c, b, std::move(bytes));
    };
    s.office_save_docx = [reply](const fs::path& t, const std::optional<fs::path>& c, const fs::path& b, std::string bytes) {
      return reply("docx", t, c, b, std::move(bytes));
    };
    // This saver takes no copy path, so the record shows none whatever the request asked for.
    s.office_save_xlsx = [reply](const fs::path& t, const fs::path& b, std::string bytes) {
      return reply("xlsx", t, std::nullopt, b, std::move(bytes));
    };
    // The bytes arrive as a view and are copied, because the record outlives the call.
    s.markdown_save = [reply](const fs::path& t, std::string_view bytes) {
      return reply("markdown", t, std::nullopt, "", std::string(bytes));
    };
    return s;
  }
  base::Result<Json> save(std::map<std::string, std::string> headers, platform::InvokeBody body = raw("new bytes")) {
    return save_presentation_file(body, headers, services(), state_);
  }
  // Raw bytes are one form of the request body and Json is another; a save needs the bytes.
  static platform::InvokeBody raw(std::string_view s) { return platform::Bytes(s.begin(), s.end()); }

  testing::TempHome home_;
  base::FakeClock clock_;
  // Built from clock_, so it has to be declared after it: members are initialised in declaration
  // order.
  projects::PresentationsState state_{clock_};
  std::vector<SaverCall> calls_;
};

// The printable check runs on the value as sent and decoding follows, so "%00" passes and yields a
// NUL while a bare control byte gives no value. A broken escape such as "%4G" or "%+5" is left as
// it stands, and "+" does not become a space. "%FF" decodes to a byte that is not UTF-8 and comes
// back as U+FFFD.
TEST_F(PreviewSave, HeaderValuesArePrintableAsciiThenPercentDecoded) {
  struct Case {
    std::string value;
    std::optional<std::string> want;
  };
  for (const Case& c : std::vector<Case>{{"plain", "plain"},
                                         {"a%20b", "a b"},
                                         {"%4G", "%4G"},
                                         {"%+5", "%+5"},
                                         {"100%", "100%"},
                                         {"%FF", "\xEF\xBF\xBD"},
                                         {"a+b", "a+b"},
                                         {"tab\there", "tab\there"},
                                         {"caf\xC3\xA9", std::nullopt},
                                         {"bell\x07", std::nullopt},
                                         {"", std::nullopt},
                                         {"%00", std::string(1, '\0')}}) {
    // The header is stored in mixed case and asked for in lower case, so names must match without
    // regard to case.
    EXPECT_EQ(save_header_value({{"X-Preview-Ref", c.value}}, "x-preview-ref"), c.want) << c.value;
  }
  EXPECT_EQ(save_header_value({{"x-other", "v"}}, "x-preview-ref"), std::nullopt);
}

// The checks run in the order body, header, entry, and each request below gets past the ones
// before the check it is meant to fail.
TEST_F(PreviewSave, TheRequestIsCheckedBeforeAnythingIsWritten) {
  // The id depends on the exact spelling of the path, so links in the temporary folder's path are
  // resolved first.
  const std::string root = fs::canonical(home_.home()).string();
  const std::string id = add(root + "/Deck.pptx");
  // This file is in the recent list too, yet saving to it is answered below as if it were not.
  add(root + "/readme.txt");
  EXPECT_EQ(save({{"x-preview-ref", id}}, Json::object()).error(), "expected the presentation bytes as the request body");
  EXPECT_EQ(save({}).error(), "missing x-preview-ref");
  // A header whose value is rejected is treated the same as one that was not sent.
  EXPECT_EQ(save({{"x-preview-ref", "caf\xC3\xA9"}}).error(), "missing x-preview-ref");
  EXPECT_EQ(save({{"x-preview-ref", "%"}}).error(), "That file is no longer in Recent files.");  // "%" stays "%"
  EXPECT_EQ(save({{"x-preview-ref", "nothing"}}).error(), "That file is no longer in Recent files.");
  EXPECT_EQ(save({{"x-preview-ref", projects::sha256_hex(root + "/readme.txt")}}).error(),
            "That file is no longer in Recent files.");
  // The refusals above must all come before any saver is called.
  EXPECT_TRUE(calls_.empty());
}

// Extensions are matched without regard to case, and .rtf goes to the docx saver. A copy path is
// sent in each round, including for the xlsx and markdown savers, where it must not show up in the
// record.
TEST_F(PreviewSave, TheEntrysKindChoosesTheSaverAndItsBackupFolder) {
  const std::string root = fs::canonical(home_.home()).string();
  const fs::path product_home = home_.home();  // evaluation mode: HALVESTROM_HOME
  struct Case {
    std::string file;
    std::string saver;
    std::string backups;
    bool copy_passed;
  };
  for (const Case& c : std::vector<Case>{{"Deck.PPTX", "pptx", "presentation-backups", true},
                                         {"Memo.docx", "docx", "document-backups", true},
                                         {"Old.rtf", "docx", "document-backups", true},
                                         {"Sheet.xlsx", "xlsx", "spreadsheet-backups", false},
                                         {"Notes.md", "markdown", "", false}}) {
    calls_.clear();
    const std::string path = root + "/" + c.file;
    const std::string id = add(path);
    const std::string stem = fs::path(c.file).stem().string();
    // The docx saver's copy is a .docx even for Old.rtf, giving "Old (edited 1).docx"; the others
    // keep the target's own extension, as in "Deck (edited 1).PPTX".
    const std::string copy_ext = c.saver == "docx" ? ".docx" : fs::path(c.file).extension().string();
    const std::string copy = root + "/" + stem + " (edited 1)" + copy_ext;
    // The ref is sent with its colon escaped as "%3A", so the entry is found only if the header is
    // decoded first. The copy path has spaces and is encoded as well.
    const auto saved = save({{"x-preview-ref", "pptx-file%3A" + id}, {"x-copy-path", base::percent_encode(copy)}});
    ASSERT_TRUE(saved) << c.file << ": " << saved.error();
    EXPECT_EQ((*saved)["saved_path"], path);
    ASSERT_EQ(calls_.size(), 1u) << c.file;
    EXPECT_EQ(calls_[0].saver, c.saver) << c.file;
    EXPECT_EQ(calls_[0].target, path);
    EXPECT_EQ(calls_[0].bytes, "new bytes");
    // The markdown saver is given no backup folder, so there is nothing to compare for it.
    if (!c.backups.empty()) {
      EXPECT_EQ(calls_[0].backups, (product_home / c.backups).string()) << c.file;
    }
    EXPECT_EQ(calls_[0].copy, c.copy_passed ? std::optional<std::string>(copy) : std::nullopt) << c.file;
  }
  // The bare id, and another prefix of a local entry, find the same entry.
  const std::string id = projects::sha256_hex(root + "/Deck.PPTX");
  // The entry was added in the loop above, so nothing needs adding again.
  for (const std::string& ref : {id, "gslides:" + id, "pptx-file:" + id}) {
    calls_.clear();
    EXPECT_TRUE(save({{"x-preview-ref", ref}})) << ref;
    ASSERT_EQ(calls_.size(), 1u);
    // No x-copy-path was sent this time.
    EXPECT_EQ(calls_[0].copy, std::nullopt);
  }
}

// An unacceptable copy path is dropped and the save still succeeds. An accepted copy lies beside
// the target and is named after it with " (edited)" or " (edited N)". For the older formats the
// bare stem with .docx also passes, in any case, but Memo.docx may not name itself as its own
// copy.
TEST_F(PreviewSave, OnlyACopyTheTargetsSaverAcceptsIsPassedOn) {
  const std::string root = fs::canonical(home_.home()).string();
  struct Case {
    std::string target, copy;
    bool passed;
  };
  for (const Case& c : std::vector<Case>{{"Deck.pptx", "Deck (edited).pptx", true},
                                         {"Deck.pptx", "Deck (edited 2).PPTX", true},
                                         {"Deck.pptx", "Deck copy.pptx", false},
                                         {"Deck.pptx", "sub/Deck (edited).pptx", false},
                                         {"Deck.pptx", "Deck (edited).docx", false},
                                         {"Memo.docx", "Memo (edited).docx", true},
                                         {"Memo.docx", "Memo.docx", false},
                                         {"Old.doc", "Old.docx", true},
                                         {"Old.odt", "OLD.DOCX", true},
                                         {"Old.rtf", "Old (edited 3).docx", true},
                                         {"Old.rtf", "Old (edited).rtf", false},
                                         {"Sheet.xlsx", "Sheet (edited).xlsx", false}}) {
    calls_.clear();
    const std::string copy = root + "/" + c.copy;
    // The entry is added while the arguments are built, so it is in the list before the save
    // starts.
    ASSERT_TRUE(save({{"x-preview-ref", add(root + "/" + c.target)}, {"x-copy-path", base::percent_encode(copy)}}));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].copy, c.passed ? std::optional<std::string>(copy) : std::nullopt) << c.target << " " << c.copy;
  }
  calls_.clear();
  // A path outside the target's folder is dropped like the others, and the deck itself is still
  // saved.
  ASSERT_TRUE(save({{"x-preview-ref", add(root + "/Deck.pptx")}, {"x-copy-path", "/etc/passwd"}}));
  EXPECT_EQ(calls_.at(0).copy, std::nullopt);
}

// An exception from a saver must not escape the save: it becomes an error with "save failed: "
// before its text. An error the saver returns itself is passed on word for word, without that
// prefix.
TEST_F(PreviewSave, ASaverThatStopsIsReportedAsAFailedSave) {
  const std::string id = add(fs::canonical(home_.home()).string() + "/Deck.pptx");
  // A local set of services, so that one saver can be replaced while the rest stay as the fixture
  // makes them.
  documents::DocumentServices s = services();
  s.office_save_pptx = [](const fs::path&, const std::optional<fs::path>&, const fs::path&,
                          std::string) -> base::Result<documents::SaveReply> { throw std::runtime_error("disk vanished"); };
  EXPECT_EQ(save_presentation_file(raw("x"), {{"x-preview-ref", id}}, s, state_).error(), "save failed: disk vanished");
  s.office_save_pptx = [](const fs::path&, const std::optional<fs::path>&, const fs::path&,
                          std::string) -> base::Result<documents::SaveReply> { return base::fail("The editor didn't produce a .pptx file."); };
  EXPECT_EQ(save_presentation_file(raw("x"), {{"x-preview-ref", id}}, s, state_).error(),
            "The editor didn't produce a .pptx file.");
}

}  // namespace
}  // namespace pelnor::slides
