/*
 * Decides whether a request to the local API may reach its route, from its Host, Origin, path and
 * token. api_guarded nests the three layers as coroutines, so control runs inwards from origin to
 * token to local-only to the route, and the reply travels back the same way. A layer that refuses
 * returns a bare status without calling `next`, and nothing further in runs. The path predicates
 * choose which rules apply, and both token checks read the caller's token through presented_token.
 */
#include "api/guards.h"

#include <array>
#include <cstdint>
#include <string>

#include "api/bridge_access.h"
#include "base/crypto.h"
#include "base/text.h"

namespace pelnor::api {
namespace {

// Matched by whole path, so a route below one of these, or the same path with a trailing slash,
// still needs the token.
constexpr std::array<std::string_view, 14> kTokenExempt = {
    "/mcp/port",          "/mcp/pptx/ws",          "/mcp/browser/ws",         "/mcp/pptx/chart",
    "/mcp/pptx/config",   "/mcp/pptx/windows",     "/mcp/browser/chart",      "/mcp/pptx/sessions",
    "/mcp/browser/config", "/mcp/browser/windows", "/mcp/browser/sessions",   "/mcp/browser/export_png",
    "/mcp/pptx/export_upload", "/mcp/browser/export_upload",
};

// The slash in the prefix keeps a sibling such as "/mcp/pptx2" out while "/mcp/pptx/ws" is in.
bool is_pptx_path(std::string_view path) { return path == "/mcp/pptx" || path.starts_with("/mcp/pptx/"); }
bool is_browser_path(std::string_view path) { return path == "/mcp/browser" || path.starts_with("/mcp/browser/"); }

bool private_network_requested(const Request& request) {
  auto v = request.header_text("access-control-request-private-network");
  return v && v->size() == 4 && base::equals_ignore_ascii_case(*v, "true");
}

// The token as the caller presents it: the whole "x-halvestrom-token" value when that header
// is text, else what follows "Bearer " in Authorization.
std::optional<std::string_view> presented_token(const Request& request) {
  // When this header is present as text it decides alone: an empty or wrong value is not made good
  // by a valid Authorization header. The returned view points into the request, which must outlive
  // it.
  if (auto direct = request.header_text("x-halvestrom-token")) return direct;
  auto auth = request.header_text("authorization");
  // The scheme is matched with its exact case and one space. "Bearer " with nothing after it
  // passes this line and yields an empty token, not nullopt.
  if (!auth || auth->size() < 7 || !auth->starts_with("Bearer ")) return std::nullopt;
  return auth->substr(7);
}

void cors_headers(Reply& reply, std::optional<std::string_view> origin, bool allow_private_network,
                  std::string_view allowed_headers) {
  if (!origin) return;
  reply.set_header("Access-Control-Allow-Origin", std::string(*origin));
  reply.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  reply.set_header("Access-Control-Allow-Headers", std::string(allowed_headers));
  if (allow_private_network) reply.set_header("access-control-allow-private-network", "true");
}

}  // namespace

bool api_path_is_sensitive(std::string_view path) {
  // The four prefixes end in a slash, so new routes below them are covered without a change here;
  // a sensitive route elsewhere has to be named.
  return path.starts_with("/mcp/file/") || path.starts_with("/mcp/gslides/") || path.starts_with("/mcp/gdocs/") ||
         path.starts_with("/mcp/dev/") || path == "/mcp/presentation_preview" || path == "/mcp/export_png" ||
         path == "/mcp/export_svg";
}

bool api_path_is_token_exempt(std::string_view path) {
  for (std::string_view p : kTokenExempt) {
    if (p == path) return true;
  }
  return false;
}

// Splits the name from the port, checks the port, then compares the name. "localhost:8080" gives
// name "localhost" and rest ":8080" and passes; "localhost:" fails on its empty port and
// "localhost:65536" on its value.
bool host_is_loopback(std::string_view host) {
  std::string_view name;
  std::string_view rest;  // what follows the name: nothing, or ":" and the port
  if (host.starts_with("[")) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    rest = host.substr(close + 1);
  } else {
    // The last colon splits, so an IPv6 name without brackets does not pass: "::1" becomes name
    // ":" and port "1".
    const auto colon = host.rfind(':');
    name = host.substr(0, colon);
    if (colon != std::string_view::npos) rest = host.substr(colon);
  }
  if (!rest.empty()) {
    const std::string_view port = rest.substr(1);
    if (!rest.starts_with(':') || port.empty() || port.size() > 5) return false;
    std::uint32_t value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      // At most five digits get here, so the value stays at or below 99999 and cannot overflow.
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 65535) return false;
  }
  return name == "127.0.0.1" || name == "localhost" || name == "::1";
}

