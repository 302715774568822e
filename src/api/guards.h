#pragma once
// The three guards in front of every route of the local API, in the order a request meets
// them: the origin guard (browser-facing rules, CORS), the token guard (the local API token
// unless switched off) and the local-only guard (sensitive routes: loopback Host, no Origin and
// the token, whatever the switch says). Each either answers itself, with an empty body and no
// Content-Type, or hands the request on unchanged and returns what came back; the origin guard
// adds its CORS headers to that answer on the way out.
#include <functional>
#include <optional>
#include <string_view>

#include "api/http_types.h"
#include "base/async.h"

namespace pelnor::api {

// The rest of the chain behind a guard: the next guard, then the route.
using Next = std::function<base::Task<Reply>(const Request&)>;

// First of all, a request whose Host is not a loopback name is refused 403 on every route: a
// page that rebinds its own name to 127.0.0.1 sends no Origin on same-origin requests and would
// otherwise pass the origin rules of the token-exempt bridge routes.
base::Task<Reply> api_origin_layer(const Request& request, Next next);
base::Task<Reply> api_auth_layer(const Request& request, Next next);
base::Task<Reply> api_local_only_layer(const Request& request, Next next);

// The three guards around `route`, outermost first: origin, token, local-only.
base::Task<Reply> api_guarded(const Request& request, Next route);

// Routes of files, Google documents, developer tools, previews and picture exports.
bool api_path_is_sensitive(std::string_view path);
// "127.0.0.1", "localhost" or "::1" once the port (and the brackets of an IPv6 name) are taken
// off; exact and case-sensitive. Only a well-formed host[:port] passes: after the name (or its
// closing bracket) nothing may follow but ":" and a port of 1 to 5 digits up to 65535.
bool host_is_loopback(std::string_view host);
// One of the 14 bridge and port paths that need no local API token.
bool api_path_is_token_exempt(std::string_view path);

// The CORS header sets, inserted in their order and replacing headers of the same name;
// nothing at all without an origin.
void cors_headers_pptx(Reply& reply, std::optional<std::string_view> origin, bool allow_private_network);
void cors_headers_browser(Reply& reply, std::optional<std::string_view> origin, bool allow_private_network);

}  // namespace pelnor::api
