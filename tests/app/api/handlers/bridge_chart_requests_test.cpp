// The bridge branches of the chart routes, on a bridge state whose clients the test plays.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "api/handlers/bridge_charts.h"
#include "base/fs.h"
#include "bridge/request_routing.h"
#include "tests/app/bridge/bridge_request_fixture.h"

namespace pelnor::api::handlers {
namespace {

using app::ChartRefKind;
using base::json::Json;
using bridge::BridgeRequestFixture;
using windows::BridgeRpcResult;
using namespace std::chrono_literals;

// An answer with just ok and error filled in; session_id, width, height and details keep their
// defaults, so a test adds the fields its case depends on.
BridgeRpcResult result(bool ok, std::optional<std::string> error = {}) {
  BridgeRpcResult r;
  r.ok = ok;
  r.error = std::move(error);
  return r;
}

// A request is played in three steps: start() gives a pending result, the test takes the message
// from the client's outbox and completes it, and pending.get() collects what the route made of it.
// The test is the client, so get() must come after the answer, unless the route is expected to
// refuse by itself or the clock is moved past its time limit.
class BridgeRoutesCharts : public BridgeRequestFixture {
 protected:
  // Takes the next message of `outbox` and answers it with `reply`; the message.
  Json answer_next(const windows::OutboxSender& outbox, BridgeRpcResult reply) {
    auto message = next_message(outbox);
    EXPECT_TRUE(message);
    // EXPECT_TRUE records the failure but goes on, and an ASSERT_ macro cannot stand in a function
    // that returns a value, so this return keeps the missing message from being dereferenced.
    if (!message) return Json();
    // The requestId read back from the message is what ties the reply to the waiting call.
    bridge::bridge_rpc_complete(*state_, (*message)["payload"]["requestId"].get<std::string>(), std::move(reply));
    return *message;
  }
  // ASSERT_FALSE needs a void function and leaves this helper alone; the calling test continues.
  // It also keeps error() from being read on a result that succeeded.
  static void expect_failure(const ApiResult<Json>& r, int status, const std::string& message) {
    ASSERT_FALSE(r) << r->dump();
    EXPECT_EQ(r.error().status, status);
    EXPECT_EQ(r.error().message, message);
  }
  CreateBody create_body(std::string surface) {
    CreateBody body;
    body.surface = std::move(surface);
    body.rest = {{"title", "Sales"}, {"series", Json::array({1, 2})}};
    return body;
  }
};

TEST_F(BridgeRoutesCharts, StartingInATabChecksProfilesChartsAndTheTab) {
  // The four refusals come in the order the route meets them, and each change of state below
  // clears one so that the next can show: no profile, two profiles, a chart already open, no tab.
  // None needs an answer from a client, so get() can follow at once.
  expect_failure(start(bridge_chart_create(state_, ChartRefKind::ce, create_body("ce"))).get(), 502,
                 "Chrome extension is not connected");
  add_extension("b1");
  add_extension("b2");
  expect_failure(start(bridge_chart_create(state_, ChartRefKind::ce, create_body("ce"))).get(), 502,
                 "More than one Chrome profile is connected. Use the ce:* chart from the presentation you want.");
  // With b1 left as the one profile, the route gets past the count and looks for open charts.
  state_->browser_connections.lock_ignoring_poison()->erase("b2");
  add_browser_session("s0", "b1");
  expect_failure(start(bridge_chart_create(state_, ChartRefKind::ce, create_body("ce"))).get(), 502,
                 "Chrome extension already has an open chart (ce:s0). close_chart that ce:* ref first \u2014 CE can only "
                 "edit one chart at a time.");
  bridge::browser_session_remove(*state_, "s0");
  expect_failure(start(bridge_chart_create(state_, ChartRefKind::ce, create_body("ce"))).get(), 502,
                 "No active Google Slides tab reported by the extension");

  // b1 is added once more to keep the outbox this call returns; the create message is taken from
  // it.
  const auto outbox = add_extension("b1");
  add_tab("b1", 42, "Deck", true, 0);
  auto pending = start(bridge_chart_create(state_, ChartRefKind::ce, create_body("ce")));
  BridgeRpcResult created = result(true);
  created.session_id = "s9";
  const Json message = answer_next(outbox, created);
  EXPECT_EQ(message["type"], "create_chart");
  const Json& payload = message["payload"];
  // The type is checked on its own because a JSON comparison with 42 would also accept 42.0.
  EXPECT_TRUE(payload["tabId"].is_number_integer());
  EXPECT_EQ(payload["tabId"], 42);
  EXPECT_TRUE(payload["chartData"].is_null());
  // What create_body put in rest travels whole under semanticCreate, while chartData stays null.
  EXPECT_EQ(payload["semanticCreate"], (Json{{"series", {1, 2}}, {"title", "Sales"}}));
  EXPECT_TRUE(payload["slideId"].is_null());
  const auto reply = pending.get();
  ASSERT_TRUE(reply);
  // The session id of the answer becomes the reference: "s9" gives "ce:s9", used both as chart_ref
  // and as window_label.
  EXPECT_EQ(*reply, (Json{{"chart_ref", "ce:s9"}, {"status", "unsaved"}, {"surface", "ce"}, {"window_label", "ce:s9"}}));

  // This create gets as far as a message, so the answer with s9 did not by itself count as an open
  // chart. An ok answer without a session id is still a failure, since there is nothing to build
  // the reference from.
  pending = start(bridge_chart_create(state_, ChartRefKind::ce, create_body("ce")));
  answer_next(outbox, result(true));
  expect_failure(pending.get(), 500, "CE create did not return sessionId");
}

TEST_F(BridgeRoutesCharts, StartingInPowerPointResolvesTheTargetAndNeedsASessionId) {
  expect_failure(start(bridge_chart_create(state_, ChartRefKind::pptx, create_body("pptx"))).get(), 502,
                 "PowerPoint add-in is not connected");
  const auto outbox = add_addin("c1", "abc", "Deck");
  auto pending = start(bridge_chart_create(state_, ChartRefKind::pptx, create_body("pptx")));
  const Json message = answer_next(outbox, result(true));
  // Counting the keys catches a field too many, such as the tabId that a create for ce carries.
  EXPECT_EQ(message["payload"].size(), 3u);  // requestId, chartData, semanticCreate
  expect_failure(pending.get(), 500, "PowerPoint create did not return sessionId");
  pending = start(bridge_chart_create(state_, ChartRefKind::pptx, create_body("pptx")));
  // The answer gives no error text, so the route supplies its own; it differs from the one for an
  // ok answer that lacks the session id.
  answer_next(outbox, result(false));
  expect_failure(pending.get(), 500, "PowerPoint create_chart failed");
}

TEST_F(BridgeRoutesCharts, ReadinessWaitsForSyncingSessionsAndEndsWithTheBridge) {
  add_extension("b1", /*syncing=*/true);
  auto pending = start(bridge_chart_wait_ready(state_, ChartRefKind::ce, "ce:s1", "s1", 15000));
  for (int i = 0; i < 20; ++i) {  // 2 s of polling while the profile syncs
    // Time is moved only once the route has set its next wait. Advancing earlier could spend a
    // step while nothing was waiting for it, and the number of polls would no longer be certain.
    ASSERT_TRUE(clock_.wait_for_rearm(1));
    clock_.advance(100ms);
  }
  // The route is waiting again before the state changes, so its next poll finds the session and
  // the finished sync together. A poll that saw the sync over but no s1 would end in the 404 that
  // ce:zz gets below.
  ASSERT_TRUE(clock_.wait_for_rearm(1));
  add_browser_session("s1", "b1", /*ready=*/true);
  add_extension("b1");
  clock_.advance(100ms);
  const auto ready = pending.get();
  ASSERT_TRUE(ready);
  EXPECT_EQ(*ready, (Json{{"ok", true}, {"window_label", "ce:s1"}, {"chart_ref", "ce:s1"}, {"surface", "ce"},
                          {"status", "ready"}}));
  // Once the profile has synced, a session that is not listed is refused without the clock being
  // moved.
  expect_failure(start(bridge_chart_wait_ready(state_, ChartRefKind::ce, "ce:zz", "zz", 15000)).get(), 404,
                 "CE session not found: ce:zz");

  add_addin("c1");
  add_pptx_session("p1", "c1");
  pending = start(bridge_chart_wait_ready(state_, ChartRefKind::pptx, "pptx:p1", "p1", 15000));
  // The session is known but not ready, so the route waits. The connections are cleared during
  // that wait, and the next poll reports the bridge offline instead of running on to the limit of
  // 15000.
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  state_->pptx_connections.lock_ignoring_poison()->clear();
  clock_.advance(100ms);
  expect_failure(pending.get(), 502, "PowerPoint bridge is offline");
  add_addin("c1");
  // From here the clock moves without the test's steps, so the limit of 1 passes while the session
  // is still not ready, and the wait ends in 408.
  clock_.set_auto_advance(true, 5ms);
  expect_failure(start(bridge_chart_wait_ready(state_, ChartRefKind::pptx, "pptx:p1", "p1", 1)).get(), 408,
                 "PowerPoint chart did not become ready in time");
}

TEST_F(BridgeRoutesCharts, OperationsOnTabCharts) {
  OpBody body{"ce:s1", "set_title", Json{{"text", "A"}}, false};
  // Neither an extension nor the session s1 exists yet; the answer shows that the connection is
  // checked first.
  expect_failure(start(bridge_chart_op(state_, ChartRefKind::ce, "s1", body)).get(), 502,
                 "Chrome extension is not connected");
  const auto outbox = add_extension("b1");
  expect_failure(start(bridge_chart_op(state_, ChartRefKind::ce, "", body)).get(), 502, "CE head not found: ce:");
  add_browser_session("s1", "b1");
  // width, height and details are what the client answers; resized is what the route must report
  // for them.
  struct Case {
    std::optional<double> width, height;
    Json details;
    Json resized;
  };
  // A full size of 640 by 360 is reported as canvas_width and canvas_height with a note. A width
  // of 0 is no usable size, so resized is null even though details came along. With neither width
  // nor height, the details are passed on with a null canvas added.
  const Case cases[] = {
      {640, 360, nullptr, Json{{"canvas_width", 640.0}, {"canvas_height", 360.0}, {"note", "ce_surface"}}},
      {0, 360, Json{{"note", "ce_surface"}}, nullptr},
      {std::nullopt, std::nullopt, Json{{"note", "ce_surface"}}, Json{{"note", "ce_surface"}, {"canvas", nullptr}}},
  };
  for (const auto& c : cases) {
    auto pending = start(bridge_chart_op(state_, ChartRefKind::ce, "s1", body));
    BridgeRpcResult r = result(true);
    r.width = c.width;
    r.height = c.height;
    // Null in the table means that the answer has no details at all, not that it has details
    // holding a JSON null.
    if (!c.details.is_null()) r.details = c.details;
    const Json message = answer_next(outbox, r);
    // No tab is set up in this test; 7 is what the fixture gives the session.
    EXPECT_EQ(message["payload"]["tabId"], 7);
    EXPECT_EQ(message["payload"]["op"], "set_title");
    const auto reply = pending.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["resized"], c.resized);
    EXPECT_EQ((*reply)["status"], "unsaved");
  }
}

TEST_F(BridgeRoutesCharts, OperationsOnPowerPointChartsArePlacedUnlessDeferredSkippedOrRead) {
  const auto outbox = add_addin("c1");
  add_pptx_session("p1", "c1");
  // places tells whether a place_chart message must follow apply_op before the route can finish.
  struct Case {
    const char* op;
    bool defer;
    bool skipped;
    const char* status;
    bool places;
  };
  const Case cases[] = {
      {"set_title", false, false, "placed", true},
      {"set_title", true, false, "staging", false},
      {"set_title", false, true, "unchanged", false},
      {"get_chart_data", false, false, "unchanged", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + (c.defer ? " deferred" : "") + (c.skipped ? " skipped" : ""));
    auto pending = start(bridge_chart_op(state_, ChartRefKind::pptx, "p1", OpBody{"pptx:p1", c.op, Json::object(), c.defer}));
    BridgeRpcResult r = result(true);
    if (c.skipped) r.details = Json{{"skipped", true}};
    EXPECT_EQ(answer_next(outbox, r)["type"], "apply_op");
    if (c.places) {
      // The second message has to be answered too, or the pending result would never be ready. Its
      // type shows that placement follows the edit as a request of its own.
      EXPECT_EQ(answer_next(outbox, result(true))["type"], "place_chart");
    }
    const auto reply = pending.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["status"], c.status);
    // The route has finished by now, so an empty outbox proves that the deferred, skipped and
    // reading cases sent no place_chart.
    EXPECT_FALSE(outbox->try_take());
  }
  // The edit succeeds and its placement fails; the call as a whole is then a 500, though the
  // client has already applied the edit.
  auto pending = start(bridge_chart_op(state_, ChartRefKind::pptx, "p1", OpBody{"pptx:p1", "set_title", Json::object(), false}));
  answer_next(outbox, result(true));
  answer_next(outbox, result(false));
  expect_failure(pending.get(), 500, "PowerPoint place_chart failed");
}

