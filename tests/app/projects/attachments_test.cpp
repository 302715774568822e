// A project's attachments: names as the page gives them, free names, the body and header
// rules, confinement, concurrent uploads, and reading a project's files back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "projects/attachments.h"
#include "testing/files.h"
#include "testing/temp_home.h"

using namespace pelnor::projects;

namespace pelnor {
namespace {
namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;
using Headers = std::map<std::string, std::string>;

platform::Bytes bytes_of(std::string_view s) { return platform::Bytes(s.begin(), s.end()); }

// Shows the order of the steps. The last real part of the path is taken, with both slash and
// backslash as separators; forbidden and control characters become underscores; outer blanks are
// trimmed; then leading dots go. So " .env " is trimmed to ".env" and ends as "env". A name with
// nothing left becomes "attachment", and a byte that is not valid UTF-8 becomes U+FFFD.
TEST(AttachmentsNames, SafeNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf", "report.pdf"},
      {"\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"},
      {"../../notes.txt", "notes.txt"},
      {"C:\\Users\\me\\x.csv", "x.csv"},
      {"a/b/", "b"},
      {"a/b/.", "b"},
      {"a/..", "attachment"},
      {"/", "attachment"},
      {"a<b>|.txt", "a_b__.txt"},
      {"q?*:\".txt", "q____.txt"},
      {"tab\there\x7f", "tab_here_"},
      {"\xC2\x85" "x", "_x"},  // U+0085 is a control character before it is white space
      {" .env ", "env"},
      {"...", "attachment"},
      {"report.", "report."},
      {". x", " x"},  // dots go after the trim
      {"\xE6\x8A\xA5\xE5\x91\x8A.pdf", "\xE6\x8A\xA5\xE5\x91\x8A.pdf"},
      {"bad\xFF.txt", "bad\xEF\xBF\xBD.txt"},
  };
  for (const auto& [given, want] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(attachment_safe_name(given), want);
  }
}

// Counting starts at 2, and the number goes before the last extension only: "archive.tar.gz"
// becomes "archive.tar (2).gz". A leading dot does not start an extension, so ".hidden" becomes
// ".hidden (2)". A folder takes up a name just as a file does.
TEST(AttachmentsNames, FreePaths) {
  testing::TempDir dir;
  const fs::path f = dir.path();
  EXPECT_EQ(attachment_unique_path(f, "report.pdf"), f / "report.pdf");
  write_bytes(f / "report.pdf", "");
  EXPECT_EQ(attachment_unique_path(f, "report.pdf"), f / "report (2).pdf");
  write_bytes(f / "report (2).pdf", "");
  EXPECT_EQ(attachment_unique_path(f, "report.pdf"), f / "report (3).pdf");
  write_bytes(f / "archive.tar.gz", "");
  EXPECT_EQ(attachment_unique_path(f, "archive.tar.gz"), f / "archive.tar (2).gz");
  write_bytes(f / "Makefile", "");
  EXPECT_EQ(attachment_unique_path(f, "Makefile"), f / "Makefile (2)");
  write_bytes(f / ".hidden", "");
  EXPECT_EQ(attachment_unique_path(f, ".hidden"), f / ".hidden (2)");
  fs::create_directories(f / "deck.pptx");
  EXPECT_EQ(attachment_unique_path(f, "deck.pptx"), f / "deck (2).pptx");
}

// Gives the upload and read calls a real folder on disk under a temporary home, with one
// workspace, "w1". The helpers turn results into plain strings, so a single comparison covers both
// success and error.
class AttachmentsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HOME", home_.home().string());
    // Symbolic links in the temporary path are resolved first, because answer() compares whole
    // path strings and a root reached through a link could be spelled differently. canonical()
    // needs the path to exist, so it is applied to the home and not to the project folder, which
    // is made afterwards.
    base_ = fs::canonical(home_.home());
    root_ = base_ / "proj";
    fs::create_directories(root_);
    (*store_.lock())->index.workspaces = {{"w1", "Proj", root_.string(), 0, {}, {}}};
  }
  // Returns the answer as JSON text, or the error text when the upload is refused.
  std::string add(platform::InvokeBody body, const Headers& headers) {
    auto r = add_workspace_attachment(body, headers, store_);
    return r ? r->dump() : r.error();
  }
  // Sends well-formed headers for "w1". The name goes into the header as given, so a test has to
  // percent-encode anything outside ASCII itself.
  std::string add(std::string_view bytes, std::string name) {
    return add(bytes_of(bytes), Headers{{"x-workspace-id", "w1"}, {"x-file-name", std::move(name)}});
  }
  // The "bytes:" prefix keeps file content apart from an error text that might read the same.
  std::string read(std::string_view path) {
    auto r = read_workspace_attachment("w1", path, store_);
    return r ? "bytes:" + *r : r.error();
  }
  // The expected answer for a stored file: its absolute path and its path relative to the
  // workspace, which always uses a forward slash.
  std::string answer(std::string_view name) const {
    return base::json::Json{{"file_path", (root_ / "Attachments" / name).string()},
                            {"path", "Attachments/" + std::string(name)}}
        .dump();
  }

  testing::TempHome home_;
  // Members are built in the order they are declared, so the clock must stay above the store that
  // is made from it.
  base::FakeClock clock_{1000};
  WorkspaceStore store_{clock_};
  fs::path base_, root_;
};

