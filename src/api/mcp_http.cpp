#include "api/mcp_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/text.h"
#include "windows/app_state.h"

namespace pelnor::api {
namespace {

namespace fs = std::filesystem;


// A bound, listening IPv4 socket, or the system's error text.
base::Result<int> bind_loopback(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::fail(base::errno_text(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
    int err = errno;
    ::close(fd);
    return base::fail(base::errno_text(err));
  }
  return fd;
}

base::Status write_port(const fs::path& file, std::uint16_t port) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << port << '\n';
  out.flush();
  if (!out) return base::fail(base::errno_text(errno));
  return {};
}

// Answers every request 404 until the runtime stops.
void serve(int fd) {
  app::HubRuntime& runtime = app::hub_runtime();
  static constexpr char kNotFound[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  while (!runtime.stopping()) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, 200);
    if (ready <= 0) continue;
    int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    // Read what the request sent at once, then answer; the routes come with the local API.
    char buf[4096];
    pollfd c{conn, POLLIN, 0};
    if (::poll(&c, 1, 1000) > 0) (void)::recv(conn, buf, sizeof buf, 0);
    (void)::send(conn, kNotFound, sizeof kNotFound - 1, MSG_NOSIGNAL);
    ::close(conn);
  }
  ::close(fd);
}

}  // namespace

std::optional<std::uint16_t> mcp_port_file_read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (!base::is_valid_utf8(text)) return std::nullopt;
  std::string_view v = base::trim(text);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::uint32_t port = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return std::nullopt;
  }
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

base::Status mcp_http_serve(const platform::AppHandle& app) {
  auto state = windows::app_state(app);
  const std::uint16_t wanted = app::eval_home_override() ? 0 : kMcpFixedPort;
  auto fd = bind_loopback(wanted);
  if (!fd) {
    // Whatever went wrong, a port the system assigns will do.
    fd = bind_loopback(0);
    if (!fd) return base::fail("failed to bind MCP http server: " + fd.error());
  }
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(*fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::string err = base::errno_text(errno);
    ::close(*fd);
    return base::fail("failed to get MCP server port: " + err);
  }
  const std::uint16_t port = ntohs(addr.sin_port);

  auto fail_closed = [&](std::string message) -> base::Status {
    ::close(*fd);
    return base::fail(std::move(message));
  };
  auto home = app::product_home_dir();
  if (!home) return fail_closed(home.error());
  std::error_code ec;
  fs::create_directories(*home, ec);
  if (ec) return fail_closed("failed to create ~/.halvestrom: " + ec.message());
  const fs::path file = *home / "mcp-port";
  if (auto written = write_port(file, port); !written) {
    return fail_closed("failed to write mcp-port file: " + written.error());
  }
  {
    auto path = state->mcp_port_path.lock();
    if (!path) return fail_closed("failed to lock mcp port path");
    **path = file;
  }
  state->mcp_port.store(port);
  const int listener = *fd;
  app::hub_runtime().spawn([listener] { serve(listener); });
  return {};
}

bool mcp_port_file_refresh(const platform::AppHandle& app) {
  auto state = windows::app_state(app);
  const std::uint16_t port = state->mcp_port.load();
  if (port == 0) return false;
  auto home = app::product_home_dir();
  if (!home) return false;
  const fs::path file = *home / "mcp-port";
  if (mcp_port_file_read(file) == port) return false;
  std::error_code ec;
  fs::create_directories(*home, ec);
  return write_port(file, port).has_value();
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
