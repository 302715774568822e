#pragma once
// A Hub's local API as the MCP side sees it, on loopback for tests: GET /mcp/port answers 200
// (or what a test scripts), every request is logged with its headers and body, and the port
// (and optionally a token) is published in the product home like the real Hub does.
#include <filesystem>
#include <string>
#include <string_view>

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
  std::size_t count(std::string_view path) const { return server_.count(path); }
  std::vector<FakeAccountService::Request> requests() const { return server_.requests(); }

 private:
  FakeAccountService server_;
};

}  // namespace pelnor::testing
