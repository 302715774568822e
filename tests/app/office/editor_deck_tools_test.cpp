// The office editor end to end through its command-line tools: a list of slide edits applied
// to a fixture deck file, the written deck checked part by part and read back by the slide
// reader, its inspection printed, and (where an office suite is installed) opened headless.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "base/json.h"
#include "slide-editor/pptx/read_entry.h"
#include "pptx_file/package.h"
#include "templates/blank_presentation.h"
#include "tests/app/office/editor_deck_fixture.h"
#include "tests/app/office/office_suite.h"

// POSIX leaves this declaration to the program. It is handed to the spawn call so that the tools
// run with the test's own environment.
extern char** environ;

namespace pelnor::office {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// A status of -1 means there was no normal exit: the pipe or the spawn failed, or a signal ended
// the child. Real exit codes are 0 to 255, so the two cannot be confused.
struct ToolRun {
  int status = -1;
  std::string out;
};

// Runs argv[0] with the arguments, collecting its standard output.
ToolRun run(std::vector<std::string> args, const fs::path& cwd = {}) {
  ToolRun result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, standard output becomes the write end of the pipe and the read end is closed.
  // Standard error is not redirected, so a tool's messages there go wherever the test's own do.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // The directory changes in the child alone; the test process keeps its own, which matters to
  // other code that uses relative paths.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // The pointers refer into args, which was taken by value so that the strings are writable and
  // outlive the spawn. The closing null is how the child finds the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A failure comes back as the return value, not through errno. A name without a slash is looked
  // up on PATH.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end before reading: while that stays open, the read
  // below would never see end of file and the test would hang.
  close(fds[1]);
  if (rc == 0) {
    // Output is drained to the end before the wait. The other way round, a child that fills the
    // pipe would block on writing while the parent blocks on its exit.
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(fds[0]);
  return result;
}

// A file that cannot be opened gives an empty string rather than an error, so a missing output
// shows up only when the bytes are used.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each part's bytes are copied out because the package is local and its views do not outlive it.
// The deck has to open; there is no fallback here.
std::map<std::string, std::string> parts_of(const std::string& deck) {
  std::map<std::string, std::string> out;
  const auto package = pptx_file::pptx_package_open(deck).value();
  for (const auto& part : package.parts) out[part.name] = std::string(part.view());
  return out;
}

// A directory that lives as long as the test, removed also when a failed ASSERT returns early. The
// process id keeps test processes running at once apart, and the counter separates directories
// within one process.
struct TempDir {
  fs::path path = fs::temp_directory_path() / fmt::format("editor-tools-{}-{}", ::getpid(), counter()++);
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  static int& counter() {
    static int n = 0;
    return n;
  }
};

// Two slides on a deck with a titled layout and a title-and-content layout.
std::string fixture_deck() {
  // The two slides get ids 256 and 257, so the first slide added has 258. The second layout's
  // content placeholder, idx 1 without a type, is the one the edits address as "body".
  auto spec = editor_fixture::spec(2);
  spec.masters = {{{"Title Slide", "title",
                    editor_fixture::placeholder(2, "Title", "ctrTitle", "", editor_fixture::xfrm(914400, 914400, 10363200, 1470025))},
                   {"Title and Content", "obj",
                    editor_fixture::placeholder(2, "Title", "title", "", editor_fixture::xfrm(609600, 274638, 10972800, 1143000)) +
                        editor_fixture::placeholder(3, "Content", "", "1", editor_fixture::xfrm(609600, 1600200, 10972800, 4525963))}}};
  return pptx_file::pptx_package_write(pptx_fixture::package_of(editor_fixture::deck(spec))).value();
}

// Slide ids after each edit: 256 257 258 once the slide is added, 259 at the end for its copy, 257
// 256 258 259 after the move, and 256 258 259 after the deletion. The last edit adds its text box
// before the rotation fails, so it shows whether an edit's earlier operations are undone.
constexpr std::string_view kEdits = R"([
  {"op": "add_slide", "layout": "Title and Content", "ops": [
    {"op": "set_text", "shape": "title", "text": "Results"},
    {"op": "add_shape", "geometry": "roundRect", "name": "Badge", "fill": "#1B7A6E"},
    {"op": "move", "shape": "Badge", "x": "1in", "y": "1in"},
    {"op": "z_order", "shape": "Badge", "to": "back"},
    {"op": "insert_chart", "chart_data": {"title": "Sales"}, "replace": "body"}]},
  {"op": "duplicate_slide", "slide": 3},
  {"op": "move_slide", "slide": 1, "position": 2},
  {"op": "delete_slide", "slide_id": 257},
  {"slide": 1, "ops": [{"op": "add_text_box", "name": "Ghost", "text": "never"}, {"op": "rotate", "shape": "nope", "degrees": 3}]}
])";

