// Committing charts and slide edits into a deck on disk.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iostream>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>
#include <tuple>

#include "base/crypto.h"
#include "base/text_join.h"
#include "mcp/hub_terms.h"
#include "base/test/fake_clock.h"
#include "base/test/log_capture.h"
#include "file_target_fixture.h"
#include "office/shape_markup.h"
#include "platform/shell/script.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/target/chart_render.h"
#include "pptx_file/target/chart_sessions.h"
#include "pptx_file/target/file_charts.h"
#include "pptx_file/target/file_commit.h"
#include "pptx_file/target/file_ids.h"
#include "pptx_file/target/office_slide_editor.h"
#include "templates/blank_presentation.h"
#include "testing/other_user.h"
#include "testing/picture_decks.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"
#include "tests/app/pptx_file/refusing_source.h"

namespace pelnor::pptx_file::target {
namespace {

namespace fs = std::filesystem;

std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A stand-in for the office editor: "insert_chart" places picture 10 on slide 256, "move" on
// shape 4 doubles its size, "fail" fails its edit.
struct RecordingEditor {
  int calls = 0;
  SlideEditor editor() {
    return SlideEditor{
        [this](PptxPackage& package, const std::vector<Json>& edits) {
          ++calls;
          SlideEditsApplied out;
          for (const Json& edit : edits) {
            bool failed = false;
            for (const Json& op : edit.at("ops")) {
              const std::string name = op.at("op");
              if (name == "fail") failed = true;
            }
            if (failed) {
              ++out.failed;
              out.results.push_back(Json{{"error", "the edit failed"}, {"ok", false}});
              continue;
            }
            for (const Json& op : edit.at("ops")) {
              const std::string name = op.at("op");
              std::string slide(*pptx_package_bytes(package, "ppt/slides/slide1.xml"));
              if (name == "insert_chart") {
                slide = replace_once(slide, "</p:spTree>", pptx_fixture::picture(10, "Chart 10", "rId3") + "</p:spTree>");
                std::string rels(*pptx_package_bytes(package, "ppt/slides/_rels/slide1.xml.rels"));
                rels = replace_once(rels, "</Relationships>", pptx_fixture::rel("rId3", "image", "../media/image3.png") + "</Relationships>");
                pptx_package_put(package, "ppt/slides/_rels/slide1.xml.rels", rels);
                pptx_package_put(package, "ppt/media/image3.png", pptx_fixture::plain_png());
                out.inserted_charts.push_back({op.at("chart_data"), 256, 10});
              } else if (name == "move") {
                slide = replace_once(slide, "<a:ext cx=\"914400\" cy=\"457200\"/>", "<a:ext cx=\"1828800\" cy=\"914400\"/>");
                out.resized_pictures.emplace_back(256, 4);
              }
              pptx_package_put(package, "ppt/slides/slide1.xml", slide);
            }
            out.results.push_back(Json{{"ok", true}});
            out.touched_slide_ids.push_back(256);
          }
          return out;
        },
        [](const PptxPackage&, std::string_view, const std::vector<std::uint64_t>& numbers,
           std::shared_ptr<const base::ZipSource>) -> base::Result<Json> {
          Json slides = Json::array();
          for (auto n : numbers) slides.push_back(Json{{"slide", n}});
          return Json{{"slide_count", 2}, {"slides", slides}};
        }};
  }
};

class FileTargetCommit : public FileTargetFixture {
 protected:
  void SetUp() override {
    FileTargetFixture::SetUp();
    path_ = new_deck();
    id_ = pptx_file_resolve_target(path_, std::nullopt)->file_id;
    chart_ = "pptx-file:" + id_ + "/256/4";
  }
  void TearDown() override {
    pptx_file_slide_editor_set(office_slide_editor());
    FileTargetFixture::TearDown();
  }
  std::string deck_on_disk() const { return *base::read_file(path_, 1 << 24); }
  // While one lives, the Hub's clock moves only as the test moves it: a wait for a held deck
  // counts its minute on that clock, so nothing else that runs meanwhile (a dry run, a render,
  // a loop turned to let a write reach its step) may move it on by itself.
  class ClockHeld {
   public:
    explicit ClockHeld(base::FakeClock& clock) : clock_(clock) { clock_.set_auto_advance(false); }
    ~ClockHeld() { clock_.set_auto_advance(true, 100ms); }

   private:
    base::FakeClock& clock_;
  };
  // Turns the loop until `done` holds (at most `real` of real time), the Hub's clock going as
  // fast as real time and no faster: a wait for a held deck tries its lock as often as it would,
  // and its minute does not pass meanwhile. Needs a ClockHeld.
  template <class F>
  bool pump_paced(F done, std::chrono::milliseconds real = 20s, const std::function<void()>& each = [] {}) {
    for (const auto until = std::chrono::steady_clock::now() + real; !done();) {
      if (std::chrono::steady_clock::now() >= until) return false;
      clock_.advance(10ms);
      app_->pump(10ms);
      each();
    }
    return true;
  }
  // The same for `real` time.
  void pump_waiting(std::chrono::milliseconds real, const std::function<void()>& each = [] {}) {
    (void)pump_paced([] { return false; }, real, each);
  }
  template <class T>
  T finish_paced(Pending<T>& pending) {
    EXPECT_TRUE(pump_paced([&] { return pending.done->load(); })) << "no answer within 20 s";
    return finish(pending);
  }
  api::ApiResult<Json> commit(FileCommitRequest request) { return run(pptx_file_commit(app(), std::move(request))); }
  // One slide edit of the deck, tried or written.
  FileCommitRequest touch_request(bool dry_run) const {
    FileCommitRequest r;
    r.file_path = path_;
    r.slide_edits = {Json{{"slide", 1}, {"ops", {Json{{"op", "touch"}}}}}};
    r.dry_run = dry_run;
    return r;
  }
  static Json insert_edit(Json op_extra = Json{{"chart_data", {{"chartType", "line"}, {"title", "Inserted"}}}}) {
    Json op{{"op", "insert_chart"}};
    op.update(op_extra);
    return Json{{"slide", 1}, {"ops", {op}}};
  }

