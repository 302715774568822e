// The real executable as an MCP adapter against the fake Hub: create_chart then
// export_chart_png, with the texts the assistant reads and the Hub requests in their order.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

#include "base/fs.h"
#include "base/json.h"
#include "platform/child_process.h"
#include "tests/e2e/adapter_run.h"
#include "testing/fake_hub.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

using e2e::AdapterRun;
using e2e::run_adapter;

using e2e::call_line;

// The result text of the reply with `id`, without the router's elapsed-time line.
std::string result_text(const std::string& out, int id) {
  // Walks the output one line at a time, parsing each line as its own JSON message. The first
  // message with the wanted id ends the walk, so a later one with the same id is not looked at.
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    // The last line may lack a newline: `end` is then npos and the rest of the output is taken. A
    // line that does not parse is passed over.
    auto reply = base::json::parse(out.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // A message without an id counts as -1, so it matches no id the test asks for.
    if (reply && reply->value("id", -1) == id) {
      const std::string text = (*reply)["result"]["content"][0]["text"];
      // The elapsed time differs from run to run, so "\nduration_ms: 12" at the end is cut to let
      // the rest be compared exactly.
      return std::regex_replace(text, std::regex("\nduration_ms: [0-9]+$"), "");
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // A missing reply becomes readable text, so the comparison in the test fails with the id in its
  // message.
  return "<no reply " + std::to_string(id) + ">";
}

TEST(ChartToolsE2e, CreateThenExport) {
  testing::TempDir home;
  testing::FakeHub hub;
  hub.publish(home.path());
  hub.answer("/mcp/chart_templates/resolve", 200, R"({"ok":true})");
  hub.answer("/mcp/create_async", 200, R"({"window_label":"chart-e2e"})");
  hub.answer("/mcp/wait_ready", 200, R"({"reason":"settled"})");
  hub.answer("/mcp/op", 200, R"({"ok":true,"details":null})");
  hub.answer("/mcp/export_png", 200, R"({"ok":true,"png_path":"/tmp/chart-e2e.png","width":1600,"height":900})");

  // The type is upper case on purpose: the request to /mcp/op is expected to carry "pie".
  const Json chart = base::json::parse(R"({"type":"PIE","categories":["A","B"],"series":[{"name":"S","values":[1,2]}]})").value();
  const std::string input =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})"
      "\n" +
      call_line(2, "create_chart", chart) + call_line(3, "export_chart_png", Json{{"chart_ref", "chart-e2e"}});
  const AdapterRun run = run_adapter(home.path(), input);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(result_text(run.out, 2),
            "chart_ref: chart-e2e\nwindow_label: chart-e2e\nsurface: hub\nstatus: unsaved\nready: true");
  EXPECT_EQ(result_text(run.out, 3),
            "chart_ref: chart-e2e\nstatus: exported\npng_path: /tmp/chart-e2e.png\nwidth: 1600\nheight: 900");

  std::vector<std::string> chart_requests;
  // The filter compares the path alone, while the list keeps the target with its query, so the
  // timeouts are checked too.
  for (const auto& r : hub.requests()) {
    if (r.path == "/mcp/port" || r.path == "/mcp/client_seen") continue;
    chart_requests.push_back(r.method + " " + r.target);
  }
  // The order matters: the window is waited for before the chart is sent, for up to 20000 ms, and
  // again before the export, for up to 5000 ms.
  EXPECT_EQ(chart_requests, (std::vector<std::string>{
                                "POST /mcp/chart_templates/resolve", "POST /mcp/create_async",
                                "GET /mcp/wait_ready?window_label=chart-e2e&timeout_ms=20000", "POST /mcp/op",
                                "GET /mcp/wait_ready?window_label=chart-e2e&timeout_ms=5000", "POST /mcp/export_png"}));
  const auto ops = hub.bodies_to("/mcp/op");
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]["op"], "create");
  EXPECT_EQ(ops[0]["args"]["type"], "pie");
  // Compared as a whole object: the chart_ref goes out as window_label and no other field may join
  // it.
  EXPECT_EQ(hub.bodies_to("/mcp/export_png").at(0), (Json{{"window_label", "chart-e2e"}}));
}

}  // namespace
}  // namespace pelnor
