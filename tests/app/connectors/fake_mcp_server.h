#pragma once
// A connector server on the fake account service: answers POSTs to one path by a test's
// function of the JSON-RPC message, and a ready-made MCP server (initialize, the initialized
// notification, tools/list in pages) that tests bend through its fields.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "testing/fake_account_service.h"

namespace pelnor::connectors_test {

using Reply = testing::FakeAccountService::Reply;
using Request = testing::FakeAccountService::Request;

inline void serve_path(testing::FakeAccountService& fake, std::string path,
                       std::function<Reply(const Request&, const base::json::Json&)> answer) {
  fake.add_handler([path = std::move(path), answer = std::move(answer)](const Request& r) -> std::optional<Reply> {
    if (r.path != path) return std::nullopt;
    auto message = base::json::parse(r.body);
    return answer(r, message ? *message : base::json::Json());
  });
}

struct FakeMcpServer {
  std::mutex mutex;
  int pages = 1;          // pages of tools/list; every page but the last names a next cursor
  bool endless = false;   // every page names a next cursor
  int fail_on_page = 0;   // this page answers a JSON-RPC error
  bool unauthorized_list = false;
  std::string session_id = "s-1";
  int list_requests = 0;

  static base::json::Json result(const base::json::Json& message, base::json::Json result) {
    return base::json::Json{{"jsonrpc", "2.0"}, {"id", message.value("id", base::json::Json())}, {"result", result}};
  }

  void install(testing::FakeAccountService& fake, std::string path = "/mcp") {
    serve_path(fake, std::move(path), [this](const Request&, const base::json::Json& m) -> Reply {
      std::lock_guard l(mutex);
      const std::string method = m.value("method", "");
      std::vector<std::pair<std::string, std::string>> headers{{"Mcp-Session-Id", session_id}};
      if (method == "initialize")
        return Reply(200, base::json::write(result(m, {{"protocolVersion", "2025-06-18"}, {"capabilities", base::json::Json::object()}})),
                     "application/json", headers);
      if (method == "notifications/initialized") return Reply(202, "", "application/json", headers);
      if (method == "tools/list") {
        const int page = ++list_requests;
        if (unauthorized_list) return Reply(401, "", "application/json");
        if (page == fail_on_page)
          return Reply(200, base::json::write(base::json::Json{{"jsonrpc", "2.0"}, {"id", m.value("id", base::json::Json())}, {"error", {{"code", -32000}, {"message", "page failed"}}}}));
        base::json::Json r{{"tools", base::json::Json::array({{{"name", "tool-" + std::to_string(page)}}})}};
        if (endless || page < pages) r["nextCursor"] = "c" + std::to_string(page);
        return Reply(200, base::json::write(result(m, r)), "application/json", headers);
      }
      return Reply(200, base::json::write(result(m, base::json::Json::object())));
    });
  }
};

}  // namespace pelnor::connectors_test
