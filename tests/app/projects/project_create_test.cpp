// Creating documents in a project: the path rules, the kinds, blank and template files, and
// files that must never be replaced or written outside the project.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/hub_runtime.h"
#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "commands/table.h"
#include "documents/blank_files.h"
#include "projects/project_create.h"
#include "testing/files.h"
#include "testing/temp_home.h"
#include "tests/app/command_call.h"

using namespace pelnor::app;
using namespace pelnor::commands;
using namespace pelnor::documents;
using namespace pelnor::projects;

namespace pelnor {
namespace {
namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// These rules work on the text of the path, so the root need not exist on disk.
TEST(ProjectCreate, PathRules) {
  const fs::path root = "/p/proj";
  struct Case {
    const char* given;
    const char* ext;
    const char* want;  // a full path, or the error text
  };
  // A missing extension is added; one that matches in any case is kept as typed. Outer spaces are
  // trimmed, backslashes become slashes and doubled slashes collapse. ".md" is a name without an
  // extension and so becomes ".md.md", while "report." has an empty extension, which counts as a
  // wrong one. "." and ".." parts, absolute and network paths and drive letters are refused
  // wherever they appear, and the error quotes the text as given, spaces included.
  const Case cases[] = {
      {"Models/gdp", "xlsx", "/p/proj/Models/gdp.xlsx"},
      {"Models/gdp.XLSX", "xlsx", "/p/proj/Models/gdp.XLSX"},
      {"  Notes\\Plan ", "md", "/p/proj/Notes/Plan.md"},
      {"a//b", "docx", "/p/proj/a/b.docx"},
      {".md", "md", "/p/proj/.md.md"},
      {"Models/gdp.csv", "xlsx", "Models/gdp.csv: must be a .xlsx file."},
      {"report.", "xlsx", "report.: must be a .xlsx file."},
      {"../out", "pptx", "../out: give a path inside the workspace, like \"Models/gdp.pptx\"."},
      {"a/./b", "md", "a/./b: give a path inside the workspace, like \"Models/gdp.md\"."},
      {"a\\..\\b", "md", "a\\..\\b: give a path inside the workspace, like \"Models/gdp.md\"."},
      {"/etc/x", "docx", "/etc/x: give a path inside the workspace, like \"Models/gdp.docx\"."},
      {"\\\\server\\share\\x", "xlsx", "\\\\server\\share\\x: give a path inside the workspace, like \"Models/gdp.xlsx\"."},
      {"C:x.xlsx", "xlsx", "C:x.xlsx: give a path inside the workspace, like \"Models/gdp.xlsx\"."},
      {"   ", "md", "   : give a path inside the workspace, like \"Models/gdp.md\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // The extension passed in also fills the example in the error text, which is why the wanted
    // strings differ by row.
    const auto got = new_file_path_check(root, c.given, c.ext);
    EXPECT_EQ(got ? got->string() : got.error(), c.want);
  }
}

TEST(ProjectCreate, TemplateChoice) {
  using T = std::optional<std::string>;
  // Page ids compare exactly; template names are trimmed and compared in any case.
  EXPECT_EQ(chosen_template(T{}, true), T{});
  // With page ids, only the empty string and the exact word "blank" mean no template; "Blank" and
  // " blank" pass through as ids to look up.
  EXPECT_EQ(chosen_template(T{""}, true), T{});
  EXPECT_EQ(chosen_template(T{"blank"}, true), T{});
  EXPECT_EQ(chosen_template(T{"Blank"}, true), T{"Blank"});
  EXPECT_EQ(chosen_template(T{" blank"}, true), T{" blank"});
  EXPECT_EQ(chosen_template(T{"  BLANK "}, false), T{});
  // Trimming leaves nothing, which counts as no template.
  EXPECT_EQ(chosen_template(T{" \t"}, false), T{});
  EXPECT_EQ(chosen_template(T{" Quarterly "}, false), T{"Quarterly"});
  EXPECT_EQ(markdown_new_text("/x/Notes/Plan.md"), "# Plan\n\n");
  // Only the last extension is dropped from the heading, so the dot in "v1.2" stays.
  EXPECT_EQ(markdown_new_text("/x/v1.2.md"), "# v1.2\n\n");
}

// Runs the creating functions against a real application handle and a private store with the
// single workspace "w1". The folder "outside" is a sibling of the project and serves as the target
// that links must not reach.
class ProjectCreateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the application is built, so that anything looking up HOME from then on finds the
    // temporary one.
    home_.env().set("HOME", home_.home().string());
    auto built = platform::Builder().build(platform::AppContext{});
    // A fatal failure in SetUp keeps the test body from running, so the optional is filled
    // whenever a test uses it.
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    fs::create_directories(home_.home() / "proj");
    // The folder must already exist, because canonical() fails on a missing path.
    root_ = fs::canonical(home_.home() / "proj");
    outside_ = home_.home() / "outside";
    fs::create_directories(outside_);
    (*store_.lock())->index.workspaces = {{"w1", "Proj", root_.string(), 0, {}, {}}};
  }
  platform::AppHandle app() const { return app_->handle(); }
  // Returns the answer's JSON or the error text, so one string comparison covers both outcomes.
  std::string file(std::string_view kind, std::string_view name, std::optional<std::string> tmpl = {}) {
    auto r = create_workspace_file(app(), "w1", kind, name, tmpl, store_);
    return r ? r->dump() : r.error();
  }