  std::string path_, id_, chart_;
  RecordingEditor editor_;
};

TEST_F(FileTargetCommit, ChartsInsertsAndResizesGoInOneWriteThatIsReadBack) {
  pptx_file_slide_editor_set(editor_.editor());
  ASSERT_TRUE(run(pptx_file_open_chart(app(), *pptx_file_chart_ref_parse(chart_))).has_value());
  FileCommitRequest request;
  request.file_path = path_;
  request.chart_refs = {chart_};
  request.slide_edits = {Json{{"slide", 1},
                              {"ops", {{{"op", "insert_chart"}, {"chart_data", {{"chartType", "line"}, {"title", "Inserted"}}}},
                                       {{"op", "move"}, {"shape", 4}, {"width", 192}}}}}};
  auto reply = commit(std::move(request));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const std::string inserted = "pptx-file:" + id_ + "/256/10";
  const Json golden = Json::parse(R"({
    "charts": [
      {"chart_ref": ")" + chart_ + R"(", "payload": "tags+png", "png_px": {"height": 384, "width": 768}, "slide": 1,
       "status": "written", "title": "Revenue", "verified": true},
      {"chart_ref": ")" + inserted + R"(", "inserted": true, "payload": "tags+png", "png_px": {"height": 320, "width": 640},
       "slide": 1, "status": "written", "title": "Inserted", "verified": true}],
    "dry_run": false, "file_path": ")" + path_ + R"(", "preview_ref": "pptx-file:)" + id_ + R"(",
    "slide_count": 2, "slide_edits": [{"ok": true}], "slides_after": [{"slide": 1}], "slides_changed": [1],
    "written": true})");
  EXPECT_EQ(reply->dump(), golden.dump());
  // The resized chart was drawn from its open session at the new size.
  const auto renders = page_->exports();
  EXPECT_EQ(renders.at(renders.size() - 2).payload.at("dimensions").dump(), R"({"height":96,"width":192})");
  // The deck on disk holds both charts; every session the commit handled is closed.
  PptxPackage back = *pptx_package_open(deck_on_disk());
  EXPECT_EQ(pptx_find_picture(back, 256, 10)->data->at("title"), "Inserted");
  EXPECT_TRUE(pptx_file_chart_sessions().empty());
  settle();
  EXPECT_TRUE(renderer_windows().empty());
}

// A retitled chart's alt text follows its title where insert_chart put the title there; a
// description of the user's own stays.
TEST_F(FileTargetCommit, ARetitledChartsAltTextFollowsItsTitle) {
  using namespace pptx_fixture;
  for (const std::string descr : {"Revenue", "Sales by year, for the board"}) {
    SCOPED_TRACE(descr);
    const std::string chart = replace_once(picture(4, "Chart 1", "rId2"), "name=\"Chart 1\"",
                                           "name=\"Chart 1\" descr=\"" + descr + "\"");
    Parts parts = deck({chart}, {rel("rId2", "image", "../media/image1.png")},
                       {{"ppt/media/image1.png", chart_png(chart_json("Revenue"))}});
    parts[0].second = content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>");
    const std::string path = new_deck("titled.pptx");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << *pptx_package_write(package_of(parts));
    const std::string id = pptx_file_resolve_target(path, std::nullopt)->file_id;
    const std::string ref = "pptx-file:" + id + "/256/4";
    auto label = run(pptx_file_open_chart(app(), *pptx_file_chart_ref_parse(ref)));
    ASSERT_TRUE(label.has_value()) << label.error().message;
    auto edited = run(mcp_chart_op_run(app(), *label, "edit", Json{{"title", "Costs & margin"}}));
    ASSERT_TRUE(edited.has_value()) << edited.error().message;
    FileCommitRequest request;
    request.file_path = path;
    request.chart_refs = {ref};
    auto reply = commit(std::move(request));
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    const PptxPackage back = *pptx_package_open(*base::read_file(path, 1 << 24));
    const auto picture = pptx_find_picture(back, 256, 4);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ(picture->data->at("title"), "Costs & margin");
    EXPECT_EQ(picture->picture.descr, descr == "Revenue" ? "Costs & margin" : descr);
  }
}

TEST_F(FileTargetCommit, KeepingSessionsDryRunsAndPerChartFailures) {
  const auto ref = *pptx_file_chart_ref_parse(chart_);
  std::ofstream(fs::path(path_).parent_path() / ("~$" + fs::path(path_).filename().string())) << "owner";
  // /mcp/save: written, the session stays open and holds nothing unwritten.
  auto saved = run(pptx_file_charts_surface()->commit_keeping_session(app(), chart_));
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(saved->at("written"), true);
  EXPECT_EQ(saved->at("note"),
            "PowerPoint has this deck open and does not reload it: close it there without saving and reopen to see the change.");
  ASSERT_TRUE(pptx_file_chart_session_record(ref).has_value());
  EXPECT_FALSE(pptx_file_chart_session_record(ref)->unwritten_changes);

  // A dry run renders and reports but leaves the file as it was.
  const std::string bytes = deck_on_disk();
  const auto mtime = fs::last_write_time(path_);
  FileCommitRequest dry;
  dry.preview_ref = "pptx-file:" + id_;
  dry.chart_refs = {chart_};
  dry.dry_run = true;
  dry.keep_sessions = true;
  auto rendered = commit(std::move(dry));
  ASSERT_TRUE(rendered.has_value()) << rendered.error().message;
  EXPECT_EQ(rendered->at("written"), false);
  const Json& entry = rendered->at("charts").at(0);
  EXPECT_EQ(entry.at("status"), "rendered");
  EXPECT_EQ(entry.at("slide"), 1);
  const fs::path preview = entry.at("preview_png").get<std::string>();
  EXPECT_EQ(preview.parent_path(), *render_temp_folder());
  EXPECT_TRUE(fs::exists(preview));
  EXPECT_FALSE(rendered->contains("note"));
  // A chart alone can meet a damaged part of the deck that the write would copy: the dry run
  // writes the whole deck to find it, and says what that cost.
  EXPECT_TRUE(rendered->value("dry_run_copy", "").starts_with("this dry run wrote the whole deck (")) << rendered->dump();
  EXPECT_EQ(deck_on_disk(), bytes);
  EXPECT_EQ(fs::last_write_time(path_), mtime);
  EXPECT_TRUE(pptx_file_chart_session_record(ref)->unwritten_changes);

  // One reference twice, another deck's, and one that is no reference: each its own entry.
  FileCommitRequest mixed;
  mixed.chart_refs = {chart_, chart_, "pptx-file:0000000000/256/4", "junk"};
  auto reply = commit(std::move(mixed));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const Json& charts = reply->at("charts");
  ASSERT_EQ(charts.size(), 4u);
  EXPECT_EQ(charts[2].at("error"), "pptx-file:0000000000/256/4 belongs to a different presentation than " + path_ + ".");
  EXPECT_EQ(charts[3].at("error"),
            "junk is not a presentation chart ref. Expected pptx-file:<file>/<slide id>/<shape id>, as returned by "
            "list_charts with file_path.");
  EXPECT_EQ(charts[0].at("status"), "written");
  EXPECT_EQ(charts[1].at("status"), "written");
  EXPECT_EQ(reply->at("slides_changed"), Json({1}));
  EXPECT_FALSE(pptx_file_chart_session_record(ref).has_value());
}

TEST_F(FileTargetCommit, SlideEditFailures) {
  pptx_file_slide_editor_set(editor_.editor());
  const std::string bytes = deck_on_disk();
  // A from_chart_ref whose chart has no data fails before any edit runs.
  FileCommitRequest from;
  from.file_path = path_;
  from.slide_edits = {insert_edit(Json{{"from_chart_ref", "pptx-file:" + id_ + "/257/5"}})};
  auto no_data = commit(from);
  ASSERT_FALSE(no_data.has_value());
  EXPECT_EQ(no_data.error().status, 422);
  EXPECT_EQ(editor_.calls, 0);

  // Edits that all fail write nothing.
  FileCommitRequest failing;
  failing.file_path = path_;
  failing.slide_edits = {Json{{"slide", 1}, {"ops", {{{"op", "fail"}}}}}};
  auto failed = commit(failing);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->at("written"), false);
  EXPECT_EQ(failed->at("slide_edits").dump(), R"([{"error":"the edit failed","ok":false}])");
  EXPECT_EQ(deck_on_disk(), bytes);

  // An inserted chart whose window cannot open leaves no placeholder; the applied edit is written.
  platform::ShellScript(app()).inject_fault("create", "chart-file-*", "no room", 1);
  FileCommitRequest insert;
  insert.file_path = path_;
  insert.slide_edits = {insert_edit()};
  auto reply = commit(insert);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("charts").dump(),
            Json::array({Json{{"chart_ref", "pptx-file:" + id_ + "/256/10"},
                              {"error", "failed to create the chart renderer: shell refuses: no room"},
                              {"inserted", true},
                              {"note", "the chart was not inserted."},
                              {"status", "failed"}}})
                .dump());
  EXPECT_EQ(reply->at("written"), true);
  PptxPackage back = *pptx_package_open(deck_on_disk());
  EXPECT_FALSE(pptx_find_picture(back, 256, 10).has_value());
  EXPECT_TRUE(pptx_find_picture(back, 256, 4).has_value());
}

// A deck with two entries of one slide's name says different things to different programs: the
// commit refuses it before any edit runs, and the file stays as it was.
TEST_F(FileTargetCommit, ADeckWithTwoEntriesOfOneNameIsRefused) {
  std::vector<testing::ZipFixtureEntry> entries;
  for (auto& [name, data] : testing::zip_fixture_entries(deck_on_disk())) entries.push_back({name, data});
  entries.push_back({"ppt/slides/slide1.xml", "<p:sld/>"});
  const std::string doubled = testing::zip_fixture_bytes(entries);
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << doubled;
  FileCommitRequest request;
  request.file_path = path_;
  request.slide_edits = {Json{{"slide", 1}, {"ops", {{{"op", "set_text"}, {"shape", "title"}, {"text", "New"}}}}}};
  auto refused = commit(request);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message.find("the package has two entries named ppt/slides/slide1.xml"), std::string::npos)
      << refused.error().message;
  EXPECT_EQ(deck_on_disk(), doubled);
}

