#include "testing/fake_hub.h"

#include <array>

#include "base/crypto.h"
#include "base/text.h"
#include "testing/files.h"

namespace pelnor::testing {

namespace {

using Request = FakeAccountService::Request;

// The routes the real Hub serves without its token.
constexpr std::array<std::string_view, 14> kTokenExempt = {
    "/mcp/port",          "/mcp/pptx/ws",          "/mcp/browser/ws",         "/mcp/pptx/chart",
    "/mcp/pptx/config",   "/mcp/pptx/windows",     "/mcp/browser/chart",      "/mcp/pptx/sessions",
    "/mcp/browser/config", "/mcp/browser/windows", "/mcp/browser/sessions",   "/mcp/browser/export_png",
    "/mcp/pptx/export_upload", "/mcp/browser/export_upload",
};

std::optional<std::string> presented_token(const Request& request) {
  if (auto direct = request.header("x-halvestrom-token")) return direct;
  auto auth = request.header("authorization");
  if (!auth || !auth->starts_with("Bearer ")) return std::nullopt;
  return auth->substr(7);
}

}  // namespace

FakeHub::FakeHub() {
  answer("/mcp/port", 200, "{\"port\":0}");
  server_.set_fallback(FakeAccountService::Reply{404, ""});
}

void FakeHub::answer(std::string path, FakeAccountService::Script script) {
  server_.script("*", std::move(path), std::move(script));
}

void FakeHub::enqueue(std::string method, std::string path, int status, std::string body) {
  enqueue(std::move(method), std::move(path), FakeAccountService::Script{.status = status, .body = std::move(body)});
}

void FakeHub::enqueue(std::string method, std::string path, FakeAccountService::Script script) {
  server_.enqueue(std::move(method), std::move(path), std::move(script));
}

void FakeHub::enqueue_json(std::string path, const std::vector<base::json::Json>& replies) {
  for (const auto& reply : replies) enqueue("POST", path, 200, base::json::write(reply));
}

void FakeHub::require_token(std::string token) {
  server_.set_gate([token = std::move(token)](const Request& request) -> std::optional<FakeAccountService::Reply> {
    for (std::string_view exempt : kTokenExempt) {
      if (request.path == exempt) return std::nullopt;
    }
    const auto presented = presented_token(request);
    if (presented && base::constant_time_equals(base::trim(*presented), token)) return std::nullopt;
    return FakeAccountService::Reply{401, ""};
  });
}

std::vector<Request> FakeHub::requests_to(std::string_view path) const {
  std::vector<Request> out;
  for (auto& r : server_.requests()) {
    if (r.path == path) out.push_back(std::move(r));
  }
  return out;
}

std::vector<base::json::Json> FakeHub::bodies_to(std::string_view path) const {
  std::vector<base::json::Json> out;
  for (const auto& r : requests_to(path)) out.push_back(r.json.value_or(base::json::Json()));
  return out;
}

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
