// Chart operations and picture exports sent to a chart window's page: the ready wait, the
// event and script the page receives, its one answer per request, and every way a wait ends.
#include <gtest/gtest.h>

#include <future>

#include "api/chart_ops.h"
#include "testing/shell/fake_page.h"
#include "tests/app/hub_fixture.h"
#include "windows/chart_reports.h"

namespace pelnor::api {
namespace {

using base::json::Json;
using namespace std::chrono_literals;

constexpr const char* kChart = "chart-11111111-2222-4333-8444-555555555555";

class ChartOps : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    start();
    clock_.set_auto_advance(true, 300ms);
  }

  // Runs a task on the Hub runtime while this thread keeps the shell loop going.
  template <class T>
  T run(base::Task<T> task) {
    auto done = std::async(std::launch::async,
                           [&] { return app::hub_runtime().async().block_on(std::move(task)); });
    while (done.wait_for(0ms) != std::future_status::ready) app_->pump(5ms);
    return done.get();
  }

  std::shared_ptr<testing::FakePage> chart_page(bool ready = true) {
    make_window(kChart);
    if (ready) (**state()->mcp_ready.lock())[kChart] = true;
    return testing::FakePage::attach_label(app(), kChart);
  }

  bool maps_empty() {
    return state()->pending_mcp_ops.lock_ignoring_poison()->empty() &&
           state()->pending_mcp_exports.lock_ignoring_poison()->empty();
  }
};

TEST_F(ChartOps, ReadyWaitEndsByFlagChartDataOrFailure) {
  // The ready wait polls with sleeps, which move the clock by themselves; the Hub's own timers
  // must not move it while a case measures how long its wait took.
  clock_.set_auto_advance(true, std::chrono::hours(1));
  make_window(kChart);
  make_window("chart-drawn");
  make_window("chart-null");
  (**state()->mcp_chart_data.lock())["chart-drawn"] = Json{{"k", 1}};
  (**state()->mcp_chart_data.lock())["chart-null"] = nullptr;
  (**state()->mcp_ready.lock())["chart-gone"] = true;  // no window, but it said ready

  struct Case {
    const char* label;
    std::optional<std::uint64_t> limit;
    std::optional<ApiFailure> failure;
    std::chrono::milliseconds waited_at_most;
  };
  const Case cases[] = {
      {"chart-gone", std::nullopt, std::nullopt, 0ms},
      {"chart-missing", std::nullopt, ApiFailure{404, "chart chart-missing is not open"}, 0ms},
      {"chart-drawn", 0, std::nullopt, 50ms},
      {"chart-null", 0,
       ApiFailure{408, "chart chart-null is still rendering after 1 ms; retry wait_for_chart_ready with a longer timeout_ms"},
       50ms},
      {kChart, std::nullopt,
       ApiFailure{408, std::string("chart ") + kChart +
                           " is still rendering after 15000 ms; retry wait_for_chart_ready with a longer timeout_ms"},
       15050ms},
  };
  for (const Case& c : cases) {
    const auto before = clock_.now();
    auto got = run(chart_window_wait_ready(app(), c.label, c.limit));
    EXPECT_LE(clock_.now() - before, c.waited_at_most) << c.label;
    if (c.failure) {
      ASSERT_FALSE(got.has_value()) << c.label;
      EXPECT_EQ(got.error(), *c.failure) << c.label;
    } else {
      EXPECT_TRUE(got.has_value()) << c.label << ": " << got.error().message;
    }
  }

  // Ready reported during the wait; a window closed during the wait (the clock moved by hand).
  clock_.set_auto_advance(false);
  auto closing = make_window("chart-closing");
  struct Late {
    const char* label;
    std::function<void()> change;
    std::optional<ApiFailure> failure;
  };
  const Late late[] = {
      {kChart, [&] { (**state()->mcp_ready.lock())[kChart] = true; }, std::nullopt},
      {"chart-closing", [&] { (void)closing.destroy(); }, ApiFailure{404, "chart chart-closing closed while waiting"}},
  };
  for (const Late& c : late) {
    const int others = clock_.waiters();  // background tasks of the Hub sleeping on the clock
    auto done = std::async(std::launch::async, [&] {
      return app::hub_runtime().async().block_on(chart_window_wait_ready(app(), c.label, 600000));
    });
    ASSERT_TRUE(clock_.wait_for_waiters(others + 1));
    std::this_thread::sleep_for(100ms);  // another task of the Hub may have been the waiter seen
    c.change();
    while (done.wait_for(0ms) != std::future_status::ready) {
      clock_.advance(50ms);
      app_->pump(5ms);
    }
    auto got = done.get();
    EXPECT_EQ(got.has_value(), !c.failure) << c.label;
    if (c.failure && !got) {
      EXPECT_EQ(got.error(), *c.failure);
    }
  }
  clock_.set_auto_advance(true, 300ms);

  state()->mcp_ready.poison();
  EXPECT_EQ(run(chart_window_wait_ready(app(), kChart, 1)).error(), (ApiFailure{500, "failed to lock mcp ready map"}));
  state()->mcp_ready.clear_poison();
}

