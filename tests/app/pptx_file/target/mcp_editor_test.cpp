// An assistant's file tools carried out by the control panel's page.
#include <filesystem>
#include <fstream>

#include "api/chart_ops.h"
#include "base/test/log_capture.h"
#include "file_target_fixture.h"
#include "mcp/editor_limits.h"
#include "platform/shell/invoke.h"
#include "platform/shell/script.h"
#include "pptx_file/target/mcp_editor.h"

namespace pelnor::pptx_file::target {
namespace {

namespace fs = std::filesystem;

class FileTargetEditor : public FileTargetFixture {
 protected:
  void SetUp() override {
    FileTargetFixture::SetUp();
    path_ = new_deck();
  }
  static api::EditorCallBody body(std::string action, std::string path, Json args = Json::object(),
                                  std::optional<std::string> tool = std::nullopt) {
    api::EditorCallBody b;
    b.action = std::move(action);
    b.file_path = std::move(path);
    b.args = std::move(args);
    b.tool = std::move(tool);
    return b;
  }
  // Runs one call. The clock is held until the page has taken the request or the call has ended: the
  // Hub's steps before that (finding the file's workspace) have time limits of their own, which a
  // clock moving by itself could run through while the machine is busy. From then on the clock
  // moves as the test had it.
  base::Result<Json> call(api::EditorCallBody b) {
    const bool moving = clock_.auto_advance();
    const auto grace = clock_.auto_advance_grace();
    clock_.set_auto_advance(false);
    const std::size_t asked = panel_ ? panel_->requests().size() : 0;
    const auto taken = [&] {
      return panel_ && panel_->requests().size() > asked && panel_->acknowledged(panel_->requests().back().at("requestId"));
    };
    auto pending = launch(mcp_editor_call(app(), std::move(b)));
    EXPECT_TRUE(pump_until([&] { return pending.done->load() || taken(); }));
    clock_.set_auto_advance(moving, grace);
    return finish(pending);
  }
  std::string panel_label() const {
    for (const auto& w : app().windows())
      if (w.label().starts_with(kControlPanelLabelPrefix)) return w.label();
    return {};
  }
  // The events every window got of that name, as the control panel saw them.
  std::vector<Json> panel_events(std::string_view name) const {
    std::vector<Json> out;
    for (const auto& [event, payload] : script().event_log(panel_label()))
      if (event == name) out.push_back(payload);
    return out;
  }
  platform::Reply as_window(const std::string& label, std::string command, Json args) const {
    return invoke(std::move(command), std::move(args), label);
  }
  std::string path_;
};

TEST_F(FileTargetEditor, TheControlPanelAnswersAndTheCallIsLogged) {
  panel_->set_reply([](const Json&) { return Json{{"ok", true}, {"text", "opened"}, {"extra", 1}}; });
  const std::string long_text(700, 'x');
  auto reply = call(body("call", path_, Json{{"s", long_text}}, "read_slide"));
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->at("extra"), 1);
  EXPECT_EQ(reply->at("file_path"), path_);
  EXPECT_EQ(reply->at("workspace"), fs::path(path_).parent_path().string());
  const Json request = panel_->requests().at(0);
  EXPECT_EQ(request.at("action"), "call");
  EXPECT_EQ(request.at("path"), path_);
  EXPECT_EQ(request.at("tool"), "read_slide");
  EXPECT_EQ(panel_->deliveries(request.at("requestId")), 1);
  const auto logged = panel_events("mcp-log-appended");
  ASSERT_EQ(logged.size(), 1u);
  const Json& entry = logged[0].at("entry");
  EXPECT_EQ(logged[0].at("conversation_id"), request.at("conversationId"));
  EXPECT_EQ(entry.at("tool"), "read_slide");
  EXPECT_EQ(entry.at("file"), "q1.pptx");
  EXPECT_EQ(entry.at("ok"), true);
  EXPECT_EQ(entry.at("result"), "opened");
  EXPECT_EQ(entry.at("image"), false);
  EXPECT_EQ(entry.at("args"), R"({"s":")" + std::string(594, 'x') + "\u2026");