TEST(EditorDeckTools, EditsAFixtureDeckFile) {
  TempDir dir;
  const std::string input = fixture_deck();
  // Both streams are temporaries, closed and flushed at the end of their statement, so the files
  // are complete before the tool starts.
  std::ofstream(dir.path / "in.pptx", std::ios::binary) << input;
  std::ofstream(dir.path / "edits.json") << kEdits;
  const ToolRun edited = run({PELNOR_PPTX_EDIT, (dir.path / "in.pptx").string(), (dir.path / "edits.json").string(),
                          (dir.path / "out.pptx").string()});
  // One edit is meant to fail, yet the exit status is 0: the tool reports failed edits in its
  // JSON.
  ASSERT_EQ(edited.status, 0) << edited.out;
  const Json outcome = base::json::parse(edited.out).value();
  EXPECT_EQ(outcome["failed"], 1);
  std::vector<std::string> statuses;
  for (const auto& r : outcome["results"]) statuses.push_back(r["status"].get<std::string>());
  EXPECT_EQ(statuses, (std::vector<std::string>{"applied", "applied", "applied", "applied", "failed"}));
  EXPECT_EQ(outcome["results"][0]["ops"][0], "added slide 3 (id 258) on layout \"Title and Content\"");
  EXPECT_EQ(outcome["results"][4]["error"],
            "op 2 (rotate): this slide has no top-level shape with name \"nope\"; inspect_presentation lists them.");
  // The copy of the slide holding the inserted chart gets the chart drawn too.
  EXPECT_EQ(base::json::write(outcome["inserted_charts"]),
            R"([{"shape_id":5,"slide_id":258},{"shape_id":5,"slide_id":259}])");

  const std::string output = file_bytes(dir.path / "out.pptx");
  const auto before = parts_of(input);
  const auto after = parts_of(output);
  // What no edit touched is byte for byte the input; the deleted slide is gone; the failed edit left nothing.
  for (const auto& [name, bytes] : before) {
    // These three parts list or link the slides, so adding and deleting slides has to change them;
    // their contents are checked through the reader further down.
    if (name == "[Content_Types].xml" || name == "ppt/presentation.xml" || name == "ppt/_rels/presentation.xml.rels") continue;
    // Slide id 257 was slide2.xml in the fixture, so both that part and its relationships must
    // have gone.
    if (name == "ppt/slides/slide2.xml" || name == "ppt/slides/_rels/slide2.xml.rels") {
      EXPECT_FALSE(after.contains(name)) << name;
      continue;
    }
    ASSERT_TRUE(after.contains(name)) << name;
    EXPECT_EQ(after.at(name), bytes) << name;
  }
  // Searching all parts, not just slide 1, also catches a text box left behind anywhere else in
  // the package.
  for (const auto& [name, bytes] : after) EXPECT_EQ(bytes.find("Ghost"), std::string::npos) << name;
  EXPECT_TRUE(after.contains("ppt/media/halvestrom1.png"));

  // The slide reader opens the result: slide 1, the added slide, then its copy.
  const auto model =
      quarvelin::pptx::pptx_read_presentation(std::span(reinterpret_cast<const std::uint8_t*>(output.data()), output.size()));
  ASSERT_TRUE(model.has_value());
  ASSERT_EQ(model->slides.size(), 3u);
  // The model's number is the slide id from the presentation list, not the position, so this
  // checks order and identity together.
  std::vector<std::uint32_t> numbers;
  for (const auto& slide : model->slides) numbers.push_back(slide->number);
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{256, 258, 259}));
  // Shapes come in drawing order, back to front. Badge took id 4 after the layout's 2 and 3 and
  // was sent to the back; the chart took id 5 and stands where the content placeholder was, so 3
  // is gone.
  std::vector<std::pair<std::uint32_t, std::string>> shapes;
  for (const auto& shape : model->slides[1]->shapes) shapes.emplace_back(shape.id, shape.name);
  EXPECT_EQ(shapes, (std::vector<std::pair<std::uint32_t, std::string>>{
                        {4, "Badge"}, {2, "Title"}, {5, "Halvestrom Chart 4"}}));

  const ToolRun inspected = run({PELNOR_PPTX_DESCRIBE, (dir.path / "out.pptx").string()});
  ASSERT_EQ(inspected.status, 0);
  const Json inspection = base::json::parse(inspected.out).value();
  EXPECT_EQ(inspection["slide_count"], 3);
  // Index 1 on both levels: the added slide is second in the deck, and its title is second behind
  // Badge.
  EXPECT_EQ(inspection["slides"][1]["shapes"][1]["paragraphs"][0]["text"], "Results");
  // Expecting exactly 1 shows that the tool ran and refused the file, since a tool that could not
  // be started would give -1.
  EXPECT_EQ(run({PELNOR_PPTX_DESCRIBE, (dir.path / "missing.pptx").string()}).status, 1);
}

