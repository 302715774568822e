#pragma once
// Who owns the listener that a connection to 127.0.0.1:<port> would reach. The adapter sends
// the local API token only to a listener of its own user: a stale port file may name a port
// that another user's process listens on now, on 127.0.0.1, 0.0.0.0 or the dual-stack [::].
//
// Listening sockets are read with one sock_diag dump per address family (a few listeners, well
// under a millisecond), or from /proc/net/tcp and /proc/net/tcp6 where netlink is refused.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelnor::mcp {

struct TcpListener {
  bool v6 = false;
  std::array<std::uint8_t, 16> address{};  // network order; IPv4 in the first four bytes
  std::uint16_t port = 0;
  unsigned uid = 0;
};

// The listening TCP sockets on `port`, of both families; nothing when neither netlink nor /proc
// can tell.
std::optional<std::vector<TcpListener>> tcp_listeners_on(std::uint16_t port);

// True for an address whose listener takes connections to 127.0.0.1: 127.0.0.1, 0.0.0.0, and
// in IPv6 the wildcard [::] (dual-stack unless the socket is IPv6-only, which is not told, so
// it counts) and the mapped ::ffff:127.0.0.1 and ::ffff:0.0.0.0.
bool listener_reaches_loopback_v4(const TcpListener& listener);

// The uid of another user than `self` among the listeners on `port` that 127.0.0.1 reaches.
std::optional<unsigned> foreign_listener_uid(const std::vector<TcpListener>& listeners, std::uint16_t port,
                                             unsigned self);

// The owner of the loopback listener on `port`: another user's uid when there is one, else
// this user's; nothing when no listener is found or the table cannot be read.
std::optional<unsigned> loopback_listener_uid(std::uint16_t port);
// Nothing when the listener on `port` is ours (or cannot be told), else the refusal text
// "127.0.0.1:<port> is served by another user's process (uid <n>)".
std::optional<std::string> foreign_listener_error(std::uint16_t port);

// Test seam: the listener table in place of the system's (an empty function restores it).
void mcp_set_listener_source_for_tests(std::function<std::optional<std::vector<TcpListener>>(std::uint16_t)> source);

}  // namespace pelnor::mcp