  // Refused before anything is sent.
  const std::string md = (home_.home() / "notes.MD").string();
  std::ofstream(md) << "# x";
  struct Case {
    api::EditorCallBody b;
    std::string error;
  };
  const Case cases[] = {
      {body("create", "q2.pptx"), "file_path must be an absolute path; got q2.pptx."},
      {body("open", md), "Hub's file tools don't work on Markdown files. Use read_markdown, find_in_markdown, edit_markdown "
                         "and write_markdown (file_path and project as list_files gives them), or your own file tools; "
                         "Hub reloads the file in its pane when it changes."},
      {body("project_call", path_), "folder must be a project folder in Hub; " + path_ + " is not a folder."},
      {body("open", path_ + ".missing.pptx"), "No file at " + path_ + ".missing.pptx."},
      {body("create", path_), path_ + " already exists."},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.b).error(), c.error);
  EXPECT_EQ(panel_->requests().size(), 1u);
}

TEST_F(FileTargetEditor, RepliesGoBackAsThePageGaveThem) {
  panel_->set_reply([](const Json& payload) {
    return payload.at("action") == "save" ? Json("plain text") : Json{{"ok", false}, {"image_png", "iVBOR"}};
  });
  EXPECT_EQ(*call(body("save", path_)), Json("plain text"));
  auto failed = call(body("tools", path_));
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->at("ok"), false);
  EXPECT_EQ(failed->at("file_path"), path_);
  const Json entry = panel_events("mcp-log-appended").back().at("entry");
  EXPECT_EQ(entry.at("tool"), "file_tools");
  EXPECT_EQ(entry.at("result"), "Failed.");
  EXPECT_EQ(entry.at("image"), true);
}

TEST_F(FileTargetEditor, UnansweredRequestsAreResentThenThePanelIsReplacedOnce) {
  base::LogCapture log;
  panel_->set_mode(testing::FakeControlPanel::Mode::silent);
  // The clock moves only when told, one resend at a time and only once the call waits again, so
  // every resend is counted however busy the machine is. The call's next wait is known in
  // advance (now + its step), so the test waits for one more wait with exactly that deadline
  // than other code had there before the call could arm it.
  // The Hub's other timers (its background loops wait 1 to 5 s at a time, some on a fixed
  // schedule) must not arm a wait of that deadline once the others there have been counted, as
  // they would by waking when the call does and waiting a multiple of its step. So time moves
  // first to just before the call's deadline, where the timers that fall due wake and wait anew;
  // the waits at the call's next deadline are counted then, and only then does time reach the
  // deadline itself, where the call alone wakes.
  clock_.set_auto_advance(false);
  const auto move_to = [&](base::SteadyTime deadline, base::SteadyTime next) {
    constexpr base::Duration kJustBefore = 7ms;
    const int waiting = clock_.waiters();
    clock_.advance(deadline - kJustBefore - clock_.now());
    // A loop that ends instead of waiting again leaves nothing to wait for: no failure.
    (void)pump_until([&] { return clock_.wait_for_rearm(waiting, 0ms); });
    const int others_at_next = clock_.waiters_until(next);
    clock_.advance(deadline - clock_.now());
    return others_at_next;
  };
  static_assert(mcp::editor_call_limit("save") == 55s);
  constexpr int kSends = 38;  // at 0 s and every 1.5 s up to 54 s, then once more at the 55 s limit
  const auto step = [](int sent) { return sent < kSends - 1 ? base::Duration(1500ms) : base::Duration(1000ms); };
  base::SteadyTime wake = clock_.now() + step(1);
  int others_at_wake = clock_.waiters_until(wake);
  const std::string first_panel = panel_label();
  auto pending = launch(mcp_editor_call(app(), body("save", path_)));
  ASSERT_TRUE(pump_until([&] { return panel_->requests().size() == 1; }));
  const std::string id = panel_->requests().at(0).at("requestId");
  for (int sent = 1; sent < kSends; ++sent) {
    ASSERT_TRUE(pump_until([&] { return panel_->deliveries(id) == sent; })) << "send " << sent;
    ASSERT_TRUE(clock_.wait_for_waiters_until(wake, others_at_wake + 1, 10s)) << "send " << sent;
    ASSERT_FALSE(pending.done->load());
    // The send that replaces the panel hands the replacement to the loop's thread before the call
    // waits again; the next send is looked for once the new panel stands (sent before then, it
    // would find the old panel going or none at all, and be lost).
    if (log.contains("; replacing")) {
      ASSERT_TRUE(pump_until([&] {
        const std::string now = panel_label();
        return !now.empty() && now != first_panel;
      })) << "send " << sent;
    }
    const base::SteadyTime next = sent + 1 < kSends ? wake + step(sent + 1) : wake;
    others_at_wake = move_to(wake, next);
    wake = next;
  }
  ASSERT_TRUE(pump_until([&] { return pending.done->load(); }));
  EXPECT_EQ(finish(pending).error(), "Hub's main window did not take the request. Open Pelnor and call again.");
  EXPECT_EQ(panel_->deliveries(id), kSends);
  EXPECT_EQ(panel_->labels_seen().size(), 2u);
  EXPECT_TRUE(log.contains("[mcp-editor] save " + id + " not confirmed after 12s; 1 control panel window(s) of "));
  EXPECT_EQ(panel_events("mcp-log-appended").back().at("entry").at("ok"), false);

  clock_.set_auto_advance(true, 100ms);
  panel_->set_mode(testing::FakeControlPanel::Mode::ack_only);
  EXPECT_EQ(call(body("save", path_)).error(), "Hub's editor did not finish in time. The file stays open in Hub; call again.");
  EXPECT_EQ(panel_->deliveries(panel_->requests().at(1).at("requestId")), 1);
}