// The Hub's own blank presentation after a round of edits, opened by an office suite: one PDF
// page per slide.
TEST(EditorOfficeSuite, OpensTheEditedDeck) {
  if (!office_suite::installed()) {
    GTEST_SKIP() << "no office suite is installed here (soffice is not on PATH), so the edited deck is not opened";
  }
  TempDir dir;
  std::ofstream(dir.path / "in.pptx", std::ios::binary) << templates::blank_presentation_bytes();
  // The raw string passes the check mark's escape through untouched, so the JSON parser decodes
  // it. Here the chart gets an explicit position instead of replacing a placeholder, and the slide
  // deleted as number 4 is the BLANK one just added.
  std::ofstream(dir.path / "edits.json") << R"([
    {"op": "add_slide", "layout": "TITLE_AND_BODY", "ops": [
      {"op": "set_text", "shape": "title", "text": "Results"},
      {"op": "add_shape", "geometry": "roundRect", "name": "Badge", "fill": "#1B7A6E"},
      {"op": "move", "shape": "Badge", "x": "1in", "y": "1in"},
      {"op": "z_order", "shape": "Badge", "to": "back"},
      {"op": "insert_chart", "chart_data": {"title": "Sales"}, "x": "1in", "y": "2in", "width": "6in", "height": "3in"}]},
    {"op": "duplicate_slide", "slide": 2},
    {"op": "add_slide", "layout": "BLANK"},
    {"op": "delete_slide", "slide": 4},
    {"op": "move_slide", "slide": 1, "position": 2},
    {"slide": 1, "ops": [{"op": "add_text_box", "name": "Note", "text": "Checked \u2713"}]}
  ])";
  const ToolRun edited = run({PELNOR_PPTX_EDIT, (dir.path / "in.pptx").string(), (dir.path / "edits.json").string(),
                              (dir.path / "out.pptx").string()});
  ASSERT_EQ(edited.status, 0) << edited.out;
  // The exit status alone would not show a failed edit, so the count is checked too; one skipped
  // edit could also change the number of pages.
  EXPECT_EQ(base::json::parse(edited.out).value()["failed"], 0) << edited.out;
  const office_suite::PdfRun converted = office_suite::convert_to_pdf(dir.path / "out.pptx", dir.path / "pdf");
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  // The blank deck's one slide, the added one and its copy remain, which makes three pages.
  EXPECT_EQ(converted.pages, 3) << converted.output;
}

}  // namespace
}  // namespace pelnor::office