// A dry run's preview stays for a day, as the assistant may read it after the reply; then the
// next dry run's sweep removes it, with any render file a stopped Hub left an hour ago.
TEST_F(FileTargetCommit, DryRunPreviewsGoAfterADay) {
  const fs::path folder = *render_temp_folder();
  // Two minutes on from the wall clock: the sweep of an earlier dry run is a minute behind.
  const auto now = std::chrono::system_clock::now() + std::chrono::minutes(2);
  base::FakeClock clock(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
  const auto file_now = fs::file_time_type::clock::now() + std::chrono::minutes(2);
  const auto file_time = [&](std::chrono::system_clock::duration age) {
    return file_now - std::chrono::duration_cast<fs::file_time_type::duration>(age);
  };
  const struct {
    std::string name;
    std::chrono::system_clock::duration age;
    bool kept;
  } files[] = {
      {"halvestrom-dry-run-old.png", std::chrono::hours(25), false},
      {"halvestrom-dry-run-fresh.png", std::chrono::hours(23), true},
      {"halvestrom-file-left.png", std::chrono::minutes(61), false},
      {"halvestrom-file-rendering.png", std::chrono::minutes(1), true},
      {"someone-elses.png", std::chrono::hours(48), true},
  };
  for (const auto& f : files) {
    std::ofstream(folder / f.name) << "png";
    fs::last_write_time(folder / f.name, file_time(f.age));
  }
  auto preview = dry_run_preview_file(clock);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_TRUE(preview->filename().string().starts_with("halvestrom-dry-run-"));
  EXPECT_EQ(preview->parent_path(), folder);
  for (const auto& f : files) EXPECT_EQ(fs::exists(folder / f.name), f.kept) << f.name;

  // A day later the fresh one goes too.
  clock.advance(std::chrono::hours(2));
  (void)dry_run_preview_file(clock);
  EXPECT_FALSE(fs::exists(folder / "halvestrom-dry-run-fresh.png"));
  EXPECT_TRUE(fs::exists(folder / "someone-elses.png"));
  fs::remove(folder / "someone-elses.png");
}

// A link put in the temporary folder's place is not followed: the files it leads to stay.
TEST_F(FileTargetCommit, TheSweepLeavesALinkInItsFoldersPlaceAlone) {
  testing::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", (home_.home() / "run").string());
  const fs::path folder = *render_temp_folder();
  const fs::path elsewhere = home_.home() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "halvestrom-file-left.png") << "png";
  fs::last_write_time(elsewhere / "halvestrom-file-left.png",
                      fs::file_time_type::clock::now() - std::chrono::hours(48));
  fs::remove_all(folder);
  fs::create_directory_symlink(elsewhere, folder);
  base::FakeClock clock(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
  EXPECT_EQ(render_temp_sweep(clock), 0u);
  EXPECT_TRUE(fs::exists(elsewhere / "halvestrom-file-left.png"));
}

TEST_F(FileTargetCommit, TheOfficeEditorAppliesSlideEditsEachAllOrNothing) {
  FileCommitRequest request;
  request.file_path = path_;
  request.slide_edits = {Json::parse(R"({"slide": 1, "ops": [{"op": "add_text_box", "name": "Note", "text": "Checked"}]})"),
                         Json::parse(R"({"slide": 1, "ops": [{"op": "add_text_box", "name": "Ghost", "text": "never"},
                                                             {"op": "rotate", "shape": "nope", "degrees": 3}]})")};
  auto reply = commit(std::move(request));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true) << reply->dump();
  ASSERT_EQ(reply->at("slide_edits").size(), 2u) << reply->dump();
  EXPECT_EQ(reply->at("slide_edits")[0]["status"], "applied") << reply->dump();
  EXPECT_EQ(reply->at("slide_edits")[1]["status"], "failed") << reply->dump();
  EXPECT_EQ(reply->at("slides_changed"), Json::array({1})) << reply->dump();
  PptxPackage back = *pptx_package_open(deck_on_disk());
  const std::string slide(*pptx_package_bytes(back, "ppt/slides/slide1.xml"));
  EXPECT_NE(slide.find("Checked"), std::string::npos);
  EXPECT_EQ(slide.find("Ghost"), std::string::npos);
}

TEST_F(FileTargetCommit, PicturesTheEditsLeftUnusedLeaveTheFile) {
  using namespace pptx_fixture;
  Parts parts = deck({picture(4, "Kept", "rId2") + picture(5, "Secret", "rId3") + picture(6, "Shared", "rId4"),
                      picture(7, "Also shown", "rId2")},
                     {rel("rId2", "image", "../media/image1.png") + rel("rId3", "image", "../media/image2.png") +
                          rel("rId4", "image", "../media/image3.png"),
                      rel("rId2", "image", "../media/image3.png")},
                     {{"ppt/media/image1.png", plain_png()},
                      {"ppt/media/image2.png", plain_png()},
                      {"ppt/media/image3.png", plain_png()},
                      {"ppt/media/never-named.png", plain_png()}});
  parts[0].second = content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>");
  const std::string path = new_deck("media.pptx");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << *pptx_package_write(package_of(parts));
  FileCommitRequest request;
  request.file_path = path;
  request.slide_edits = {
      Json::parse(R"({"slide": 1, "ops": [{"op": "delete", "shape": 5}, {"op": "delete", "shape": 6}]})"),
      Json::parse(R"({"slide": 1, "ops": [{"op": "delete", "shape": 4}, {"op": "rotate", "shape": "nope", "degrees": 3}]})")};
  auto reply = commit(std::move(request));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(reply->at("written"), true) << reply->dump();
  EXPECT_EQ(reply->at("slide_edits")[0]["status"], "applied") << reply->dump();
  EXPECT_EQ(reply->at("slide_edits")[1]["status"], "failed") << reply->dump();

  PptxPackage back = *pptx_package_open(*base::read_file(path, 1 << 24));
  const std::string rels = part_text(back, "ppt/slides/_rels/slide1.xml.rels");
  // The deleted picture's image and relationship are gone.
  EXPECT_FALSE(pptx_package_bytes(back, "ppt/media/image2.png").has_value());
  EXPECT_EQ(rels.find("rId3"), std::string::npos) << rels;
  // Another slide still shows image3: only this slide's relationship to it goes.
  EXPECT_TRUE(pptx_package_bytes(back, "ppt/media/image3.png").has_value());
  EXPECT_EQ(rels.find("rId4"), std::string::npos) << rels;
  // The rolled-back edit deleted nothing, and media no relationship named before is not the edits' to remove.
  EXPECT_NE(rels.find("rId2"), std::string::npos) << rels;
  EXPECT_TRUE(pptx_package_bytes(back, "ppt/media/image1.png").has_value());
  EXPECT_TRUE(pptx_package_bytes(back, "ppt/media/never-named.png").has_value());
}

// The office editor's own insertion, whose chart cannot open: the insertion is taken back whole
// (shape, placeholder picture, relationship) and the other edit of the call is written.
TEST_F(FileTargetCommit, AFailedInsertionIsTakenBackWholeAndTheRestIsWritten) {
  const PptxPackage before = *pptx_package_open(deck_on_disk());
  platform::ShellScript(app()).inject_fault("create", "chart-file-*", "no room", 1);
  FileCommitRequest request;
  request.file_path = path_;
  request.slide_edits = {Json::parse(R"({"slide": 1, "ops": [{"op": "add_text_box", "name": "Note", "text": "Kept"}]})"),
                         insert_edit()};
  auto reply = commit(std::move(request));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true) << reply->dump();
  ASSERT_EQ(reply->at("charts").size(), 1u) << reply->dump();
  EXPECT_EQ(reply->at("charts")[0]["status"], "failed");
  EXPECT_EQ(reply->at("charts")[0]["note"], "the chart was not inserted.");

  const PptxPackage back = *pptx_package_open(deck_on_disk());
  const std::string slide(*pptx_package_bytes(back, "ppt/slides/slide1.xml"));
  EXPECT_NE(slide.find("Kept"), std::string::npos);
  EXPECT_EQ(slide.find("Halvestrom Chart"), std::string::npos);
  std::vector<std::string> names_before, names_after;
  for (const PptxPart& part : before.parts) names_before.push_back(part.name);
  for (const PptxPart& part : back.parts) names_after.push_back(part.name);
  EXPECT_EQ(names_after, names_before);
  EXPECT_EQ(*pptx_part_rels(back, "ppt/slides/slide1.xml"), *pptx_part_rels(before, "ppt/slides/slide1.xml"));
}

