// The template store's services: presentations written from templates, the merge of shared
// Google templates, guides and the store the application makes for itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <tuple>

#include "projects/presentations_state.h"
#include "projects/recent_files.h"
#include "template_fixture.h"
#include "templates/blank_presentation.h"
#include "templates/pptx_template_resolve.h"
#include "testing/other_user.h"

using namespace pelnor::projects;
using namespace pelnor::templates;

namespace pelnor::template_test {
namespace {

namespace fs = std::filesystem;
using templates::GoogleTemplate;
using templates::PptxTemplate;

// Exercises the template services against a real folder and store: creating presentations from
// templates, merging shared Google templates, sweeping stray copies, and the store an application
// builds by itself. Most tests begin from the lists saved in SetUp and call resolve, which passes
// through the template lookup to the file write, and then to the recent list and the origin
// records. They check the effects on disk as well as the answer, because a refusal must leave the
// old file, the recent list and the origins as they were.
GoogleTemplate google(std::string kind, std::string id, std::string name,
                      std::optional<templates::TemplateSpace> space = std::nullopt) {
  GoogleTemplate t;
  t.kind = std::move(kind);
  t.id = std::move(id);
  t.name = std::move(name);
  t.space = std::move(space);
  return t;
}

// Builds a template as a space's listing would give it. The id is copied, not moved, because the
// name is made from it on the next line.
templates::SpaceTemplate listed_in(const templates::TemplateSpace& space, std::string kind, std::string id) {
  templates::SpaceTemplate t;
  t.kind = std::move(kind);
  t.id = id;
  t.name = "Name " + id;
  t.space = space;
  return t;
}

// Holds its own presentations state next to the store and clock of the base fixture, so the
// entries made by resolve can be inspected.
class TemplateStoreTest : public TemplateFixture {
 protected:
  // The base fixture must be set up first, since it provides the store. "brand" gets a file and
  // "lost" does not, which gives the tests a template whose copy is missing.
  void SetUp() override {
    TemplateFixture::SetUp();
    auto all = lists();
    all.pptx.push_back(PptxTemplate{"brand", "Brand Deck", "brand.pptx", 3, false, {}, {}, {}});
    all.pptx.push_back(PptxTemplate{"lost", "Lost", "lost.pptx", 1, false, {}, {}, {}});
    all.slides.push_back(google("gslides", "g1", "Pitch"));
    all.docs.push_back(google("gdocs", "d1", "Memo"));
    ASSERT_TRUE(store_->save(all).has_value());
    write(file_of("brand"), "brand bytes");
    // Only the path is set; the folder is not created here. A test that needs it makes it, and
    // others can leave that to resolve.
    out_ = home_.home() / "out";
  }
  // Passes a callback that adds the written path to this fixture's recent list, so a test can see
  // whether a write was reported.
  base::Result<Json> resolve(std::optional<std::string> name, const fs::path& path, bool overwrite = false) {
    return templates::pptx_template_resolve(app(), name, path.string(), overwrite,
                                            [this](const std::string& p) { recent_presentations_touch(p, state_); });
  }
  // The lock is held until the entries have been taken out of the state.
  std::vector<RecentEntry> recent() {
    auto guard = state_.lock();
    return recent_entries_loaded((*guard)->recent);
  }

