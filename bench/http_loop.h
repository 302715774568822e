#pragma once
// The local API on a loopback port of an evaluation home, and one POST sent again and again over
// a kept-open connection to it, each answer read whole before the next request goes: what the
// HTTP benches time.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/bridge_access.h"
#include "api/mcp_http.h"
#include "api/router.h"
#include "platform/shell/app.h"
#include "testing/loopback_connect.h"
#include "testing/temp_home.h"
#include "windows/app_state.h"

namespace pelnor::bench_http {

// An evaluation home with the API token made, and a loopback listener serving the handlers
// that `handlers` gives once the application is built; port 0 when it could not start.
struct LoopbackApi {
  explicit LoopbackApi(const std::function<api::HandlerTable()>& handlers) {
    auto built = platform::Builder().manage(windows::app_state_new()).build(platform::AppContext{});
    if (!built) return;
    app.emplace(std::move(*built));
    token = api::mcp_token_ensure().value_or("");
    auto router = std::make_shared<const api::Router>(app->handle(), handlers());
    if (auto listening = api::api_listen_loopback(router)) port = *listening;
  }
  testing::TempHome home;
  std::optional<platform::App> app;
  std::string token;
  std::uint16_t port = 0;
};

// A POST of a JSON body with the API token.
inline std::string post_request(const std::string& target, const std::string& token, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:5847\r\nX-Halvestrom-Token: " + token +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Reads one answer whose body is `Content-Length` bytes; false when it broke or was no 200.
inline bool read_answer(int fd, std::string& buf) {
  for (;;) {
    const auto end = buf.find("\r\n\r\n");
    if (end != std::string::npos) {
      const auto at = buf.find("Content-Length: ");
      const std::size_t length = at < end ? std::stoul(buf.substr(at + 16)) : 0;
      if (buf.size() >= end + 4 + length) {
        const bool ok = buf.compare(0, 12, "HTTP/1.1 200") == 0;
        buf.erase(0, end + 4 + length);
        return ok;
      }
    }
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
  }
}

// One exchange of `request` per iteration; the run is skipped with an error when one fails.
inline void exchange_each_iteration(benchmark::State& state, std::uint16_t port, const std::string& request) {
  const int fd = testing::connect_loopback(port);
  std::string buf;
  for (auto _ : state) {
    if (fd < 0 || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
        !read_answer(fd, buf)) {
      state.SkipWithError("request failed");
      break;
    }
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace pelnor::bench_http
