// The sharing sync's PowerPoint step against the fake account service: what each combination of
// local file, last-synced checksum and shared file leads to on disk and in the template store.
#include <gtest/gtest.h>

#include <regex>

#include "base/crypto.h"
#include "base/test/log_capture.h"
#include "template_fixture.h"
#include "templates/blank_presentation.h"
#include "templates/pptx_template_sync.h"

using namespace pelnor::templates;

namespace pelnor::template_test {
namespace template_sync_test {

using templates::PptxTemplate;
using templates::SharedFile;
using FakeTemplate = testing::FakeHubTemplates::Template;

// Same kind, id and name as the space SetUp gives the service, so a record made by hand and one
// made by the step compare equal on `space`.
const templates::TemplateSpace kSales{"project", "hp-1", "Sales"};

// Tests arrange up to three sides before a run: the shared template through hub_, the file on disk
// through write(), and the last-synced record through put_local().
class TemplateSync : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    hub_.add_space({"project", "hp-1", "Sales", true, {}});
  }
  // One run of the step over the spaces the service lists now.
  void sync() {
    // The listing is fetched anew on every call, so changes made through hub_ between two runs are
    // seen. A failed ASSERT leaves only this helper; the calling test goes on.
    auto reply = hub_call(app(), "GET", "/api/document-templates");
    ASSERT_TRUE(reply.has_value()) << reply.error();
    templates::pptx_templates_sync_step(app(), (*reply)["data"]);
  }
  // A template recorded by an earlier sync whose file then had `synced` bytes.
  PptxTemplate recorded(const std::string& id, const std::string& synced, uint64_t version = 1) {
    // The checksum comes from `synced`, not from what is on disk. Recording "R" and then writing
    // "L" to the file is how a test makes a local edit.
    PptxTemplate t;
    t.id = id;
    t.name = id;
    t.file_name = id + ".pptx";
    t.shared_file = SharedFile{kSales, true, version, base::sha256_hex(synced), 1, 0, {}};
    return t;
  }
};

// All the cases are set up first and go through a single run, so they must not disturb one
// another.
TEST_F(TemplateSync, DecisionTableOnDisk) {
  // The record before the run: none at all, one without a shared_file, or one whose checksum
  // matches the bytes still shared.
  enum class Base { none, unshared, synced_remote };
  struct Case {
    std::string id;
    std::optional<std::string> local;
    Base base;
    std::optional<std::string> remote;  // none: listed without a file
    bool can_edit;
    std::optional<std::string> file_after;
    bool recorded_after;
    std::string uploaded;  // what the service holds afterwards, when it changed
  };
  // In "edited" the record holds the checksum of "R" and the file holds "L" while "R" is still
  // shared, so only the local side changed and "L" goes up. Without the right to edit, "R"
  // replaces it. In "never-synced" no record vouches for "L", so "R" replaces it as well.
  const Case cases[] = {
      {"new", {}, Base::none, "R", true, "R", true, ""},                       // download
      {"new-no-file", {}, Base::none, {}, true, {}, false, ""},                // nothing to fetch
      {"same", "R", Base::none, "R", true, "R", true, ""},                     // refresh
      {"edited", "L", Base::synced_remote, "R", true, "L", true, "L"},         // upload
      {"edited-read-only", "L", Base::synced_remote, "R", false, "R", true, ""},  // download over it
      {"never-synced", "L", Base::none, "R", true, "R", true, ""},             // download
      {"unshared-record", "L", Base::unshared, "R", true, "R", true, ""},      // download
      {"nothing-shared-yet", "L", Base::none, {}, true, "L", true, ""},        // refresh
  };
  for (const auto& c : cases) {
    FakeTemplate t;
    t.id = c.id;
    t.name = c.id;
    t.can_edit = c.can_edit;
    t.bytes = c.remote.value_or("");
    // Separate from `bytes`, because an empty string alone could not tell a template without a
    // file from one with an empty file.
    t.has_file = c.remote.has_value();
    hub_.put("hp-1", t);
    if (c.local) write(file_of(c.id), *c.local);
    // This base needs a `remote` value, since the recorded checksum is taken from it.
    if (c.base == Base::synced_remote) put_local(recorded(c.id, *c.remote));
    if (c.base == Base::unshared) put_local(PptxTemplate{c.id, c.id, c.id + ".pptx", 0, false, {}, "cd-1", {}});
  }
  testing::LogCapture log;
  sync();
  // The streamed front() is evaluated only when the expectation fails, so it never runs on an
  // empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Both sides are optional: for "new-no-file" an absent file must equal an absent expectation.
    EXPECT_EQ(read(file_of(c.id)), c.file_after);
    const auto t = stored(c.id);
    ASSERT_EQ(t.has_value(), c.recorded_after);
    if (!t) continue;
    ASSERT_TRUE(t->shared_file.has_value());
    EXPECT_EQ(t->shared_file->space, kSales);
    // The checksum describes the bytes both sides hold after the run: "L" for "edited", "R" for
    // "edited-read-only". With no shared file it stays empty, even though "nothing-shared-yet"
    // keeps "L" on disk.
    EXPECT_EQ(t->shared_file->sha256, c.file_after && c.remote ? base::sha256_hex(*c.file_after) : "");
    // Replacing a local file in these cases is not a conflict, so nothing is set aside.
    EXPECT_FALSE(t->shared_file->unsynced_copy.has_value());
    if (!c.uploaded.empty()) {
      EXPECT_EQ(hub_.find(c.id)->bytes, c.uploaded);
    }
  }
  EXPECT_EQ(hub_.file_uploads(), std::vector<std::string>{"edited"});
  EXPECT_EQ(stored("unshared-record")->chart_defaults_id, "cd-1");  // kept when the record is replaced
  // Equal bytes are recorded without being fetched, even though "same" had no earlier record.
  EXPECT_EQ(requests("GET", "/api/document-templates/same/file"), 0u);
  EXPECT_TRUE(events("pptx-template-conflict").empty());
}

