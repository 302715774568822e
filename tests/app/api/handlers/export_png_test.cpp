// /mcp/export_png for the charts of .pptx files and Google Slides decks: the picture rendered at
// its frame on the slide and written whole, or the chart window's render when options are given.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "app/app_paths.h"
#include "base/fs.h"
#include "handlers_fixture.h"
#include "recording_files.h"

namespace pelnor::api::handlers {
namespace {

namespace fs = std::filesystem;

// The two notes differ in one word, "picture's" for a file and "image's" for a deck, so a reply
// with the wrong surface's note fails.
constexpr std::string_view kFileNote = "rendered at the picture's frame, as update_presentation would write it";
constexpr std::string_view kDeckNote = "rendered at the image's frame, as update_presentation would write it";

// Files and decks each get their own recorder, so a test can tell which surface was called and by
// which road: "rendered" lists frame renders and "opened" lists charts opened for the window's
// render.
class BridgeRoutesExportPng : public ChartHandlers {
 protected:
  void SetUp() override {
    ChartHandlers::SetUp();
    // The handlers reach the recorders through this registration, with files second and decks
    // third. It comes after the base set-up so that nothing done there replaces it.
    chart_surfaces_set({nullptr, files_, decks_});
    // Replies carry resolved paths, so the expected ones start from the canonical home. With a
    // symbolic link in the temporary directory the comparisons would fail.
    out_ = fs::canonical(home_.home()) / "out";
    fs::create_directories(out_ / "sub");
  }
  Answer export_png(Json body) { return post("/mcp/export_png", body.dump()); }
  // A file that is missing or cannot be read gives a marker text, so the comparison fails with a
  // readable message and nothing throws.
  static std::string contents(const fs::path& path) { return base::read_file(path, 1 << 20).value_or("<unreadable>"); }
  // The names in `folder`, temporary files included.
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. Sorting goes by bytes, so capitals come first:
    // "Upper.PNG" stands before "chart.png".
    std::sort(names.begin(), names.end());
    return names;
  }