void cors_headers_pptx(Reply& reply, std::optional<std::string_view> origin, bool allow_private_network) {
  cors_headers(reply, origin, allow_private_network,
               "content-type, x-halvestrom-token, authorization, x-halvestrom-bridge-token, x-halvestrom-request-id, "
               "x-halvestrom-hub-epoch, x-halvestrom-width, x-halvestrom-height");
}

void cors_headers_browser(Reply& reply, std::optional<std::string_view> origin, bool allow_private_network) {
  cors_headers(reply, origin, allow_private_network,
               "content-type, x-halvestrom-token, authorization, x-halvestrom-bridge-token");
}

base::Task<Reply> api_origin_layer(const Request& request, Next next) {
  // A missing Host is read as an empty name, which is not loopback, so it is refused too.
  if (!host_is_loopback(request.header_text("host").value_or(""))) co_return Reply::bare(403);
  const std::optional<std::string_view> origin = request.header_text("origin");
  const std::string_view path = request.path();
  const bool private_network = private_network_requested(request);
  const bool preflight = request.method == "OPTIONS";

  if (is_pptx_path(path)) {
    // Without an Origin the request goes on, and its reply carries no CORS headers.
    if (!origin) co_return co_await next(request);
    if (!pptx_channel_for_origin(*origin)) co_return Reply::bare(403);
    // A preflight is answered here because browsers send it without the token, which the next
    // guard would demand.
    if (preflight) {
      Reply reply = Reply::bare(204);
      cors_headers_pptx(reply, origin, private_network);
      co_return reply;
    }
    Reply reply = co_await next(request);
    cors_headers_pptx(reply, origin, private_network);
    co_return reply;
  }

  // Set only for an accepted extension origin. Another web origin outside the browser paths is
  // still passed on, but its reply gets no CORS headers, so the browser keeps the answer from the
  // page.
  std::optional<std::string_view> allowed;
  if (origin) {
    const bool extension = chrome_extension_origin_allowed(*origin);
    if (!extension && (is_browser_path(path) || origin->starts_with("chrome-extension://"))) co_return Reply::bare(403);
    if (extension) allowed = origin;
  }
  if (allowed && preflight) {
    Reply reply = Reply::bare(204);
    cors_headers_browser(reply, allowed, true);
    co_return reply;
  }
  Reply reply = co_await next(request);
  cors_headers_browser(reply, allowed, allowed ? true : private_network);
  co_return reply;
}

base::Task<Reply> api_auth_layer(const Request& request, Next next) {
  // The path is tested before the token is fetched, so exempt routes keep working when the token
  // cannot be had.
  if (!mcp_require_auth_enabled() || api_path_is_token_exempt(request.path())) co_return co_await next(request);
  auto token = mcp_token_ensure();
  if (!token) co_return Reply::bare(500);  // the reason stays in the Hub
  const auto presented = presented_token(request);
  if (!presented || !base::constant_time_equals(*presented, *token)) co_return Reply::bare(401);
  co_return co_await next(request);
}

base::Task<Reply> api_local_only_layer(const Request& request, Next next) {
  if (!api_path_is_sensitive(request.path())) co_return co_await next(request);
  if (!host_is_loopback(request.header_text("host").value_or(""))) co_return Reply::bare(403);
  // Looks at the raw header rather than its text, so an Origin that is present in whatever form is
  // refused.
  if (request.header("origin")) co_return Reply::bare(403);
  auto token = mcp_token_ensure();
  if (!token) co_return Reply::bare(500);
  const auto presented = presented_token(request);
  if (!presented || !base::constant_time_equals(base::trim(*presented), *token)) co_return Reply::bare(401);
  co_return co_await next(request);
}

// Built from the inside out: each lambda holds its own copy of the next step, and each layer keeps
// that copy in its coroutine frame while it waits. The request is passed by reference and must
// live until the task ends.
base::Task<Reply> api_guarded(const Request& request, Next route) {
  Next local_only = [route](const Request& r) { return api_local_only_layer(r, route); };
  Next auth = [local_only](const Request& r) { return api_auth_layer(r, local_only); };
  // Made before it is awaited: g++ 12 may destroy the temporaries of a co_await expression twice.
  auto outer = api_origin_layer(request, std::move(auth));
  co_return co_await std::move(outer);
}

}  // namespace pelnor::api
