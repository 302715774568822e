#include "testing/fake_hub.h"

#include "testing/files.h"

namespace pelnor::testing {

FakeHub::FakeHub() { answer("/mcp/port", 200, "{\"port\":0}"); }

void FakeHub::publish(const std::filesystem::path& home) const {
  std::filesystem::create_directories(home);
  write_bytes(home / "mcp-port", std::to_string(port()) + "\n");
}

void FakeHub::publish_token(const std::filesystem::path& home, std::string_view token) const {
  std::filesystem::create_directories(home);
  write_bytes(home / "mcp-token", std::string(token));
}

void FakeHub::answer(std::string path, int status, std::string body) {
  server_.script("*", std::move(path), FakeAccountService::Script{.status = status, .body = std::move(body)});
}

}  // namespace pelnor::testing