TEST_F(TemplateSync, DownloadRecordsSlidesAndUploadSettlesOnTheNextRun) {
  FakeTemplate deck;
  deck.id = "deck";
  deck.name = "Quarterly";
  // A real presentation, so that slides and colors can be read from the download.
  deck.bytes = std::string(blank_presentation_bytes());
  hub_.put("hp-1", deck);
  sync();
  auto t = stored("deck");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->name, "Quarterly");
  EXPECT_EQ(t->slides, 1u);
  EXPECT_FALSE(t->colors.empty());
  EXPECT_EQ(t->shared_file, (SharedFile{kSales, true, 1, base::sha256_hex(deck.bytes), 1, 0, {}}));

  write(file_of("deck"), "edited here");
  sync();
  t = stored("deck");
  EXPECT_EQ(hub_.find("deck")->bytes, "edited here");
  // version: the listed one plus one; file_version: what the service answered.
  EXPECT_EQ(t->shared_file, (SharedFile{kSales, true, 2, base::sha256_hex("edited here"), 2, 0, {}}));
  // The new bytes are no presentation, and the earlier count of 1 is not carried over.
  EXPECT_EQ(t->slides, 0u);

  // Limits the request counts below to the third run. The list of uploads is not cleared by this,
  // so it still holds the one from the second run.
  fake_.clear_log();
  sync();
  EXPECT_EQ(requests("GET", "/api/document-templates/deck/file"), 0u);
  EXPECT_EQ(requests("POST", "/api/document-templates/deck/files"), 0u);
  EXPECT_EQ(hub_.file_uploads().size(), 1u);
}

TEST_F(TemplateSync, ConflictsKeepTheLocalEditAsAnUnsyncedCopy) {
  // "elsewhere": the shared file changed since the last sync. "stale": only the template's
  // version moved on, so the upload is refused with 409 and becomes a conflict in the same run.
  for (const std::string id : {"elsewhere", "stale"}) {
    FakeTemplate t;
    t.id = id;
    t.name = "Name " + id;
    t.bytes = "R";
    hub_.put("hp-1", t);
    // Both templates begin as a plain local edit: "R" recorded at version 1, "L" on disk.
    put_local(recorded(id, "R"));
    write(file_of(id), "L");
  }
  // Now neither side matches the recorded "R", which is a conflict before any upload is tried.
  hub_.edit_elsewhere("elsewhere", "R2");
  FakeTemplate stale = *hub_.find("stale");
  stale.version = 2;
  // The shared bytes are still "R", so the checksums show only a local edit and the upload is
  // attempted.
  hub_.put("hp-1", stale);

  testing::LogCapture log;
  sync();
  // A conflict is announced as an event, not logged as a failure.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(requests("POST", "/api/document-templates/stale/files"), 1u);
  EXPECT_EQ(requests("POST", "/api/document-templates/elsewhere/files"), 0u);
  // A refused upload shows up among the requests but not among the stored uploads.
  EXPECT_TRUE(hub_.file_uploads().empty());

  const auto conflicts = events("pptx-template-conflict");
  ASSERT_EQ(conflicts.size(), 2u);
  for (const auto& [id, remote] : {std::pair{std::string("elsewhere"), "R2"}, std::pair{std::string("stale"), "R"}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(read(file_of(id)), remote);
    const auto t = stored(id);
    // The chain stops at the first empty optional, so the dereferences below need this to be an
    // ASSERT.
    ASSERT_TRUE(t && t->shared_file && t->shared_file->unsynced_copy);
    const std::filesystem::path copy = *t->shared_file->unsynced_copy;
    EXPECT_EQ(copy.parent_path(), folder());
    EXPECT_TRUE(std::regex_match(copy.filename().string(), std::regex(id + R"(\.unsynced-\d+\.pptx)")));
    EXPECT_EQ(read(copy), "L");
    // The record takes the checksum of the shared bytes, not of "L"; otherwise the next run would
    // see another edit.
    EXPECT_EQ(t->shared_file->sha256, base::sha256_hex(remote));
    const Json expected = {{"id", id}, {"name", "Name " + id}, {"unsynced_copy", copy.string()}};
    // Either position is accepted, so the order of the two events is left open.
    EXPECT_TRUE(conflicts[0].second == expected || conflicts[1].second == expected);
  }
  // The copy stays recorded while the file is unchanged, and is not made again.
  sync();
  EXPECT_TRUE(stored("stale")->shared_file->unsynced_copy.has_value());
  EXPECT_EQ(events("pptx-template-conflict").size(), 2u);
}

TEST_F(TemplateSync, FailuresAreLinesAndLeaveTheFileAlone) {
  for (const std::string id : {"tampered", "refused", "fine"}) {
    FakeTemplate t;
    t.id = id;
    t.name = id;
    t.bytes = "remote " + id;
    hub_.put("hp-1", t);
  }
  write(file_of("tampered"), "mine");
  // With a local file and no record the step chooses a download, and the bytes it then gets do not
  // match the listed checksum.
  hub_.tamper_download("tampered", "evil");
  fake_.script("GET", "/api/document-templates/refused/file", {.status = 500, .body = R"({"message":"boom"})"});

  testing::LogCapture log;
  sync();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[pptx-templates] could not sync \"tampered\": The downloaded file does not match "
                             "its checksum.",
                             "[pptx-templates] could not sync \"refused\": 500 boom",
                         }));
  // The checksum has to be verified before the local file is replaced.
  EXPECT_EQ(read(file_of("tampered")), "mine");
  EXPECT_FALSE(stored("tampered").has_value());
  EXPECT_FALSE(read(file_of("refused")).has_value());
  // Listed last, so it shows that two failures do not end the run.
  EXPECT_EQ(read(file_of("fine")), "remote fine");
}

