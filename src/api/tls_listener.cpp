/*
 * Runs the add-in's TLS endpoint as one chain of steps: find a certificate pair, load it, take a
 * loopback port, then accept until the listener ends. pptx_tls_bridge_start() reads the
 * environment and spawns pptx_tls_bridge_serve(), which awaits the steps in order and returns at
 * the first one that fails. Failures go through pptx_tls_bridge_status_text(), which shares the
 * pptx_tls_status field of AppState with the serving task: a failure sets it, a successful bind
 * clears it.
 */
#include "api/tls_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "api/bridge_access.h"
#include "api/server.h"
#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/text.h"
#include "windows/app_state.h"

namespace pelnor::api {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kPemCap = 1024 * 1024;

// Copies the bytes without checking their encoding, so a certificate path need not be UTF-8; the
// port reader checks that itself. A variable set to empty text counts as set.
std::optional<std::string> env_value(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return std::nullopt;
  return std::string(raw);
}

// With the error_code overload a folder that cannot be examined reads as absent instead of
// throwing.
bool both_exist(const fs::path& dir) {
  std::error_code ec;
  return fs::exists(dir / "localhost.crt", ec) && fs::exists(dir / "localhost.key", ec);
}

std::string ports_text(const std::vector<std::uint16_t>& ports) {
  std::string out;
  for (std::uint16_t p : ports) {
    if (!out.empty()) out += ", ";
    out += std::to_string(p);
  }
  return out;
}

// The last return also serves "listener-stopped", so a new reason needs its own line here or it
// will read as a stopped bridge.
std::string_view user_text(std::string_view reason) {
  if (reason == "missing-cert") return "secure certificate missing";
  if (reason == "cert-load-failed") return "secure certificate invalid";
  if (reason == "port-unavailable") return "local bridge ports busy";
  return "secure bridge stopped";
}

}  // namespace

std::vector<std::uint16_t> pptx_tls_candidate_ports() {
  if (auto v = env_value("HALVESTROM_PPTX_TLS_PORT"); v && base::is_valid_utf8(*v)) {
    std::string_view digits = *v;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint32_t port = 0;
    bool ok = !digits.empty();
    for (char c : digits) {
      // The bound is tested after each digit, so the 32-bit value cannot wrap: the largest step is
      // 65535 * 10 + 9 = 655359. "70000" fails at its fifth digit, while "+5900" gives 5900.
      if (c < '0' || c > '9' || (port = port * 10 + static_cast<std::uint32_t>(c - '0')) > 65535) {
        ok = false;
        break;
      }
    }
    // A given port is the sole candidate; the default range is not tried after it.
    if (ok) return {static_cast<std::uint16_t>(port)};
  }
  return {5848, 5849, 5850, 5851, 5852};
}

std::optional<CertificatePaths> pptx_tls_certificate_paths() {
  auto cert = env_value("HALVESTROM_PPTX_TLS_CERT");
  auto key = env_value("HALVESTROM_PPTX_TLS_KEY");
  // Existence is not tested here or for the home folder pair, so a wrong override is reported as
  // missing-cert by the serving task rather than replaced by another pair. One variable without
  // the other is ignored.
  if (cert && key) return CertificatePaths{*cert, *key};
  if (auto data = app::app_data_dir(); data && both_exist(*data / "pptx-bridge")) {
    return CertificatePaths{*data / "pptx-bridge" / "localhost.crt", *data / "pptx-bridge" / "localhost.key"};
  }
  auto home = app::user_home_dir();
  if (!home) return std::nullopt;
  const fs::path dir = *home / ".office-addin-dev-certs";
  return CertificatePaths{dir / "localhost.crt", dir / "localhost.key"};
}

