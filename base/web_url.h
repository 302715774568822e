#pragma once
// URL parsing and serialisation after the WHATWG URL Standard, for the schemes the Hub hands
// to the browser or mail program: http and https (special: host required, IDNA to ASCII,
// IPv4 and IPv6 hosts, dot segments, default ports dropped) and mailto (an opaque path).
// Other schemes are parsed as far as their scheme and refused by callers.
#include <optional>
#include <string>
#include <string_view>

namespace base {

struct WebUrl {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised host; none for an opaque-path URL
  std::optional<int> port;          // none when absent or the scheme's default
  std::string path;                 // serialised path ("/a/b" or the opaque path)
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The serialisation ("href").
  std::string href() const;
};

// Parses an absolute URL; nothing on failure.
std::optional<WebUrl> web_url_parse(std::string_view input);

// The origin's ASCII serialisation: "scheme://host" with ":port" when the port is not the
// scheme's default, for http and https; "null" for a URL without a tuple origin.
std::string web_url_origin(const WebUrl& url);

}  // namespace base