TEST_F(FileTargetEditor, AProjectCallWaitsFiveMinutes) {
  auto opened = call(body("open", path_));  // the file's folder becomes a project
  ASSERT_TRUE(opened.has_value()) << opened.error();
  panel_->set_mode(testing::FakeControlPanel::Mode::ack_only);
  clock_.set_auto_advance(true, 20ms);  // 200 waits of 1.5 s
  const std::string folder = fs::path(path_).parent_path().string();
  const auto started = clock_.now();
  EXPECT_EQ(call(body("project_call", folder, Json::object(), "list_files")).error(),
            "Not applied: nobody answered in Hub in time. Ask the user to click Apply in the project's MCP tool calls "
            "conversation, then call again.");
  EXPECT_GE(clock_.now() - started, 300s);
  EXPECT_EQ(panel_events("mcp-log-appended").back().at("entry").at("file"), "project");
}

TEST_F(FileTargetEditor, CallsOnOneFileRunInTurnAndOnlyAControlPanelMayAnswer) {
  // The clock moves only when told: the call waiting for its turn has a deadline of its own,
  // which an auto-advancing clock would run through.
  clock_.set_auto_advance(false);
  panel_->set_mode(testing::FakeControlPanel::Mode::silent);
  auto first = launch(mcp_editor_call(app(), body("save", path_)));
  ASSERT_TRUE(pump_until([&] { return panel_->requests().size() == 1; }));
  auto second = launch(mcp_editor_call(app(), body("tools", path_)));
  for (int i = 0; i < 50; ++i) app_->pump(2ms);
  ASSERT_EQ(panel_->requests().size(), 1u);  // the second waits for the file's turn
  const std::string first_id = panel_->requests()[0].at("requestId");
  make_window("chart-elsewhere");
  // A chart window can neither acknowledge nor answer the call.
  EXPECT_TRUE(as_window("chart-elsewhere", "mcp_editor_reply", Json{{"requestId", first_id}, {"reply", "forged"}}).ok);
  for (int i = 0; i < 50; ++i) app_->pump(2ms);
  EXPECT_FALSE(*first.done);
  EXPECT_TRUE(as_window("chart-elsewhere", "mcp_editor_ack", Json{{"requestId", first_id}}).ok);
  clock_.advance(2s);  // still unacknowledged: sent again, and only to the control panel
  ASSERT_TRUE(pump_until([&] { return panel_->deliveries(first_id) >= 2; }));
  for (const auto& [event, payload] : script().event_log("chart-elsewhere")) EXPECT_NE(event, "mcp-editor-call");
  EXPECT_TRUE(as_window(panel_label(), "mcp_editor_reply", Json{{"requestId", first_id}, {"reply", "saved"}}).ok);
  EXPECT_EQ(*finish(first), Json("saved"));
  ASSERT_TRUE(pump_until([&] { return panel_->requests().size() == 2; }));
  const std::string second_id = panel_->requests()[1].at("requestId");
  EXPECT_TRUE(as_window(panel_label(), "mcp_editor_reply", Json{{"requestId", second_id}, {"reply", "tools"}}).ok);
  EXPECT_EQ(*finish(second), Json("tools"));
  // A second reply, or one for an unknown id, changes nothing.
  EXPECT_TRUE(as_window(panel_label(), "mcp_editor_reply", Json{{"requestId", second_id}, {"reply", "again"}}).ok);
}

