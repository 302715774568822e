// POST /mcp/file/charts through the local API's guards and the route, for a Google Slides deck of
// 200 pictures (every other one a chart, ten with an open session) read from a scripted target:
// one answer per iteration over a kept-open loopback connection.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "api/bridge_access.h"
#include "api/handlers/chart_handlers.h"
#include "api/handlers/file_services.h"
#include "api/mcp_http.h"
#include "api/router.h"
#include "platform/shell/app.h"
#include "testing/temp_home.h"
#include "windows/app_state.h"

namespace {

using namespace pelnor;
using base::json::Json;

constexpr int kPictures = 200;

api::handlers::DeckPictures deck_of_pictures() {
  api::handlers::DeckPictures deck;
  deck.title = "Bench deck";
  deck.slides = kPictures / 4;
  for (int i = 0; i < kPictures; ++i) {
    const std::string slide = "s" + std::to_string(i / 4);
    const std::string image = "img" + std::to_string(i);
    deck.items.push_back({slide, Json{{"chart_ref", "gslides:deck/" + slide + "/" + image},
                                      {"editable", i % 2 == 0},
                                      {"name", image},
                                      {"payload", i % 2 == 0 ? "png" : "none"},
                                      {"shape_id", image},
                                      {"slide", i / 4 + 1},
                                      {"slide_id", slide}}});
  }
  return deck;
}

struct Server {
  Server() {
    auto built = platform::Builder().manage(windows::app_state_new()).build(platform::AppContext{});
    if (!built) return;
    app.emplace(std::move(*built));
    token = api::mcp_token_ensure().value_or("");
    api::handlers::FileServices services;
    services.deck_pictures = [deck = deck_of_pictures()](platform::AppHandle, std::string) {
      return ready(deck);
    };
    services.gslides.sessions = [] {
      api::handlers::SessionFlags flags;
      for (int i = 0; i < kPictures; i += kPictures / 10) {
        flags["gslides:deck/s" + std::to_string(i / 4) + "/img" + std::to_string(i)] = true;
      }
      return flags;
    };
    api::handlers::file_services_set(std::move(services));
    auto router = std::make_shared<const api::Router>(app->handle(), api::handlers::hub_handlers());
    if (auto listening = api::api_listen_loopback(router)) port = *listening;
  }
  static base::Task<api::ApiResult<api::handlers::DeckPictures>> ready(api::handlers::DeckPictures deck) {
    co_return deck;
  }
  testing::TempHome home;
  std::optional<platform::App> app;
  std::string token;
  std::uint16_t port = 0;
};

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

// Reads one answer whose body is `Content-Length` bytes; false when it broke or was no 200.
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
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
  }
}

void BM_FileChartsOfA200PictureDeck(benchmark::State& state) {
  static Server s;
  if (s.port == 0) {
    state.SkipWithError("no server");
    return;
  }
  const std::string body = R"({"presentation_url":"gslides:deck"})";
  const std::string request = "POST /mcp/file/charts HTTP/1.1\r\nHost: 127.0.0.1:5847\r\nX-Halvestrom-Token: " +
                              s.token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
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
}
BENCHMARK(BM_FileChartsOfA200PictureDeck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