TEST_F(ChartOps, OperationReachesThePageByEventAndScriptAndReturnsItsAnswer) {
  auto page = chart_page();
  page->react({"halvestrom:mcp-op", "report_mcp_op_result", [](const Json& p) {
                 return Json{{"requestId", p.at("requestId")}, {"ok", false}, {"error", "no such series"},
                             {"details", {{"op", p.at("op")}}}};
               }});
  auto got = run(chart_window_op_send(app(), kChart, "set_title", Json{{"title", "Q3"}}));
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_FALSE(got->ok);  // a refusal of the page is a result, not a failure
  EXPECT_EQ(got->error, "no such series");
  EXPECT_EQ(got->details, (Json{{"op", "set_title"}}));
  EXPECT_FALSE(got->resize_width.has_value());

  const auto events = page->events_named("halvestrom:mcp-op");
  ASSERT_EQ(events.size(), 1u);
  const std::string id = events[0].payload.at("requestId");
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(events[0].text, R"({"args":{"title":"Q3"},"op":"set_title","requestId":")" + id + R"("})");
  const auto scripts = page->scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].script,
            R"((function(){const p={"args":{"title":"Q3"},"op":"set_title","requestId":")" + id +
                R"("};let n=0;const max=120;const t=setInterval(function(){try{if(typeof window.__halvestromChartOp==='function'){window.__halvestromChartOp(p.op,p.args,p.requestId);clearInterval(t);return;}}catch(_e){}n++;if(n>=max)clearInterval(t);},100);})();)");
  EXPECT_TRUE(maps_empty());

  // The page answers the same id again: nothing waits for it, and that is no error.
  EXPECT_EQ(page->call("report_mcp_op_result", {{"requestId", id}, {"ok", true}}).json, "null");
}

TEST_F(ChartOps, OperationFailuresAndAbandonedWaitsLeaveNothingPending) {
  EXPECT_EQ(run(chart_window_op_send(app(), "chart-none", "x", Json::object())).error(),
            (ApiFailure{404, "window not found"}));

  auto page = chart_page();
  page->never_answer("halvestrom:mcp-op");
  const auto before = clock_.now();
  EXPECT_EQ(run(chart_window_op_send(app(), kChart, "x", Json::object())).error(),
            (ApiFailure{408, "chart op timed out"}));
  EXPECT_GE(clock_.now() - before, 45s);
  EXPECT_TRUE(maps_empty());
  // The late answer finds nothing and is dropped without error.
  const std::string late = page->events_named("halvestrom:mcp-op").at(0).payload.at("requestId");
  EXPECT_EQ(page->call("report_mcp_op_result", {{"requestId", late}, {"ok", true}}).json, "null");

  // A report from another window is treated as naming an unknown request.
  auto other = testing::FakePage::attach_label(app(), "chart-other");
  make_window("chart-other");
  ASSERT_TRUE(other->wait_attached(2s));
  std::thread intruder([&] {
    auto sent = page->wait_for_event("halvestrom:mcp-op", 5s, [&](const auto& e) { return e.payload.at("requestId") != late; });
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(other->call("report_mcp_op_result", {{"requestId", sent->payload.at("requestId")}, {"ok", true}}).json,
              "null");
  });
  EXPECT_EQ(run(chart_window_op_send(app(), kChart, "y", Json::object())).error(),
            (ApiFailure{408, "chart op timed out"}));
  intruder.join();
  EXPECT_TRUE(maps_empty());

  // A slot closed without an answer.
  std::thread closer([&] {
    auto sent = page->wait_for_event("halvestrom:mcp-op", 5s, [&](const auto& e) { return e.payload.at("op") == "z"; });
    ASSERT_TRUE(sent.has_value());
    auto taken = windows::take_pending(state()->pending_mcp_ops, sent->payload.at("requestId").get<std::string>(),
                                       "failed");
    ASSERT_TRUE(taken.has_value() && taken->reply);
    taken->reply->cancel();
  });
  auto closed = run(chart_window_op_send(app(), kChart, "z", Json::object()));
  closer.join();
  ASSERT_TRUE(closed.has_value());
  EXPECT_FALSE(closed->ok);
  EXPECT_EQ(closed->error, "chart op channel closed");

  state()->pending_mcp_ops.poison();
  EXPECT_EQ(run(chart_window_op_send(app(), kChart, "x", Json::object())).error(),
            (ApiFailure{500, "failed to lock pending mcp ops"}));
  state()->pending_mcp_ops.clear_poison();
}