  testing::TempHome home_;
  base::FakeClock clock_{1000};
  WorkspaceStore store_{clock_};
  std::optional<platform::App> app_;
  fs::path root_;
  fs::path outside_;
};

TEST_F(ProjectCreateFiles, KindsAndAnswers) {
  EXPECT_EQ(file("xlsx", "Models/gdp"), R"({"path":"Models/gdp.xlsx"})");
  EXPECT_EQ(read_bytes(root_ / "Models/gdp.xlsx"), blank_xlsx().value());
  EXPECT_EQ(file("xlsx", "Models/gdp"), "Models/gdp.xlsx already exists in this workspace.");
  // Names that differ only in case are separate files here, which relies on a case-sensitive file
  // system.
  EXPECT_EQ(file("xlsx", "Models/GDP.XLSX"), R"({"path":"Models/GDP.XLSX"})");

  EXPECT_EQ(file("md", "Notes/Plan"), R"({"path":"Notes/Plan.md"})");
  EXPECT_EQ(read_bytes(root_ / "Notes/Plan.md"), "# Plan\n\n");

  EXPECT_EQ(file("docx", "Letter", "blank"), R"({"path":"Letter.docx"})");
  EXPECT_EQ(read_bytes(root_ / "Letter.docx"), blank_docx().value());
  // A template here is an id compared exactly, so "Blank" is looked up as a saved template and not
  // found, unlike "blank" above.
  EXPECT_EQ(file("docx", "Other", "Blank"), "That template is no longer saved.");
  EXPECT_EQ(file("xlsx", "Other", "t-123"), "That template is no longer saved.");
  EXPECT_EQ(file("pptx", "Deck", "t-123"), "That template is no longer saved.");
  // The template is resolved before anything is written, so a failed lookup leaves no file.
  EXPECT_FALSE(fs::exists(root_ / "Other.docx"));

  // The kind is compared exactly, although extensions are accepted in any case.
  EXPECT_EQ(file("PPTX", "Deck"), "kind is pptx, xlsx, docx or md.");
  EXPECT_EQ(file("xlsx", "../out"), "../out: give a path inside the workspace, like \"Models/gdp.xlsx\".");
  EXPECT_EQ(create_workspace_file(app(), "gone", "md", "x", {}, store_).error(), "That workspace is no longer in Hub.");

  EXPECT_EQ(create_workspace_spreadsheet(app(), "w1", "Sheets\\Budget", store_)->dump(), R"({"path":"Sheets/Budget.xlsx"})");
  // This function names the full path when the file exists, while create_workspace_file names the
  // path within the workspace.
  EXPECT_EQ(create_workspace_spreadsheet(app(), "w1", "Sheets/Budget", store_).error(),
            (root_ / "Sheets/Budget.xlsx").string() + " already exists.");
}

TEST_F(ProjectCreateFiles, CreateFileTool) {
  const fs::path deep = home_.home() / "tool" / "new" / "folders";
  EXPECT_EQ(project_create_file(app(), "rel/x.docx", {}).error(), "file_path must be absolute; got rel/x.docx.");
  EXPECT_EQ(project_create_file(app(), (deep / "notes.txt").string(), {}).error(),
            "create_file makes a .pptx, .docx or .xlsx file.");
  EXPECT_TRUE(fs::is_directory(deep));  // made before the extension is judged

  const std::string doc = (deep / "Report.DOCX").string();
  // The template name has no effect on a .docx: the call succeeds and the file equals the blank
  // document. The upper-case extension is accepted and kept.
  EXPECT_EQ(project_create_file(app(), doc, std::string("Some template")).value(),
            (base::json::Json{{"file_path", doc}}));
  EXPECT_EQ(read_bytes(doc), blank_docx().value());
  EXPECT_EQ(project_create_file(app(), doc, {}).error(), doc + " already exists.");
}

// What is already at a new file's name is never replaced or followed, whoever put it there
// after the existence check.
TEST_F(ProjectCreateFiles, NeverReplacesWhatAppearedAfterTheCheck) {
  write_bytes(root_ / "late.xlsx", "someone else's");
  // Calling the writer directly skips the earlier existence check, which reproduces a file that
  // turns up between check and write.
  const auto written = write_new_file(root_ / "late.xlsx", "ours", &root_);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().fault, NewFileFault::Exists);
  EXPECT_EQ(read_bytes(root_ / "late.xlsx"), "someone else's");