TEST_F(AttachmentsStore, RequestRules) {
  const platform::Bytes limit(kAttachmentMaxBytes, 'a');
  const platform::Bytes over(kAttachmentMaxBytes + 1, 'a');
  // There are no headers here either, yet the size is what gets reported, so the size check comes
  // before the header checks.
  EXPECT_EQ(add(over, Headers{}), "Attachments can be at most 25 MB.");
  EXPECT_EQ(add(base::json::Json{{"x", 1}}, Headers{{"x-workspace-id", "w1"}, {"x-file-name", "a"}}),
            "expected the file bytes as the request body");
  EXPECT_EQ(add(bytes_of("x"), Headers{}), "missing x-workspace-id");
  // An empty id counts as missing, while an unknown one gets an answer of its own below.
  EXPECT_EQ(add(bytes_of("x"), Headers{{"x-workspace-id", ""}, {"x-file-name", "a"}}), "missing x-workspace-id");
  EXPECT_EQ(add(bytes_of("x"), Headers{{"x-workspace-id", "w1"}}), "missing x-file-name");
  // Raw bytes outside ASCII make the header count as missing. The same name is accepted further
  // down in percent-encoded form.
  EXPECT_EQ(add(bytes_of("x"), Headers{{"x-workspace-id", "w1"}, {"x-file-name", "\xC3\xA9.txt"}}),
            "missing x-file-name");
  EXPECT_EQ(add(bytes_of("x"), Headers{{"x-workspace-id", "nope"}, {"x-file-name", "a"}}),
            "That workspace is no longer in Hub.");
  EXPECT_FALSE(fs::exists(root_ / "Attachments"));  // checks come before effects

  // A body of exactly the limit is accepted, and header names match whatever their case.
  EXPECT_EQ(add(limit, Headers{{"X-Workspace-Id", "w1"}, {"X-FILE-NAME", "big.bin"}}), answer("big.bin"));
  EXPECT_EQ(fs::file_size(root_ / "Attachments/big.bin"), kAttachmentMaxBytes);
  EXPECT_EQ(add("", "empty.txt"), answer("empty.txt"));
  EXPECT_EQ(add("x", "%C3%A9t%C3%A9.txt"), answer("\xC3\xA9t\xC3\xA9.txt"));
  // Decoding comes before the name is cleaned: "..%2F..%2Fnotes.txt" turns into "../../notes.txt",
  // of which "notes.txt" is kept. Cleaning first would find no separators and let the slashes
  // through.
  EXPECT_EQ(add("x", "..%2F..%2Fnotes.txt"), answer("notes.txt"));
  EXPECT_EQ(add("x", "a%3Cb%3E%7C.txt"), answer("a_b__.txt"));
  EXPECT_EQ(add("x", "%2E%2E%2E"), answer("attachment"));
  EXPECT_FALSE(fs::exists(root_ / "notes.txt"));
}

