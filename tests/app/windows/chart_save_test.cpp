// Saving and exporting chart pictures: the picture text, file names and extensions, the dialogs,
// what a save leaves for an assistant, and files that are never left half written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "base/encode.h"
#include "app/app_paths.h"
#include "base/fs.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"
#include "windows/chart_save.h"

namespace pelnor::windows {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

const std::string kChart =
    testing_hub::png_with(testing_hub::png_chunk("prIv", testing_hub::codec1_payload(R"({"k":1})")));
// Must stay below kChart: namespace-scope variables of one file are initialised in the order they
// are written, and this one reads the other.
const std::string kChart64 = base::base64_encode(kChart);

// Returns the file's bytes unchanged. A file that cannot be opened reads as an empty string, so a
// missing file shows up as a mismatch in the comparison.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns success into a fixed text, so good and bad outcomes can share one table.
std::string error_of(const auto& r) { return r ? std::string("(ok)") : r.error(); }

TEST(ChartSave, ThePictureTextAndItsRefusals) {
  const std::string plain64 = base::base64_encode(testing_hub::png_with(""));
  // If the text had no padding, find would return npos and substr the whole text; the check below
  // then stops the test with a clear reason.
  const std::string unpadded = kChart64.substr(0, kChart64.find('='));
  ASSERT_NE(unpadded.size(), kChart64.size()) << "the fixture needs padding";
  struct Case {
    const char* name;
    std::string text;
    const char* result;  // "(ok)" or the error's beginning
  };
  // A data URL prefix and blanks at either end are dropped, but the base64 itself is read
  // strictly: missing padding or a line break inside is an error. Text that decodes must then have
  // a PNG signature and, after that, a chart chunk.
  const Case cases[] = {
      {"plain", kChart64, "(ok)"},
      {"data URL", "data:image/png;base64," + kChart64, "(ok)"},
      {"data URL with blanks around", " \n\tdata:image/png;base64," + kChart64 + "\r\n ", "(ok)"},
      {"padding missing", unpadded, "invalid png base64: "},
      {"line break inside", kChart64.substr(0, 8) + "\n" + kChart64.substr(8), "invalid png base64: "},
      {"no chart chunk", plain64, "png is missing Halvestrom data (prIv chunk)"},
      {"not a picture", base::base64_encode("GIF89a"), "invalid png signature"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    const std::string got = error_of(write_chart_png(c.text, (dir.path() / "out.png").string()));
    EXPECT_TRUE(got.starts_with(c.result)) << c.name << ": " << got;
    // An export must refuse exactly what a save refuses, in the same words. The differing paths do
    // not matter, because error_of drops them on success.
    EXPECT_EQ(error_of(export_chart_png(c.text, (dir.path() / "export.png").string())), got) << c.name;
  }
}

TEST(ChartSave, ExtensionsAreAddedUnlessAlreadyThere) {
  testing::TempDir dir;
  const std::string d = dir.path().string() + "/";
  // The extension is compared without regard to case and the name is kept as typed. Another
  // extension stays, with .png put after it. A bare .png counts as a name without extension, and a
  // dot in a folder name does not count.
  const std::pair<std::string, std::string> png_cases[] = {
      {"report.PNG", "report.PNG"}, {"report", "report.png"},     {"report.jpeg", "report.jpeg.png"},
      {".png", ".png.png"},         {"a.png.png", "a.png.png"}, {"dir.png/x", "dir.png/x.png"},
  };
  // The last case writes into this folder, which has to exist first: a save does not create
  // missing parents, as the end of the test shows.
  fs::create_directory(dir.path() / "dir.png");
  for (const auto& [given, written] : png_cases) {
    auto path = write_chart_png(kChart64, d + given);
    ASSERT_TRUE(path.has_value()) << given << ": " << path.error();
    EXPECT_EQ(*path, d + written);
    EXPECT_EQ(read(*path), kChart) << given;
  }
  const std::pair<std::string, std::string> svg_cases[] = {{"chart.Svg", "chart.Svg"}, {"chart.png", "chart.png.svg"}};
  for (const auto& [given, written] : svg_cases) {
    auto path = export_chart_svg("<svg/>", d + given);
    ASSERT_TRUE(path.has_value()) << path.error();
    EXPECT_EQ(*path, d + written);
    EXPECT_EQ(read(*path), "<svg/>");
  }
  // rfind with position 0 looks at the start of the text alone, so a result of 0 means the message
  // begins with these words.
  EXPECT_EQ(error_of(write_chart_png(kChart64, d + "missing/report")).rfind("failed to write png: ", 0), 0u);
  EXPECT_EQ(error_of(export_chart_svg("<svg/>", d + "missing/chart")),
            "failed to write svg export: No such file or directory");
}

TEST(ChartSave, AFailedWriteKeepsTheOldFile) {
  testing::TempDir dir;
  const fs::path target = dir.path() / "report.png";
  std::ofstream(target, std::ios::binary) << "old chart";
  // A file size limit fails the write part-way, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Lowering the soft limit alone lets the test raise it again without special rights. 16 bytes is
  // less than the picture, whose 8-byte signature and 12 bytes of chunk framing already exceed it.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto written = write_chart_png(kChart64, target.string());
  // Restored before any check of the result can leave the test, because the limit applies to the
  // whole process and so to later tests.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "failed to write png: File too large");
  EXPECT_EQ(read(target), "old chart");
  // The one entry left is the target itself, so the failed save leaves no temporary file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ChartSave, ReplacingKeepsTheModeAndWritesThroughALink) {
  testing::TempDir dir;
  const fs::path real = dir.path() / "real.png";
  const fs::path link = dir.path() / "link.png";
  std::ofstream(real, std::ios::binary) << "old";
  // 0600 is narrower than the mode a new file usually gets, so a replacement that did not carry
  // the mode over would be noticed.
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink(real, link);
  ASSERT_TRUE(write_chart_png(kChart64, link.string()).has_value());
  // Renaming a new file over the given path would replace the link itself. The link has to survive
  // and the bytes have to land in real.png.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(real), kChart);
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

class ChartSaveHub : public testing_hub::HubFixture {
 protected:
  std::string chart_window() {
    auto opened = invoke("create_new_chart_window", Json::object());
    EXPECT_TRUE(opened.ok) << opened.json;
    return opened.value().get<std::string>();
  }
  // Queues the answer for a save dialog, or a cancel when there is no path. Call it before the
  // command that shows the dialog.
  void save_dialog_answer(std::optional<fs::path> path) const {
    script().queue_dialog_answer(path ? platform::DialogAnswer::files(platform::DialogKind::SaveFile, {path->string()})
                                   : platform::DialogAnswer::cancel(platform::DialogKind::SaveFile));
  }
  testing::TempDir dir_;
};

TEST_F(ChartSaveHub, SavingRecordsTheResultAndAnswersTheWaitingAssistant) {
  start();
  const std::string label = chart_window();
  // The waiter is filed under the window's label, not under a request id, so it is the window
  // doing the save that decides who gets the answer.
  auto waiter = std::make_shared<base::ReplySlot<WindowSaveResult>>();
  (**state()->pending_mcp_requests.lock())[label] = waiter;
  const fs::path target = dir_.path() / "report";
  // Blanks around the path are trimmed before .png is added. Since a path is given, no dialog is
  // shown.
  auto reply = invoke("save_chart", Json{{"pngBase64", kChart64}, {"filePath", "  " + target.string() + " "}}, label);
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.value(), target.string() + ".png");
  EXPECT_EQ(read(target.string() + ".png"), kChart);
  EXPECT_TRUE(script().dialog_log().empty());
  // The result goes two ways: it is recorded under the window's label and handed to the waiter.
  // Both must name the file as written, with its extension.
  const WindowSaveResult recorded = state()->mcp_results.lock_ignoring_poison()->at(label);
  EXPECT_EQ(recorded.path, target.string() + ".png");
  EXPECT_FALSE(recorded.cancelled || recorded.error);
  auto answered = waiter->try_take();
  ASSERT_TRUE(answered.has_value());
  EXPECT_EQ(answered->path, target.string() + ".png");
  // The answered waiter is taken off the list, so a later save of this window does not answer it
  // again.
  EXPECT_TRUE(state()->pending_mcp_requests.lock_ignoring_poison()->empty());

  // A poisoned waiter list is reported once the file is written.
  state()->pending_mcp_requests.poison();
  const fs::path second = dir_.path() / "second.png";
  EXPECT_EQ(invoke("save_chart", Json{{"pngBase64", kChart64}, {"filePath", second.string()}}, label).value(),
            "failed to lock pending mcp requests");
  EXPECT_TRUE(fs::exists(second));
}

TEST_F(ChartSaveHub, ABlankOrMissingPathAsksWhereToSave) {
  start();
  const std::string label = chart_window();
  (**state()->mcp_results.lock())[label] = WindowSaveResult{};
  // Three ways of giving no path: blanks, a missing key and null. No answer is queued, so each
  // dialog ends as cancelled and the command replies null.
  for (const Json& args : {Json{{"pngBase64", kChart64}, {"filePath", "   "}}, Json{{"pngBase64", kChart64}},
                           Json{{"pngBase64", kChart64}, {"filePath", nullptr}}}) {
    EXPECT_EQ(invoke("save_chart", args, label).json, "null") << args.dump();  // cancelled
  }
  EXPECT_EQ(invoke("save_chart_as", Json{{"pngBase64", kChart64}}, label).json, "null");
  const auto log = script().dialog_log();
  // One dialog for each of the three save_chart calls and one for save_chart_as.
  ASSERT_EQ(log.size(), 4u);
  for (const auto& d : log) {
    ASSERT_TRUE(d.file.has_value());
    EXPECT_EQ(d.file->kind, platform::DialogKind::SaveFile);
    EXPECT_EQ(d.file->file_name, "Untitled.png");
    EXPECT_EQ(d.file->filters[0].name, "Halvestrom PNG");
    EXPECT_TRUE(d.file->title.empty());
    EXPECT_FALSE(d.file->directory.has_value());
  }
  // The empty result stored at the start gives at() something to find; after four cancelled saves
  // it must still have no path.
  EXPECT_FALSE(state()->mcp_results.lock_ignoring_poison()->at(label).path.has_value());

  // The extension rule holds for a picked name too. Both the reply and the record carry
  // picked.png, not the name the dialog returned.
  save_dialog_answer(dir_.path() / "picked");
  EXPECT_EQ(invoke("save_chart_as", Json{{"pngBase64", kChart64}}, label).value(), (dir_.path() / "picked.png").string());
  EXPECT_EQ(state()->mcp_results.lock_ignoring_poison()->at(label).path, (dir_.path() / "picked.png").string());
}

TEST_F(ChartSaveHub, ExportsGetNewNamesInTheExportsFolder) {
  start();
  const std::string label = chart_window();
  const fs::path exports = app::product_home_dir().value() / "exports";
  // The folder is not there yet, so the first export has to create it.
  EXPECT_FALSE(fs::exists(exports));
  auto first = invoke("export_chart_png", Json{{"pngBase64", kChart64}}, label);
  auto second = invoke("export_chart_png", Json{{"pngBase64", kChart64}, {"filePath", " "}}, label);
  auto svg = invoke("export_chart_svg", Json{{"svgData", "<svg/>"}}, label);
  ASSERT_TRUE(first.ok && second.ok && svg.ok) << first.json << second.json << svg.json;
  // The clock stands still: two exports in one millisecond still get two files.
  EXPECT_EQ(first.value(), (exports / "chart-export-20231114-221320-000.png").string());
  EXPECT_EQ(second.value(), (exports / "chart-export-20231114-221320-000-2.png").string());
  // The suffix depends on the whole file name: the .svg does not clash with the two .png files of
  // the same millisecond and gets no number.
  EXPECT_EQ(svg.value(), (exports / "chart-export-20231114-221320-000.svg").string());
  EXPECT_EQ(read(first.value().get<std::string>()), kChart);
  EXPECT_EQ(read(second.value().get<std::string>()), kChart);
  // Exports leave the window's save state alone.
  EXPECT_FALSE(state()->mcp_results.lock_ignoring_poison()->contains(label));

  // 1234 milliseconds after 22:13:20.000 is 22:13:21.234, which gives 221321-234 in the name.
  clock_.advance(std::chrono::milliseconds(1234));
  // This call uses up the plain name, though the test itself writes nothing there. The file made
  // next takes -2, so the following call has to move on to -3.
  EXPECT_EQ(chart_save_path_new(), (exports / "chart-save-20231114-221321-234.png").string());
  // A file already there is skipped too.
  std::ofstream(exports / "chart-save-20231114-221321-234-2.png") << "x";
  EXPECT_EQ(chart_save_path_new(), (exports / "chart-save-20231114-221321-234-3.png").string());
}

TEST_F(ChartSaveHub, OpeningAChartFile) {
  start();
  const fs::path chart = dir_.path() / "chart.png";
  std::ofstream(chart, std::ios::binary) << kChart;
  std::ofstream(dir_.path() / "plain.png", std::ios::binary) << testing_hub::png_with("");
  std::ofstream(dir_.path() / "text.png") << "not a picture";
  // With no answer queued the dialog counts as cancelled and the reply is null.
  EXPECT_EQ(invoke("open_chart_file", Json::object()).json, "null");
  auto pick = [&](const fs::path& p) {
    script().queue_dialog_answer(platform::DialogAnswer::files(platform::DialogKind::OpenFile, {p.string()}));
    return invoke("open_chart_file", Json::object());
  };
  // The chart comes back to the caller as parsed JSON, together with the path it was read from.
  EXPECT_EQ(pick(chart).value(), Json({{"chartData", {{"k", 1}}}, {"filePath", chart.string()}}));
  // A picture without a chart is answered with null, like a cancelled dialog, while a file that is
  // no picture at all is an error.
  EXPECT_EQ(pick(dir_.path() / "plain.png").json, "null");
  EXPECT_EQ(pick(dir_.path() / "text.png").value(), "invalid png signature");
}

}  // namespace
}  // namespace pelnor::windows
