// File ids and targets, the small chart helpers, and chart sessions in hidden renderer windows.
#include <filesystem>
#include <fstream>

#include "file_target_fixture.h"
#include "pptx_file/target/chart_helpers.h"
#include "pptx_file/target/chart_render.h"
#include "pptx_file/target/chart_sessions.h"
#include "pptx_file/target/file_charts.h"
#include "pptx_file/target/file_ids.h"
#include "projects/presentations_state.h"
#include "slides/document_preview.h"
#include "testing/temp_home.h"

namespace pelnor::pptx_file::target {
namespace {

namespace fs = std::filesystem;

// The frame comes in EMU, 9525 to a pixel, and the answer is in whole pixels with the aspect ratio
// kept. A short side under 80 is scaled up first, then a long side over 2400 is scaled down. The
// upper limit is applied last and wins, so a very long, thin frame can end up under 80 on its
// short side.
TEST(FileTargetHelpers, PlacedSizesKeepTheFrameWithin80To2400Pixels) {
  struct Case {
    std::int64_t cx, cy;
    std::uint32_t w, h;
  };
  // Traced: 190500 x 952500 EMU is 20 x 100 px, and a factor of 4 lifts the short side to 80,
  // giving 80 x 400. 47625000 x 4762500 is 5000 x 500 px, and 0.48 brings it down to 2400 x 240.
  // 3429000 x 1714500 is 360 x 180 px, already inside both limits, so it is returned as it is.
  const Case cases[] = {
      {914400, 457200, 160, 80},           // 96 x 48 px: the short side goes up to 80
      {3200 * 9525, 800 * 9525, 2400, 600},  // the long side comes down to 2400
      {3429000, 1714500, 360, 180},
      {190500, 952500, 80, 400},
      {47625000, 4762500, 2400, 240},
      {95250000, 476250, 2400, 12},  // up to 16000 x 80 first, then down
      {1, 1, 80, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + " x " + std::to_string(c.cy));
    EXPECT_EQ(chart_placed_px_size(c.cx, c.cy), std::make_pair(c.w, c.h));
  }
}

// The size written is the placed pixel size, not the raw frame: 96 x 48 px becomes 160 x 80. Both
// values are stored as floating point numbers, which is why the dump shows 80.0 and 160.0. A chart
// without a canvas gets one.
TEST(FileTargetHelpers, CanvasSizeIsWrittenOnlyIntoAnObjectCanvas) {
  const EmuFrame frame{0, 0, 914400, 457200};
  Json chart{{"chartType", "bar"}};
  chart_canvas_size_json(chart, frame);
  EXPECT_EQ(chart.dump(), R"({"canvas":{"height":80.0,"width":160.0},"chartType":"bar"})");
  // An existing canvas object is merged into: the old width of 1 is overwritten, the missing
  // height is added and the background stays.
  Json kept{{"canvas", {{"background", "#fff"}, {"width", 1}}}};
  chart_canvas_size_json(kept, frame);
  EXPECT_EQ(kept.dump(), R"({"canvas":{"background":"#fff","height":80.0,"width":160.0}})");
  // Three inputs must come back unchanged: a canvas that is not an object, a root that is not an
  // object, and a chart whose frame has no width.
  for (Json untouched : {Json{{"canvas", "big"}}, Json::array(), Json{{"k", 1}}}) {
    const Json before = untouched;
    // Only the object with "k" gets the zero-width frame. The other two get the valid frame, so it
    // is their own shape that stops the write.
    chart_canvas_size_json(untouched, untouched.is_object() && untouched.contains("k") ? std::optional<EmuFrame>(EmuFrame{0, 0, 0, 9})
                                                                                         : std::optional<EmuFrame>(frame));
    EXPECT_EQ(untouched, before);
  }
}

// The scale is 1600 divided by the width, cut to two decimals and capped at 4. 1600 / 960 =
// 1.666... gives 1.66, not 1.67, and 1600 / 300 = 5.33 gives 4. A zero or negative width also
// gives 4 instead of a division by zero or a negative scale. The doubles are compared exactly.
TEST(FileTargetHelpers, RenderScaleAimsAt1600Pixels) {
  const std::pair<double, double> cases[] = {{1280, 1.25}, {960, 1.66}, {3000, 0.53}, {300, 4}, {0, 4}, {-5, 4}, {640, 2.5}};
  for (const auto& [width, scale] : cases) EXPECT_EQ(chart_render_scale(width), scale) << width;
}

// An answer is given only when "ok" is the boolean false; a missing "ok" or the string "false"
// counts as no finding. "found" joins the counts that are above zero, and a count given as 1.0 is
// left out because it is not an integer. With no counts to name, "found" reads "empty plot".
// "labels" and a non-empty "illegalBreaks" are carried over, while "image" and an empty
// "illegalBreaks" are dropped.
TEST(FileTargetHelpers, LayoutCheckAnswers) {
  struct Case {
    Json result;
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {Json{{"ok", true}}, std::nullopt},
      {Json::object(), std::nullopt},
      {Json{{"ok", "false"}}, std::nullopt},
      {Json{{"ok", false}, {"counts", {{"clipped", 2}, {"collisions", 0}, {"unreadable", 1.0}}}},
       R"({"found":"2 clipped","ok":false})"},
      {Json{{"ok", false}, {"counts", {{"degenerate", 3}, {"clipped", 1}}}, {"image", "x"}},
       R"({"found":"1 clipped, 3 degenerate","ok":false})"},
      {Json{{"ok", false}, {"illegalBreaks", Json::array()}}, R"({"found":"empty plot","ok":false})"},
      {Json{{"ok", false}, {"illegalBreaks", {1}}}, R"({"found":"empty plot","illegalBreaks":[1],"ok":false})"},
      {Json{{"ok", false}, {"counts", {{"mislabelled", 3}}}, {"labels", "data label \"120\" shows no percentage"}},
       R"({"found":"3 mislabelled","labels":"data label \"120\" shows no percentage","ok":false})"},
  };
  for (const Case& c : cases) {
    auto got = layout_check_answer(c.result);
    // Dumping inside the optional lets one comparison cover both the text of an answer and the
    // absence of one.
    EXPECT_EQ(got ? std::optional<std::string>(got->dump()) : std::nullopt, c.answer) << c.result.dump();
  }
}

// The message names the chart twice: by its reference, where 257 is the slide id, and by the slide
// number and shape name, which come from the picture data. A known source file replaces the
// general advice to rebuild with a concrete path.
TEST(FileTargetHelpers, NoChartDataMessageWithAndWithoutAHint) {
  ChartPictureData picture;
  picture.picture.slide_number = 2;
  picture.picture.name = "Chart 3";
  picture.png_payload = true;
  const PptxFileChartRef ref{"abc", 257, 5};
  const api::ApiFailure plain = pptx_file_no_chart_data_message(ref, picture, std::nullopt);
  EXPECT_EQ(plain.status, 422);
  EXPECT_EQ(plain.message,
            "pptx-file:abc/257/5 (slide 2, \"Chart 3\") carries no Halvestrom chart data (payload: png). Rebuild it with "
            "update_presentation: pass chart_data, or chart_data_path (chartData JSON or a Halvestrom PNG).");
  EXPECT_EQ(pptx_file_no_chart_data_message(ref, picture, fs::path("/d/c.png")).message,
            "pptx-file:abc/257/5 (slide 2, \"Chart 3\") carries no Halvestrom chart data (payload: png). /d/c.png still "
            "has it: pass it as chart_data_path in update_presentation.");
}

TEST(FileTargetHelpers, CommitResultWritten) {
  EXPECT_TRUE(pptx_commit_result_written(Json{{"status", "written"}}));
  // The status must match exactly, including case, and must sit in an object. The bare string
  // "written" is therefore not a written result.
  for (const Json& v : {Json{{"status", "Written"}}, Json{{"status", "skipped"}}, Json::object(), Json("written")})
    EXPECT_FALSE(pptx_commit_result_written(v)) << v.dump();
}

TEST(FileTargetHelpers, RemovingAShapeThatIsNotThereChangesNothing) {
  PptxPackage package = *pptx_package_open(deck_bytes());
  // A copy of the parts, so the bytes can be compared after the calls below have worked on the
  // package itself.
  const auto before = package.parts;
  // The first call names a missing shape on an existing slide, the second a slide id that does not
  // exist. Both must leave every part byte for byte as it was.
  pptx_remove_shape(package, 256, 99);
  pptx_remove_shape(package, 999, 4);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(package.parts[i].bytes, before[i].bytes) << before[i].name;
  // The counter-check: a shape that does exist is removed, and the picture on the other slide
  // stays.
  pptx_remove_shape(package, 256, 4);
  EXPECT_FALSE(pptx_find_picture(package, 256, 4).has_value());
  EXPECT_TRUE(pptx_find_picture(package, 257, 5).has_value());
}

// A relationship the slide still names, in either quote XML allows, stays with its part.
TEST(FileTargetHelpers, ReleasingAPartKeepsWhatTheSlideStillNames) {
  PptxPackage package = *pptx_package_open(deck_bytes());
  const auto picture = pptx_find_picture(package, 256, 4);
  ASSERT_TRUE(picture.has_value());
  const std::string slide_part = picture->picture.slide_part;
  const std::string media = *picture->picture.media;
  // The slide text is copied into its own string, because it is edited here and put back into the
  // package twice.
  std::string slide(*pptx_package_text(package, slide_part));
  const std::string named = "r:embed=\"rId2\"";
  // The replacements below depend on this exact text. Without the stop here, a failed find would
  // hand npos to replace, which throws.
  ASSERT_NE(slide.find(named), std::string::npos);
  pptx_release_unnamed_part(package, slide_part, media);
  EXPECT_TRUE(pptx_package_bytes(package, media).has_value());
  // Only the quote style changes, so the slide still names rId2 and the media part has to survive
  // the release.
  slide.replace(slide.find(named), named.size(), "r:embed='rId2'");
  pptx_package_put(package, slide_part, slide);
  pptx_release_unnamed_part(package, slide_part, media);
  EXPECT_TRUE(pptx_package_bytes(package, media).has_value());
  EXPECT_TRUE(pptx_find_picture(package, 256, 4).has_value());
  // 14 is the length of r:embed='rId2'. Once the slide names rId9 instead, nothing in it refers to
  // rId2 and the next release drops the media part.
  slide.replace(slide.find("r:embed='rId2'"), 14, "r:embed=\"rId9\"");
  pptx_package_put(package, slide_part, slide);
  pptx_release_unnamed_part(package, slide_part, media);
  EXPECT_FALSE(pptx_package_bytes(package, media).has_value()) << "nothing names it any more";
}

// The owner file sits in the deck's folder and has the deck's file name with "~$" in front. The
// answer follows whether that file exists at the moment of the call, so it turns false again once
// the file is removed.
TEST(FileTargetHelpers, PowerPointOwnerFile) {
  testing::TempHome home;
  const fs::path deck = home.home() / "q1.pptx";
  std::ofstream(deck) << "x";
  EXPECT_FALSE(pptx_office_lock_exists(deck));
  std::ofstream(home.home() / "~$q1.pptx") << "owner";
  EXPECT_TRUE(pptx_office_lock_exists(deck));
  fs::remove(home.home() / "~$q1.pptx");
  EXPECT_FALSE(pptx_office_lock_exists(deck));
  EXPECT_FALSE(pptx_office_lock_exists("q1.pptx"));
}

using FileTargetIds = FileTargetFixture;

TEST_F(FileTargetIds, ResolvesByPathOrByReference) {
  const std::string path = new_deck();
  auto by_path = pptx_file_resolve_target(" " + path + " ", std::nullopt);
  ASSERT_TRUE(by_path.has_value()) << by_path.error().message;
  EXPECT_EQ(by_path->path, path);
  // The file id is derived from the trimmed path, so the same path gives the same id on each call.
  // Despite its name, sha256_hex returns 10 characters here, not a full digest.
  EXPECT_EQ(by_path->file_id, projects::sha256_hex(path));
  EXPECT_EQ(by_path->file_id.size(), 10u);
  EXPECT_EQ(pptx_file_resolve_target(path, std::nullopt)->file_id, by_path->file_id);
  const std::string id = by_path->file_id;
  // The accepted forms are the prefixed id, the bare id, and a full chart reference whose slide
  // and shape parts are ignored, with blanks around it. They resolve because the path was resolved
  // just before; the next test shows the same kind of id refused without that step.
  for (const std::string& ref : {"pptx-file:" + id, id, " pptx-file:" + id + "/256/4 "}) {
    // A path of blanks counts as not given, so the reference decides.
    auto got = pptx_file_resolve_target("   ", ref);
    ASSERT_TRUE(got.has_value()) << ref;
    EXPECT_EQ(*got, *by_path);
  }
  // file_path decides when both are given.
  EXPECT_EQ(pptx_file_resolve_target(path, std::string("pptx-file:zzz"))->path, path);
}

TEST_F(FileTargetIds, RefusalsAndTheRecentFilesLookup) {
  const std::string path = new_deck();
  // The id is computed directly instead of by resolving the path, so the Hub has not learned it
  // yet and the lookup must answer 404.
  const std::string id = projects::sha256_hex(path);
  auto unknown = pptx_file_resolve_target(std::nullopt, "pptx-file:" + id);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), (api::ApiFailure{404, "No presentation with id " + id +
                                                       " is known to Hub. Call list_charts with file_path to read the deck first."}));
  // A file among Recent files is known by its id without being named by path.
  ASSERT_TRUE(projects::recent_presentations_touch(path));
  EXPECT_EQ(pptx_file_path_for_id(id), path);

