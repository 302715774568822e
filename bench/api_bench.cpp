// Small authenticated POSTs through the local API's guards, body reading and JSON parsing to an
// echoing handler, over loopback connections kept open: requests per second ("items_per_second").
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "api/bridge_access.h"
#include "api/mcp_http.h"
#include "api/replies.h"
#include "api/router.h"
#include "platform/shell/app.h"
#include "testing/temp_home.h"
#include "windows/app_state.h"

namespace {

using namespace pelnor;

// An evaluation home with the token made, and a listener whose handlers echo their body.
struct Server {
  Server() {
    auto built = platform::Builder().manage(windows::app_state_new()).build(platform::AppContext{});
    if (!built) return;
    app.emplace(std::move(*built));
    token = api::mcp_token_ensure().value_or("");
    api::HandlerTable handlers;
    for (const api::Route& r : api::route_table()) {
      handlers[std::string(r.handler)] = [](api::ApiCall call) -> base::Task<api::Reply> {
        co_return api::json_response(base::json::Json{{"echo", std::move(call.body)}});
      };
    }
    auto listening = api::api_listen_loopback(std::make_shared<const api::Router>(app->handle(), std::move(handlers)));
    if (listening) port = *listening;
  }
  testing::TempHome home;
  std::optional<platform::App> app;
  std::string token;
  std::uint16_t port = 0;
};

Server& server() {
  static Server s;
  return s;
}

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads one answer whose body is `Content-Length` bytes; false when the connection broke.
bool read_answer(int fd, std::string& buf) {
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
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
  }
}

void BM_AuthenticatedSmallPost(benchmark::State& state) {
  Server& s = server();
  if (s.port == 0) {
    state.SkipWithError("no server");
    return;
  }
  const std::string body = R"({"window_label":"chart-1","op":"set_title","args":{"text":"Revenue by quarter"}})";
  const std::string request = "POST /mcp/op HTTP/1.1\r\nHost: 127.0.0.1:5847\r\nX-Halvestrom-Token: " + s.token +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
  const int fd = connect_to(s.port);
  std::string buf;
  for (auto _ : state) {
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
        !read_answer(fd, buf)) {
      state.SkipWithError("request failed");
      break;
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AuthenticatedSmallPost)->UseRealTime();
BENCHMARK(BM_AuthenticatedSmallPost)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