TEST_F(BridgeRoutesCharts, ClosingForgetsTheSessionOnlyWhenTheClientAnswers) {
  const auto outbox = add_extension("b1");
  add_browser_session("s1", "b1");
  auto pending = start(bridge_chart_close(state_, ChartRefKind::ce, "s1"));
  // The message is taken but left unanswered, so that the request runs into its time limit.
  ASSERT_TRUE(next_message(outbox));
  // The time limit must be running before the clock jumps, or the 45 s would pass unnoticed.
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  clock_.advance(45000ms);
  expect_failure(pending.get(), 502, "bridge rpc timed out waiting for the extension");
  EXPECT_TRUE(state_->browser_sessions.lock_ignoring_poison()->contains("s1"));

  pending = start(bridge_chart_close(state_, ChartRefKind::ce, "s1"));
  // A refusal still counts as an answer: the caller gets a 500, yet the session is forgotten.
  // After the silence above it was kept, so the close could be tried again.
  answer_next(outbox, result(false));
  expect_failure(pending.get(), 500, "close CE chart failed");
  EXPECT_FALSE(state_->browser_sessions.lock_ignoring_poison()->contains("s1"));
}

TEST_F(BridgeRoutesCharts, ExportsCarryTheUploadSizesAndCopyToTheAskedFile) {
  const auto outbox = add_addin("c1");
  add_pptx_session("p1", "c1");
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "bridge-export-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ExportBody body;
  body.window_label = "pptx:p1";
  body.scale_factor = 2;

  // The first pass sends a size and asks for a file; the second does neither, so its sizes must
  // come back null and png_path must name the stored upload.
  for (const bool sized : {true, false}) {
    auto pending = start(bridge_chart_export_png(state_, ChartRefKind::pptx, "p1", body,
                                                 sized ? std::optional<std::string>((dir / "out.png").string())
                                                       : std::nullopt));
    const auto message = next_message(outbox);
    ASSERT_TRUE(message);
    const Json& payload = (*message)["payload"];
    EXPECT_EQ(payload["scaleFactor"], 2);
    EXPECT_TRUE(payload["backgroundColor"].is_null());
    const std::string id = payload["requestId"];
    // This stands for the client's upload: it stores the bytes and completes the request waiting
    // under id, so no bridge_rpc_complete is needed. The bytes are the eight of the PNG signature.
    const auto stored = bridge::mcp_export_file_path(*state_, dir / "mcp-exports", id, "\x89PNG\r\n\x1a\n",
                                                     sized ? std::optional<std::uint32_t>(1200) : std::nullopt,
                                                     sized ? std::optional<std::uint32_t>(700) : std::nullopt);
    ASSERT_TRUE(stored);
    const auto reply = pending.get();
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ((*reply)["width"], sized ? Json(1200) : Json(nullptr));
    EXPECT_EQ((*reply)["canvas_height"], sized ? Json(700) : Json(nullptr));
    EXPECT_EQ((*reply)["png_path"], sized ? (dir / "out.png").string() : *stored);
    EXPECT_EQ((*reply)["note"], "png_path is on the Hub/MCP machine, not in PowerPoint");
    // The asked file is a copy; the stored upload remains beside it.
    EXPECT_TRUE(std::filesystem::exists(*stored));
  }
  EXPECT_EQ(base::read_file(dir / "out.png", 100).value(), "\x89PNG\r\n\x1a\n");

  auto pending = start(bridge_chart_export_png(state_, ChartRefKind::pptx, "p1", body, std::nullopt));
  ASSERT_TRUE(next_message(outbox));
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  // The same 45 s limit as for the extension, but with PowerPoint named in the message.
  clock_.advance(45000ms);
  expect_failure(pending.get(), 502, "bridge rpc timed out waiting for PowerPoint");
}