TEST_F(FileTargetEditor, CreateMakesTheFileAndShowingAFileOpensItOnce) {
  const std::string made = (fs::path(path_).parent_path() / "new.xlsx").string();
  auto created = call(body("create", made));
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_TRUE(fs::exists(made));
  EXPECT_EQ(panel_->requests().back().at("action"), "create");

  // Not opened by an agent call yet: the page is asked to open it.
  EXPECT_EQ(run(mcp_editor_open_file(app(), path_)), true);
  EXPECT_EQ(panel_->requests().back().at("action"), "open");
  const std::size_t sent = panel_->requests().size();
  // Open already: the page is told to reload it instead.
  EXPECT_EQ(run(mcp_editor_open_file(app(), path_)), false);
  EXPECT_EQ(panel_->requests().size(), sent);
  const auto rewritten = panel_events("mcp-file-rewritten");
  ASSERT_EQ(rewritten.size(), 1u);
  EXPECT_EQ(rewritten[0].at("path"), path_);
  // Closed by the page: shown again on the next write.
  ASSERT_TRUE(call(body("close", path_)).has_value());
  EXPECT_EQ(run(mcp_editor_open_file(app(), path_)), true);
  EXPECT_EQ(run(mcp_editor_open_file(app(), "relative.pptx")).error(), "file_path must be an absolute path; got relative.pptx.");
}

// The Hub's deadline is the adapter's: an answer that comes after it is dropped, and the file's
// turn is free at once for the next call.
TEST_F(FileTargetEditor, APageThatAnswersAfterTheCallGaveUpHoldsNoTurn) {
  panel_->set_mode(testing::FakeControlPanel::Mode::ack_only);
  // Only the test moves the clock until the late call is over: the Hub's steps before the page
  // have time limits of their own, which a clock moving by itself could run through.
  clock_.set_auto_advance(false);
  // In time: the page's answer is the reply.
  auto first = launch(mcp_editor_call(app(), body("save", path_)));
  ASSERT_TRUE(pump_until([&] { return panel_->requests().size() == 1; }));
  const std::string first_id = panel_->requests()[0].at("requestId");
  EXPECT_TRUE(as_window(panel_label(), "mcp_editor_reply", Json{{"requestId", first_id}, {"reply", "saved"}}).ok);
  EXPECT_EQ(*finish(first), Json("saved"));

  // Too late: the call has given up within the time the adapter waits for it, and ends with the
  // clock at its own limit, not later. The page may take the request before the call has armed
  // its first wait for the answer (due one resend step after the call began, the clock standing
  // still); the clock jumps only once that wait is armed, else the wait would count from after
  // the jump and never end.
  static_assert(mcp::editor_call_limit("save") + 1s < mcp::editor_reply_wait("save"));
  const std::size_t asked = panel_->requests().size();
  const base::SteadyTime first_wait = clock_.now() + 1500ms;
  const int others_at_first_wait = clock_.waiters_until(first_wait);
  auto late = launch(mcp_editor_call(app(), body("save", path_)));
  ASSERT_TRUE(pump_until([&] { return panel_->requests().size() == asked + 1; }));
  const std::string late_id = panel_->requests().back().at("requestId");
  ASSERT_TRUE(pump_until([&] { return panel_->acknowledged(late_id); }));  // taken, not answered
  ASSERT_TRUE(clock_.wait_for_waiters_until(first_wait, others_at_first_wait + 1, 10s));
  clock_.advance(mcp::editor_call_limit("save") + 1s);
  ASSERT_TRUE(pump_until([&] { return late.done->load(); }));
  EXPECT_EQ(finish(late).error(), "Hub's editor did not finish in time. The file stays open in Hub; call again.");
  clock_.set_auto_advance(true, 100ms);
  EXPECT_TRUE(as_window(panel_label(), "mcp_editor_reply", Json{{"requestId", late_id}, {"reply", "late"}}).ok);
  panel_->set_mode(testing::FakeControlPanel::Mode::answer);
  auto next = call(body("tools", path_));
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_EQ(next->at("text"), "done");

  // A call queued behind one that never ends is over within its own time as well. Only the test
  // moves the clock: each call's wait is counted before the clock jumps past the queued call's limit.
  static_assert(mcp::editor_call_limit("tools") + 1s < mcp::editor_reply_wait("tools"));
  panel_->set_mode(testing::FakeControlPanel::Mode::silent);
  clock_.set_auto_advance(false);
  const int others = clock_.waiters();
  // Counted first: the request may reach the page from the Hub's own threads before launch returns.
  const std::size_t sent = panel_->requests().size();
  auto holding = launch(mcp_editor_call(app(), body("save", path_)));
  ASSERT_TRUE(pump_until([&] { return panel_->requests().size() == sent + 1; }));
  ASSERT_TRUE(clock_.wait_for_waiters(others + 1));
  auto queued = launch(mcp_editor_call(app(), body("tools", path_)));
  ASSERT_TRUE(clock_.wait_for_waiters(others + 2));  // the queued call waits for its turn
  clock_.advance(mcp::editor_call_limit("tools") + 1s);
  ASSERT_TRUE(pump_until([&] { return holding.done->load() && queued.done->load(); }));
  EXPECT_FALSE(finish(holding).has_value());
  EXPECT_FALSE(finish(queued).has_value());
  clock_.set_auto_advance(true, 100ms);
}

