// What the shell keeps of what it sent and saw stays bounded in bytes however many windows,
// events and broadcasts there are, and a broadcast's payload is held once.
#include <malloc.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "platform/shell/app.h"
#include "platform/shell/script.h"

namespace pelnor::platform {
namespace {

using base::json::Json;

// Bytes of heap in use, mapped blocks included.
std::size_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

AppContext context() {
  AppContext ctx;
  ctx.identifier = "org.example.records";
  ctx.origin = "http://app.localhost";
  ctx.assets = [](std::string_view) -> std::optional<Asset> { return Asset{Bytes{'x'}, "text/html", ""}; };
  return ctx;
}

struct Shell {
  Shell() : app(std::move(Builder().build(context()).value())) { EXPECT_TRUE(app.start()); }
  AppHandle handle() { return app.handle(); }
  void open(const std::string& label) {
    WindowConfig c;
    c.label = label;
    c.url = "index.html";
    ASSERT_TRUE(handle().create_window(std::move(c)));
  }
  App app;
};

// A record of `entries` entries, as the hub status lists one entry per open chart.
Json status_record(int entries, int tick) {
  Json charts = Json::array();
  for (int i = 0; i < entries; ++i)
    charts.push_back(Json{{"label", fmt::format("chart-{:04}-{}", i, std::string(40, 'x'))},
                          {"title", fmt::format("Quarterly revenue by region, chart {}", i)},
                          {"hidden", false}});
  return Json{{"tick", tick}, {"charts", std::move(charts)}};
}

TEST(ShellRecords, AWindowsEventLogIsBoundedInBytesAndKeepsTheNewest) {
  Shell shell;
  shell.open("main");
  const ShellScript script(shell.handle());
  const std::size_t before = heap_in_use();
  // 1,000 events of ~25 KiB each: kept whole, they would hold 25 MB.
  for (int tick = 0; tick < 1000; ++tick) ASSERT_TRUE(shell.handle().emit_to("main", "status", status_record(100, tick)));
  const std::size_t held = heap_in_use() - before;
  if (before == 0) GTEST_SKIP() << "this allocator reports no heap in use";
  EXPECT_LT(held, 1024u * 1024) << "the event log of one window holds " << held << " bytes";
  const auto log = script.event_log("main");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().second["tick"], 999);

  // Small events: the last several hundred, in order, never more than 1,000.
  for (int i = 0; i < 1500; ++i) ASSERT_TRUE(shell.handle().emit_to("main", "ping", Json{{"n", i}}));
  const auto small = script.event_log("main");
  ASSERT_GE(small.size(), 500u);
  ASSERT_LE(small.size(), 1000u);
  for (std::size_t i = 0; i < small.size(); ++i) ASSERT_EQ(small[i].second["n"], 1500 - small.size() + i);
}

TEST(ShellRecords, ABroadcastIsHeldOnceForEveryWindowItReached) {
  Shell shell;
  constexpr int kWindows = 100;
  for (int i = 0; i < kWindows; ++i) shell.open(fmt::format("chart-{}", i));
  const ShellScript script(shell.handle());
  const std::size_t before = heap_in_use();
  // Each record ~25 KiB: one copy per window and broadcast would hold 100 x 20 x 25 KiB = 50 MB.
  for (int tick = 0; tick < 20; ++tick)
    ASSERT_TRUE(shell.handle().emit_ordered(
        "hub-connection-status", *base::json::parse_ordered(base::json::write(status_record(kWindows, tick)))));
  const std::size_t held = heap_in_use() - before;
  if (before == 0) GTEST_SKIP() << "this allocator reports no heap in use";
  EXPECT_LT(held, 2u * 1024 * 1024) << kWindows << " windows' logs hold " << held << " bytes";
  for (const char* label : {"chart-0", "chart-99"}) {
    const auto log = script.event_log(label);
    ASSERT_FALSE(log.empty()) << label;
    EXPECT_EQ(log.back().first, "hub-connection-status");
    EXPECT_EQ(log.back().second, status_record(kWindows, 19)) << label;
  }
}

TEST(ShellRecords, EvaluatedScriptsAndNoticesAreBoundedAndDroppedWhenNotKept) {
  Shell shell;
  shell.open("main");
  const ShellScript script(shell.handle());
  auto window = shell.handle().window("main");
  ASSERT_TRUE(window);
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(window->eval(fmt::format("apply({}, '{}')", i, std::string(1000, 'y'))));
  auto evals = window->state()->eval_log;
  ASSERT_FALSE(evals.empty());
  std::size_t bytes = 0;
  for (const auto& e : evals) bytes += e.size();
  EXPECT_LE(bytes, 64u * 1024);
  EXPECT_TRUE(evals.back().starts_with("apply(499,"));

  for (int i = 0; i < 1200; ++i) shell.open(fmt::format("popover-{}", i));
  const auto notices = script.notices();
  EXPECT_LE(notices.size(), 1000u);
  EXPECT_EQ(notices.back().label, "popover-1199");

  // Nothing reads them: the shell drops what it kept and keeps nothing more.
  script.keep_logs(false);
  ASSERT_TRUE(shell.handle().emit("status", Json{{"n", 1}}));
  ASSERT_TRUE(window->eval("later()"));
  EXPECT_TRUE(script.event_log("main").empty());
  EXPECT_TRUE(script.notices().empty());
  EXPECT_TRUE(window->state()->eval_log.empty());
}

}  // namespace
}  // namespace pelnor::platform
