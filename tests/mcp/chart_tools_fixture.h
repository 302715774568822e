#pragma once
// The chart tools against the fake Hub: a product home in evaluation mode with auto-launch
// off, the fake Hub's port published in it, and one call of the dispatcher (or of a body).
#include <gtest/gtest.h>

#include "mcp/hub_client.h"
#include "mcp/tools/chart_dispatch.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::tools::test {

using base::json::Json;

inline Json parse(std::string_view text) { return base::json::parse(text).value(); }

class ChartToolsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    home_.env().unset("HALVESTROM_ENV");
    home_.env().unset("HALVESTROM_HUB_ENV");
    hub_.publish(home_.home());
  }

  ChartToolOutcome call(std::string name, Json arguments = Json::object()) {
    return rt_.block_on(mcp_dispatch_chart_tool(*client_, std::move(name), std::move(arguments)));
  }
  // Arguments as JSON text.
  ChartToolOutcome call(std::string name, const char* arguments) { return call(std::move(name), parse(arguments)); }
  ChartToolOutcome call(std::string name, const std::string& arguments) { return call(std::move(name), parse(arguments)); }

  // The JSON bodies posted to a route, in order.
  std::vector<Json> bodies(std::string_view path) const { return hub_.bodies_to(path); }
  // The path-and-query of each request to a route, in order.
  std::vector<std::string> targets(std::string_view path) const {
    std::vector<std::string> out;
    for (const auto& r : hub_.requests_to(path)) out.push_back(r.target);
    return out;
  }
  // Every request after the port probes, as "METHOD target".
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    for (const auto& r : hub_.requests()) {
      if (r.path != "/mcp/port") out.push_back(r.method + " " + r.target);
    }
    return out;
  }
  void reply(std::string method, std::string path, std::string body, int status = 200) {
    hub_.enqueue(std::move(method), std::move(path), status, std::move(body));
  }

  testing::TempHome home_;
  testing::FakeHub hub_;
  base::Runtime rt_;
  std::unique_ptr<HubClient> client_ = hub_client_new(rt_);
};

}  // namespace pelnor::mcp::tools::test
