#pragma once
// update_presentation's tests against the fake Hub: chart windows whose page builds the chart
// data from what "create" was given (a recipe alone gives its worked example), the chart
// template and readiness routes answered, and the request log without the port probes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/mcp/chart_tools_fixture.h"

namespace pelnor::mcp::tools::test {

// The Hub's chart windows as the tools see them: "create_async" opens "chart-<n>", "create"
// keeps the chart it was given, "get_chart_data" answers a table built from it unless a reply was
// set for the window, every other operation is applied, "close" closes, and /mcp/windows lists
// the windows open.
class FakeChartPages {
 public:
  explicit FakeChartPages(testing::FakeAccountService& service);
  // What "get_chart_data" answers for one window (the whole reply body).
  void data_reply(const std::string& label, Json reply);
  // The label create_async hands out next, as it stands (blanks included).
  void next_label(std::string label);
  // Operations whose name is given fail with 500.
  void fail_op(std::string op);
  // What operations of this name answer as their warnings (what the page says it drew instead).
  void warn_on(std::string op, std::vector<std::string> warnings);

  // The table a page builds: the header row with the series names, one row per category.
  static Json table_of(const Json& spec);

 private:
  using Reply = testing::FakeAccountService::Reply;
  struct State;
  std::shared_ptr<State> state_;
};

class UpdateFixture : public ChartToolsFixture {
 protected:
  std::uint16_t port() const { return static_cast<std::uint16_t>(hub_.port()); }
  // The Hub client's text for a refusal with a body.
  static std::string http_error(int status, std::string_view path, std::string_view body);
  // The log as "METHOD path" (queries left out), the template and readiness routes too.
  std::vector<std::string> paths() const;
  // The operations posted to /mcp/op, as "<op> <window_label>".
  std::vector<std::string> ops() const;

  FakeChartPages pages_{hub_.server()};
};

}  // namespace pelnor::mcp::tools::test
