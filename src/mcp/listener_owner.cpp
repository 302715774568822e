#include "mcp/listener_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string_view>

#include "base/fs.h"

namespace pelnor::mcp {

namespace {

// The same state that the /proc tables print in hex as "0A".
constexpr unsigned kTcpListenState = 10;
constexpr std::uint64_t kProcTableCap = 16 * 1024 * 1024;

std::mutex g_source_mutex;
std::function<std::optional<std::vector<TcpListener>>(std::uint16_t)> g_source;

// One dump of the family's listening TCP sockets; nothing when netlink refuses or fails.
std::optional<std::vector<TcpListener>> diag_listeners(int fd, std::uint8_t family, std::uint16_t port) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.request.sdiag_family = family;
  message.request.sdiag_protocol = IPPROTO_TCP;
  // A bit mask of states: 1 << 10 = 0x400 selects listening sockets alone. No port is set in the
  // request, so the loop below picks out the wanted one.
  message.request.idiag_states = 1u << kTcpListenState;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return std::nullopt;
  std::vector<TcpListener> out;
  alignas(nlmsghdr) char buffer[32768];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A time-out lands here too. Entries gathered so far are given up, because only NLMSG_DONE
    // shows that the list is complete.
    if (n <= 0) return std::nullopt;
    auto remaining = static_cast<unsigned>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, remaining); h = NLMSG_NEXT(h, remaining)) {
      if (h->nlmsg_type == NLMSG_DONE) return out;
      if (h->nlmsg_type == NLMSG_ERROR) return std::nullopt;
      if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (ntohs(socket->id.idiag_sport) != port) continue;
      TcpListener listener;
      listener.v6 = socket->idiag_family == AF_INET6;
      std::memcpy(listener.address.data(), socket->id.idiag_src, listener.address.size());
      // An IPv4 address fills just the first four bytes; the other twelve are cleared so that they
      // hold nothing left over from the reply.
      if (!listener.v6) std::memset(listener.address.data() + 4, 0, 12);
      listener.port = port;
      listener.uid = socket->idiag_uid;
      out.push_back(listener);
    }
  }
}

std::optional<std::vector<TcpListener>> netlink_listeners(std::uint16_t port) {
  base::UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (fd.get() < 0) return std::nullopt;
  // The limit applies to each recv; when it runs out the dump counts as failed and
  // tcp_listeners_on turns to /proc.
  timeval limit{1, 0};  // the kernel answers at once; never hang the adapter on it
  (void)::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // The two dumps share the socket, so the second is sent only after the first was read to its
  // NLMSG_DONE; otherwise their replies could mix.
  auto v4 = diag_listeners(fd.get(), AF_INET, port);
  if (!v4) return std::nullopt;
  auto v6 = diag_listeners(fd.get(), AF_INET6, port);
  if (!v6) return std::nullopt;
  v4->insert(v4->end(), v6->begin(), v6->end());
  return v4;
}

std::optional<std::uint32_t> hex_u32(std::string_view hex) {
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  // The whole text must be hex digits: an empty one, one with a stray character or one past 32
  // bits gives nothing.
  if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  return value;
}

// "0100007F:1F90" (tcp) or 32 hex digits and the port (tcp6): the address is printed as 32-bit
// words in the kernel's own byte order, which is the order they have in memory here.
std::optional<TcpListener> proc_listener(std::string_view local, bool v6) {
  const std::size_t colon = local.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = local.substr(0, colon);
  const auto port = hex_u32(local.substr(colon + 1));
  // The range check comes before the cast to 16 bits, which would otherwise turn 0x11F90 into port
  // 0x1F90.
  if (!port || *port > 0xFFFF || host.size() != (v6 ? 32u : 8u)) return std::nullopt;
  TcpListener listener;
  listener.v6 = v6;
  listener.port = static_cast<std::uint16_t>(*port);
  for (std::size_t word = 0; word < host.size() / 8; ++word) {
    const auto value = hex_u32(host.substr(word * 8, 8));
    if (!value) return std::nullopt;
    // Copying the word in native order undoes the kernel's printing: on a little-endian machine
    // "0100007F" becomes the bytes 7F 00 00 01, which is 127.0.0.1.
    std::memcpy(listener.address.data() + word * 4, &*value, 4);
  }
  return listener;
}