// A window closed while its page holds a request ends the request at once, as a window not found,
// where the waiter sat out the answer limit for a page that could no longer answer.
TEST_F(ChartOps, AWindowClosedWhileItsPageHoldsARequestEndsItAtOnce) {
  const auto closed_while_held = [&](const char* event, const auto& send) -> std::optional<ApiFailure> {
    auto page = chart_page();
    page->never_answer(event);
    std::thread closer([&] {
      ASSERT_TRUE(page->wait_for_event(event, 5s).has_value()) << event;
      (void)app().window(kChart)->destroy();
    });
    const auto before = clock_.now();
    auto got = send();
    closer.join();
    EXPECT_LT(clock_.now() - before, kAnswerLimit) << event;
    EXPECT_TRUE(maps_empty()) << event;
    if (got) return std::nullopt;
    return got.error();
  };
  EXPECT_EQ(closed_while_held("halvestrom:mcp-op",
                              [&] { return run(chart_window_op_send(app(), kChart, "x", Json::object())); }),
            (ApiFailure{404, "window not found"}));
  EXPECT_EQ(closed_while_held("halvestrom:mcp-export-png",
                              [&] {
                                return run(chart_window_png_export(app(), kChart, "/c.png", std::nullopt, std::nullopt,
                                                                   std::nullopt));
                              }),
            (ApiFailure{404, "window not found"}));
}

TEST_F(ChartOps, TwoOperationsInFlightAtOnceEachGetTheirOwnAnswer) {
  // By hand: neither wait may end at its limit while the page holds both requests.
  clock_.set_auto_advance(false);
  auto page = chart_page();
  page->never_answer("halvestrom:mcp-op");
  const auto send = [&](const char* op) {
    return std::async(std::launch::async, [this, op] {
      return app::hub_runtime().async().block_on(chart_window_op_send(app(), kChart, op, Json{{"n", op}}));
    });
  };
  auto title = send("set_title");
  auto layout = send("set_layout");

  // The page answers only once both are pending, the later one first, each with its own op.
  std::thread answers([&] {
    const auto sent = [&](const char* op) {
      auto event = page->wait_for_event("halvestrom:mcp-op", 5s, [op](const auto& e) { return e.payload.at("op") == op; });
      return event ? event->payload.at("requestId").get<std::string>() : std::string();
    };
    const std::string title_id = sent("set_title");
    const std::string layout_id = sent("set_layout");
    ASSERT_FALSE(title_id.empty() || layout_id.empty());
    EXPECT_NE(title_id, layout_id);
    EXPECT_EQ(state()->pending_mcp_ops.lock_ignoring_poison()->size(), 2u);
    for (const auto& [id, op] : {std::pair{layout_id, "set_layout"}, std::pair{title_id, "set_title"}}) {
      EXPECT_EQ(page->call("report_mcp_op_result", {{"requestId", id}, {"ok", true}, {"details", {{"did", op}}}}).json,
                "null");
    }
  });
  auto give_up = std::chrono::steady_clock::now() + 30s;
  while (title.wait_for(0ms) != std::future_status::ready || layout.wait_for(0ms) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() > give_up) {
      clock_.advance(kAnswerLimit);  // unanswered: let both waits end rather than hang the test
      give_up += 30s;
    }
    app_->pump(5ms);
  }
  answers.join();
  for (auto [result, op] : {std::pair{title.get(), "set_title"}, std::pair{layout.get(), "set_layout"}}) {
    ASSERT_TRUE(result.has_value()) << op << ": " << result.error().message;
    EXPECT_TRUE(result->ok) << op;
    EXPECT_EQ(result->details, (Json{{"did", op}})) << op;
  }
  EXPECT_TRUE(maps_empty());
}