  write_bytes(outside_ / "target.docx", "outside");
  // The link's target exists, so writing through it would overwrite a file outside the project.
  fs::create_symlink(outside_ / "target.docx", root_ / "link.docx");
  EXPECT_EQ(write_new_file(root_ / "link.docx", "ours", &root_).error().fault, NewFileFault::Exists);
  // A check that follows links finds nothing behind this one, yet an ordinary create would make
  // the target outside. The link itself has to count as an existing entry.
  fs::create_symlink(outside_ / "dangling.docx", root_ / "dangling.docx");
  EXPECT_EQ(write_new_file(root_ / "dangling.docx", "ours", &root_).error().fault, NewFileFault::Exists);
  EXPECT_EQ(read_bytes(outside_ / "target.docx"), "outside");
  EXPECT_FALSE(fs::exists(outside_ / "dangling.docx"));

  write_bytes(root_ / "Plan.md", "kept");
  // Markdown creation reports the system's own reason instead of the NewFileFault code.
  EXPECT_EQ(markdown_file_create(root_ / "Plan.md").error(),
            "Could not create " + (root_ / "Plan.md").string() + ": File exists");
  EXPECT_EQ(read_bytes(root_ / "Plan.md"), "kept");
}

TEST_F(ProjectCreateFiles, SymlinkedSubfolderLeadingOutIsRefused) {
  // The path "out/x" looks harmless as text; it leaves the project only once the link is resolved,
  // so the text rules alone cannot refuse it.
  fs::create_symlink(outside_, root_ / "out");
  fs::create_directories(outside_ / "inner");
  fs::create_symlink(outside_ / "inner", root_ / "Models");  // an existing folder name
  for (const char* kind : {"xlsx", "docx", "md"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(file(kind, "out/x"), fmt::format("out/x: give a path inside the workspace, like \"Models/gdp.{}\".", kind));
    // Missing folders must not be created before the check, or "new/deeper" would appear outside
    // even though the file is refused.
    EXPECT_EQ(file(kind, "out/new/deeper/x"),
              fmt::format("out/new/deeper/x: give a path inside the workspace, like \"Models/gdp.{}\".", kind));
    EXPECT_EQ(file(kind, "Models/x"), fmt::format("Models/x: give a path inside the workspace, like \"Models/gdp.{}\".", kind));
  }
  EXPECT_EQ(create_workspace_spreadsheet(app(), "w1", "out/x", store_).error(),
            "out/x: give a path inside the workspace, like \"Models/gdp.xlsx\".");
  EXPECT_EQ(create_workspace_presentation(app(), "w1", "out/x", {}, store_).error(),
            "out/x: give a path inside the workspace, like \"Models/gdp.pptx\".");
  // The refusals must also leave no trace: no file, no folder and no temporary remains on the far
  // side of either link.
  EXPECT_TRUE(fs::is_empty(outside_ / "inner"));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);  // only "inner"

  // A link that stays inside the project is an ordinary folder.
  fs::create_directories(root_ / "real");
  // Shows that links are judged by where they lead, not refused for being links.
  fs::create_symlink(root_ / "real", root_ / "alias");
  EXPECT_EQ(file("md", "alias/Plan"), R"({"path":"alias/Plan.md"})");
  EXPECT_TRUE(fs::exists(root_ / "real/Plan.md"));
}

