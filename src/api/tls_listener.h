#pragma once
// The secure listener for the PowerPoint add-in: the local API's router, guards included, over
// TLS on a loopback port of its own. Not run in evaluation mode. Each failure is reported once
// (debug line, the status text in AppState that the bridge status shows, and the broadcast
// "pptx-bridge-unavailable" {reason, detail}) and ends the listener; the plain listener is
// never affected.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/router.h"
#include "base/async.h"
#include "platform/shell/fwd.h"

namespace pelnor::api {

// HALVESTROM_PPTX_TLS_PORT when it is a decimal number 0 to 65535 (an optional "+", nothing
// around it), else 5848 to 5852.
std::vector<std::uint16_t> pptx_tls_candidate_ports();

struct CertificatePaths {
  std::filesystem::path cert;
  std::filesystem::path key;
};
// HALVESTROM_PPTX_TLS_CERT and _KEY when both are set; else the pair in the app data folder's
// "pptx-bridge" when both files are there; else the pair in the home folder's
// ".office-addin-dev-certs". Without a home folder there is no third place: nothing is ever
// looked for relative to the working folder.
std::optional<CertificatePaths> pptx_tls_certificate_paths();

// The first candidate port that binds on 127.0.0.1 (listening, non-blocking) with its socket.
struct BoundPort {
  int fd;
  std::uint16_t port;
};
std::optional<BoundPort> pptx_tls_port_bind(const std::vector<std::uint16_t>& ports);

// Reports one failure: "missing-cert", "cert-load-failed", "port-unavailable" or
// "listener-stopped", with its detail.
void pptx_tls_bridge_status_text(const platform::AppHandle& app, std::string_view reason, std::string_view detail);

// The listener task: certificate check and load, port, then serving until it ends.
base::Task<void> pptx_tls_bridge_serve(platform::AppHandle app, std::optional<CertificatePaths> paths,
                                       std::vector<std::uint16_t> ports, std::shared_ptr<const Router> router);

// Starts the listener on the Hub runtime and returns at once; nothing in evaluation mode.
void pptx_tls_bridge_start(const platform::AppHandle& app, std::shared_ptr<const Router> router);

}  // namespace pelnor::api
