// Pictures of an open Markdown document, confined to its project (or its own folder), and
// saving Markdown text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "documents/document_jobs.h"
#include "documents/document_save.h"
#include "projects/document_path.h"
#include "projects/markdown_images.h"
#include "testing/files.h"
#include "testing/temp_home.h"

using namespace pelnor::documents;
using namespace pelnor::projects;

namespace pelnor {
namespace {
namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// Sets up one project with a Markdown file and a deck, plus a Markdown file that belongs to no
// project. All three are entered as recent files, since a picture is served only for a document
// that counts as open.
class MarkdownImages : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HOME", home_.home().string());
    // Canonical, so that the expected error texts and the ids made from these paths match
    // character for character.
    base_ = fs::canonical(home_.home());
    project_ = base_ / "proj";
    notes_ = project_ / "docs" / "notes.md";
    loose_ = base_ / "loose" / "notes.md";
    write_bytes(notes_, "# Notes\n");
    write_bytes(loose_, "# Loose\n");
    write_bytes(project_ / "deck.pptx", "PK");
    (*store_.lock())->index.workspaces = {{"w1", "Proj", project_.string(), 0, {}, {}}};
    auto guard = state_.lock().value();
    for (const fs::path& p : {notes_, loose_, project_ / "deck.pptx"}) {
      recent_add_path(guard->recent, ref_id(p), p.string(), 1000);
    }
  }
  // The id depends on the path's exact spelling, so the same path value must be used for
  // registering and for looking up.
  static std::string ref_id(const fs::path& p) { return sha256_hex(p.string()); }
  // Folds both outcomes into one string. The six-character "bytes:" prefix keeps served content
  // from being mistaken for an error text.
  std::string image(const fs::path& doc, std::string_view src) {
    auto r = read_markdown_image("pptx-file:" + ref_id(doc), src, state_, store_);
    return r ? "bytes:" + *r : r.error();
  }

  testing::TempHome home_;
  base::FakeClock clock_{1000};
  WorkspaceStore store_{clock_};
  PresentationsState state_{clock_};
  fs::path base_, project_, notes_, loose_;
};