// On success the caller owns the open descriptor; a candidate that fails at a later step has its
// socket closed before the next is tried.
std::optional<BoundPort> pptx_tls_port_bind(const std::vector<std::uint16_t>& ports) {
  for (std::uint16_t port : ports) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int flags = ::fcntl(fd, F_GETFL);
    // The order matters: listen() needs the bound socket, and the flags are checked before
    // O_NONBLOCK is added, since a failed F_GETFL gives -1, which is no valid flag set.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0 || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
      ::close(fd);
      continue;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    // Candidate 0 lets the system choose a free port, so the real number has to be read back from
    // the socket. Should that fail, the requested number stands.
    const std::uint16_t actual = ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0 ? ntohs(bound.sin_port) : port;
    return BoundPort{fd, actual};
  }
  return std::nullopt;
}

void pptx_tls_bridge_status_text(const platform::AppHandle& app, std::string_view reason, std::string_view detail) {
  mcp_debug_log(fmt::format("pptx TLS bridge unavailable ({}): {}", reason, detail));
  // The status holds the short user text, while the detail goes to the debug log and the
  // broadcast.
  if (auto state = app.try_state<windows::AppState>()) {
    if (auto status = state->pptx_tls_status.lock()) **status = std::string(user_text(reason));
  }
  (void)app.emit("pptx-bridge-unavailable", base::json::Json{{"detail", std::string(detail)}, {"reason", std::string(reason)}});
}

// The parameters are taken by value because the coroutine outlives pptx_tls_bridge_start(), whose
// locals are gone while this is suspended.
base::Task<void> pptx_tls_bridge_serve(platform::AppHandle app, std::optional<CertificatePaths> paths,
                                       std::vector<std::uint16_t> ports, std::shared_ptr<const Router> router) {
  const fs::path cert = paths ? paths->cert : fs::path("$HOME/.office-addin-dev-certs/localhost.crt");
  std::error_code ec;
  // The test for no paths comes first, as the two after it dereference them. In that case the
  // message shows the literal "$HOME" text set above.
  if (!paths || !fs::exists(paths->cert, ec) || !fs::exists(paths->key, ec)) {
    pptx_tls_bridge_status_text(app, "missing-cert",
                                "secure loopback certificate not found at " + base::path_text(cert) +
                                    " (development: run scripts/dev-cert.sh to make a loopback certificate)");
    co_return;
  }
  base::Runtime& runtime = app::hub_runtime().async();
  // Made before it is awaited: g++ 12 may destroy the temporaries of a co_await expression twice.
  auto loading = runtime.run_blocking([paths]() -> base::Result<std::shared_ptr<TlsConfig>> {
    const std::string cert_pem = BASE_TRY(base::read_file(paths->cert, kPemCap));
    const std::string key_pem = BASE_TRY(base::read_file(paths->key, kPemCap));
    return tls_config_from_pem(cert_pem, key_pem);
  });
  auto config = co_await std::move(loading);
  if (!config) {
    pptx_tls_bridge_status_text(app, "cert-load-failed", config.error());
    co_return;
  }
  // Binding comes after the certificate has loaded, so a bad certificate never occupies a port.
  auto bound = pptx_tls_port_bind(ports);
  if (!bound) {
    pptx_tls_bridge_status_text(app, "port-unavailable", "every candidate port is in use (" + ports_text(ports) + ")");
    co_return;
  }
  if (auto state = app.try_state<windows::AppState>()) {
    if (auto status = state->pptx_tls_status.lock()) (*status)->reset();
  }
  mcp_debug_log(fmt::format("pptx TLS bridge listening on https://localhost:{}", bound->port));
  // The descriptor passes to api_serve_tls(), which closes it; nothing here may use it afterwards.
  auto serving = api_serve_tls(bound->fd, std::move(*config), std::move(router));
  const std::optional<std::string> stopped = co_await std::move(serving);
  if (stopped) pptx_tls_bridge_status_text(app, "listener-stopped", *stopped);
}

void pptx_tls_bridge_start(const platform::AppHandle& app, std::shared_ptr<const Router> router) {
  if (app::eval_home_override()) return;
  auto task = pptx_tls_bridge_serve(app, pptx_tls_certificate_paths(), pptx_tls_candidate_ports(), std::move(router));
  app::hub_runtime().async().spawn(std::move(task), "mcp_http");
}

}  // namespace pelnor::api