TEST_F(ChartOps, FailedResizeLeavesTheOperationUnanswered) {
  auto page = chart_page();
  page->react({"halvestrom:mcp-op", "report_mcp_op_result", [](const Json& p) {
                 return Json{{"requestId", p.at("requestId")}, {"ok", true}, {"resizeWidth", 640}, {"resizeHeight", 480}};
               }});
  script().inject_fault("set_size", kChart, "busy");
  EXPECT_EQ(run(chart_window_op_send(app(), kChart, "fit", Json::object())).error(),
            (ApiFailure{408, "chart op timed out"}));
  EXPECT_TRUE(maps_empty());
}

TEST_F(ChartOps, ExportHandsThePayloadOnAndNeedsAPngPath) {
  auto page = chart_page();
  page->react({"halvestrom:mcp-export-png", "report_mcp_export_result", [](const Json& p) {
                 if (p.at("filePath") == "/none") return Json{{"requestId", p.at("requestId")}};
                 if (p.at("filePath").is_null()) return Json{{"requestId", p.at("requestId")}, {"pngPath", "/picked.png"}};
                 return Json{{"requestId", p.at("requestId")}, {"pngPath", p.at("filePath")}};
               }});
  auto got = run(chart_window_png_export(app(), kChart, "/out/c.png", std::nullopt, "#fff",
                                         ExportDimensionsBody{std::nullopt, 5}));
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(got->png_path, "/out/c.png");
  EXPECT_FALSE(got->width.has_value());
  EXPECT_FALSE(got->canvas_height.has_value());
  const auto event = page->events_named("halvestrom:mcp-export-png").at(0);
  const std::string id = event.payload.at("requestId");
  const std::string payload = R"({"backgroundColor":"#fff","dimensions":{"height":5,"width":null},"filePath":"/out/c.png","requestId":")" +
                              id + R"(","scaleFactor":null})";
  EXPECT_EQ(event.text, payload);
  EXPECT_EQ(page->scripts().at(0).script,
            "(function(){const p=" + payload +
                R"(;let n=0;const max=120;const t=setInterval(function(){try{if(typeof window.__halvestromExportPng==='function'){window.__halvestromExportPng(p);clearInterval(t);return;}}catch(_e){}n++;if(n>=max)clearInterval(t);},100);})();)");

  EXPECT_EQ(run(chart_window_png_export(app(), kChart, "/none", 2.0, std::nullopt, std::nullopt)).error(),
            (ApiFailure{500, "png export failed"}));
  EXPECT_EQ(page->events_named("halvestrom:mcp-export-png").at(1).text.find(R"("dimensions":null)") != std::string::npos,
            true);
  // No path goes to the page as null, and the page's own choice comes back.
  auto picked = run(chart_window_png_export(app(), kChart, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(picked.has_value()) << picked.error().message;
  EXPECT_EQ(picked->png_path, "/picked.png");
  EXPECT_EQ(page->events_named("halvestrom:mcp-export-png").at(2).payload.at("filePath"), Json(nullptr));
  EXPECT_EQ(run(chart_window_png_export(app(), "chart-none", "/x", std::nullopt, std::nullopt, std::nullopt)).error(),
            (ApiFailure{404, "window not found"}));
  make_window("chart-slow");
  (**state()->mcp_ready.lock())["chart-slow"] = true;
  EXPECT_EQ(run(chart_window_png_export(app(), "chart-slow", "/slow", std::nullopt, std::nullopt, std::nullopt)).error(),
            (ApiFailure{408, "png export timed out"}));
  EXPECT_TRUE(maps_empty());
}

}  // namespace
}  // namespace pelnor::api