TEST_F(ProjectCreateFiles, PresentationsFromBlank) {
  // An absent template and a padded, upper-case "BLANK" must lead to the same result, here under
  // two names so that the second does not collide with the first.
  for (const std::optional<std::string>& tmpl : {std::optional<std::string>{}, std::optional<std::string>{" BLANK "}}) {
    const std::string name = tmpl ? "Decks/upper" : "Decks/none";
    const auto answer = create_workspace_presentation(app(), "w1", name, tmpl, store_);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["path"], name + ".pptx");
    // The answer gives the fixed name "Blank", not the spelling that was passed in.
    EXPECT_EQ((*answer)["template"], "Blank");
    EXPECT_EQ((*answer)["slides"], 1);
    // A .pptx is a ZIP archive, and such archives begin with the letters PK.
    EXPECT_TRUE(read_bytes(root_ / (name + ".pptx")).starts_with("PK"));
  }
  // Through create_workspace_file a presentation is answered with its path only, without the
  // template and slide count.
  EXPECT_EQ(file("pptx", "Decks/viaFile"), R"({"path":"Decks/viaFile.pptx"})");
  // Decks/none.pptx was made by the first turn of the loop above.
  EXPECT_TRUE(create_workspace_presentation(app(), "w1", "Decks/none", {}, store_).error().find("already exists") !=
              std::string::npos);
}

}  // namespace
}  // namespace pelnor

namespace pelnor::commands {
namespace {

// The commands as the pages call them: JSON arguments, or bytes with percent-encoded headers;
// files come back raw.
class ProjectCreateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HOME", home_.home().string());
    auto built = platform::Builder().build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    // Fills the table that call() looks commands up in by name, so it must run before any test
    // calls one.
    register_project_create_commands(table_);
    root_ = std::filesystem::canonical(home_.home());
    // A fresh id keeps this entry apart from whatever else the shared store holds.
    id_ = workspace_new_id();
    auto guard = workspace_store().lock().value();
    // Appended rather than assigned, so existing workspaces stay in the list.
    guard->index.workspaces.push_back({id_, "Commands", root_.string(), 0, {}, {}});
  }
  // The process-wide store outlives the test: leave it as it was found.
  void TearDown() override {
    auto guard = workspace_store().lock().value();
    // Removes by id alone, so entries that were there before the test are left in place.
    std::erase_if(guard->index.workspaces, [&](const Workspace& w) { return w.id == id_; });
  }

  platform::Reply call(std::string name, platform::InvokeBody body, std::map<std::string, std::string> headers = {}) {
    return testing::call_command(table_, app_->handle(), std::move(name), std::move(body), std::move(headers));
  }

  testing::TempHome home_;
  HubRuntime runtime_;
  // Takes the runtime by reference at construction, so it is declared after it and is destroyed
  // before it.
  ScopedHubRuntime scoped_{runtime_};
  std::optional<platform::App> app_;
  CommandTable table_;
  std::filesystem::path root_;
  std::string id_;
};

TEST_F(ProjectCreateCommands, ArgumentsHeadersAndRawAnswers) {
  EXPECT_EQ(call("create_workspace_file", Json{{"workspaceId", id_}, {"kind", "md"}, {"name", "Notes/Plan"}}).json,
            R"({"path":"Notes/Plan.md"})");
  EXPECT_EQ(call("create_workspace_spreadsheet", Json{{"workspaceId", id_}, {"path", "Budget"}}).json,
            R"({"path":"Budget.xlsx"})");
  // A missing argument is reported by name. Comparing rfind(..., 0) with 0 means "starts with",
  // which leaves the rest of the message open.
  EXPECT_EQ(call("create_workspace_file", Json{{"workspaceId", id_}, {"kind", "md"}}).value().get<std::string>().rfind(
                "invalid args `name` for command `create_workspace_file`", 0),
            0u);

  const platform::Bytes pdf{'%', 'P', 'D', 'F'};
  // The name travels percent-encoded in the header: %C3%A9 is the UTF-8 form of one accented
  // letter, and the answer must hold those two decoded bytes.
  const auto stored = call("add_workspace_attachment", pdf, {{"x-workspace-id", id_}, {"x-file-name", "r%C3%A9sum%C3%A9.pdf"}});
  ASSERT_TRUE(stored.ok) << stored.json;
  EXPECT_EQ(stored.value()["path"], "Attachments/r\xC3\xA9sum\xC3\xA9.pdf");
  const auto read = call("read_workspace_attachment", Json{{"workspaceId", id_}, {"path", "Attachments/r\xC3\xA9sum\xC3\xA9.pdf"}});
  // File content comes back as raw bytes and not as JSON, so it is compared without any text
  // conversion.
  ASSERT_TRUE(read.raw.has_value());
  EXPECT_EQ(*read.raw, pdf);
  // A JSON body is refused, since the attachment's content is the body itself.
  EXPECT_EQ(call("add_workspace_attachment", Json::object()).value(), "expected the file bytes as the request body");

  EXPECT_EQ(call("read_markdown_image", Json{{"previewRef", "pptx-file:0000000000"}, {"src", "a.png"}}).value(),
            "That Markdown file is no longer open.");
}

}  // namespace
}  // namespace pelnor::commands
