#pragma once
// Stateless helpers of the connector client: finding a local connector's program, the search
// path a started connector inherits, event-stream replies, the "resource_metadata" of a 401,
// OAuth discovery addresses, origins, token answers and form bodies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "connectors/connector_secrets.h"

namespace pelnor::connectors {

// How a bare command is looked for on a search path.
struct CommandSearch {
  std::string_view search_path;
  char separator = ':';
  // Tried after the name as written, each replacing an existing extension ("exe", "cmd", "bat").
  std::vector<std::string> extensions;
  // This system's rules: empty and relative entries are skipped (never the working folder), and
  // a candidate must be a regular file with an execute bit.
  bool posix = true;
};
// A command holding "/" or "\" comes back unchanged, as does one found nowhere.
std::string connector_resolve_command(std::string_view command, const CommandSearch& search);
// The Hub's own PATH, or the empty text when it is unset or not valid UTF-8.
std::string connector_child_path();
// With this system's rules and the Hub's PATH.
std::string connector_resolve_command(std::string_view command);

// The JSON messages of an event stream's "data" fields, in order; undecodable events dropped.
std::vector<base::json::Json> sse_json_messages(std::string_view body);

// Whether a header value may be used: bytes 32 to 126 and tab only.
bool header_value_usable(std::string_view value);
// The "resource_metadata=" parameter of a www-authenticate value (quoted or bare).
std::optional<std::string> www_authenticate_resource_metadata(std::string_view header);

// origin + "/.well-known/" + name + path (when the path is not empty after trailing "/" are
// removed), then origin + "/.well-known/" + name; empty for an address that does not parse.
std::vector<std::string> oauth_well_known_urls(std::string_view address, std::string_view name);
// "Invalid URL <address>: <why>" when it does not parse.
base::Result<std::string> url_origin(std::string_view address);

// A token answer continued from the previous set: "The sign-in server sent no access token."
base::Result<OAuthTokens> oauth_tokens_from_response(const base::json::Json& answer, const OAuthTokens& previous,
                                                     std::int64_t now_unix_seconds);

// application/x-www-form-urlencoded, pairs in order.
std::string form_urlencoded_body(const std::vector<std::pair<std::string, std::string>>& pairs);

// The string items of a JSON array; nothing for anything else.
std::vector<std::string> json_string_list(const base::json::Json& items);

}  // namespace pelnor::connectors
