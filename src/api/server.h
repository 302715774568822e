#pragma once
// Serving the local API's router over HTTP/1.1 on a bound loopback socket, in plain text or
// over TLS, as tasks of the async runtime. The HTTP library stays inside server.cpp.
//
// Limits: a request head of at most 64 KiB; the head within ServerLimits::head_time (of the
// connection's opening for its first request, of the first byte for later ones), the whole
// request within request_time of its first byte, and a body at body_min_rate once its
// body_grace has passed; an idle keep-alive connection closed after idle_time; at most
// max_connections served at once per listener, and no more than a quarter of the process's
// descriptor limit. An answer the client does not take within ServerLimits::write_time of its
// last progress closes the connection. Past the bound a new connection takes the place of the
// one whose request has waited longest to arrive whole or be answered (fresh, partway through
// its head or its body, idle between requests, or with an answer the client is not taking),
// which is closed; a connection whose request is being handled keeps its place, and when every
// place is held by one, the new connection is closed at once. One handed to a WebSocket
// route no longer counts. Bodies capped at kBodyCap (a larger Content-Length refused unread, a
// chunked body counted as decoded); no limit on handlers. A request that its guards or its
// route refuse before reading its body is answered at once and the connection closed with the
// body unread. Answers the HTTP library would give before the router runs are ours: a
// malformed request gets a bare 400, an oversized head a bare 431, a Transfer-Encoding whose
// last coding is not chunked a bare 400 (501 for a coding before chunked), and the connection
// closes.
// While a handler runs (its request read whole), a client that resets the connection counts as
// gone: the request's `client_gone` token is stopped. One that only ends its sending side (an
// orderly half-close, as a plain close looks too) keeps its request, which runs on and is
// answered.
// Once the router's stop begins (Router::stop), the listeners take no further connection, a
// request whose head arrives is answered 503 with kStoppingText unhandled, and the requests
// being handled run on and are answered; the stop is idle when none is left.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/router.h"
#include "base/async.h"
#include "base/result.h"

namespace pelnor::api {

// The bounds one listener keeps its connections to. Deadlines run on real time: they protect
// the connection from a stalled peer, and a test's virtual clock must not cut a live one.
struct ServerLimits {
  std::chrono::milliseconds head_time = std::chrono::seconds(10);
  std::chrono::milliseconds request_time = std::chrono::seconds(30);
  std::chrono::milliseconds idle_time = std::chrono::seconds(120);
  // A body's bytes are due within body_grace of its start and then at body_min_rate bytes a
  // second on average (0: no rate, the request's deadline alone).
  std::chrono::milliseconds body_grace = std::chrono::seconds(5);
  std::uint64_t body_min_rate = 64 * 1024;
  // An answer's bytes are taken by the client within write_time of the last ones it took;
  // otherwise the connection is closed.
  std::chrono::milliseconds write_time = std::chrono::seconds(5);
  std::size_t max_connections = 4096;
};

// Accepts connections on the listening socket `fd` (taken over) and serves each on a task of
// its own, on a strand of its own, until the runtime stops. An accept failure of one
// connection is passed over; any other waits 1 s on the runtime's clock before accepting again.
void api_serve_plain(base::Runtime& runtime, int fd, std::shared_ptr<const Router> router, ServerLimits limits = {});

// A TLS server configuration built from a PEM certificate chain and a PEM private key.
class TlsConfig;
// Failures are the TLS library's texts (a key that does not match the certificate included).
base::Result<std::shared_ptr<TlsConfig>> tls_config_from_pem(std::string_view cert_chain, std::string_view key);

// Serves `router` over TLS on the listening socket `fd` (taken over). Ends with the error text
// of an accept failure that concerns the listener rather than one connection; with nothing
// when the runtime stops.
base::Task<std::optional<std::string>> api_serve_tls(int fd, std::shared_ptr<TlsConfig> config,
                                                     std::shared_ptr<const Router> router, ServerLimits limits = {});

}  // namespace pelnor::api