  EXPECT_EQ(pptx_file_resolve_target(std::string(" "), std::string("")).error(),
            (api::ApiFailure{400, "Pass file_path (an absolute path to a .pptx) or preview_ref."}));
  const std::string docx = (home_.home() / "a.docx").string();
  std::ofstream(docx) << "x";
  // One path for each reason to refuse: relative, wrong extension although the file exists, and no
  // file at all.
  for (const std::string& bad : {std::string("decks/q1.pptx"), docx, (home_.home() / "missing.pptx").string()}) {
    auto refused = pptx_file_resolve_target(bad, std::nullopt);
    ASSERT_FALSE(refused.has_value()) << bad;
    EXPECT_EQ(refused.error().status, 400);
    // The resolver passes on the text of the path check unchanged, so the wording is kept in one
    // place.
    EXPECT_EQ(refused.error().message, slides::pptx_local_path_check(bad).error());
  }
  // Each refusal stands on one line, whatever the path holds.
  const std::string odd_dir = (home_.home() / "a\nb").string();
  std::filesystem::create_directories(odd_dir);
  // Here the name holds a backslash and the letter n, the form in which the message shows the line
  // break.
  const std::string escaped_dir = (home_.home() / "a\\nb").string();
  // Each row stops at a different check. The .docx in the second row is never created, yet it gets
  // the extension message, so the extension is checked before existence.
  const struct {
    std::string path, text;
  } one_line[] = {
      {"decks/\tq1.pptx", "file_path must be absolute; got decks/\\tq1.pptx."},
      {odd_dir + "/q1.docx", escaped_dir + "/q1.docx is not a .pptx file."},
      {odd_dir + ".pptx", escaped_dir + ".pptx is not a file."},
  };
  // A directory whose name ends in .pptx passes the absolute and extension checks, and so reaches
  // the "is not a file" refusal.
  std::filesystem::create_directories(odd_dir + ".pptx");
  for (const auto& c : one_line) EXPECT_EQ(slides::pptx_local_path_check(c.path).error(), c.text);
}