// A slide copied in the same call as something an earlier edit placed on it carries that too,
// whatever the kind of edit that made the slide: an inserted chart is drawn on both slides,
// each picture with its own image, tags and chart (neither left on the placeholder), a resized
// chart is drawn again on both, a picture added shows on both. No relationship is left naming
// an image that no shape shows.
TEST_F(FileTargetCommit, ACopyCarriesWhatEarlierEditsOfTheCallPlaced) {
  const fs::path png = home_.home() / "logo.png";
  std::ofstream(png, std::ios::binary) << pptx_fixture::plain_png();
  const std::string chart = R"({"op": "insert_chart", "chart_data": {"chartType": "bar", "title": "DUP chart",
                                "seriesData": [["", "A", "B", "C"], ["S", 3, 1, 2]]}})";
  const std::string picture = R"({"op": "add_picture", "path": ")" + png.string() + R"(", "name": "Logo"})";
  struct Case {
    std::string name;
    bool blank;  // the blank presentation (it has layouts); else the fixture deck with its chart 4
    std::string edits;
    std::size_t drawn;  // charts the commit drew and wrote
  };
  const std::vector<Case> cases = {
      {"insert_chart, then duplicate_slide", false,
       R"([{"slide": 1, "ops": [)" + chart + R"(]}, {"op": "duplicate_slide", "slide": 1}])", 2},
      {"add_slide with insert_chart, then duplicate_slide", true,
       R"([{"op": "add_slide", "ops": [)" + chart + R"(]}, {"op": "duplicate_slide", "slide": 2}])", 2},
      {"duplicate_slide with insert_chart, then duplicate_slide", false,
       R"([{"op": "duplicate_slide", "slide": 2, "ops": [)" + chart + R"(]},
           {"op": "duplicate_slide", "slide": 3}])",
       2},
      {"a resized chart, then duplicate_slide", false,
       R"([{"slide": 1, "ops": [{"op": "move", "shape": 4, "width": 192}]}, {"op": "duplicate_slide", "slide": 1}])", 2},
      {"insert_chart, then duplicate_slide whose ops delete it on the copy", false,
       R"([{"slide": 1, "ops": [)" + chart + R"(]}, {"op": "duplicate_slide", "slide": 1, "ops": [{"op": "delete", "shape": 5}]}])",
       1},
      {"add_picture, then duplicate_slide", false,
       R"([{"slide": 1, "ops": [)" + picture + R"(]}, {"op": "duplicate_slide", "slide": 1}])", 0},
      {"add_slide with add_picture, then duplicate_slide", true,
       R"([{"op": "add_slide", "ops": [)" + picture + R"(]}, {"op": "duplicate_slide", "slide": 2}])", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = new_deck("copy-" + std::to_string(&c - cases.data()) + ".pptx");
    if (c.blank) std::ofstream(path, std::ios::binary | std::ios::trunc) << templates::blank_presentation_bytes();
    const std::string file_id = pptx_file_resolve_target(path, std::nullopt)->file_id;
    FileCommitRequest request;
    request.file_path = path;
    for (const Json& edit : Json::parse(c.edits)) request.slide_edits.push_back(edit);
    auto reply = commit(std::move(request));
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    ASSERT_EQ(reply->at("written"), true) << reply->dump();
    std::size_t drawn = 0;
    for (const Json& entry : reply->at("charts")) {
      EXPECT_EQ(entry.at("status"), "written") << entry.dump();
      EXPECT_EQ(entry.at("payload"), "tags+png") << entry.dump();
      ++drawn;
    }
    EXPECT_EQ(drawn, c.drawn) << reply->dump();

    const PptxPackage back = *pptx_package_open(*base::read_file(path, 1 << 24));
    // As list_charts lists them: each drawn chart with its payload in both places, its own tags
    // and chart id, and a picture that is not the placeholder.
    std::set<std::string> tags, ids;
    std::size_t charts = 0;
    const auto pictures = pptx_scan_slides(back);
    ASSERT_TRUE(pictures) << pictures.error();
    for (const ChartPictureData& found : *pictures) {
      const Json listed = pptx_list_charts(found, file_id);
      if (listed.at("payload") != "tags+png") continue;
      ++charts;
      EXPECT_NE(pptx_package_bytes(back, *found.picture.media), office::png_one_pixel()) << listed.dump();
      tags.insert(found.picture.tags_part.value_or(""));
      ids.insert(found.chart_id.value_or(""));
    }
    EXPECT_EQ(charts, c.drawn);
    EXPECT_EQ(tags.size(), charts);
    EXPECT_EQ(ids.size(), charts);
    // Every image relationship of a slide is one its markup names, and none names the placeholder.
    std::size_t logos = 0;
    const auto slides = pptx_slide_id_list(back);
    ASSERT_TRUE(slides) << slides.error();
    for (const SlideEntry& slide : *slides) {
      const std::string xml = pptx_fixture::part_text(back, slide.part);
      logos += xml.find("name=\"Logo\"") != std::string::npos;
      const auto rels = pptx_part_rels(back, slide.part);
      ASSERT_TRUE(rels) << rels.error();
      for (const EditorRelationship& rel : *rels) {
        if (!rel.rel_type.ends_with("/image")) continue;
        EXPECT_NE(xml.find("\"" + rel.id + "\""), std::string::npos) << slide.part << " " << rel.id;
        EXPECT_NE(pptx_package_bytes(back, rel.target), office::png_one_pixel()) << slide.part << " " << rel.id;
      }
    }
    EXPECT_EQ(logos, c.edits.find("add_picture") != std::string::npos ? 2u : 0u);
  }
}

// The copy's chart is a chart of its own: opened and written by its own reference, it leaves
// the original as it was.
TEST_F(FileTargetCommit, ACopiedInsertedChartIsEditedByItsOwnReference) {
  FileCommitRequest request;
  request.file_path = path_;
  request.slide_edits = {insert_edit(), Json{{"op", "duplicate_slide"}, {"slide", 1}}};
  auto reply = commit(std::move(request));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(reply->at("charts").size(), 2u) << reply->dump();
  const std::string original = reply->at("charts")[0].at("chart_ref"), copy = reply->at("charts")[1].at("chart_ref");
  const auto original_ref = *pptx_file_chart_ref_parse(original), copy_ref = *pptx_file_chart_ref_parse(copy);
  EXPECT_NE(original_ref.slide_id, copy_ref.slide_id);
  const PptxPackage before = *pptx_package_open(deck_on_disk());
  const auto original_picture = *pptx_find_picture(before, original_ref.slide_id, original_ref.shape_id);

  ASSERT_TRUE(run(pptx_file_open_chart(app(), copy_ref)).has_value());
  FileCommitRequest edit;
  edit.file_path = path_;
  edit.chart_refs = {copy};
  auto written = commit(std::move(edit));
  ASSERT_TRUE(written.has_value()) << written.error().message;
  ASSERT_EQ(written->at("charts").size(), 1u) << written->dump();
  EXPECT_EQ(written->at("charts")[0].at("status"), "written") << written->dump();
  EXPECT_EQ(written->at("charts")[0].at("verified"), true) << written->dump();
  const PptxPackage after = *pptx_package_open(deck_on_disk());
  const auto kept = *pptx_find_picture(after, original_ref.slide_id, original_ref.shape_id);
  EXPECT_EQ(kept.picture.media, original_picture.picture.media);
  EXPECT_EQ(pptx_package_bytes(after, *kept.picture.media), pptx_package_bytes(before, *original_picture.picture.media));
  EXPECT_EQ(kept.chart_id, original_picture.chart_id);
}

TEST_F(FileTargetCommit, AFailedReadBackStillReportsTheWrite) {
  FileCommitRequest request;
  request.file_path = path_;
  request.chart_refs = {chart_};
  request.after_write = [](const fs::path& path) { std::ofstream(path, std::ios::trunc) << "not a zip"; };
  auto reply = commit(std::move(request));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
  const Json& entry = reply->at("charts").at(0);
  EXPECT_EQ(entry.at("status"), "written");
  EXPECT_TRUE(entry.at("verified").get<std::string>().starts_with("not a PowerPoint package")) << entry.dump();
}

TEST_F(FileTargetCommit, ASaveDuringTheCommitIsNotOverwritten) {
  const std::string theirs = deck_bytes("Saved meanwhile");
  page_->on_render([&] { std::ofstream(path_, std::ios::binary | std::ios::trunc) << theirs; });
  FileCommitRequest request;
  request.file_path = path_;
  request.chart_refs = {chart_};
  auto reply = commit(std::move(request));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), (api::ApiFailure{409, path_ + " changed on disk while the commit ran; nothing was written. Call again."}));
  EXPECT_EQ(deck_on_disk(), theirs);
}

// Another program saves by rename while the deck streams into its temporary: the copy reads the
// file as it was, so only a look at the path before the rename sees the save, which stays.
TEST_F(FileTargetCommit, ASaveByRenameWhileTheDeckIsWrittenIsKept) {
  const std::string theirs = deck_bytes("Saved by rename");
  FileCommitRequest request;
  request.file_path = path_;
  request.chart_refs = {chart_};
  request.while_writing = [&](const fs::path& deck) {
    const fs::path saved = deck.parent_path() / "their-save.tmp";
    std::ofstream(saved, std::ios::binary) << theirs;
    fs::rename(saved, deck);
  };
  auto reply = commit(std::move(request));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), (api::ApiFailure{409, path_ + " changed on disk while the commit ran; nothing was written. Call again."}));
  EXPECT_EQ(deck_on_disk(), theirs);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()), fs::directory_iterator()), 1);
}

// Another program puts a link to the same file at the deck's path while the deck is written: the
// last look sees the path itself, so the link stays and the write is the conflict.
TEST_F(FileTargetCommit, ALinkPutAtThePathWhileTheDeckIsWrittenIsKept) {
  const std::string bytes = deck_on_disk();
  const fs::path moved = fs::path(path_).parent_path() / "moved.pptx";
  FileCommitRequest request;
  request.file_path = path_;
  request.chart_refs = {chart_};
  request.while_writing = [&](const fs::path& deck) {
    fs::rename(deck, moved);
    fs::create_symlink(moved.filename(), deck);
  };
  auto reply = commit(std::move(request));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), (api::ApiFailure{409, path_ + " changed on disk while the commit ran; nothing was written. Call again."}));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(deck_on_disk(), bytes);
}