TEST_F(FileTargetEditor, WithoutAnEditorPageEveryCallAnswersAtOnce) {
  EXPECT_TRUE(mcp_editor_page_present(app()));
  panel_.reset();
  EXPECT_FALSE(mcp_editor_page_present(app()));
  const std::string folder = fs::path(path_).parent_path().string();
  const std::string pptx_tail =
      " runs in Hub's editor page, which this build does not include, so nothing here can carry it out. For this .pptx: "
      "inspect_presentation lists its slides and shapes (thumbnails: true draws them), update_presentation with "
      "file_path edits and writes it, list_charts lists its charts, open_presentation_preview shows a slide's picture, "
      "and the chart tools (create_chart, export_chart_png) make charts to insert.";
  struct Case {
    api::EditorCallBody b;
    std::string error;
  };
  const Case cases[] = {
      {body("open", path_), "open_file" + pptx_tail},
      {body("call", path_, Json::object(), "read_slide"), "read_slide" + pptx_tail},
      {body("save", path_), "save_file" + pptx_tail},
      {body("project_call", folder, Json::object(), "get_project_settings"),
       "get_project_settings runs in Hub's editor page, which this build does not include, so nothing here can carry "
       "it out. list_projects lists the projects, your own file tools read and write the project's files (its "
       "Markdown too), update_presentation with file_path edits and writes a .pptx, inspect_presentation with "
       "thumbnails: true draws its slides as pictures, and the chart tools (create_chart, export_chart_png, "
       "list_charts) make and export charts."},
      {body("tools", folder + "/book.xlsx"),
       "file_tools runs in Hub's editor page, which this build does not include, so nothing here can carry it out. "
       "Edit this file with your own file tools; update_presentation with file_path edits a .pptx, and the chart tools "
       "(create_chart, export_chart_png) make charts."},
      // The checks of the call come first.
      {body("open", "q2.pptx"), "file_path must be an absolute path; got q2.pptx."},
  };
  const auto started = std::chrono::steady_clock::now();
  for (const Case& c : cases) EXPECT_EQ(call(c.b).error(), c.error);

  // create makes the file and says that it was not opened: a retry is not needed.
  const std::string made = folder + "/new.pptx";
  auto created = call(body("create", made));
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ(created->at("ok"), true);
  EXPECT_EQ(created->at("status"), "written, not opened");
  EXPECT_EQ(created->at("file_path"), made);
  EXPECT_TRUE(created->at("text").get<std::string>().starts_with("Created " + made + ". It was not opened here: "));
  EXPECT_TRUE(fs::exists(made));

  // Showing a written file reports why it was not shown.
  EXPECT_EQ(run(mcp_editor_open_file(app(), path_)).error(),
            "Hub's editor page, which shows files, is not part of this build; the file is written, "
            "inspect_presentation (thumbnails: true) and open_presentation_preview show its slides, and "
            "update_presentation works on it as it is on disk");
  // Nothing waited for a page (a wait takes api::kReadyLimitForRequestMs), and no control panel
  // was opened for one.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(api::kReadyLimitForRequestMs / 2));
  EXPECT_TRUE(panel_label().empty());
}

TEST(FileTargetEditorNames, LogToolNames) {
  EXPECT_EQ(mcp_editor_log_tool_name("tools", "x"), "file_tools");
  EXPECT_EQ(mcp_editor_log_tool_name("call", "read_slide"), "read_slide");
  EXPECT_EQ(mcp_editor_log_tool_name("project_call", std::nullopt), "project_call_file");
  EXPECT_EQ(mcp_editor_log_tool_name("open", "x"), "open_file");
}

}  // namespace
}  // namespace pelnor::pptx_file::target