using FileTargetSessions = FileTargetFixture;

TEST_F(FileTargetSessions, OpensOneWindowAndReadsTheSessionBeforeTheFile) {
  const std::string path = new_deck();
  const FileTarget target = *pptx_file_resolve_target(path, std::nullopt);
  const PptxFileChartRef ref{target.file_id, 256, 4};

  // With no session open, the data is read from the PNG embedded in the deck.
  const Json from_file = *run(pptx_file_get_chart_data(app(), ref));
  EXPECT_EQ(from_file.at("source"), "png");
  EXPECT_EQ(from_file.at("chart_data").at("title"), "Revenue");
  EXPECT_TRUE(renderer_windows().empty());  // reading never opens a session

  auto first = run(pptx_file_open_chart(app(), ref));
  ASSERT_TRUE(first.has_value()) << first.error().message;
  auto second = run(pptx_file_open_chart(app(), ref));
  // Opening the same chart again returns the window that is already there, so two callers never
  // edit separate copies of it.
  EXPECT_EQ(second, first);
  EXPECT_EQ(renderer_windows(), std::vector<std::string>{*first});
  // Opening also writes the placed size into the chart's canvas, so the window draws it at the
  // size it has on the slide.
  EXPECT_EQ(page_->chart_of(*first)->at("canvas").dump(), R"({"height":80.0,"width":160.0})");
  const auto record = pptx_file_chart_session_record(ref);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->chart_key.size(), 36u);
  EXPECT_FALSE(record->unwritten_changes);

  auto edited = run(mcp_chart_op_run(app(), *first, "edit", Json{{"title", "Changed"}}));
  ASSERT_TRUE(edited.has_value());
  // The flag is set separately from the edit, and is what the listing below reports as
  // unwritten_changes.
  pptx_file_chart_session_mark_changed(ref);
  // While a session is open it takes precedence over the file: the title is "Changed" although
  // nothing has been written back to the deck.
  const Json from_session = *run(pptx_file_get_chart_data(app(), ref));
  EXPECT_EQ(from_session.at("source"), "session");
  EXPECT_EQ(from_session.at("chart_data").at("title"), "Changed");

  const Json listed{{"active_presentation", nullptr},
                    {"sessions", {{{"chart_ref", "pptx-file:" + target.file_id + "/256/4"}, {"file_path", path},
                                   {"unwritten_changes", true}}}}};
  EXPECT_EQ(pptx_active_presentation().dump(), listed.dump());
  // The deck shown in the Hub's preview is the active presentation.
  {
    // The inner block ends before pptx_active_presentation is called, so the lock on the shared
    // state is released by then.
    auto guard = projects::presentations_state().lock();
    ASSERT_TRUE(guard.has_value());
    (*guard)->active = projects::ActivePresentation{target.file_id, path, false, nullptr};
  }
  EXPECT_EQ(pptx_active_presentation().at("active_presentation").dump(),
            Json({{"file_name", "q1.pptx"}, {"file_path", path}, {"preview_ref", "pptx-file:" + target.file_id}}).dump());
  {
    // The active presentation is cleared again, since the listings below expect null and this
    // state lives outside the fixture's window objects.
    auto guard = projects::presentations_state().lock();
    (*guard)->active.reset();
  }
  EXPECT_TRUE(pptx_file_chart_session_close(app(), ref));
  // Closing reports whether there was a session to close, so a second close is harmless and
  // returns false.
  EXPECT_FALSE(pptx_file_chart_session_close(app(), ref));
  // The window list is checked only after pending work has run.
  settle();
  EXPECT_TRUE(renderer_windows().empty());
  EXPECT_EQ(pptx_active_presentation().dump(), R"({"active_presentation":null,"sessions":[]})");
  pptx_file_chart_session_mark_changed(ref);  // no session: nothing to mark
  EXPECT_EQ(pptx_active_presentation().dump(), R"({"active_presentation":null,"sessions":[]})");
}