TEST_F(BridgeRoutesCharts, AnExportWritesOverALinkPlacedAtTheNameMeanwhile) {
  const auto outbox = add_extension("b1");
  add_browser_session("s1", "b1");
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "bridge-export-link";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path elsewhere = dir / "elsewhere.txt";
  ASSERT_TRUE(base::write_file_atomic(elsewhere, "keep"));
  ExportBody body;
  body.window_label = "ce:s1";
  auto pending = start(bridge_chart_export_png(state_, ChartRefKind::ce, "s1", body, (dir / "chart.png").string()));
  const auto message = next_message(outbox);
  ASSERT_TRUE(message);
  EXPECT_EQ((*message)["payload"].size(), 4u);  // requestId, sessionId, scaleFactor, backgroundColor
  // The link appears after the request has gone out, so a look at the name when the export began
  // could not have seen it. Writing through it would put the picture into elsewhere.txt.
  std::filesystem::create_symlink(elsewhere, dir / "chart.png");
  const std::string id = (*message)["payload"]["requestId"];
  ASSERT_TRUE(bridge::mcp_export_file_path(*state_, dir / "mcp-exports", id, "\x89PNG",
                                           std::nullopt, std::nullopt));
  ASSERT_TRUE(pending.get());
  // The link itself is replaced by a regular file, and the file it pointed to keeps its text.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "chart.png"));
  EXPECT_EQ(base::read_file(elsewhere, 100).value(), "keep");
  EXPECT_EQ(base::read_file(dir / "chart.png", 100).value(), "\x89PNG");
}

