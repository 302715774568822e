// Reading, opening and showing single files of a project, all confined to the project folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "app/hub_runtime.h"
#include "base/clock.h"
#include "base/fs.h"
#include "base/test/fake_clock.h"
#include "commands/table.h"
#include "google/google_refs.h"
#include "projects/project_google_files.h"
#include "platform/opener.h"
#include "projects/project_files.h"
#include "testing/files.h"
#include "testing/temp_home.h"
#include "tests/app/command_call.h"

using namespace pelnor::app;
using namespace pelnor::commands;
using namespace pelnor::google;
using namespace pelnor::projects;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using testing::write_bytes;
using base::json::Json;

// Gives each test a project folder holding good files, look-alikes and links that lead out, plus a
// separate folder outside it. The process-wide opener is replaced by a recording one, so nothing
// on the desktop is opened and the calls can be inspected.
class ProjectFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    home.env().set("HOME", home.home().string());
    root = fs::canonical(folder.path());
    (*store.lock())->index.workspaces = {{"p", "P", root.string(), 0, {}, {}}};
    write_bytes(root / "data/sales.csv", "a,b\n1,2\n");
    // Differs from the file above only in case and has other content, so a lookup that ignores
    // case would be noticed.
    write_bytes(root / "data/sales.CSV", "A\n");
    write_bytes(root / "data/sales.tsv", "a\tb\n");
    // A folder with the right extension, to show that the name is not enough.
    fs::create_directories(root / "data/dir.csv");
    write_bytes(outside.path() / "secret.csv", "s\n");
    write_bytes(outside.path() / "away.pptx");
    fs::create_symlink(outside.path() / "secret.csv", root / "data/out.csv");
    fs::create_symlink(outside.path() / "away.pptx", root / "away.pptx");
    // A linked folder: the path below it names a real file, and only a middle part leads out.
    fs::create_symlink(outside.path(), root / "elsewhere");
    write_bytes(root / "Decks/q3.pptx");
    write_bytes(root / "Decks/model.xlsx");
    write_bytes(root / "Decks/report.pdf");
    // Kept because the opener is shared by the whole process and TearDown has to put it back.
    previous_opener = platform::opener();
    platform::set_opener(opener);
  }
  void TearDown() override { platform::set_opener(previous_opener); }

  // Gives "ok" on success, so a path that is wrongly accepted shows up as a plain mismatch in the
  // tables.
  std::string csv_error(std::string_view path) {
    auto out = read_workspace_csv("p", path, store);
    return out ? "ok" : out.error();
  }
  // Rewrites big.csv on each call, so the cases share one file and must run one after another.
  Json csv_text(std::string_view content) {
    write_bytes(root / "big.csv", content);
    auto out = read_workspace_csv("p", "big.csv", store);
    // A non-fatal check, because ASSERT macros cannot be used in a function that returns a value;
    // value_or then supplies an empty object.
    EXPECT_TRUE(out.has_value()) << out.error();
    return out.value_or(Json::object());
  }

  testing::TempHome home;
  testing::TempDir folder;
  testing::TempDir outside;
  fs::path root;
  base::FakeClock clock{1'700'000'000'000};
  WorkspaceStore store{clock};
  std::shared_ptr<platform::RecordingOpener> opener = std::make_shared<platform::RecordingOpener>();
  std::shared_ptr<platform::Opener> previous_opener;
};