  // Ownership is shared with the registration, so a test can script a recorder and read it after
  // the handlers have used it.
  std::shared_ptr<RecordingFiles> files_ = std::make_shared<RecordingFiles>();
  std::shared_ptr<RecordingFiles> decks_ = std::make_shared<RecordingFiles>();
  fs::path out_;
};

TEST_F(BridgeRoutesExportPng, WithoutOptionsTheFrameRenderIsWrittenToTheCheckedPath) {
  std::ofstream(out_ / "old.png") << "an older picture";
  struct Case {
    std::string ref;
    std::string file_path;
    fs::path written;
    std::string_view surface;
    std::string_view note;
  };
  // The ref is used without its surrounding spaces, the ending may be in capitals, and
  // "sub/../dots.png" is answered and written as "dots.png" in the folder above.
  const Case cases[] = {
      {"pptx-file:f/2/3", (out_ / "chart.png").string(), out_ / "chart.png", "pptx_file", kFileNote},
      {" pptx-file:f/2/3 ", (out_ / "Upper.PNG").string(), out_ / "Upper.PNG", "pptx_file", kFileNote},
      {"pptx-file:f/2/3", (out_ / "old.png").string(), out_ / "old.png", "pptx_file", kFileNote},  // overwritten
      {"pptx-file:f/2/3", (out_ / "sub" / ".." / "dots.png").string(), out_ / "dots.png", "pptx_file", kFileNote},
      {"gslides:deck/p1/img", (out_ / "deck.png").string(), out_ / "deck.png", "gslides", kDeckNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_path);
    const Answer a = export_png(Json{{"window_label", c.ref}, {"file_path", c.file_path}});
    ASSERT_EQ(a.status, 200) << a.body;
    // The whole object is compared, so a frame render must carry the note and must not carry the
    // canvas sizes that the window reports.
    EXPECT_EQ(json_of(a), (Json{{"ok", true},
                                {"png_path", c.written.string()},
                                {"width", 1200},
                                {"height", 700},
                                {"surface", c.surface},
                                {"note", c.note}}));
    // The escape ends at "P", which is no hex digit, so the text is the byte 0x89 followed by "PNG
    // frame".
    EXPECT_EQ(contents(c.written), "\x89PNG frame");
  }
  // Four of the five cases are files, and the one given with spaces is recorded without them.
  EXPECT_EQ(files_->rendered, std::vector<std::string>(4, "pptx-file:f/2/3"));
  EXPECT_EQ(decks_->rendered, std::vector<std::string>{"gslides:deck/p1/img"});
  EXPECT_TRUE(files_->opened.empty());  // no window render was asked for
  EXPECT_TRUE(decks_->opened.empty());
  // The exact list also proves that no temporary file was left beside the pictures.
  EXPECT_EQ(names_in(out_), (std::vector<std::string>{"Upper.PNG", "chart.png", "deck.png", "dots.png", "old.png", "sub"}));

  // An empty path is no path: a new file among the exports.
  for (const Json& body : {Json{{"window_label", "pptx-file:f/2/3"}, {"file_path", ""}},
                           Json{{"window_label", "pptx-file:f/2/3"}}}) {
    const Json reply = json_of(export_png(body));
    const fs::path written = reply.at("png_path").get<std::string>();
    EXPECT_EQ(written.parent_path(), *app::product_home_dir() / "exports");
    EXPECT_TRUE(written.filename().string().starts_with("chart-save-"));
    EXPECT_EQ(contents(written), "\x89PNG frame");
    EXPECT_EQ(reply.at("note"), kFileNote);
  }
}

TEST_F(BridgeRoutesExportPng, OptionsChooseTheChartWindowsRender) {
  auto page = chart_page(files_->window);
  const std::string reported = (out_ / "window.png").string();
  // It is the presence of an option that counts, not its value: an empty dimensions object, and
  // even 1200 by 700, the size the frame render has, still lead to the window.
  const Json options[] = {Json{{"scale_factor", 2}}, Json{{"background_color", "#FFFFFF"}},
                          Json{{"dimensions", {{"width", 1200}, {"height", 700}}}}, Json{{"dimensions", Json::object()}}};
  for (const Json& option : options) {
    SCOPED_TRACE(option.dump());
    // Events of the turn before are dropped, so the first event read below belongs to this option.
    // The page's answer is then set up again for each turn.
    page->clear();
    page->react(answer("halvestrom:mcp-export-png", "report_mcp_export_result",
                       Json{{"pngPath", reported}, {"width", 800}, {"height", 400}, {"canvasWidth", 400}, {"canvasHeight", 200}}));
    Json body = option;
    body["window_label"] = "pptx-file:f/2/3";
    body["file_path"] = reported;
    const Answer a = export_png(body);
    EXPECT_EQ(json_of(a), (Json{{"ok", true},
                                {"png_path", reported},
                                {"width", 800},
                                {"height", 400},
                                {"canvas_width", 400},
                                {"canvas_height", 200},
                                {"surface", "pptx_file"}}));
    const Json sent = page->events_named("halvestrom:mcp-export-png").at(0).payload;
    EXPECT_EQ(sent.at("filePath"), reported);
    // An option that was not given is sent to the page as null and not left out, so at() finds the
    // key in each of the four turns.
    EXPECT_EQ(sent.at("scaleFactor"), option.contains("scale_factor") ? Json(2.0) : Json(nullptr));
  }
  EXPECT_EQ(files_->opened.size(), 4u);
  EXPECT_TRUE(files_->rendered.empty());
  EXPECT_FALSE(fs::exists(reported));  // the window writes its own file; the page here only reports it
}

TEST_F(BridgeRoutesExportPng, PathAndReferenceAreCheckedBeforeAnythingRenders) {
  fs::create_directory(out_ / "folder.png");
  // The link's target does not exist, yet the link is refused as something that exists: the check
  // looks at the name itself and does not follow it.
  fs::create_symlink(out_ / "chart.png", out_ / "link.png");
  // Opening a pipe to write can block until something reads from it, so the kind of file has to be
  // known before it is opened.
  ASSERT_EQ(::mkfifo((out_ / "pipe.png").c_str(), 0600), 0);
  const std::string missing_chart = "pptx-file:nothing/1/1";
  struct Case {
    std::string ref;
    std::string file_path;
    std::string message;
  };
  const auto path_refusal = [](const std::string& path, std::string_view reason) {
    return "file_path " + path + ": " + std::string(reason);
  };
  const std::string o = out_.string();
  // The path cases share a well-formed ref and each is answered about its path. The last two have
  // a usable path and a bad ref, so the ref is what they are refused for. A file named just ".png"
  // counts as a name without an ending.
  const Case cases[] = {
      {missing_chart, "chart.png", path_refusal("chart.png", "must be absolute")},
      {missing_chart, o + "/chart.png.txt", path_refusal(o + "/chart.png.txt", "must end in .png")},
      {missing_chart, o + "/chart", path_refusal(o + "/chart", "must end in .png")},
      {missing_chart, o + "/.png", path_refusal(o + "/.png", "must end in .png")},
      {missing_chart, o + "/missing/chart.png", path_refusal(o + "/missing/chart.png", "its directory does not exist")},
      {missing_chart, o + "/folder.png", path_refusal(o + "/folder.png", "exists and is not a regular file")},
      {missing_chart, o + "/link.png", path_refusal(o + "/link.png", "exists and is not a regular file")},
      {missing_chart, o + "/pipe.png", path_refusal(o + "/pipe.png", "exists and is not a regular file")},
      {"pptx-file:f/x/1", o + "/chart.png", "pptx-file:f/x/1: slide id must be a number."},
      {"gslides:only/two", o + "/chart.png",
       "\"gslides:only/two\" is not a Google Slides chart ref: expected gslides:<presentation id>/<slide id>/<image "
       "id>, as list_charts returns."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_path);
    const Answer a = export_png(Json{{"window_label", c.ref}, {"file_path", c.file_path}});
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, c.message);
  }
  EXPECT_TRUE(files_->rendered.empty());
  EXPECT_TRUE(decks_->rendered.empty());
  // Nothing was written through "link.png" either, since this is the file it points to.
  EXPECT_FALSE(fs::exists(out_ / "chart.png"));
}