TEST_F(MarkdownImages, PictureTable) {
  write_bytes(project_ / "docs/images/chart one.png", "one");
  write_bytes(project_ / "other/x.png", "other");
  write_bytes(base_ / "other/x.png", "beside");
  write_bytes(project_ / "docs/photo.JPEG", "jpeg");
  write_bytes(project_ / "docs/photo.bmp", "bmp");
  write_bytes(project_ / "docs/noext", "none");
  write_bytes(base_ / "secret.png", "secret");
  // The link sits inside the project but its target does not, so a check on the unresolved path
  // would let it through.
  fs::create_symlink(base_ / "secret.png", project_ / "docs/link.png");
  fs::create_directories(project_ / "docs/folder.png");

  struct Case {
    fs::path doc;
    std::string src;
    std::string want;
  };
  // The query and fragment are cut off and %20 is decoded to find the file, while the error keeps
  // the encoded spelling. In the second row "#" comes first, so "?x" belongs to the fragment. The
  // same "../other/x.png" is served to the project's document and refused to the loose one, which
  // is confined to its own folder although the file exists. The folder named folder.png passes the
  // extension test and fails only on reading.
  const Case cases[] = {
      {notes_, "images/chart%20one.png?raw=1#top", "bytes:one"},
      {notes_, "images/chart%20two.png#top?x", "No image at images/chart%20two.png."},
      {notes_, "../other/x.png", "bytes:other"},  // inside the project, outside the document's folder
      {loose_, "../other/x.png", "../other/x.png is outside the workspace."},
      {notes_, (project_ / "other/x.png").string(), "bytes:other"},
      {notes_, "link.png", "link.png is outside the workspace."},
      {notes_, "photo.JPEG", "bytes:jpeg"},
      {notes_, "photo.bmp", "photo.bmp is not an image."},
      {notes_, "noext", "noext is not an image."},
      {notes_, "folder.png", "Could not read " + (project_ / "docs/folder.png").string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(image(c.doc, c.src), c.want);
  }
}

TEST_F(MarkdownImages, SizeLimitIsTwentyMebibytes) {
  // The limit is inclusive: exactly kMarkdownImageMaxBytes is served and one byte more is refused.
  write_bytes(project_ / "docs/exact.png", std::string(kMarkdownImageMaxBytes, 'x'));
  write_bytes(project_ / "docs/over.png", std::string(kMarkdownImageMaxBytes + 1, 'x'));
  // The extra 6 is the length of the "bytes:" prefix that image() adds.
  EXPECT_EQ(image(notes_, "exact.png").size(), kMarkdownImageMaxBytes + 6);
  EXPECT_EQ(image(notes_, "over.png"), "over.png is larger than 20 MB.");
}

TEST_F(MarkdownImages, OnlyOpenMarkdownDocuments) {
  const auto refused = [&](std::string_view ref) {
    auto r = read_markdown_image(ref, "x.png", state_, store_);
    return r ? std::string("served") : r.error();
  };
  {
    auto guard = state_.lock().value();
    recent_push(guard->recent, RecentEntry{"1AbCdeck", "", 1000, GoogleDeck{"Deck", false}});
  }
  EXPECT_EQ(refused("gslides:1AbCdeck"), "That Markdown file is no longer open.");
  EXPECT_EQ(refused("pptx-file:0123456789"), "That Markdown file is no longer open.");
  // The deck is a recent file, but being open is not enough: it must be Markdown as well.
  EXPECT_EQ(refused("pptx-file:" + ref_id(project_ / "deck.pptx")), "That Markdown file is no longer open.");
  // A project document opened in the Hub counts as open too.
  const fs::path opened = project_ / "opened.md";
  write_bytes(opened, "");
  write_bytes(project_ / "pic.gif", "gif");
  (*store_.lock())->project_opened_files["abc"] = opened.string();
  // A project document is referred to by its bare key, without "pptx-file:", and the picture is
  // found beside the opened file.
  EXPECT_EQ(read_markdown_image("abc", "pic.gif", state_, store_).value(), "gif");
}

TEST_F(MarkdownImages, DocumentReferencesAndSaving) {
  // The temporary guard lives until the end of the full expression, so the lock covers the whole
  // lookup.
  const auto resolve = [this](std::string_view ref) { return recent_document_resolve(**state_.lock(), ref, store_); };
  EXPECT_EQ(resolve("pptx-file:" + ref_id(notes_)).value(), notes_.string());
  EXPECT_EQ(resolve("nope").error(), "That file is not in Recent files.");
  const fs::path text = project_ / "readme.txt";
  {
    auto guard = state_.lock().value();
    // No readme.txt is written to disk, so the refusal below comes from the name alone.
    recent_add_path(guard->recent, "txt", text.string(), 1000);
  }
  EXPECT_EQ(resolve("txt").error(), text.string() + " is not a presentation, spreadsheet, document or Markdown file.");
  // The same refusal appears here as an empty result, without the reason.
  EXPECT_EQ(recent_document_path("txt", state_, store_), std::nullopt);

  DocumentServices services;
  const auto saved = document_save_job(services, notes_, "# Edited\n", base_, std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  // The path is spliced in unescaped, which matches only while it holds no character that JSON
  // escapes.
  EXPECT_EQ(saved->to_json().dump(), R"({"copy":false,"message":"Saved","saved_path":")" + notes_.string() + "\"}");
  EXPECT_EQ(read_bytes(notes_), "# Edited\n");

  // Invalid UTF-8 leaves the file as it was.
  EXPECT_EQ(document_save_job(services, notes_, "# Bad \xC3(\n", base_, std::nullopt).error(),
            "The Markdown text is not valid UTF-8.");
  // 0xC3 opens a two-byte sequence and "(" cannot continue it, so the text is rejected before the
  // file changes.
  EXPECT_EQ(read_bytes(notes_), "# Edited\n");
  // One entry means notes.md alone: neither save left a temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(notes_.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace pelnor
