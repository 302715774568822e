#include "api/mcp_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>

#include "api/bridge_access.h"
#include "api/server.h"
#include "api/tls_listener.h"
#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "app/write_call_off.h"
#include "base/fs.h"
#include "base/text.h"
#include "platform/shell/app.h"
#include "platform/shell/stop_hold.h"
#include "windows/app_state.h"

namespace pelnor::api {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long before a stop's bound the deck writes are called off: the time their requests take
// to be answered once they gave up.
constexpr std::chrono::milliseconds kWriteCallOffLead = 1000ms;
// How long after a write ended the stop still waits for its answer, past its bound.
constexpr std::chrono::milliseconds kWriteAnswerGrace = 1000ms;

// A bound, listening IPv4 loopback socket (never SO_REUSEPORT), or the system's error text.
base::Result<int> bind_loopback(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::fail(base::errno_text(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    int err = errno;
    ::close(fd);
    return base::fail(base::errno_text(err));
  }
  return fd;
}

base::Result<std::uint16_t> local_port(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return base::fail(base::errno_text(errno));
  return ntohs(addr.sin_port);
}

// The port file through an atomic replace: a reader sees the old port or the new one.
base::Status write_port(const fs::path& file, std::uint16_t port) {
  return base::write_file_atomic(file, std::to_string(port) + "\n");
}

}  // namespace

base::Status mcp_port_file_write(const platform::AppHandle& app, std::uint16_t port) {
  const fs::path home = BASE_TRY(product_home_ensure());
  const fs::path file = home / "mcp-port";
  BASE_TRY_CONTEXT(write_port(file, port), "failed to write mcp-port file: ");
  auto path = windows::app_state(app)->mcp_port_path.lock();
  if (!path) return base::fail("failed to lock mcp port path");
  **path = file;
  return {};
}

base::Status mcp_http_serve(const platform::AppHandle& app, HandlerTable handlers) {
  auto state = windows::app_state(app);
  auto router = std::make_shared<const Router>(app, std::move(handlers));
  const std::uint16_t wanted = app::eval_home_override() ? 0 : kMcpFixedPort;
  auto fd = bind_loopback(wanted);
  if (!fd) {
    // Whatever went wrong, a port the system assigns will do; nothing is logged.
    fd = bind_loopback(0);
    if (!fd) return base::fail("failed to bind MCP http server: " + fd.error());
  }
  base::UniqueFd listener(*fd);  // closed on every failure below: no request is ever served
  const std::uint16_t port = BASE_TRY_CONTEXT(local_port(listener.get()), "failed to get MCP server port: ");
  // The tokens come first: a client that finds the port file finds the token it needs.
  BASE_TRY_VOID(browser_bridge_token_ensure(*state));
  BASE_TRY_VOID(mcp_token_ensure());
  BASE_TRY_VOID(mcp_port_file_write(app, port));
  state->mcp_port.store(port);
  // A stop of the Hub lets the requests being handled finish and be answered first. Near the
  // stop's bound the deck writes not yet begun are called off, so that their requests are
  // answered "not written" within it; one under way is waited for past the bound, and answered.
  auto stop_began = std::make_shared<std::atomic<std::int64_t>>(0);
  app.on_stop(
      [router, stop_began] {
        stop_began->store(std::chrono::steady_clock::now().time_since_epoch().count());
        router->stop().begin();
      },
      [router, stop_began] {
        const auto since = std::chrono::steady_clock::now() -
                           std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(stop_began->load()));
        if (since >= platform::kStopDrainLimit - kWriteCallOffLead) app::write_call_off().call_off();
        return router->stop().idle();
      });
  platform::on_stop_holding(app, [] { return app::write_call_off().busy(kWriteAnswerGrace); });
  pptx_tls_bridge_start(app, router);
  api_serve_plain(app::hub_runtime().async(), listener.release(), std::move(router));
  return {};
}

base::Result<std::uint16_t> api_listen_loopback(std::shared_ptr<const Router> router, ServerLimits limits) {
  base::UniqueFd listener(BASE_TRY(bind_loopback(0)));
  const std::uint16_t port = BASE_TRY(local_port(listener.get()));
  api_serve_plain(app::hub_runtime().async(), listener.release(), std::move(router), limits);
  return port;
}

std::optional<std::uint16_t> mcp_port_file_read(const fs::path& file) {
  auto bytes = base::read_file_bounded(file, 4096);
  if (!bytes || !base::is_valid_utf8(*bytes)) return std::nullopt;
  std::string_view v = base::trim(*bytes);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::uint32_t port = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

bool mcp_port_file_refresh(const platform::AppHandle& app) {
  auto state = windows::app_state(app);
  const std::uint16_t port = state->mcp_port.load();
  if (port == 0) return false;
  auto home = app::product_home_dir();
  if (!home) return false;
  const fs::path file = *home / "mcp-port";
  if (mcp_port_file_read(file) == port) return false;
  (void)product_home_ensure();
  if (!write_port(file, port)) return false;
  mcp_debug_log(fmt::format("republished mcp-port ({}) — the file was missing or stale", port));
  return true;
}

void mcp_port_file_task(platform::AppHandle app) {
  using namespace std::chrono_literals;
  app::HubRuntime& runtime = app::hub_runtime();
  while (runtime.sleep(5s)) (void)mcp_port_file_refresh(app);
}

void port_file_remove_on_exit(const platform::AppHandle& app) {
  auto state = app.try_state<windows::AppState>();
  if (!state) return;
  const std::uint16_t port = state->mcp_port.load();
  std::optional<fs::path> file;
  {
    auto path = state->mcp_port_path.lock();
    if (!path) return;
    file = std::exchange(**path, std::nullopt);
  }
  if (!file) return;
  auto named = mcp_port_file_read(*file);
  if (named && *named != port) return;  // another instance's port now
  std::error_code ec;
  fs::remove(*file, ec);
}

}  // namespace pelnor::api