TEST_F(ProjectFileCommands, CsvPathRules) {
  // Outer blanks are trimmed before the lookup, and the answer gives the trimmed path.
  const auto padded = read_workspace_csv("p", "  data/sales.csv \t", store);
  ASSERT_TRUE(padded.has_value()) << padded.error();
  EXPECT_EQ(*padded, (Json{{"path", "data/sales.csv"}, {"lines", 2}, {"text", "a,b\n1,2\n"}}));
  EXPECT_EQ(read_workspace_csv("p", "data/sales.CSV", store).value().at("text"), "A\n");

  // The path's text is judged first, then its extension, then the file itself. So
  // "./data/sales.csv" is refused although it would reach a real file, and the existing .tsv fails
  // on its extension. A missing file has its own message, while links that lead out and the folder
  // share another. The error repeats the path untrimmed, as the " ../x.csv" row shows.
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"../x.csv", "../x.csv: give a path inside the workspace, as list_files shows it."},
      {" ../x.csv", " ../x.csv: give a path inside the workspace, as list_files shows it."},
      {"C:\\x.csv", "C:\\x.csv: give a path inside the workspace, as list_files shows it."},
      {"", ": give a path inside the workspace, as list_files shows it."},
      {"   ", "   : give a path inside the workspace, as list_files shows it."},
      {"/etc/x.csv", "/etc/x.csv: give a path inside the workspace, as list_files shows it."},
      {"data\\..\\..\\x.csv", "data\\..\\..\\x.csv: give a path inside the workspace, as list_files shows it."},
      {"./data/sales.csv", "./data/sales.csv: give a path inside the workspace, as list_files shows it."},
      {"data/sales.tsv", "data/sales.tsv: read_csv reads .csv files only."},
      {"data/none.csv", "data/none.csv: no such file in the workspace; list_files shows what is there."},
      {"data/out.csv", "data/out.csv: not a file inside the workspace."},
      {"elsewhere/secret.csv", "elsewhere/secret.csv: not a file inside the workspace."},
      {"data/dir.csv", "data/dir.csv: not a file inside the workspace."},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_error(c.path), c.error) << c.path;
  EXPECT_EQ(read_workspace_csv("zz", "data/sales.csv", store).error(), "That workspace is no longer in Hub.");
}