// A writer that holds the deck (another Hub writing it) is waited for, and its write seen: the
// commit reads the deck that writer left and writes its chart into it. The writer holds it long
// enough for the commit to meet it also on a slow build (under the sanitizers the commit takes
// some 400 ms to reach the deck).
TEST_F(FileTargetCommit, AWriteWaitsForAnotherHubsWriteOfTheDeckAndSeesIt) {
  const std::string theirs = deck_bytes("Another Hub's edit");
  base::UniqueFd held(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    ASSERT_TRUE(base::write_file_atomic(path_, theirs));
    held.reset();
  });
  FileCommitRequest request;
  request.file_path = path_;
  request.chart_refs = {chart_};
  ClockHeld still(clock_);
  auto committing = launch(pptx_file_commit(app(), std::move(request)));
  auto reply = finish_paced(committing);
  other.join();
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
  EXPECT_EQ(reply->at("charts").at(0).value("title", ""), "Another Hub's edit") << reply->dump();
}

// Another process that holds a deck's lock (a program that locks the files it works on, another
// Hub stuck in its write) until released.
class LockedElsewhere {
 public:
  explicit LockedElsewhere(const std::string& path) {
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), O_RDONLY);
      const char locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
      (void)!::write(ready[1], &locked, 1);
      char end = 0;
      (void)!::read(release[0], &end, 1);  // until the test closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char locked = 0;
    locked_ = pid_ > 0 && ::read(ready[0], &locked, 1) == 1 && locked == 1;
    ::close(ready[0]);
    release_ = release[1];
  }
  ~LockedElsewhere() { release(); }
  bool locked() const { return locked_; }
  void release() {
    if (release_ < 0) return;
    ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

// While another process holds deck A, a write of A waits for it, and holds nothing else
// meanwhile: a write of deck B is answered at once, and A is written once it is let go.
TEST_F(FileTargetCommit, AWaitForOneDecksLockHoldsNoWriteOfAnotherDeck) {
  const std::string other = new_deck("q2.pptx");
  const std::string other_chart = "pptx-file:" + pptx_file_resolve_target(other, std::nullopt)->file_id + "/256/4";
  LockedElsewhere held(path_);
  ASSERT_TRUE(held.locked());
  // The wait for A counts on the clock, which stands still: A waits until the lock is let go.
  clock_.set_auto_advance(false);
  const auto request = [](std::string path, std::string chart) {
    FileCommitRequest r;
    r.file_path = std::move(path);
    r.chart_refs = {std::move(chart)};
    return r;
  };
  auto waiting = launch(pptx_file_commit(app(), request(path_, chart_)));
  auto meanwhile = launch(pptx_file_commit(app(), request(other, other_chart)));
  const auto began = std::chrono::steady_clock::now();
  const bool answered = pump_until([&] { return meanwhile.done->load(); });
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_FALSE(waiting.done->load());
  held.release();
  clock_.set_auto_advance(true, 100ms);
  auto other_reply = finish(meanwhile);
  auto reply = finish(waiting);
  ASSERT_TRUE(answered);
  EXPECT_LT(took, 1s);
  ASSERT_TRUE(other_reply.has_value()) << other_reply.error().message;
  EXPECT_EQ(other_reply->at("written"), true);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
}

// A write waiting for a deck another program holds, and a dry run meanwhile, make no "written"
// event of the deck: sync clients and file watchers would take each for a change of it.
TEST_F(FileTargetCommit, AWaitForAHeldDeckMakesNoWrittenEventOfIt) {
  pptx_file_slide_editor_set(editor_.editor());
  LockedElsewhere held(path_);
  ASSERT_TRUE(held.locked());
  base::UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch);
  ASSERT_GE(::inotify_add_watch(watch.get(), path_.c_str(), IN_CLOSE_WRITE), 0);
  // (Read as they come: the kernel folds an event into the one before it while that is unread.)
  std::size_t events = 0;
  const auto take_events = [&] {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch.get(), buffer, sizeof buffer)) > 0;) {
      for (const char* at = buffer; at < buffer + n; ++events) {
        at += sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(at)->len;
      }
    }
  };
  ClockHeld still(clock_);
  auto waiting = launch(pptx_file_commit(app(), touch_request(false)));
  auto trying = launch(pptx_file_commit(app(), touch_request(true)));
  auto dry = finish_paced(trying);
  ASSERT_TRUE(dry.has_value()) << dry.error().message;
  pump_waiting(3s, take_events);
  EXPECT_FALSE(waiting.done->load());
  held.release();
  auto reply = finish_paced(waiting);
  EXPECT_EQ(events, 0u);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
}

// A slide edit whose write holds on in its last step until let go, so that a test sees what
// meets the Hub's own write of the deck; each write takes `takes` on the Hub's clock.
class HeldWrites {
 public:
  explicit HeldWrites(base::FakeClock& clock, std::chrono::seconds takes = 0s) : clock_(clock), takes_(takes) {}
  ~HeldWrites() { let_go(); }
  FileCommitRequest request(FileCommitRequest r) {
    r.while_writing = [this](const fs::path&) {
      clock_.advance(takes_);
      std::unique_lock lock(mutex_);
      ++writing_;
      changed_.notify_all();
      changed_.wait_for(lock, 10s, [this] { return let_go_; });
    };
    return r;
  }
  // True once `n` writes reached their last step, waiting at most 10 s.
  template <class Pump>
  bool reached(int n, Pump pump) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (writing_ >= n) return true;
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      pump();
    }
  }
  void let_go() {
    std::lock_guard lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }

 private:
  base::FakeClock& clock_;
  std::chrono::seconds takes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int writing_ = 0;
  bool let_go_ = false;
};

// This Hub's writes of one deck wait for each other inside the Hub, not on the deck's lock: a
// third write sent while two that take 35 s each run is written, where the lock's minute would
// have ended it as held by another program.
TEST_F(FileTargetCommit, TheHubsOwnWritesOfADeckTakeTurnsHoweverLongEachTakes) {
  pptx_file_slide_editor_set(editor_.editor());
  HeldWrites writes(clock_, 35s);
  writes.let_go();  // each runs through, 35 s on the clock
  std::vector<Pending<api::ApiResult<Json>>> sent;
  for (int i = 0; i < 3; ++i) sent.push_back(launch(pptx_file_commit(app(), writes.request(touch_request(false)))));
  for (auto& pending : sent) {
    auto reply = finish(pending);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(reply->at("written"), true);
  }
  EXPECT_EQ(editor_.calls, 3);
}

// A dry run beside this Hub's write of its deck answers at once, and says that this Hub is
// writing it, not another program.
TEST_F(FileTargetCommit, ADryRunBesideTheHubsOwnWriteOfItsDeckAnswersAtOnce) {
  pptx_file_slide_editor_set(editor_.editor());
  HeldWrites writes(clock_);
  auto writing = launch(pptx_file_commit(app(), writes.request(touch_request(false))));
  ASSERT_TRUE(writes.reached(1, [&] { app_->pump(2ms); }));
  auto dry = launch(pptx_file_commit(app(), touch_request(true)));
  const auto began = std::chrono::steady_clock::now();
  while (!dry.done->load() && std::chrono::steady_clock::now() - began < 2s) app_->pump(2ms);
  const auto took = std::chrono::steady_clock::now() - began;
  writes.let_go();
  auto dry_reply = finish(dry);
  auto reply = finish(writing);
  EXPECT_LT(took, 1s);
  ASSERT_TRUE(dry_reply.has_value()) << dry_reply.error().message;
  EXPECT_EQ(dry_reply->dump().find("another program"), std::string::npos) << dry_reply->dump();
  EXPECT_TRUE(dry_reply->value("dry_run_waits", "").starts_with("this Hub is writing " + path_ + " now")) << dry_reply->dump();
  EXPECT_EQ(dry_reply->at("written"), false);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
}

// A write whose caller went away while it waited, for a deck another program holds or behind
// this Hub's own write of it, is answered at once, logged, and never written.
TEST_F(FileTargetCommit, AWaitingWriteWhoseCallerWentAwayIsDroppedUnwritten) {
  pptx_file_slide_editor_set(editor_.editor());
  for (const bool behind_own_write : {false, true}) {
    SCOPED_TRACE(behind_own_write ? "behind this Hub's write" : "another program holds the deck");
    const std::string before = deck_on_disk();
    const int edits_before = editor_.calls;
    std::optional<LockedElsewhere> held;
    HeldWrites writes(clock_);
    std::optional<Pending<api::ApiResult<Json>>> own;
    if (behind_own_write) {
      own.emplace(launch(pptx_file_commit(app(), writes.request(touch_request(false)))));
      ASSERT_TRUE(writes.reached(1, [&] { app_->pump(2ms); }));
    } else {
      held.emplace(path_);
      ASSERT_TRUE(held->locked());
    }
    base::LogCapture log;
    std::stop_source gone;
    FileCommitRequest request = touch_request(false);
    request.caller_gone = gone.get_token();
    ClockHeld still(clock_);
    auto waiting = launch(pptx_file_commit(app(), std::move(request)));
    pump_waiting(300ms);
    ASSERT_FALSE(waiting.done->load());
    gone.request_stop();
    ASSERT_TRUE(pump_paced([&] { return waiting.done->load(); }, 10s));
    auto reply = finish(waiting);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().status, 499);
    EXPECT_TRUE(log.contains("[mcp-editor] the commit of " + path_ + " was dropped before its write"));
    writes.let_go();
    if (held) held->release();
    if (own) {
      auto written = finish_paced(*own);
      ASSERT_TRUE(written.has_value()) << written.error().message;
    }
    // Let a write that was not dropped reach the deck, were there one.
    pump_waiting(300ms);
    EXPECT_EQ(editor_.calls, edits_before + (behind_own_write ? 1 : 0));
    if (!behind_own_write) {
      EXPECT_EQ(deck_on_disk(), before);
    }
  }
}