TEST_F(TemplateSync, UnreadableStoreTouchesNoFile) {
  FakeTemplate t;
  t.id = "deck";
  t.name = "Deck";
  t.bytes = "remote";
  hub_.put("hp-1", t);
  // With a readable store this would be an upload. If the failed load passed for "no record", it
  // would look like "never-synced" and the edit would be overwritten.
  put_local(recorded("deck", "remote"));
  write(file_of("deck"), "edited here");
  store_->load_error = "the template store cannot be read";

  testing::LogCapture log;
  sync();
  // One line for the template and one for the step as a whole.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[pptx-templates] could not sync \"Deck\": the template store cannot be read",
                             "[sharing] PowerPoint templates: the template store cannot be read",
                         }));
  EXPECT_EQ(read(file_of("deck")), "edited here");
  EXPECT_EQ(fake_.count("/api/document-templates/deck/file"), 0u);
}

TEST_F(TemplateSync, LocalFileThatCannotBeReadIsNotDownloadedOver) {
  FakeTemplate t;
  t.id = "deck";
  t.name = "Deck";
  t.bytes = "remote";
  hub_.put("hp-1", t);
  // The recorded checksum differs from the shared one, so a download would be due if the local
  // file were simply absent.
  put_local(recorded("deck", "older"));
  // A folder in the file's place: present, but not readable as a file.
  std::filesystem::create_directories(file_of("deck") / "inside");

  testing::LogCapture log;
  sync();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[pptx-templates] could not sync \"Deck\": cannot read " +
                                                    file_of("deck").string() + ": Is a directory"}));
  EXPECT_TRUE(std::filesystem::is_directory(file_of("deck") / "inside"));
  EXPECT_EQ(fake_.count("/api/document-templates/deck/file"), 0u);
  // The old checksum stays, so a later run still sees that the shared file has changed.
  EXPECT_EQ(stored("deck")->shared_file->sha256, base::sha256_hex("older"));
}

TEST_F(TemplateSync, TemplatesNoSpaceListsArePruned) {
  for (const std::string id : {"kept", "gone"}) {
    FakeTemplate t;
    t.id = id;
    t.name = id;
    t.bytes = id;
    hub_.put("hp-1", t);
  }
  // It has no shared_file, which marks it as the user's own: no space lists it, yet pruning must
  // pass it by.
  put_local(PptxTemplate{"mine", "Mine", "mine.pptx", 0, false, {}, {}, {}});
  write(file_of("mine"), "my own");
  sync();
  ASSERT_TRUE(stored("gone").has_value());

  hub_.remove("gone");
  sync();
  EXPECT_FALSE(stored("gone").has_value());
  EXPECT_FALSE(std::filesystem::exists(file_of("gone")));
  EXPECT_TRUE(stored("kept").has_value());
  EXPECT_EQ(read(file_of("kept")), "kept");
  EXPECT_TRUE(stored("mine").has_value());
  EXPECT_EQ(read(file_of("mine")), "my own");

  // An empty list of spaces removes every shared one.
  templates::pptx_templates_sync_step(app(), Json::array());
  // Only "mine" is left. A caller must therefore not pass an empty array for a listing that
  // failed.
  EXPECT_EQ(lists().pptx.size(), 1u);
}

}  // namespace template_sync_test
}  // namespace pelnor::template_test