  PresentationsState state_{clock_};
  fs::path out_;
};

TEST_F(TemplateStoreTest, ResolveRefusals) {
  // Three kinds of occupied target: a folder with a .pptx name, an ordinary file, and a link to a
  // path that does not exist.
  fs::create_directories(out_ / "folder.pptx");
  write(out_ / "taken.pptx", "keep me");
  fs::create_symlink(out_ / "nowhere", out_ / "dangling.pptx");
  // Blank is built in and offered first, though SetUp never saved it.
  const std::string saved = "Blank, Brand Deck, Lost";
  struct Case {
    std::optional<std::string> name;
    std::string path;
    std::string error;
  };
  // The path is judged before the template: "Nope" with "a.pptx" is told about the path, and
  // "Brand Deck" with the folder is told about the folder. A dangling link counts as an existing
  // file even though its target is missing. A name that fits a Google template gets advice on
  // leaving out file_path, and keeps the case it was typed in.
  const Case cases[] = {
      {{}, "rel/a.pptx", "file_path must be absolute; got rel/a.pptx."},
      {"Nope", "a.pptx", "file_path must be absolute; got a.pptx."},
      {{}, (out_ / "a.potx").string(), "file_path must end in .pptx; got " + (out_ / "a.potx").string() + "."},
      {{}, (out_ / "a.ppt").string(), "file_path must end in .pptx; got " + (out_ / "a.ppt").string() + "."},
      {{}, (out_ / "folder.pptx").string(), (out_ / "folder.pptx").string() + " is a folder."},
      {"Brand Deck", (out_ / "folder.pptx").string(), (out_ / "folder.pptx").string() + " is a folder."},
      {{}, (out_ / "taken.pptx").string(),
       (out_ / "taken.pptx").string() + " already exists. Choose another file_path, or pass overwrite: true to replace it."},
      {{}, (out_ / "dangling.pptx").string(),
       (out_ / "dangling.pptx").string() + " already exists. Choose another file_path, or pass overwrite: true to replace it."},
      {"Nope", (out_ / "n.pptx").string(), "No saved PowerPoint template \"Nope\". Hub has " + saved + "."},
      {"memo", (out_ / "n.pptx").string(),
       "\"memo\" is a Google Docs template. Leave out file_path to copy it to Google Drive, or use a PowerPoint "
       "template: " + saved + "."},
      {"PITCH", (out_ / "n.pptx").string(),
       "\"PITCH\" is a Google Slides template. Leave out file_path to copy it to Google Drive, or use a PowerPoint "
       "template: " + saved + "."},
      {"lost", (out_ / "n.pptx").string(), "Hub's copy of \"Lost\" is missing. Remove it and add the file again."},
  };
  for (const auto& c : cases) {
    const auto got = resolve(c.name, c.path);
    ASSERT_FALSE(got.has_value()) << c.path;
    EXPECT_EQ(got.error(), c.error);
  }
  // Overwrite covers files, not folders.
  const auto folder_overwrite = resolve({}, out_ / "folder.pptx", /*overwrite=*/true);
  EXPECT_EQ(folder_overwrite.error(), (out_ / "folder.pptx").string() + " is a folder.");
  EXPECT_EQ(read(out_ / "taken.pptx"), "keep me");
  EXPECT_FALSE(fs::exists(out_ / "n.pptx"));
  // Nothing was written through the dangling link, which would have created its target.
  EXPECT_FALSE(fs::exists(out_ / "nowhere"));
  EXPECT_TRUE(recent().empty());
}

TEST_F(TemplateStoreTest, ResolveWritesTheTemplateAndRecordsIt) {
  // Through a link to the folder, so the answer shows the canonical path.
  fs::create_directories(out_);
  fs::create_symlink(out_, home_.home() / "link");
  // Neither "new" nor "deeper" exists, so the call must create both folders.
  const auto blank = resolve({}, home_.home() / "link" / "new" / "deeper" / "a.pptx");
  ASSERT_TRUE(blank.has_value()) << blank.error();
  const std::string a = (fs::canonical(out_) / "new" / "deeper" / "a.pptx").string();
  // Whole dumps are compared, so an additional key, such as notes on a plain write, would fail
  // here.
  EXPECT_EQ(blank->dump(), Json({{"file_path", a}, {"slides", 1}, {"template", "Blank"}}).dump());
  EXPECT_EQ(read(a), std::string(blank_presentation_bytes()));

  // The name matches after trimming and in any case, and the extension check accepts .PPTX, which
  // stays as typed in the file name. The answer gives the saved name "Brand Deck".
  const auto named = resolve("  brand DECK ", out_ / "b.PPTX");
  ASSERT_TRUE(named.has_value()) << named.error();
  EXPECT_EQ((*named)["template"], "Brand Deck");
  // The count comes from the saved record: the file holds just the text "brand bytes", which has
  // no slides to count.
  EXPECT_EQ((*named)["slides"], 3);
  EXPECT_EQ(read(out_ / "b.PPTX"), "brand bytes");

  write(out_ / "c.pptx", "old");
  const auto replaced = resolve("blank", out_ / "c.pptx", /*overwrite=*/true);
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  EXPECT_EQ(read(out_ / "c.pptx"), std::string(blank_presentation_bytes()));

  // The two lists run in opposite directions: recent files start with the newest, c.pptx, while
  // origins start with the oldest, a.pptx.
  const auto entries = recent();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, (fs::canonical(out_) / "c.pptx").string());
  EXPECT_EQ(entries[2].path, a);
  const auto origins = lists().origins;
  ASSERT_EQ(origins.size(), 3u);
  EXPECT_EQ(origins[0].target, a);
  EXPECT_EQ(origins[0].template_id, "blank");
  EXPECT_EQ(origins[1].template_id, "brand");
  EXPECT_EQ(origins[1].kind, "pptx");
  EXPECT_EQ(origins[1].target, (fs::canonical(out_) / "b.PPTX").string());
  EXPECT_EQ(origins[1].at, static_cast<uint64_t>(clock_.unix_ms() / 1000));
}

TEST_F(TemplateStoreTest, ResolveWritesNamesAsLongAsTheFolderTakes) {
  fs::create_directories(out_);
  // Linux file systems commonly allow 255 bytes in a name, so this one leaves 5 to spare. If the
  // write used a temporary name made by adding a longer ending to it, the folder would refuse that
  // name.
  const fs::path deck = out_ / (std::string(245, 'l') + ".pptx");  // 250 bytes
  const auto created = resolve("blank", deck);
  ASSERT_TRUE(created.has_value()) << created.error();
  // The overwrite is tried as well, because replacing a file may take another path than creating
  // one.
  const auto replaced = resolve("brand deck", deck, /*overwrite=*/true);
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  EXPECT_EQ(read(deck), "brand bytes");
  // One entry means that no temporary file was left beside the deck.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}

TEST_F(TemplateStoreTest, AFileThatAppearsBeforeTheWriteIsKept) {
  // Someone else makes the file between the existence check and the write (here: while the
  // template is looked up).
  fs::create_directories(out_);
  const fs::path target = out_ / "race.pptx";
  // The hook runs when the store is loaded, which happens after the first check of the target. The
  // test for existence keeps a second load from writing the file again.
  store_->on_load = [&] {
    if (!fs::exists(target)) std::ofstream(target) << "made by someone else";
  };
  const auto got = resolve("Brand Deck", target);
  // Cleared at once because the hook refers to this test's local target, and later loads must not
  // call it.
  store_->on_load = nullptr;
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), target.string() + " already exists. Choose another file_path, or pass overwrite: true to replace it.");
  // The final write must itself refuse an existing file; relying on the earlier check would lose
  // this content.
  EXPECT_EQ(read(target), "made by someone else");
  EXPECT_TRUE(recent().empty());
  EXPECT_TRUE(lists().origins.empty());
}

