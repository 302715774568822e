#pragma once
// A Hub's local API as the MCP side sees it, on loopback for tests: GET /mcp/port answers 200
// (or what a test scripts), every request is logged with its headers and body, and the port
// (and optionally a token) is published in the product home like the real Hub does.
// A request gets the next reply queued for its method and path, else the path's script, else
// 404 with a blank body. With a required token, requests without it get 401 as the real Hub
// gives it (the port route and the add-in and extension routes need none).
#include <filesystem>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"

#include "testing/fake_account_service.h"

namespace pelnor::testing {

class FakeHub {
 public:
  FakeHub();
  int port() const { return server_.port(); }
  FakeAccountService& server() { return server_; }

  // Writes "<port>\n" to "mcp-port" (and the token to "mcp-token") in `home`.
  void publish(const std::filesystem::path& home) const;
  void publish_token(const std::filesystem::path& home, std::string_view token) const;

  // Scripts one route (any method).
  void answer(std::string path, int status, std::string body = "{}");
  void answer(std::string path, FakeAccountService::Script script);
  // Queues one reply for a method ("*" for any) and path, used before the path's script.
  void enqueue(std::string method, std::string path, int status, std::string body);
  void enqueue(std::string method, std::string path, FakeAccountService::Script script);
  // Queues POST replies of JSON values, in order.
  void enqueue_json(std::string path, const std::vector<base::json::Json>& replies);

  // From now on every request but the exempt ones must carry this token, as the real Hub asks.
  void require_token(std::string token);

  // The logged requests to one path, in order.
  std::vector<FakeAccountService::Request> requests_to(std::string_view path) const;
  bool no_request_to(std::string_view path) const { return count(path) == 0; }
  // The JSON bodies of the requests to one path (null for a body that is not JSON).
  std::vector<base::json::Json> bodies_to(std::string_view path) const;
  std::size_t count(std::string_view path) const { return server_.count(path); }
  std::vector<FakeAccountService::Request> requests() const { return server_.requests(); }

 private:
  FakeAccountService server_;
};

}  // namespace pelnor::testing