TEST_F(AttachmentsStore, SameNameGetsTheNextFreeName) {
  EXPECT_EQ(add("1", "report.pdf"), answer("report.pdf"));
  EXPECT_EQ(add("2", "report.pdf"), answer("report (2).pdf"));
  EXPECT_EQ(add("3", "report.pdf"), answer("report (3).pdf"));
  EXPECT_EQ(read_bytes(root_ / "Attachments/report (2).pdf"), "2");
  fs::create_directories(root_ / "Attachments/deck.pptx");
  EXPECT_EQ(add("d", "deck.pptx"), answer("deck (2).pptx"));
  // A link at the free name is passed over, never written through.
  fs::create_symlink(base_ / "elsewhere.txt", root_ / "Attachments/log.txt");
  // The link's target does not exist, so a test that follows links, as fs::exists does, would take
  // the name for free and the write would create the file outside.
  EXPECT_EQ(add("l", "log.txt"), answer("log (2).txt"));
  EXPECT_FALSE(fs::exists(base_ / "elsewhere.txt"));
}

// Looking for a free name and then creating it are two steps, and two uploads can pick the same
// name in between. Eight uploads that each carry a different letter show whether one overwrote
// another.
TEST_F(AttachmentsStore, ConcurrentUploadsNamedAlikeBecomeSeparateFiles) {
  constexpr int kUploads = 8;
  std::vector<std::string> answers(kUploads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kUploads; ++i) {
    // Each thread writes only its own element of a vector sized beforehand, so the answers need no
    // lock.
    threads.emplace_back([&, i] { answers[i] = add(std::string(1000, static_cast<char>('a' + i)), "same.csv"); });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> paths;
  for (int i = 0; i < kUploads; ++i) {
    // Parsing without exceptions turns an error text into a value that is not an object, so the
    // check below fails and prints that text.
    const auto json = base::json::Json::parse(answers[i], nullptr, false);
    ASSERT_TRUE(json.is_object()) << answers[i];
    const std::string file = json["file_path"];
    paths.insert(file);
    EXPECT_EQ(read_bytes(file), std::string(1000, static_cast<char>('a' + i)));
  }
  // The set drops duplicates, so eight entries mean eight different files.
  EXPECT_EQ(paths.size(), static_cast<size_t>(kUploads));
}

TEST_F(AttachmentsStore, FolderThatIsAFileOrLeadsOut) {
  write_bytes(root_ / "Attachments", "a file");
  const std::string folder = (root_ / "Attachments").string();
  EXPECT_TRUE(add("x", "a.txt").starts_with("Could not create " + folder + ": ")) << add("x", "a.txt");
  fs::remove(root_ / "Attachments");
  fs::create_directories(base_ / "out");
  fs::create_symlink(base_ / "out", root_ / "Attachments");
  // The folder is a link to an existing directory, so creating it would seem to succeed; only
  // resolving the link shows that it leaves the workspace.
  EXPECT_EQ(add("x", "a.txt"), "Could not create " + folder + ": it leads outside the workspace");
  EXPECT_TRUE(fs::is_empty(base_ / "out"));
}

TEST_F(AttachmentsStore, ReadingProjectFiles) {
  write_bytes(root_ / "Attachments/report.pdf", "pdf bytes");
  // The outside file exists, so the refusals below come from where it lies and not from a failed
  // lookup. A link inside the project is judged by its target, and a folder gets the same refusal
  // as a path outside.
  write_bytes(base_ / "outside.txt", "outside");
  fs::create_symlink(base_ / "outside.txt", root_ / "link.txt");
  const std::pair<std::string, std::string> cases[] = {
      {"Attachments/report.pdf", "bytes:pdf bytes"},
      {(root_ / "Attachments/report.pdf").string(), "bytes:pdf bytes"},
      {"../outside.txt", "../outside.txt is outside the workspace."},
      {"link.txt", "link.txt is outside the workspace."},
      {"Attachments", "Attachments is outside the workspace."},
      {"Attachments/gone.pdf", "Attachments/gone.pdf is no longer in the workspace."},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(read(path), want);
  }
  EXPECT_EQ(read_workspace_attachment("nope", "x", store_).error(), "That workspace is no longer in Hub.");

  // Larger than 256 MiB: refused without being read (a sparse file).
  const fs::path huge = root_ / "huge.bin";
  write_bytes(huge, "");
  fs::resize_file(huge, kAttachmentReadMaxBytes + 1);
  EXPECT_EQ(read("huge.bin"), "huge.bin is larger than 256 MB.");
}

}  // namespace
}  // namespace pelnor