// Updates sent at once behind a deck another program holds each answer within their own minute
// of its hold, counted from their sending, however many wait before them, so that none meets
// the adapter's 130 s; none writes.
TEST_F(FileTargetCommit, UpdatesQueuedBehindAHeldDeckEachAnswerWithinTheirOwnMinute) {
  pptx_file_slide_editor_set(editor_.editor());
  const std::string before = deck_on_disk();
  for (const int queued : {3, 10}) {
    SCOPED_TRACE(::testing::Message() << queued << " queued");
    LockedElsewhere held(path_);
    ASSERT_TRUE(held.locked());
    base::LogCapture log;
    ClockHeld still(clock_);
    const auto sent = clock_.now();
    std::vector<Pending<api::ApiResult<Json>>> waiting;
    for (int i = 0; i < queued; ++i) waiting.push_back(launch(pptx_file_commit(app(), touch_request(false))));
    // (The clock stands while they reach their waits: each one's minute counts from `sent`.)
    ASSERT_TRUE(pump_until([&] { return log.contains(path_ + " is held by another writer"); }));
    for (const auto settle = std::chrono::steady_clock::now() + 300ms; std::chrono::steady_clock::now() < settle;) {
      app_->pump(2ms);
    }
    std::vector<std::optional<base::Duration>> answered(queued);
    const auto all_answered = [&] {
      return std::all_of(answered.begin(), answered.end(), [](const auto& at) { return at.has_value(); });
    };
    while (!all_answered() && clock_.now() - sent < 130s) {
      clock_.advance(250ms);
      app_->pump(3ms);
      for (int i = 0; i < queued; ++i) {
        if (!answered[i] && waiting[i].done->load()) answered[i] = clock_.now() - sent;
      }
    }
    for (int i = 0; i < queued; ++i) {
      SCOPED_TRACE(::testing::Message() << "update " << i + 1);
      ASSERT_TRUE(answered[i].has_value()) << "no answer within the adapter's 130 s";
      EXPECT_GE(*answered[i], 60s);
      EXPECT_LE(*answered[i], 65s);
      auto reply = finish(waiting[i]);
      ASSERT_FALSE(reply.has_value());
      EXPECT_EQ(reply.error(),
                (api::ApiFailure{409, path_ + " is being written by another program; nothing was written. Call again."}));
    }
  }
  EXPECT_EQ(editor_.calls, 0);
  EXPECT_EQ(deck_on_disk(), before);
}

