#pragma once
// The local API's requests and answers as the guards, the readers and the handlers see them:
// plain values, with no HTTP library behind them (the server translates at the socket).
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelnor::api {

struct SocketHandoff;  // api/socket_handoff.h

using Header = std::pair<std::string, std::string>;

struct Request {
  std::string method;  // "GET", "POST", "OPTIONS", ... as sent
  std::string target;  // the request URI as sent, query included
  std::vector<Header> headers;  // in arrival order, names as sent
  // HTTP/1.0 requests (and HEAD) cannot be upgraded to a WebSocket.
  bool upgradable = true;
  // Stopped when the client closed its connection while the request was being handled, so that
  // work done for it alone can be abandoned.
  std::stop_token client_gone;

  // The URI's path without its query; an empty path counts as "/".
  std::string_view path() const;
  // The part after the first "?", or nothing.
  std::string_view query() const;
  // The first occurrence of a header, its name matched without regard to letter case.
  std::optional<std::string_view> header(std::string_view name) const;
  // The same, taken only when every byte is a tab or lies in 0x20 to 0x7E; a value with any
  // other byte counts as no header. An empty value is an empty text.
  std::optional<std::string_view> header_text(std::string_view name) const;
};

// Whether every byte is a tab or visible ASCII (space included).
bool is_header_text(std::string_view value);

struct Reply {
  int status = 200;
  std::vector<Header> headers;  // in the order they go out
  std::string body;
  // Keep the body's length in Content-Length but send no body (HEAD).
  bool omit_body = false;
  // A WebSocket route's acceptance: the connection goes to it and nothing is written here.
  std::shared_ptr<SocketHandoff> handoff;

  // Replaces a header of the same name (letter case aside), or appends it.
  void set_header(std::string_view name, std::string value);
  std::optional<std::string_view> header(std::string_view name) const;

  static Reply bare(int status) {
    Reply r;
    r.status = status;
    return r;
  }
};

inline constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";

}  // namespace pelnor::api