TEST_F(FileTargetSessions, PicturesWithoutChartDataAndFailedWarmUps) {
  const std::string path = new_deck();
  const std::string id = pptx_file_resolve_target(path, std::nullopt)->file_id;
  const PptxFileChartRef plain{id, 257, 5};
  const std::string head = "pptx-file:" + id + "/257/5 (slide 2, \"chart.png\") carries no Halvestrom chart data (payload: none).";
  auto read = run(pptx_file_get_chart_data(app(), plain));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().status, 422);
  EXPECT_EQ(read.error().message, head + " Rebuild it with update_presentation: pass chart_data, or chart_data_path "
                                         "(chartData JSON or a Halvestrom PNG).");
  // Opening looks for the chart PNG the picture was made from.
  const fs::path source = fs::path(path).parent_path() / "chart.png";
  // The file goes next to the deck under the picture's own name, chart.png, which is how it is
  // found and turned into the hint.
  std::ofstream(source, std::ios::binary) << pptx_fixture::chart_png(pptx_fixture::chart_json());
  auto opened = run(pptx_file_open_chart(app(), plain));
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().message,
            head + " " + source.string() + " still has it: pass it as chart_data_path in update_presentation.");
  // A missing shape is a 404, unlike the 422 for a picture that exists but holds no chart data.
  // The message gives the slide's position, 1, not its id, 256.
  EXPECT_EQ(run(pptx_file_open_chart(app(), PptxFileChartRef{id, 256, 9})).error(),
            (api::ApiFailure{404, "slide 1 has no picture with shape id 9."}));

  // From here the page never reports ready, so opening has to end with a 408 instead of waiting
  // for good.
  page_->never_ready(true);
  const PptxFileChartRef chart{id, 256, 4};
  auto failed = run(pptx_file_open_chart(app(), chart));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().status, 408);
  EXPECT_TRUE(failed.error().message.starts_with("pptx-file:" + id + "/256/4: the chart renderer did not start (chart chart-file-"))
      << failed.error().message;
  // A failed start leaves neither a session record nor, once settled, a window, so it cannot be
  // mistaken for an open session later.
  EXPECT_FALSE(pptx_file_chart_session_record(chart).has_value());
  settle();
  EXPECT_TRUE(renderer_windows().empty());
}