// The copy to the asked file leaves a file Hub may not replace (one made read-only while the
// client exported) as it is, refused in the words of every road that replaces a user's file.
TEST_F(BridgeRoutesCharts, AnExportLeavesAReadOnlyFileAsItIs) {
  const auto outbox = add_extension("b1");
  add_browser_session("s1", "b1");
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "bridge-export-read-only";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path target = dir / "chart.png";
  ASSERT_TRUE(base::write_file_atomic(target, "older"));
  ExportBody body;
  body.window_label = "ce:s1";
  auto pending = start(bridge_chart_export_png(state_, ChartRefKind::ce, "s1", body, target.string()));
  const auto message = next_message(outbox);
  ASSERT_TRUE(message);
  // The mode changes once the message is out, so the refusal must come from the copy at the end.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  const std::string id = (*message)["payload"]["requestId"];
  // The upload itself succeeds; what is refused is the step from the stored file to the target.
  ASSERT_TRUE(bridge::mcp_export_file_path(*state_, dir / "mcp-exports", id, "\x89PNG", std::nullopt, std::nullopt));
  const auto reply = pending.get();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().status, 422);
  EXPECT_TRUE(reply.error().refused);
  EXPECT_EQ(reply.error().message, target.string() + " is read-only; nothing was written.");
  EXPECT_EQ(base::read_file(target, 100).value(), "older");
  std::filesystem::remove_all(dir);
}

TEST_F(BridgeRoutesCharts, PlacingATabChartPassesItsAnswerOn) {
  const auto outbox = add_extension("b1");
  add_browser_session("s1", "b1");
  // The blanks around the reference show that it is echoed as given, while the session is found by
  // the separate id "s1".
  auto pending = start(bridge_place_chart(state_, ChartRefKind::ce, "s1", " ce:s1 "));
  const Json message = answer_next(outbox, result(true));
  EXPECT_EQ(message["payload"]["presentationId"], "deck");
  const auto reply = pending.get();
  ASSERT_TRUE(reply);
  // Fields the client left out of its answer are reported as null, not dropped.
  EXPECT_EQ(*reply, (Json{{"ok", true}, {"surface", "ce"}, {"chart_ref", " ce:s1 "}, {"object_id", nullptr},
                          {"presentation_id", nullptr}, {"slide_id", nullptr}, {"placement", nullptr}}));
}

}  // namespace
}  // namespace pelnor::api::handlers
