/*
 * Sends prepared request texts over one loopback connection and parses the answers out of the
 * bytes that come back. `request_text` builds a request, `exchange_all` writes all of them back to
 * back while it reads, and `Reader` cuts whole answers off the front of its buffer. Answers are
 * matched to requests by position, which is how a HEAD answer is known to have no body. A failed
 * connection, an early close or the time limit gives fewer answers than requests, and
 * `send_request` turns none at all into an `Answer` with status 0.
 */
#include "api_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "base/text.h"
#include "testing/loopback_connect.h"

namespace pelnor::api_test {
namespace {

// Reads answers off a connection as bytes arrive.
class Reader {
 public:
  // One whole answer at the front of `buf_`, if there is one.
  std::optional<Answer> take(bool head) {
    // Nothing is taken from `buf_` until the answer is complete, so the caller can append more
    // bytes and call again.
    const auto end = buf_.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    Answer a;
    // A view into `buf_`: the buffer must not be changed until the head has been parsed.
    std::string_view head_text(buf_.data(), end);
    const auto line_end = head_text.find("\r\n");
    std::string_view status_line = head_text.substr(0, line_end);
    // In "HTTP/1.1 200" the code is at indexes 9 to 11, hence at least 12 characters.
    if (status_line.size() >= 12) a.status = std::stoi(std::string(status_line.substr(9, 3)));
    std::size_t length = 0;
    if (line_end != std::string_view::npos) {
      std::string_view rest = head_text.substr(line_end + 2);
      while (!rest.empty()) {
        const auto nl = rest.find("\r\n");
        std::string_view line = rest.substr(0, nl);
        const auto colon = line.find(':');
        std::string name(line.substr(0, colon));
        std::string value(base::trim(line.substr(colon + 1)));
        if (base::equals_ignore_ascii_case(name, "content-length")) length = std::stoul(value);
        // `closed` reports the header "Connection: close", not an end of the stream seen on the
        // socket.
        if (base::equals_ignore_ascii_case(name, "connection") && base::equals_ignore_ascii_case(value, "close")) a.closed = true;
        a.headers.emplace_back(std::move(name), std::move(value));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 2);
      }
    }
    // 100 is an interim answer: it is dropped and the final one behind it is taken.
    if (a.status == 100) {
      buf_.erase(0, end + 4);
      return take(head);
    }
    // A HEAD answer may state a length though no body follows; waiting for it would swallow the
    // next answer.
    const std::size_t body_len = head ? 0 : length;
    if (buf_.size() < end + 4 + body_len) return std::nullopt;
    a.body = buf_.substr(end + 4, body_len);
    buf_.erase(0, end + 4 + body_len);
    return a;
  }
  std::string buf_;
};

int connect_to(std::uint16_t port) {
  const int fd = testing::connect_loopback(port);
  // Non-blocking, so that a long send cannot stall while the server waits for its answers to be
  // read.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace

std::optional<std::string> Answer::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (base::equals_ignore_ascii_case(n, name)) return v;
  }
  return std::nullopt;
}

std::string request_text(std::string_view method, std::string_view target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         std::optional<std::string_view> body) {
  std::string out = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  // A Host with an empty value still counts as given, which keeps the default out, and is then
  // skipped below: the request has no Host line at all.
  bool host = false;
  for (const auto& [n, v] : headers) host = host || base::equals_ignore_ascii_case(n, "host");
  if (!host) out += "Host: 127.0.0.1\r\n";
  for (const auto& [n, v] : headers) {
    if (base::equals_ignore_ascii_case(n, "host") && v.empty()) continue;
    out += n + ": " + v + "\r\n";
  }
  // An empty body still gets "Content-Length: 0"; only an absent one gets no such header.
  if (body) out += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  out += "\r\n";
  if (body) out += *body;
  return out;
}

std::vector<Answer> exchange_all(std::uint16_t port, const std::vector<std::string>& requests) {
  std::vector<Answer> answers;
  const int fd = connect_to(port);
  if (fd < 0) return answers;
  std::string out;
  std::vector<bool> heads;
  for (const std::string& r : requests) {
    out += r;
    heads.push_back(r.starts_with("HEAD "));
  }
  std::size_t sent = 0;
  Reader reader;
  bool eof = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (answers.size() < requests.size() && !eof && std::chrono::steady_clock::now() < deadline) {
    // POLLOUT is asked for only while bytes are left to send; a writable socket would otherwise
    // wake the poll at once each time.
    pollfd p{fd, static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    if ((p.revents & POLLOUT) && sent < out.size()) {
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN) sent = out.size();  // the server stopped reading
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) {
        reader.buf_.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        eof = true;
      }
    }
    // One read can bring several answers. This also runs after the stream's end, so bytes that
    // came before the close are still parsed.
    while (answers.size() < requests.size()) {
      auto a = reader.take(heads[answers.size()]);
      if (!a) break;
      answers.push_back(std::move(*a));
    }
  }
  ::close(fd);
  return answers;
}

Answer send_request(std::uint16_t port, std::string_view request, bool head) {
  (void)head;
  auto answers = exchange_all(port, {std::string(request)});
  if (answers.empty()) return Answer{};
  return answers.front();
}

}  // namespace pelnor::api_test