// The deck's folder seen at a second place through a bind mount, while it lives (none where this
// user may not mount).
class BoundFolder {
 public:
  BoundFolder(const fs::path& folder, const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    bound_ = ::mount(folder.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BoundFolder() {
    if (bound_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool bound() const { return bound_; }

 private:
  fs::path at_;
  bool bound_ = false;
};

// Two names of one deck (a hard link, the same folder through a bind mount) are one file, and its
// writes one queue: a write by the second name waits for this Hub's write by the first however
// long it takes, is never told another program holds it, and a dry run by the second name
// meanwhile says this Hub writes it.
TEST_F(FileTargetCommit, TwoNamesOfOneDeckAreOneQueue) {
  pptx_file_slide_editor_set(editor_.editor());
  for (const bool bind_mount : {false, true}) {
    SCOPED_TRACE(bind_mount ? "a bind mount" : "a hard link");
    const std::string deck = new_deck(bind_mount ? "bound.pptx" : "linked.pptx");
    const fs::path folder = fs::path(deck).parent_path();
    std::optional<BoundFolder> bound;
    fs::path second;
    if (bind_mount) {
      bound.emplace(folder, folder.parent_path() / (folder.filename().string() + "-bound"));
      if (!bound->bound()) {
        std::cerr << "a bind mount is not allowed here: its case is left out\n";
        continue;
      }
      second = folder.parent_path() / (folder.filename().string() + "-bound") / fs::path(deck).filename();
    } else {
      second = folder / "same-deck.pptx";
      fs::create_hard_link(deck, second);
    }
    const std::string other_name = *base::canonical_path_text(second.string());
    ASSERT_NE(other_name, deck);
    const auto by = [&](const std::string& name, bool dry_run) {
      FileCommitRequest r = touch_request(dry_run);
      r.file_path = name;
      return r;
    };
    const int edits_before = editor_.calls;
    base::LogCapture log;
    HeldWrites writes(clock_);
    ClockHeld still(clock_);
    auto first = launch(pptx_file_commit(app(), writes.request(by(deck, false))));
    ASSERT_TRUE(writes.reached(1, [&] { app_->pump(2ms); }));
    auto then = launch(pptx_file_commit(app(), by(other_name, false)));
    // Past the minute another program's hold may take: the second write still waits its turn.
    for (int step = 0; step < 70; ++step) {
      clock_.advance(1s);
      app_->pump(5ms);
    }
    EXPECT_FALSE(then.done->load());
    auto trying = launch(pptx_file_commit(app(), by(other_name, true)));
    auto dry = finish_paced(trying);
    writes.let_go();
    auto written = finish_paced(first);
    auto reply = finish_paced(then);
    ASSERT_TRUE(dry.has_value()) << dry.error().message;
    EXPECT_TRUE(dry->value("dry_run_waits", "").starts_with("this Hub is writing " + other_name + " now")) << dry->dump();
    ASSERT_TRUE(written.has_value()) << written.error().message;
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(reply->at("written"), true);
    EXPECT_FALSE(log.contains("held by another writer"));
    EXPECT_EQ(editor_.calls, edits_before + 2);
  }
}

// A dry run beside this Hub's write of its deck that itself waits for another program's hold
// meets that hold as its write would: it says another program holds the deck and that an update
// sent before it waits too, and tries its steps on the deck as it stands.
TEST_F(FileTargetCommit, ADryRunBesideAWriteThatWaitsForAnotherProgramNamesThatProgramsHold) {
  pptx_file_slide_editor_set(editor_.editor());
  LockedElsewhere held(path_);
  ASSERT_TRUE(held.locked());
  base::LogCapture log;
  ClockHeld still(clock_);
  auto waiting = launch(pptx_file_commit(app(), touch_request(false)));
  ASSERT_TRUE(pump_until([&] { return log.contains(path_ + " is held by another writer"); }));
  auto trying = launch(pptx_file_commit(app(), touch_request(true)));
  auto dry = finish_paced(trying);
  EXPECT_FALSE(waiting.done->load());
  held.release();
  auto reply = finish_paced(waiting);
  ASSERT_TRUE(dry.has_value()) << dry.error().message;
  EXPECT_FALSE(dry->contains("dry_run_waits")) << dry->dump();
  EXPECT_EQ(dry->value("dry_run_refused", ""),
            "the write would be refused: " + path_ +
                " is being written by another program now (a write waits up to a minute for it); an update of this "
                "Hub sent before this one waits for it");
  EXPECT_TRUE(dry->contains("slides_after")) << dry->dump();
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
}

// Before its write the commit takes back only its own temporaries: one of another Hub, or another
// program's file named like one, stays whatever its age.
TEST_F(FileTargetCommit, AWriteLeavesTemporariesNotItsOwnBesideTheDeck) {
  const fs::path foreign =
      fs::path(path_).parent_path() / ("." + fs::path(path_).filename().string() + ".halvestrom-0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp");
  std::ofstream(foreign) << "another Hub's write";
  fs::last_write_time(foreign, fs::file_time_type::clock::now() - std::chrono::hours(1));
  FileCommitRequest request;
  request.file_path = path_;
  request.chart_refs = {chart_};
  auto reply = commit(std::move(request));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
  EXPECT_TRUE(fs::exists(foreign));
}

// The deck a dry run would write goes into a file without a name, beside the deck or, where
// that folder takes none, in the temporary folder, or, where that folder makes no unnamed files,
// into a named file there unlinked at once; it reads back as the deck, and no file is left behind
// in either folder while it is held.
TEST(FileTargetScratchDeck, APackageIsWrittenIntoAFileWithoutANameAndReadsBack) {
  testing::TempDir dir;
  testing::TempDir temporary;
  const PptxPackage package = pptx_package_open(templates::blank_presentation_bytes()).value();
  struct Case {
    fs::path folder;
    bool unnamed;
  };
  const char* const tmpdir = std::getenv("TMPDIR");
  const std::string kept_tmpdir = tmpdir ? tmpdir : "";
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  for (const Case& c : {Case{dir.path(), true}, Case{dir.path() / "missing", true}, Case{fs::path(), true},
                        Case{dir.path(), false}}) {
    SCOPED_TRACE(c.folder.string() + (c.unnamed ? "" : " (no unnamed files)"));
    const auto source = pptx_package_scratch_file(package, c.folder, {.unnamed = c.unnamed});
    ASSERT_TRUE(source && *source);
    EXPECT_EQ((*source)->bytes(), nullptr);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    const PptxPackage back = pptx_package_open(*source).value();
    ASSERT_EQ(back.parts.size(), package.parts.size());
    EXPECT_EQ(pptx_package_text(back, "ppt/presentation.xml").value(),
              pptx_package_text(package, "ppt/presentation.xml").value());
  }
  if (tmpdir) {
    ::setenv("TMPDIR", kept_tmpdir.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// A dry run writes the deck as the write would: a part damaged in the file, or a deck changed in
// place since it was read, is met there, and the reply says that the write would be refused, as
// the write then is.
TEST_F(FileTargetCommit, ADryRunOverADamagedPartOrAChangedDeckSaysTheWriteWouldBeRefused) {
  // A picture the commit never reads: it stays in the file until the write copies it.
  const std::string picture = testing::unpackable_bytes(1 << 20, 7);
  std::string bytes = testing::picture_deck({.picture = picture, .stored = true});
  bytes[bytes.find(picture) + 1000] ^= 0x55;
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  pptx_file_slide_editor_set(editor_.editor());
  const auto request = [&](bool dry_run) { return touch_request(dry_run); };
  auto dry = commit(request(true));
  ASSERT_TRUE(dry.has_value()) << dry.error().message;
  EXPECT_EQ(dry->value("dry_run_refused", ""), "the write would be refused: ppt/media/image1.bmp is damaged") << dry->dump();
  EXPECT_FALSE(dry->contains("slides_after"));
  auto real = commit(request(false));
  ASSERT_FALSE(real.has_value());
  EXPECT_EQ(real.error().status, 400);
  EXPECT_NE(real.error().message.find("could not write ppt/media/image1.bmp"), std::string::npos) << real.error().message;
  EXPECT_EQ(deck_on_disk(), bytes);

  // A deck changed in place while the dry run ran (one past the size read whole, so that its
  // parts are copied from the file): the write would be the conflict.
  const std::string whole = testing::picture_deck({.picture = testing::unpackable_bytes(9 << 20, 8), .stored = true});
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << whole;
  SlideEditor touching = editor_.editor();
  touching.apply = [&, apply = touching.apply](PptxPackage& package, const std::vector<Json>& edits) {
    const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path_.c_str(), later, 0), 0);
    return apply(package, edits);
  };
  pptx_file_slide_editor_set(touching);
  auto changed = commit(request(true));
  ASSERT_TRUE(changed.has_value()) << changed.error().message;
  EXPECT_EQ(changed->value("dry_run_refused", ""),
            "the write would be refused: " + path_ + " changed on disk while the commit ran");
}

// Sets an inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL) on a file or folder until it ends; set() is
// false where this file system or this user cannot set it.
class InodeFlag {
 public:
  InodeFlag(fs::path path, int flag) : path_(std::move(path)), flag_(flag) { set_ = change(true); }
  ~InodeFlag() {
    if (set_) change(false);
  }
  bool set() const { return set_; }

 private:
  bool change(bool on) {
    base::UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? (flags | flag_) : (flags & ~flag_);
    return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
  }
  fs::path path_;
  int flag_;
  bool set_ = false;
};

// Closes a folder to new files until it ends: by its rights, or for the superuser (whom rights
// do not bind) by its immutable flag; closed() is false where neither holds here.
class FolderClosed {
 public:
  explicit FolderClosed(fs::path folder) : folder_(std::move(folder)) {
    if (::geteuid() != 0) {
      closed_ = ::chmod(folder_.c_str(), 0555) == 0;
      return;
    }
    flag_.emplace(folder_, FS_IMMUTABLE_FL);
    closed_ = flag_->set();
  }
  ~FolderClosed() {
    if (closed_ && !flag_) ::chmod(folder_.c_str(), 0755);
  }
  bool closed() const { return closed_; }

 private:
  fs::path folder_;
  std::optional<InodeFlag> flag_;
  bool closed_ = false;
};

// A dry run meets what the write's first steps would meet, without waiting: another program
// holding the deck, a folder that takes no new file; the reply says the write would be refused,
// as the write then is.
TEST_F(FileTargetCommit, ADryRunOverAHeldDeckOrAClosedFolderSaysTheWriteWouldBeRefused) {
  pptx_file_slide_editor_set(editor_.editor());
  const auto request = [&](bool dry_run) { return touch_request(dry_run); };
  {
    LockedElsewhere held(path_);
    ASSERT_TRUE(held.locked());
    auto dry = commit(request(true));
    ASSERT_TRUE(dry.has_value()) << dry.error().message;
    EXPECT_EQ(dry->value("dry_run_refused", ""), "the write would be refused: " + path_ +
                                                     " is being written by another program now (a write waits up to "
                                                     "a minute for it)");
    EXPECT_TRUE(dry->contains("slides_after"));
  }
  const fs::path folder = fs::path(path_).parent_path();
  const std::string bytes = deck_on_disk();
  FolderClosed closed(folder);
  if (!closed.closed()) GTEST_SKIP() << "no folder here can be closed to new files";
  auto dry = commit(request(true));
  ASSERT_TRUE(dry.has_value()) << dry.error().message;
  EXPECT_EQ(dry->value("dry_run_refused", ""),
            "the write would be refused: Hub may not write in " + folder.string() + " (permission denied)");
  auto real = commit(request(false));
  ASSERT_FALSE(real.has_value());
  EXPECT_TRUE(real.error().message.starts_with("could not create " + path_ + ": ")) << real.error().message;
  EXPECT_EQ(deck_on_disk(), bytes);
}

// save_chart of a deck's chart writes the deck as update_presentation does: a folder that takes
// no new file is refused in the same words, not answered as a failure of the Hub.
TEST_F(FileTargetCommit, ASaveOfADeckChartIntoAClosedFolderIsRefusedAsTheDeckWriteIs) {
  const fs::path folder = fs::path(path_).parent_path();
  const std::string bytes = deck_on_disk();
  FolderClosed closed(folder);
  if (!closed.closed()) GTEST_SKIP() << "no folder here can be closed to new files";
  auto saved = run(pptx_file_charts_surface()->commit_keeping_session(app(), chart_));
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().refused) << saved.error().message;
  EXPECT_EQ(saved.error().status, mcp::kRefusalStatus);
  EXPECT_EQ(saved.error().message, path_ + " cannot be written: Hub may not write in its folder (permission denied); "
                                           "nothing was written. Copy the deck to a folder you can write to and edit "
                                           "the copy.");
  EXPECT_EQ(deck_on_disk(), bytes);
}


// What an editor would not replace is refused before anything is written, and its dry run says
// the same: a deck with no write bit (for the superuser too), an immutable or append-only deck, a
// deck in an append-only folder (where the temporary could not be taken back either). The deck
// stays as it was and nothing is left beside it.
TEST_F(FileTargetCommit, ADeckThatMayNotBeReplacedIsRefusedBeforeAnythingIsWritten) {
  pptx_file_slide_editor_set(editor_.editor());
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& deck, std::optional<InodeFlag>& flag)> make;  // the refusal, or "" to skip
  };
  const auto flagged = [](bool folder, int flag, std::string text) {
    return [=](const fs::path& deck, std::optional<InodeFlag>& held) {
      held.emplace(folder ? deck.parent_path() : deck, flag);
      return held->set() ? text : std::string();
    };
  };
  std::vector<std::string> skipped;
  for (const auto& [name, make] : std::vector<Case>{
           {"a deck with no write bit",
            [](const fs::path& deck, std::optional<InodeFlag>&) {
              fs::permissions(deck, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
              return deck.string() + " is read-only";
            }},
           {"an immutable deck", [&](const fs::path& deck, std::optional<InodeFlag>& held) {
              return flagged(false, FS_IMMUTABLE_FL, deck.string() + " is immutable (chattr +i)")(deck, held);
            }},
           {"an append-only deck", [&](const fs::path& deck, std::optional<InodeFlag>& held) {
              return flagged(false, FS_APPEND_FL, deck.string() + " is append-only (chattr +a), so it cannot be replaced")(deck, held);
            }},
           {"a deck in an append-only folder", [&](const fs::path& deck, std::optional<InodeFlag>& held) {
              return flagged(true, FS_APPEND_FL,
                             deck.parent_path().string() + " is append-only (chattr +a), so no file in it can be replaced")(deck, held);
            }},
       }) {
    SCOPED_TRACE(name);
    const fs::path deck = new_deck();
    const std::string bytes = *base::read_file(deck, 1 << 24);
    std::optional<InodeFlag> flag;
    const std::string refusal = make(deck, flag);
    if (refusal.empty()) {
      skipped.push_back(name);
      continue;
    }
    FileCommitRequest dry = touch_request(true);
    dry.file_path = deck.string();
    auto tried = commit(std::move(dry));
    ASSERT_TRUE(tried.has_value()) << tried.error().message;
    EXPECT_EQ(tried->value("dry_run_refused", ""), "the write would be refused: " + refusal) << tried->dump();
    FileCommitRequest real = touch_request(false);
    real.file_path = deck.string();
    auto written = commit(std::move(real));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), (api::ApiFailure{mcp::kRefusalStatus, refusal + "; nothing was written.", true}));
    EXPECT_EQ(*base::read_file(deck, 1 << 24), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(deck.parent_path()), fs::directory_iterator()), 1);
  }
  if (!skipped.empty()) std::cout << "[ SKIPPED  ] no inode flags here (as this user, on this file system): " << base::join(skipped, ", ") << "\n";
}