// Sets or clears an inode flag (FS_IMMUTABLE_FL); false where this file system or user cannot.
bool inode_flag(const fs::path& path, int flag, bool on) {
  // Read-only access is enough for these two calls, and the descriptor closes itself on each
  // return.
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  int flags = 0;
  if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  // The flags are written back as a whole, so they are read first and one bit is changed; writing
  // the bit alone would clear the file's other flags.
  flags = on ? (flags | flag) : (flags & ~flag);
  return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

// A deck Hub may not replace is never replaced by a new one, with overwrite or without, and the
// refusal without overwrite does not offer it: the words are update_presentation's.
TEST_F(TemplateStoreTest, AnOverwriteNeverReplacesADeckHubMayNotReplace) {
  fs::create_directories(out_);
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
    std::string why;                            // after the path
    // Needed for the immutable deck, which cannot be deleted while the flag is set, so clearing
    // the temporary folder would fail. Other cases keep this default, which does nothing.
    std::function<void(const fs::path&)> undo = [](const fs::path&) {};
  };
  // The read-only deck must be refused even when the tests run as the superuser, whom mode 0444
  // would not stop from writing. The decision therefore cannot rest on whether opening the file
  // succeeds.
  const Case cases[] = {
      {"a deck of mode 0444", [](const fs::path& p) { return ::chmod(p.c_str(), 0444) == 0; }, " is read-only"},
      {"an immutable deck", [](const fs::path& p) { return inode_flag(p, FS_IMMUTABLE_FL, true); },
       " is immutable (chattr +i)", [](const fs::path& p) { inode_flag(p, FS_IMMUTABLE_FL, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path deck = out_ / (std::string(c.name) + ".pptx");
    write(deck, "the user's 47 KB deck");
    // Not every file system or user can set the immutable flag, so the case is passed over and the
    // others still run.
    if (!c.make(deck)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": not to be made here\n";
      continue;
    }
    const auto kept = resolve({}, deck);
    ASSERT_FALSE(kept.has_value());
    // Without overwrite the advice is just to choose another path, since passing overwrite: true
    // would be refused too.
    EXPECT_EQ(kept.error(), deck.string() + c.why + ". Choose another file_path.");
    const auto replaced = resolve({}, deck, /*overwrite=*/true);
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error(), deck.string() + c.why + "; nothing was written.");
    EXPECT_EQ(read(deck), "the user's 47 KB deck");
    c.undo(deck);
  }
  EXPECT_TRUE(recent().empty());
  // One deck for each case, including a case passed over after its file was written, and no
  // leftover temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 2);
}

// A Hub run as another user (a child of the test, as nobody) may not replace root's deck in a
// folder anyone may write, open or sticky: its overwrite is refused and the deck stays root's.
TEST_F(TemplateStoreTest, AnOverwriteAsAnotherUserLeavesRootsDeckInAnOpenFolder) {
  // Both making a deck owned by root and changing to another user require root.
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs the superuser";
  // Lets the other user pass through the temporary home folder; otherwise the call could fail on
  // reaching the deck and not on its permissions.
  ASSERT_EQ(::chmod(home_.home().c_str(), 0755), 0);
  const uid_t nobody = 65534;
  // In a 0777 folder the system lets anyone replace root's file by renaming over it, so the
  // refusal must come from the code. With the sticky bit, 01777, the system forbids that too. Both
  // must give the same message.
  for (const mode_t folder_mode : {mode_t{0777}, mode_t{01777}}) {
    SCOPED_TRACE(folder_mode);
    // The mode is printed in decimal, so the folders are shared-511 and shared-1023.
    const fs::path folder = home_.home() / ("shared-" + std::to_string(folder_mode));
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), folder_mode), 0);
    const fs::path deck = folder / "q1.pptx";
    write(deck, "root's deck");
    // Others may read the deck but not write it, which is what the message calls read-only. The
    // mode is set outright so the umask has no say.
    ASSERT_EQ(::chmod(deck.c_str(), 0644), 0);
    // The answer is turned into text either way, so that a wrongly allowed write shows up as
    // "written" in the comparison.
    const auto said = testing::said_as_user(nobody, [&] {
      const auto got = resolve({}, deck, /*overwrite=*/true);
      return got ? std::string("written") : got.error();
    });
    if (!said) GTEST_SKIP() << "this superuser may not take another user's ids";
    EXPECT_EQ(*said, deck.string() + " is read-only; nothing was written.");
    EXPECT_TRUE(read(deck) == "root's deck") << "the deck was replaced";
    struct stat st {};
    ASSERT_EQ(::stat(deck.c_str(), &st), 0);
    // A replacement made by the child would belong to 65534, even if its content were the same.
    EXPECT_EQ(st.st_uid, 0u);
  }
}