// Appends the matching rows to `out`. False means that the table could not be read; a row that
// does not parse is passed over without failing the table.
bool proc_table(const char* path, bool v6, std::uint16_t port, std::vector<TcpListener>& out) {
  auto table = base::read_file_bounded(path, kProcTableCap);
  if (!table) return false;
  std::istringstream lines(*table);
  std::string line;
  std::getline(lines, line);  // the column titles
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    // Send and receive queue are one colon-joined field, as are the timer and its expiry, which
    // makes the uid the eighth.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (state != "0A") continue;  // LISTEN
    auto listener = proc_listener(local, v6);
    if (!listener || listener->port != port) continue;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(uid.data(), uid.data() + uid.size(), value);
    if (ec != std::errc()) continue;
    listener->uid = value;
    out.push_back(*listener);
  }
  return true;
}

std::optional<std::vector<TcpListener>> proc_listeners(std::uint16_t port) {
  std::vector<TcpListener> out;
  const bool v4 = proc_table("/proc/net/tcp", false, port, out);
  const bool v6 = proc_table("/proc/net/tcp6", true, port, out);
  // One readable table is enough, since a kernel without IPv6 has no /proc/net/tcp6.
  if (!v4 && !v6) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::vector<TcpListener>> tcp_listeners_on(std::uint16_t port) {
  {
    std::lock_guard l(g_source_mutex);
    // The source runs with the mutex held, so it must not call back into tcp_listeners_on or the
    // setter.
    if (g_source) return g_source(port);
  }
  // An empty list is an answer as well and does not lead to /proc.
  if (auto listeners = netlink_listeners(port)) return listeners;
  return proc_listeners(port);
}

bool listener_reaches_loopback_v4(const TcpListener& listener) {
  const auto& a = listener.address;
  const auto v4_reaches = [](const std::uint8_t* b) {
    const bool any = b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0;
    const bool loopback = b[0] == 127 && b[1] == 0 && b[2] == 0 && b[3] == 1;
    return any || loopback;
  };
  if (!listener.v6) return v4_reaches(a.data());
  for (std::size_t i = 0; i < 10; ++i) {
    if (a[i] != 0) return false;
  }
  if (a[10] == 0 && a[11] == 0) {
    for (std::size_t i = 12; i < 16; ++i) {
      if (a[i] != 0) return false;
    }
    return true;  // [::]
  }
  return a[10] == 0xFF && a[11] == 0xFF && v4_reaches(a.data() + 12);
}

// One foreign listener decides, even beside one of our own: with uids 1000 and 1001 on the port
// and `self` 1000, the result is 1001.
std::optional<unsigned> foreign_listener_uid(const std::vector<TcpListener>& listeners, std::uint16_t port,
                                             unsigned self) {
  for (const TcpListener& listener : listeners) {
    if (listener.port == port && listener.uid != self && listener_reaches_loopback_v4(listener)) return listener.uid;
  }
  return std::nullopt;
}

std::optional<unsigned> loopback_listener_uid(std::uint16_t port) {
  auto listeners = tcp_listeners_on(port);
  if (!listeners) return std::nullopt;
  if (auto foreign = foreign_listener_uid(*listeners, port, ::geteuid())) return foreign;
  // Foreign listeners have been ruled out by now, so a match here carries this process's own
  // effective uid.
  for (const TcpListener& listener : *listeners) {
    if (listener.port == port && listener_reaches_loopback_v4(listener)) return listener.uid;
  }
  return std::nullopt;
}

// Gives a text only for a listener known to be another user's. Nothing is returned alike for our
// own listener, for a port without one and for listeners that could not be learned.
std::optional<std::string> foreign_listener_error(std::uint16_t port) {
  auto listeners = tcp_listeners_on(port);
  if (!listeners) return std::nullopt;
  auto uid = foreign_listener_uid(*listeners, port, ::geteuid());
  if (!uid) return std::nullopt;
  return "127.0.0.1:" + std::to_string(port) + " is served by another user's process (uid " + std::to_string(*uid) + ")";
}

// An empty function brings the kernel's own tables back.
void mcp_set_listener_source_for_tests(std::function<std::optional<std::vector<TcpListener>>(std::uint16_t)> source) {
  std::lock_guard l(g_source_mutex);
  g_source = std::move(source);
}

}  // namespace pelnor::mcp