TEST_F(FileTargetSessions, RendersAtThePlacedSizeAndReadsOnlyItsOwnFile) {
  const std::string path = new_deck();
  const std::string id = pptx_file_resolve_target(path, std::nullopt)->file_id;
  const PptxFileChartRef ref{id, 256, 4};
  // No chart was opened before this call: rendering opens the session itself and leaves it open,
  // which is why the close at the end returns true.
  auto rendered = run(pptx_file_chart_png(app(), ref));
  ASSERT_TRUE(rendered.has_value()) << rendered.error().message;
  EXPECT_TRUE(rendered->png.starts_with("\x89PNG"));
  const Json render = page_->exports().back().payload;
  // 1600 / 160 would be 10, which the cap brings down to 4.
  EXPECT_EQ(render.at("scaleFactor"), 4.0);   // 160 px wide: the largest scale
  EXPECT_EQ(render.at("dimensions"), Json(nullptr));                  // the canvas already is 160 x 80
  const fs::path file = render.at("filePath").get<std::string>();
  // The render is a temporary file, read into memory and deleted before the call returns.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(file.filename().string().starts_with("halvestrom-file-"));
  // The permissions are masked to the read, write and execute bits, and must equal the owner's
  // alone: group and others cannot get into the folder.
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  // A window that reports another file gets neither a read nor a delete of it.
  const std::string other = (home_.home() / "other.png").string();
  page_->export_elsewhere(other);
  auto refused = run(pptx_file_chart_png(app(), ref));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (api::ApiFailure{500, "pptx-file:" + id + "/256/4: could not read the render: the chart "
                                                   "window wrote another file"}));
  // The reported path is compared with the requested one before any read or clean-up, so the
  // foreign file is still there.
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(pptx_file_chart_session_close(app(), ref));
}

}  // namespace
}  // namespace pelnor::pptx_file::target