// An overwrite keeps the access list of the deck it replaces (a named user keeps its write, the
// group its own rights), and says that another name of the deck keeps the old one.
TEST_F(TemplateStoreTest, AnOverwriteKeepsTheAccessListAndSaysAnotherName) {
  fs::create_directories(out_);
  const fs::path deck = out_ / "listed.pptx";
  write(deck, "old");
  ASSERT_EQ(::chmod(deck.c_str(), 0640), 0);
  // The list is set after the mode, because a later chmod would alter its mask entry.
  const std::string acl = testing::acl_with_named_user(65534);
  if (::setxattr(deck.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no access lists on this file system";
  // Gives the deck a second name, which must still lead to the old content after the overwrite.
  fs::create_hard_link(deck, out_ / "also.pptx");
  const auto replaced = resolve({}, deck, /*overwrite=*/true);
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  EXPECT_EQ(read(deck), std::string(blank_presentation_bytes()));
  char back[256];
  const ssize_t got = ::getxattr(deck.c_str(), "system.posix_acl_access", back, sizeof back);
  // The list is compared byte for byte; a missing one reads as an empty string and fails the
  // comparison.
  EXPECT_EQ(got > 0 ? std::string(back, static_cast<std::size_t>(got)) : "", acl);
  struct stat st {};
  ASSERT_EQ(::stat(deck.c_str(), &st), 0);
  // With an access list present, the group bits of the mode show the list's mask and not the
  // group's own rights. The deck began as 0640, and 0660 here means the mask allows read and
  // write.
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  // Falls back to an empty array when there are no notes, so a missing key fails as a mismatch
  // instead of raising an error.
  EXPECT_EQ(replaced->value("notes", Json::array()),
            Json::array({deck.string() + " has 1 other name (a hard link); a write puts its new file at this name "
                                         "only, and that name keeps the old content"}));
  EXPECT_EQ(read(out_ / "also.pptx"), "old");
}

TEST_F(TemplateStoreTest, MergeKeepsListedTemplatesAndFailedUploads) {
  auto all = lists();
  // "old-shared" already has a space, so it counts as shared; the other three templates do not.
  all.slides = {google("gslides", "old-shared", "Old", templates::TemplateSpace{"project", "p", "P"}),
                google("gslides", "u1", "U1"), google("gslides", "u2", "U2")};
  all.docs = {google("gdocs", "d1", "D1")};
  ASSERT_TRUE(store_->save(all).has_value());

  const auto unshared = templates::google_templates_unshared(app());
  // The slides come before the documents, so the order is u1, u2, d1.
  ASSERT_EQ(unshared.size(), 3u);
  EXPECT_EQ(unshared[0].id, "u1");
  EXPECT_EQ(unshared[2].id, "d1");

  const templates::TemplateSpace space{"project", "hp-1", "Sales"};
  // Includes a pptx entry, which a merge of Google templates must leave out of both lists.
  std::vector<templates::SpaceTemplate> listed = {listed_in(space, "gslides", "a"), listed_in(space, "gdocs", "b"),
                                                  listed_in(space, "pptx", "c"), listed_in(space, "gslides", "d")};
  listed[0].inherited_chart_defaults_id = "cd";
  listed[0].guide_version = 2;
  // The ids at the end are the uploads that failed. u1 and d1 are therefore kept after the listed
  // templates, while u2 and old-shared, neither listed nor failed, are dropped. "a" is both listed
  // and failed and must appear once, as the listed version.
  ASSERT_TRUE(templates::google_templates_merge_shared(app(), listed, {"u1", "d1", "a"}).has_value());
  const auto after = lists();
  std::vector<std::string> slides, docs;
  for (const auto& t : after.slides) slides.push_back(t.id);
  for (const auto& t : after.docs) docs.push_back(t.id);
  EXPECT_EQ(slides, (std::vector<std::string>{"a", "d", "u1"}));
  EXPECT_EQ(docs, (std::vector<std::string>{"b", "d1"}));
  EXPECT_EQ(after.slides[0].space, space);
  EXPECT_EQ(after.slides[0].inherited_chart_defaults_id, "cd");
  // The two from SetUp remain, and the listed pptx "c" was not added to them.
  EXPECT_EQ(after.pptx.size(), 2u);  // PowerPoint templates are not touched

}

TEST_F(TemplateStoreTest, CopiesNoTemplateListsAreSweptOnceAnHourOld) {
  auto all = lists();
  all.office.push_back(templates::OfficeTemplate{"docx", "memo", "Memo", "memo.docx"});
  ASSERT_TRUE(store_->save(all).has_value());
  // Taken once, so all ages count back from the same moment.
  const auto now = fs::file_time_type::clock::now();
  // A file is swept when its id and extension together match no listed template and it is more
  // than an hour old. That is why brand.docx goes although brand.pptx is listed, and why 61
  // minutes is swept but 59 is not. Age alone is not enough: notes.txt and the unsynced name stay
  // after ten hours.
  const struct {
    std::string name;
    std::chrono::minutes age;
    bool swept;
  } cases[] = {
      {"brand.pptx", std::chrono::minutes(600), false},  // listed
      {"memo.docx", std::chrono::minutes(600), false},   // listed
      {"0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.pptx", std::chrono::minutes(61), true},
      {"0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a66.pptx", std::chrono::minutes(59), false},  // may be being added
      {"brand.docx", std::chrono::minutes(600), true},  // the id is listed, as a deck only
      {"memo.xlsx", std::chrono::minutes(600), true},
      {"brand.unsynced-17.pptx", std::chrono::minutes(600), false},
      {"notes.txt", std::chrono::minutes(600), false},
  };
  for (const auto& c : cases) {
    write(folder() / c.name, "bytes");
    fs::last_write_time(folder() / c.name, now - c.age);
  }
  // While the store cannot be read, nothing is known to be unlisted.
  const auto store_file = store_->file_path().value();
  // Kept so that the valid lists can be put back after the two unreadable states.
  const std::string stored = *read(store_file);
  // Text that cannot be parsed must not pass for an empty store, or the listed brand.pptx and
  // memo.docx would be swept as strays.
  write(store_file, "{ not a store");
  EXPECT_EQ(templates::template_copies_sweep(app()), 0u);
  fs::remove(store_file);
  // Now the store file is missing but an unreadable copy lies beside it. The lists are then
  // unknown, not empty, so again nothing is swept.
  write(store_file.string() + ".unreadable-1", "{ not a store");
  EXPECT_EQ(templates::template_copies_sweep(app()), 0u);
  fs::remove(store_file.string() + ".unreadable-1");

  write(store_file, stored);
  // The three are the 61-minute file, brand.docx and memo.xlsx.
  EXPECT_EQ(templates::template_copies_sweep(app()), 3u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(folder() / c.name), !c.swept) << c.name;
}

TEST(TemplateStoreOfTheApp, LivesInTheAppDataFolder) {
  // Must come before the application is built, so that its data folder falls inside the temporary
  // home.
  testing::TempHome home;
  auto built = platform::Builder().build(platform::AppContext{});
  ASSERT_TRUE(built.has_value()) << built.error();
  const auto app = built->handle();
  const auto loaded = templates::pptx_templates_load(app);
  ASSERT_TRUE(loaded.has_value());
  // A fresh application has just the built-in Blank, though nothing has been saved.
  ASSERT_EQ(loaded->size(), 1u);
  EXPECT_TRUE((*loaded)[0].builtin);
  EXPECT_EQ((*loaded)[0].id, "blank");
  EXPECT_EQ(templates::pptx_template_file_path(app, "abc").value(), home.home() / "app-data" / "templates" / "abc.pptx");
  // An id becomes part of a file name, so one that would climb out of the templates folder is
  // refused.
  EXPECT_FALSE(templates::pptx_template_file_path(app, "../abc").has_value());
  EXPECT_EQ(templates::pptx_template_find(app, "abc").error(), "That template is no longer saved.");
  // Addresses are compared: each call must give the same store object, not an equal one.
  EXPECT_EQ(&templates::template_store(app), &templates::template_store(app));
  EXPECT_EQ(templates::template_store(app).file_path().value(), home.home() / "app-data" / "slide-templates.json");
  // Loading and asking for paths must not create the store file.
  EXPECT_FALSE(fs::exists(home.home() / "app-data" / "slide-templates.json"));
}

}  // namespace
}  // namespace pelnor::template_test