TEST_F(BridgeRoutesExportPng, ALinkPlacedAtTheNameDuringTheRenderIsReplacedNotFollowed) {
  const fs::path target = out_ / "chart.png";
  const fs::path elsewhere = home_.home() / "elsewhere.png";
  std::ofstream(elsewhere) << "not to be touched";
  // The link is made while the picture renders, after the path was checked and found free, so the
  // check at the start cannot catch it and the write has to cope.
  files_->during_render = [&] { fs::create_symlink(elsewhere, target); };
  const Answer a = export_png(Json{{"window_label", "pptx-file:f/2/3"}, {"file_path", target.string()}});
  ASSERT_EQ(a.status, 200) << a.body;
  // symlink_status looks at the name without following it. The plain status would follow a link to
  // "elsewhere.png" and report a regular file in both cases.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  EXPECT_EQ(contents(target), "\x89PNG frame");
  EXPECT_EQ(contents(elsewhere), "not to be touched");
}

TEST_F(BridgeRoutesExportPng, FailuresWriteNothing) {
  const fs::path target = out_ / "chart.png";
  // The render's failure passes through.
  files_->picture = api_failure(404, "slide 1 has no picture with shape id 9.");
  const Answer failed = export_png(Json{{"window_label", "pptx-file:f/1/9"}, {"file_path", target.string()}});
  EXPECT_EQ(failed.status, 404);
  EXPECT_EQ(failed.body, "slide 1 has no picture with shape id 9.");
  EXPECT_EQ(names_in(out_), std::vector<std::string>{"sub"});

  // A write that cannot replace what appeared at the name leaves no temporary file behind.
  files_->picture = FramePicture{"\x89PNG frame", 10, 5};
  // A directory with something in it cannot be replaced by a file, so the last step of the write
  // fails with EISDIR and the route answers 500 with the system's reason.
  files_->during_render = [&] { fs::create_directories(target / "inside"); };
  const Answer refused = export_png(Json{{"window_label", "pptx-file:f/1/9"}, {"file_path", target.string()}});
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(refused.body, "failed to write " + target.string() + ": " + base::errno_text(EISDIR));
  EXPECT_EQ(names_in(out_), (std::vector<std::string>{"chart.png", "sub"}));
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

// A file Hub may not replace (no write bit) is refused before anything renders, and one made
// read-only while the frame renders is refused by the write's last look; both are left as they are.
TEST_F(BridgeRoutesExportPng, AFileHubMayNotReplaceIsLeftAsItIs) {
  const fs::path target = out_ / "chart.png";
  std::ofstream(target) << "an older picture";
  const Json refusal{{"refused", target.string() + " is read-only; nothing was written."}};
  // The folder stays writable, and replacing a name needs only the folder's permission. The write
  // would therefore succeed if the file's own mode were not looked at.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  // The two bodies take the two roads, frame and window. Both must be refused at the start, which
  // the empty "rendered" and "opened" lists confirm.
  for (const Json& options : {Json::object(), Json{{"scale_factor", 2}}}) {
    Json body = options;
    body["window_label"] = "pptx-file:f/2/3";
    body["file_path"] = target.string();
    const Answer a = export_png(body);
    EXPECT_EQ(a.status, 422) << body.dump();
    EXPECT_EQ(a.body, refusal.dump());
  }
  EXPECT_TRUE(files_->rendered.empty());
  EXPECT_TRUE(files_->opened.empty());

  // The write bit comes back so that the first check passes. The single render counted below shows
  // that the request got that far before it was refused.
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  files_->during_render = [&] { ASSERT_EQ(::chmod(target.c_str(), 0444), 0); };
  const Answer a = export_png(Json{{"window_label", "pptx-file:f/2/3"}, {"file_path", target.string()}});
  EXPECT_EQ(a.status, 422);
  EXPECT_EQ(a.body, refusal.dump());
  EXPECT_EQ(files_->rendered.size(), 1u);
  EXPECT_EQ(contents(target), "an older picture");
  EXPECT_EQ(names_in(out_), (std::vector<std::string>{"chart.png", "sub"}));
}

TEST_F(BridgeRoutesExportPng, DeckChartsAnswerPlainlyUntilTheDeckServiceIsInstalled) {
  // The deck surface is registered as null while files keep theirs, so a deck ref must give a
  // plain 501 and not a call through an empty pointer.
  chart_surfaces_set({nullptr, files_, nullptr});
  const std::string target = (out_ / "deck.png").string();
  const Answer frame = export_png(Json{{"window_label", "gslides:d/p/i"}, {"file_path", target}});
  EXPECT_EQ(frame.status, 501);
  EXPECT_EQ(frame.body, "gslides_chart_png is not built yet");
  // The scale factor sends this request to the window's road. The name in the message tells the
  // two apart: gslides_open_chart here, gslides_chart_png for the frame.
  const Answer window = export_png(Json{{"window_label", "gslides:d/p/i"}, {"scale_factor", 2}});
  EXPECT_EQ(window.status, 501);
  EXPECT_EQ(window.body, "gslides_open_chart is not built yet");
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace pelnor::api::handlers