// A written deck keeps its permission bits, and its owner and group where the Hub's user may give
// them (the superuser may; another user keeps a group of its own).
TEST_F(FileTargetCommit, AWrittenDeckKeepsItsModeOwnerAndGroup) {
  pptx_file_slide_editor_set(editor_.editor());
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  auto reply = commit(touch_request(false));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->at("written"), true);
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file, renamed over the deck
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (!root) std::cout << "[ SKIPPED  ] the deck's owner kept: needs the superuser to give the deck away\n";
}

// The last look before the rename reads the deck's rights again: a deck made read-only or
// immutable while the new one streams into its temporary is refused in its own words and left as
// it was, its mode too.
TEST_F(FileTargetCommit, ADeckMadeReadOnlyWhileItIsWrittenIsLeftAsItWas) {
  pptx_file_slide_editor_set(editor_.editor());
  struct Case {
    const char* name;
    std::function<bool(const fs::path&, std::optional<InodeFlag>&)> make;  // false: not to be made here
    std::string why;
    mode_t mode_after;
  };
  const Case cases[] = {
      {"chmod 0444", [](const fs::path& deck, std::optional<InodeFlag>&) { return ::chmod(deck.c_str(), 0444) == 0; },
       " is read-only", 0444},
      {"chattr +i",
       [](const fs::path& deck, std::optional<InodeFlag>& flag) {
         flag.emplace(deck, FS_IMMUTABLE_FL);
         return flag->set();
       },
       " is immutable (chattr +i)", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path deck = new_deck();
    ASSERT_EQ(::chmod(deck.c_str(), 0644), 0);
    const std::string bytes = *base::read_file(deck, 1 << 24);
    std::optional<InodeFlag> flag;
    bool made = false;
    FileCommitRequest request = touch_request(false);
    request.file_path = deck.string();
    request.while_writing = [&](const fs::path& written) { made = c.make(written, flag); };
    auto reply = commit(std::move(request));
    if (!made) {
      std::cout << "[ SKIPPED  ] " << c.name << ": not to be made here\n";
      continue;
    }
    ASSERT_FALSE(reply.has_value()) << reply->dump();
    EXPECT_EQ(reply.error(), (api::ApiFailure{mcp::kRefusalStatus, deck.string() + c.why + "; nothing was written.", true}));
    EXPECT_EQ(*base::read_file(deck, 1 << 24), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(deck.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode_after);
    EXPECT_EQ(std::distance(fs::directory_iterator(deck.parent_path()), fs::directory_iterator()), 1);
  }
}

// A deck with an access list keeps it: the named user keeps its write, and the group keeps only
// its own rights (the group bits stay the list's mask, which a plain copy of the mode would give
// the whole group). Another name of the deck is said, by the write and by its dry run.
TEST_F(FileTargetCommit, AnAccessListedOrLinkedDeckKeepsWhatItHadOrSaysIt) {
  pptx_file_slide_editor_set(editor_.editor());
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  const std::string acl = testing::acl_with_named_user(65534);
  if (::setxattr(path_.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no access lists on this file system";
  const bool attribute = ::setxattr(path_.c_str(), "user.project", "Q1", 2, 0) == 0;
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  const auto xattr = [&](const char* name) {
    char back[256];
    const ssize_t got = ::getxattr(path_.c_str(), name, back, sizeof back);
    return got >= 0 ? std::string(back, static_cast<std::size_t>(got)) : std::string("(none)");
  };
  auto written = commit(touch_request(false));
  ASSERT_TRUE(written.has_value()) << written.error().message;
  EXPECT_EQ(written->at("written"), true);
  EXPECT_FALSE(written->contains("notes")) << written->dump();
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(xattr("system.posix_acl_access"), acl);
  if (attribute) {
    EXPECT_EQ(xattr("user.project"), "Q1");
  }
  EXPECT_EQ(after.st_mode & 07777, 0660u);
  EXPECT_EQ(after.st_gid, before.st_gid);

  const fs::path other = fs::path(path_).parent_path() / "same deck.pptx";
  fs::create_hard_link(path_, other);
  const Json said = Json::array({path_ + " has 1 other name (a hard link); a write puts its new file at this name only, "
                                         "and that name keeps the old content"});
  auto dry = commit(touch_request(true));
  ASSERT_TRUE(dry.has_value()) << dry.error().message;
  EXPECT_EQ(dry->value("notes", Json()), said) << dry->dump();
  const std::string linked = deck_on_disk();
  auto split = commit(touch_request(false));
  ASSERT_TRUE(split.has_value()) << split.error().message;
  EXPECT_EQ(split->value("notes", Json()), said) << split->dump();
  EXPECT_EQ(*base::read_file(other, 1 << 24), linked);
}

// Another user's deck is read-only to the Hub's user where that user may not write it, and a
// shared folder with the sticky bit lets only the deck's owner (or the folder's) replace it: the
// commit's first look says so for a Hub run as another user (a child of the test, as nobody).
TEST(FileTargetDeckRights, AnotherUsersDeckIsRefusedWhereItsUserMayNotReplaceIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs the superuser";
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  struct Case {
    const char* name;
    mode_t folder_mode;
    mode_t deck_mode;
    uid_t owner;
    std::string refusal;  // "" where the write goes on
  };
  const uid_t nobody = 65534;
  int n = 0;
  for (const Case& c : std::vector<Case>{
           {"another user's 0644 deck in a shared folder", 01777, 0644, 0, " is read-only"},
           {"another user's 0644 deck in an open folder", 0777, 0644, 0, " is read-only"},
           {"another user's 0666 deck in a sticky shared folder", 01777, 0666, 0,
            " belongs to another user in a shared folder (sticky) where only its owner may replace it"},
           {"another user's 0666 deck in an open folder", 0777, 0666, 0, ""},
           {"the user's own deck in a sticky shared folder", 01777, 0644, nobody, ""},
       }) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir.path() / ("shared-" + std::to_string(++n));
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    const fs::path deck = folder / "q1.pptx";
    std::ofstream(deck) << "deck";
    ASSERT_EQ(::chmod(deck.c_str(), c.deck_mode), 0);
    ASSERT_EQ(::chown(deck.c_str(), c.owner, c.owner), 0);
    const auto said = testing::said_as_user(nobody, [&] { return pptx_deck_write_refusal(deck).value_or(""); });
    if (!said) GTEST_SKIP() << "this superuser may not take another user's ids";
    EXPECT_EQ(*said, c.refusal.empty() ? "" : deck.string() + c.refusal);
  }
}

// A write whose copy of the deck meets a part it cannot read (a disk that gives read errors)
// writes nothing and answers with the read's own failure as a refusal, so the caller reads that
// nothing was written, not a bare failure of the Hub.
TEST_F(FileTargetCommit, AReadFailureDuringTheWriteIsAnsweredAsARefusal) {
  const std::string name = "ppt/media/image1.bmp";
  const pptx_fixture::RefusingSource failing(testing::picture_deck({.picture = testing::unpackable_bytes(1 << 20, 5), .stored = true}), name);
  auto theirs = pptx_package_open(failing.source());
  ASSERT_TRUE(theirs) << theirs.error();
  SlideEditor editor = editor_.editor();
  editor.apply = [&, apply = editor.apply](PptxPackage& package, const std::vector<Json>& edits) {
    for (const PptxPart& part : theirs->parts) {
      if (part.name == name) package.parts.push_back(part);  // copied from its file by the write
    }
    *failing.failing = EIO;
    return apply(package, edits);
  };
  pptx_file_slide_editor_set(editor);
  const std::string bytes = deck_on_disk();
  auto reply = commit(touch_request(false));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), (api::ApiFailure{mcp::kRefusalStatus,
                                            path_ + ": could not read " + name + ": Input/output error; nothing was written.", true}));
  EXPECT_EQ(deck_on_disk(), bytes);
}

}  // namespace
}  // namespace pelnor::pptx_file::target