TEST_F(ProjectFileCommands, CsvTextIsCutAndLinesCounted) {
  const std::string e_acute = "\xC3\xA9";
  // Needed because the string constructor repeats a single char, and the accented letter takes two
  // bytes.
  auto repeat = [](const std::string& unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  // The cap counts characters, while the note gives the file's size in bytes. With 200,001
  // two-byte letters the file is 400,002 bytes and the kept text is 200,000 letters, or 400,000
  // bytes. A file of exactly 200,000 characters is returned whole and without a note.
  const struct {
    std::string content;
    std::size_t text_bytes;
    std::optional<std::string> truncated;
  } cases[] = {
      {std::string(1'000'000, 'a'), 200'000, "cut at 200000 characters of a 1000000-byte file."},
      {std::string(200'000, 'a'), 200'000, std::nullopt},
      {std::string(200'001, 'a'), 200'000, "cut at 200000 characters of a 200001-byte file."},
      {repeat(e_acute, 200'000), 400'000, std::nullopt},
      {repeat(e_acute, 200'001), 400'000, "cut at 200000 characters of a 400002-byte file."},
  };
  for (const auto& c : cases) {
    const Json out = csv_text(c.content);
    EXPECT_EQ(out.at("text").get<std::string>().size(), c.text_bytes) << c.content.size();
    // An absent key becomes nullopt, so a note on an uncut file fails as well as a missing or
    // wrong one.
    EXPECT_EQ(out.contains("truncated") ? std::optional(out.at("truncated").get<std::string>()) : std::nullopt,
              c.truncated);
  }
  // A final newline ends the last line and does not start another, so "a\nb\n" and "a\nb" both
  // count 2. An empty file has 0 lines and a lone newline 1. The invalid byte 0xFF becomes the
  // replacement character, three bytes in UTF-8.
  const struct {
    const char* content;
    int lines;
    const char* text;
  } lines[] = {{"a\nb\n", 2, "a\nb\n"}, {"a\nb", 2, "a\nb"}, {"", 0, ""}, {"\n", 1, "\n"}, {"x\xFFy", 1, "x\xEF\xBF\xBDy"}};
  for (const auto& l : lines) {
    const Json out = csv_text(l.content);
    EXPECT_EQ(out.at("lines"), l.lines) << l.content;
    EXPECT_EQ(out.at("text"), l.text);
  }
}

TEST_F(ProjectFileCommands, OpensProjectDocumentsByTheirFileId) {
  const auto first = open_workspace_file("p", "Decks/q3.pptx", store);
  ASSERT_TRUE(first.has_value()) << first.error();
  const std::string file = (root / "Decks/q3.pptx").string();
  // Skips "pptx-file:", which is ten characters long.
  const std::string id = first->at("preview_ref").get<std::string>().substr(10);
  EXPECT_EQ(*first, (Json{{"preview_ref", "pptx-file:" + id}, {"path", "Decks/q3.pptx"}, {"file_name", "q3.pptx"},
                          {"file_path", file}, {"kind", "presentation"}}));
  // The id is compared by shape, ten lower-case hexadecimal digits, because it varies with the
  // temporary folder.
  EXPECT_EQ(id.size(), 10u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Opening also records the id with the full path in the store, so the reference can be traced
  // back to the file later.
  EXPECT_EQ((*store.lock())->project_opened_files.at(id), file);
  EXPECT_EQ(open_workspace_file("p", "Decks/q3.pptx", store).value(), *first);
  // An absolute path inside the project gives the same answer as the relative one, including the
  // relative "path".
  EXPECT_EQ(open_workspace_file("p", file, store).value(), *first);
  EXPECT_EQ(open_workspace_file("p", "Decks/model.xlsx", store).value().at("kind"), "spreadsheet");

  // Unlike the CSV reader, this function does not trim: the leading space stays part of the name,
  // hence the two spaces in that error. Files outside are refused both through a link and by
  // absolute path, and a Google reference must already belong to the workspace.
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {"Decks/report.pdf", "Decks/report.pdf is not a presentation, spreadsheet, document or Markdown file."},
      {"Decks", "Decks is not a presentation, spreadsheet, document or Markdown file."},
      {"Decks/none.pptx", "No file Decks/none.pptx in this workspace."},
      {" Decks/q3.pptx", "No file  Decks/q3.pptx in this workspace."},
      {"away.pptx", "away.pptx is outside the workspace."},
      {(outside.path() / "away.pptx").string(), (outside.path() / "away.pptx").string() + " is outside the workspace."},
      {"gslides:nope", "gslides:nope is not one of this workspace's Google files. Open it by its link first."},
  };
  for (const auto& c : cases) EXPECT_EQ(open_workspace_file("p", c.path, store).error(), c.error) << c.path;
  EXPECT_EQ(open_workspace_file("zz", "Decks/q3.pptx", store).error(), "That workspace is no longer in Hub.");
}

TEST_F(ProjectFileCommands, OpensAttachedGoogleFilesAsRecentFiles) {
  (*store.lock())->index.workspaces[0].google_files = {{"gdocs:Doc1", "Notes"}, {"gslides:AbC", "Plan"}};
  PresentationsState presentations{clock};
  // Opening an attached Google file returns its stored id and title and enters it in the recent
  // list checked below.
  EXPECT_EQ(open_workspace_file("p", "gslides:AbC", store, presentations).value(),
            google_file_json({"gslides:AbC", "Plan"}));
  ASSERT_TRUE(open_workspace_file("p", "gdocs:Doc1", store, presentations).has_value());
  {
    auto guard = presentations.lock();
    const auto& recent = *(*guard)->recent;
    ASSERT_EQ(recent.size(), 2u);
    // The newest entry comes first, so the document opened second is at index 0. The ids are
    // stored without their "gdocs:" or "gslides:" prefix.
    EXPECT_EQ(recent[0].id, "Doc1");
    EXPECT_TRUE(recent[0].google->document);
    EXPECT_EQ(recent[1].id, "AbC");
    EXPECT_EQ(recent[1].google->title, "Plan");
    EXPECT_FALSE(recent[1].google->document);
  }
  const std::string not_ours = " is not one of this workspace's Google files. Open it by its link first.";
  // Google ids are case-sensitive, so "abc" does not match the attached "AbC".
  EXPECT_EQ(open_workspace_file("p", "gslides:abc", store, presentations).error(), "gslides:abc" + not_ours);
  // For a Google reference an unknown workspace gives this same text, not the "no longer in Hub"
  // message used for paths.
  EXPECT_EQ(open_workspace_file("zz", "gslides:AbC", store, presentations).error(), "gslides:AbC" + not_ours);
}

TEST_F(ProjectFileCommands, OpensAndRevealsThroughTheOpener) {
  // Blanks around the path are trimmed here, and a folder may be opened as well as a file.
  ASSERT_TRUE(open_workspace_path("p", " Decks ", store));
  ASSERT_TRUE(reveal_workspace_path("p", "Decks/q3.pptx", store));
  using Call = platform::RecordingOpener::Call;
  EXPECT_EQ(opener->calls(), (std::vector<Call>{{"path", (root / "Decks").string()},
                                                {"reveal", (root / "Decks/q3.pptx").string()}}));
  // "Decks/../.." is refused from its text, whereas "elsewhere" reads as an ordinary name and
  // fails only once its link is resolved, with a slightly different message. Both functions must
  // give the same errors.
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"Decks/../..", "Decks/../.. is not a path inside this project."},
      {"/etc", "/etc is not a path inside this project."},
      {"\\\\server\\share", "\\\\server\\share is not a path inside this project."},
      {"d:x", "d:x is not a path inside this project."},
      {"gone", "gone is no longer in this project."},
      {"elsewhere", "elsewhere is not inside this project."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(open_workspace_path("p", c.path, store).error(), c.error) << c.path;
    EXPECT_EQ(reveal_workspace_path("p", c.path, store).error(), c.error) << c.path;
  }
  // Still the two calls from the start: a refused path never reaches the opener.
  EXPECT_EQ(opener->calls().size(), 2u);
  // From here the opener reports failure, and each function puts its own wording before that
  // reason.
  opener->fail_with("no desktop");
  EXPECT_EQ(open_workspace_path("p", "Decks", store).error(), "Could not open the file: no desktop");
  EXPECT_EQ(reveal_workspace_path("p", "Decks", store).error(), "Could not show the file in File Explorer: no desktop");
  EXPECT_EQ(open_workspace_path("zz", "Decks", store).error(), "That workspace is no longer in Hub.");
  // The byte 0xFF is not valid UTF-8 and is replaced, so the message remains valid text.
  EXPECT_EQ(file_missing_error("/p/x \xFF.pptx"), "No file exists at /p/x \xEF\xBF\xBD.pptx.");
}

// The commands as the page calls them, on the process-wide store.
TEST_F(ProjectFileCommands, PageCommands) {
  HubRuntime runtime;
  // Declared after the runtime it takes, so it ends before the runtime does.
  ScopedHubRuntime scoped{runtime};
  auto app = platform::Builder().build(platform::AppContext{});
  ASSERT_TRUE(app.has_value()) << app.error();
  commands::CommandTable table;
  commands::register_project_file_commands(table);
  auto call = [&](std::string name, Json body) {
    return testing::call_command(table, app->handle(), std::move(name), std::move(body));
  };
  auto& global = workspace_store();
  // A copy, since the list is replaced for this test and put back at the end. Each lock here is a
  // temporary that ends with its statement, before the commands run on the same store.
  const auto saved = (*global.lock())->index.workspaces;
  (*global.lock())->index.workspaces = {{"p", "P", root.string(), 0, {}, {}}};

  const auto listed = call("list_workspace_files", Json{{"workspaceId", "p"}, {"query", nullptr}, {"data", nullptr}});
  // The CSV files, the PDF and the links that lead out are not counted.
  EXPECT_EQ(Json::parse(listed.json).at("files").size(), 2u) << listed.json;  // Decks/model.xlsx, Decks/q3.pptx
  const auto tree = call("list_workspace_tree", Json{{"workspaceId", "p"}});
  EXPECT_EQ(Json::parse(tree.json).at("root"), root.string());
  EXPECT_EQ(Json::parse(call("read_workspace_csv", Json{{"workspaceId", "p"}, {"path", "data/sales.csv"}}).json).at("lines"), 2);
  // A command with nothing to return answers with JSON null.
  EXPECT_EQ(call("open_workspace_path", Json{{"workspaceId", "p"}, {"path", "Decks"}}).json, "null");
  EXPECT_EQ(call("reveal_workspace_path", Json{{"workspaceId", "p"}, {"path", "Decks"}}).json, "null");
  EXPECT_EQ(Json::parse(call("open_workspace_file", Json{{"workspaceId", "p"}, {"path", "Decks/q3.pptx"}}).json).at("kind"),
            "presentation");
  EXPECT_EQ(call("list_workspace_tree", Json{{"workspaceId", "zz"}}).value(), "That workspace is no longer in Hub.");
  // An argument of the wrong type is refused while the arguments are read, with its name and the
  // type that was expected.
  EXPECT_EQ(call("read_workspace_csv", Json{{"workspaceId", "p"}, {"path", 5}}).value(),
            "invalid args `path` for command `read_workspace_csv`: invalid type: integer `5`, expected a string");
  (*global.lock())->index.workspaces = saved;
}

}  // namespace
// Why a path names no file, each reason in its own words, the path on one line.
TEST(FileLookup, EachReasonHasItsOwnText) {
  // The error number is passed in directly, so the texts can be checked without producing the
  // conditions on disk.
  struct Case {
    int err;
    std::string text;
  };
  // The line break in the path is shown as a backslash and an "n", which keeps the message on one
  // line. ENOENT and ENOTDIR share a text, since either way no such file exists; a code without
  // wording of its own falls back to the system's description.
  const Case cases[] = {
      {ENOENT, "No file exists at /d/a\\nb.pptx."},
      {ENOTDIR, "No file exists at /d/a\\nb.pptx."},
      {EACCES, "/d/a\\nb.pptx cannot be reached: a folder on its way does not let Hub look inside (permission denied). "
               "Move the file to a folder Hub can read, or give Hub access."},
      {ELOOP, "/d/a\\nb.pptx cannot be followed: its links form a loop, or there are too many links on its way. Name "
              "the file itself."},
      {EIO, "Could not open /d/a\\nb.pptx: Input/output error."},
  };
  for (const Case& c : cases) EXPECT_EQ(file_lookup_error("/d/a\nb.pptx", c.err), c.text) << c.err;
  // The name is 305 bytes with its extension, above the limit of 255 for a single name.
  const std::string long_name = "/d/" + std::string(300, 'n') + ".pptx";
  EXPECT_TRUE(file_lookup_error(long_name, ENAMETOOLONG).find("holds a name that is too long: this system takes "
                                                              "names of at most 255 bytes") != std::string::npos);
}

TEST(FileLookup, ATooLongPathALinkLoopAndAMissingFileAreToldApart) {
  testing::TempDir dir;
  const std::string root = std::filesystem::canonical(dir.path()).string();
  // A real file 4,100 bytes deep, made folder by folder so that no call sees the whole path.
  // Each level's folder stays open, so that the tree is taken down the same way (a path past the
  // limit cannot be removed whole).
  std::string path = root;
  // Below the 255-byte limit for one name, so only the length of the whole path is at fault.
  const std::string name(200, 'd');
  std::vector<base::UniqueFd> levels;
  levels.emplace_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Each turn adds 201 bytes and the loop stops at 3,880 or more, so the path ends between 3,880
  // and 4,080 bytes. That leaves room for a file name of 19 to 219 bytes, within the limit for one
  // name.
  while (path.size() < 4100 - 220) {
    ASSERT_EQ(::mkdirat(levels.back().get(), name.c_str(), 0700), 0);
    levels.emplace_back(::openat(levels.back().get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    path += "/" + name;
  }
  // Takes what is left after the separator and the five-byte extension. If the path is 4,040
  // bytes, there are 54 letters and a 59-byte name, and 4,040 + 1 + 59 is 4,100.
  const std::string file = std::string(4100 - path.size() - 1 - 5, 'f') + ".pptx";
  base::UniqueFd made(::openat(levels.back().get(), file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(made);
  path += "/" + file;
  // Runs on every exit after this point, a failed assertion included. It is declared after the
  // levels, so it is destroyed first, while their descriptors are still open.
  struct TakeDown {
    std::vector<base::UniqueFd>& levels;
    std::string file;
    ~TakeDown() {
      (void)::unlinkat(levels.back().get(), file.c_str(), 0);
      // Goes from the deepest folder up, because a folder must be empty to be removed. Each is
      // removed by name through its parent's descriptor; index 0 is the root itself and stays.
      for (std::size_t i = levels.size() - 1; i > 0; --i)
        (void)::unlinkat(levels[i - 1].get(), std::string(200, 'd').c_str(), AT_REMOVEDIR);
    }
  } take_down{levels, file};
  ASSERT_EQ(path.size(), 4100u);
  auto too_long = canonical_existing_path(path);
  ASSERT_FALSE(too_long);
  // The system limit of 4,096 bytes includes the terminating null, which leaves 4,095 for the
  // path.
  EXPECT_NE(too_long.error().find("is too long: it is 4100 bytes, and this system takes paths of at most 4095 bytes"),
            std::string::npos)
      << too_long.error();
  EXPECT_LT(too_long.error().size(), 400u) << "the path is shown by its ends";

  // The links point at each other, so following either one never ends; creating the first works
  // although its target does not exist yet.
  std::filesystem::create_symlink(root + "/b", root + "/a");
  std::filesystem::create_symlink(root + "/a", root + "/b");
  EXPECT_NE(canonical_existing_path(root + "/a/x.pptx").error().find("its links form a loop"), std::string::npos);
  EXPECT_EQ(canonical_existing_path(root + "/none.pptx").error(), "No file exists at " + root + "/none.pptx.");
  testing::write_bytes(root + "/ok.pptx", "x");
  // The result is the resolved path, with the "." part gone.
  EXPECT_EQ(canonical_existing_path(root + "/./ok.pptx").value(), root + "/ok.pptx");
}

}  // namespace pelnor
