// The page's save of an edited office file, through the command: the savers are the real ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "base/crypto.h"
#include "base/text.h"
#include "commands/table.h"
#include "projects/presentations_state.h"
#include "testing/files.h"
#include "testing/temp_home.h"
#include "tests/app/command_call.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::office {
namespace {

namespace fs = std::filesystem;
namespace fx = pelnor::pptx_fixture;

// Each test runs the command against a fresh home, app and command table. The Recent files state
// is reached through a global accessor and outlives the fixture, so ids_ records the entries a
// test added and TearDown removes them.
class OfficeSaveCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the app is built, so that whatever reads HOME during the build finds the
    // temporary home.
    home_.env().set("HOME", home_.home().string());
    auto built = platform::Builder().build(platform::AppContext{});
    // A failure here stops before `*built` is read. gtest then skips the test body but still runs
    // TearDown, which has no ids to remove.
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    commands::register_slide_preview_commands(table_);
    // Symbolic links in the temporary path are resolved once, because the tests compare the
    // reply's saved_path with these paths as exact text.
    root_ = fs::canonical(home_.home());
  }
  void TearDown() override {
    auto guard = projects::presentations_state().lock().value();
    // Only this test's entries go; others in the list stay. Nothing is done when the list holds no
    // value.
    if (guard->recent) std::erase_if(*guard->recent, [&](const auto& e) { return ids_.contains(e.id); });
  }
  // The reference of a file put in Recent files.
  std::string recent(const fs::path& path) {
    // The id depends on the path alone, so saving the same file twice uses the same reference, and
    // the set keeps one id for both.
    const std::string id = base::sha256_hex(path.string());
    ids_.insert(id);
    auto guard = projects::presentations_state().lock().value();
    projects::recent_add_path(guard->recent, id, path.string(), 1000);
    return "pptx-file:" + id;
  }
  // Calls the command as the page does: the file is the body, and the headers say what it belongs
  // to. recent() has released its lock on the state by the time the command runs. Without `copy`
  // the x-copy-path header is absent, not empty; with it the path is percent-encoded, as names
  // such as "Deck (edited 2).pptx" hold spaces.
  platform::Reply save(const fs::path& path, const std::string& bytes, std::optional<fs::path> copy = std::nullopt) {
    std::map<std::string, std::string> headers{{"x-preview-ref", recent(path)}};
    if (copy) headers["x-copy-path"] = base::percent_encode(copy->string());
    return pelnor::testing::call_command(table_, app_->handle(), "save_presentation_file",
                                         platform::Bytes(bytes.begin(), bytes.end()), headers);
  }

  // Declared first so that it is destroyed last, after the app and the table.
  pelnor::testing::TempHome home_;
  std::optional<platform::App> app_;
  commands::CommandTable table_;
  fs::path root_;
  std::set<std::string> ids_;
};

TEST_F(OfficeSaveCommand, DecksWordDocumentsAndWorkbooksAreSaved) {
  const fx::Parts deck = fx::deck({fx::picture(4, "p", "rId2")}, {""});
  const fx::Parts word = {{"[Content_Types].xml", fx::content_types()}, {"word/document.xml", "<w:document/>"}};
  const fx::Parts sheet = {{"[Content_Types].xml", fx::content_types()}, {"xl/workbook.xml", "<workbook/>"}};
  for (const auto& [name, parts] : {std::pair{"Deck.pptx", deck}, std::pair{"Memo.docx", word}, std::pair{"Sheet.xlsx", sheet}}) {
    const fs::path path = root_ / name;
    pelnor::testing::write_bytes(path, pelnor::testing::zip_from_parts(parts));
    // One more part makes the new bytes differ from those already on disk, so the comparison below
    // fails if the save writes nothing.
    auto edited = parts;
    edited.emplace_back("docProps/app.xml", "<Properties/>");
    const std::string bytes = pelnor::testing::zip_from_parts(edited);
    const auto reply = save(path, bytes);
    ASSERT_TRUE(reply.ok) << name << ": " << reply.json;
    // Compared as text, so the key order counts too. Doubled braces are fmt's escape for single
    // ones.
    EXPECT_EQ(reply.json, fmt::format(R"({{"copy":false,"message":"Saved","saved_path":"{}"}})", path.string())) << name;
    EXPECT_EQ(pelnor::testing::read_bytes(path), bytes) << name;
  }
  // Deck.pptx is there from the loop. A refusal's reply is a bare JSON string, not an object.
  const auto refused = save(root_ / "Deck.pptx", "not a deck");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, R"("The editor didn't produce a .pptx file.")");
}

TEST_F(OfficeSaveCommand, ALaterSaveWritesTheCopyTheFirstSaveMade) {
  const fx::Parts word = {{"[Content_Types].xml", fx::content_types()}, {"word/document.xml", "<w:document/>"}};
  const std::string bytes = pelnor::testing::zip_from_parts(word);
  for (const char* original : {"Old.rtf", "Old.doc", "Old.odt"}) {
    const fs::path target = root_ / original;
    // The same marker text is used under all three extensions; it is read back at the end to show
    // that the original was left alone.
    pelnor::testing::write_bytes(target, "{\\rtf1}");
    const fs::path beside = root_ / "Old.docx";
    // All three originals share the stem "Old" and so the same converted file. Without the
    // removal, the second and third rounds would find the previous round's file and pass the
    // exists check whatever the first save did.
    fs::remove(beside);
    const auto first = save(target, bytes);
    ASSERT_TRUE(first.ok) << original << ": " << first.json;
    ASSERT_TRUE(fs::exists(beside)) << original;
    // The page names the converted file as its copy from then on: it is written, and no
    // "(edited)" copy appears.
    const auto later = save(target, bytes, beside);
    ASSERT_TRUE(later.ok) << original << ": " << later.json;
    EXPECT_EQ(later.json, fmt::format("{{\"copy\":true,\"message\":\"Saved to \u201cOld.docx\u201d\",\"saved_path\":\"{}\"}}",
                                      beside.string()))
        << original;
    EXPECT_FALSE(fs::exists(root_ / "Old (edited).docx")) << original;
    EXPECT_EQ(pelnor::testing::read_bytes(target), "{\\rtf1}") << original;
  }
  // A deck's "(edited)" copy is written in place of the deck.
  const fx::Parts deck = fx::deck({fx::picture(4, "p", "rId2")}, {""});
  pelnor::testing::write_bytes(root_ / "Deck.pptx", pelnor::testing::zip_from_parts(deck));
  // The named copy does not exist yet: the save has to create it.
  const auto copied = save(root_ / "Deck.pptx", pelnor::testing::zip_from_parts(deck), root_ / "Deck (edited 2).pptx");
  ASSERT_TRUE(copied.ok) << copied.json;
  EXPECT_TRUE(fs::exists(root_ / "Deck (edited 2).pptx"));
}

}  // namespace
}  // namespace pelnor::office
