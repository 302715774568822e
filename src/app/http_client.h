#pragma once
// HTTP requests to outside services (libcurl, blocking: run on the blocking pool or a worker).
// `shared_http_client` is the process-wide client: connections and TLS sessions are reused
// across requests, each request has a 60 s limit, TLS checks use the system's certificates.
// A fresh client shares nothing. Header values may hold secrets: nothing here logs them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace pelnor::app {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  // No limit when absent.
  std::optional<std::chrono::milliseconds> timeout;
  // Keep the final answer's headers in HttpResponse::headers.
  bool want_headers = false;
  // A body longer than this fails the request ("the answer is larger than N bytes").
  std::optional<std::uint64_t> max_body;
  // Set from any thread to abandon the request; it then fails with "the request was cancelled".
  std::shared_ptr<const std::atomic<bool>> cancel;
  // A request that must go out at most once (a write): on a connection of its own, so that a
  // kept connection found closed is never a reason to send it a second time.
  bool send_once = false;
  // When the status and headers arrived but the body could not be read in full, answer them
  // with `body_error` set instead of failing the whole request.
  bool split_body_failure = false;
};

struct HttpResponse {
  int status = 0;
  std::string body;
  // The final answer's headers in arrival order, names as sent (with `want_headers`).
  std::vector<std::pair<std::string, std::string>> headers;
  // Why the body could not be read (with `split_body_failure`); `body` then holds what came.
  std::optional<std::string> body_error;
};

// The first header of that name (compared without regard to ASCII case), or nothing.
std::optional<std::string> http_header(const HttpResponse& response, std::string_view name);

// Whether a client keeps connections, TLS sessions and DNS answers for its later requests.
enum class ConnectionReuse { fresh, kept };

class HttpClient {
 public:
  explicit HttpClient(ConnectionReuse reuse);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The reply of any status, or the transport's error text (connection, TLS, time-out).
  base::Result<HttpResponse> send(const HttpRequest& request);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

// The process-wide client, built on first use and kept for the life of the process.
HttpClient& shared_http_client();

// Request limits: 60 s on the shared client, 12 s for the token validation. Tests shorten them.
struct HttpLimits {
  std::chrono::milliseconds shared_request{60'000};
  std::chrono::milliseconds token_validation{12'000};
  std::chrono::milliseconds token_exchange{60'000};
  // How long a sign-in callback connection may stay silent before it counts as empty.
  std::chrono::milliseconds callback_read{10'000};
};
HttpLimits& http_limits();

// A method is valid when it is a token (RFC 9110: one or more of A-Z a-z 0-9 !#$%&'*+-.^_`|~).
bool http_method_valid(std::string_view method);

// The registered reason phrase of a status, or "<unknown status code>".
std::string_view http_reason_phrase(int status);

// Whether a bearer token may be sent to this base address: https, or plain http to a loopback
// host (127.0.0.0/8, ::1, localhost).
bool secure_or_loopback(std::string_view base_url);

}  // namespace pelnor::app
