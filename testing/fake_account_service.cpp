/*
 * Speaks HTTP/1.1 on a loopback socket, with one accepting thread and one thread per connection.
 * serve reads a request, logs it and looks for an answer in turn from the gate, a queued reply and
 * a script; failing those, handle tries the control routes, the handlers, the fallback and the
 * built-in routes. mutex_ guards what the test's threads and the connection threads share. The
 * gate and the handlers run with it released, so they may call the service themselves. Destruction
 * wakes every blocked thread before joining it.
 */
#include "testing/fake_account_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/json.h"
#include "base/text.h"

namespace pelnor::testing {

namespace {

// Changes ASCII letters only, whatever the locale; header names are stored and looked up in this
// form.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The decoded value of the first `key=` piece: for "/a?state=x%20y&b", "state" gives "x y". A
// missing key and a bare name without '=' both give an empty string.
std::string query_value(std::string_view target, std::string_view key) {
  auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  std::size_t pos = 0;
  // After the last piece `pos` becomes size + 1, which ends the loop; an empty query still gets
  // one pass.
  while (pos <= query.size()) {
    auto amp = std::min(query.find('&', pos), query.size());
    auto piece = query.substr(pos, amp - pos);
    auto eq = piece.find('=');
    if (piece.substr(0, eq) == key && eq != std::string_view::npos) return base::percent_decode_lossy(piece.substr(eq + 1));
    pos = amp + 1;
  }
  return {};
}

// Scripts may use any status number; one not listed still gets a complete status line.
std::string_view reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

std::optional<std::string> FakeAccountService::Request::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

FakeAccountService::FakeAccountService() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port is left at zero, so the system picks a free one and several services can run side by
  // side; getsockname then tells which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listen_fd_, 64);
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started in the body, not in the initialiser list, because the loop uses members declared after
  // acceptor_, such as mutex_. Clients that connect before the first accept wait in the listen
  // queue.
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeAccountService::~FakeAccountService() {
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock as accept_loop's check: a connection is either already in open_fds_
    // and shut down here, or the loop sees the flag and closes it itself.
    stopping_ = true;
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  // Cuts short the scripted delays that connection threads are waiting out.
  cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  // Once the acceptor has ended, no further worker can be added.
  acceptor_.join();
  ::close(listen_fd_);
  // The threads are moved out first because serve takes mutex_ as it ends; joining with the lock
  // held would deadlock.
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
}

std::string FakeAccountService::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeAccountService::script(std::string method, std::string path, Script script) {
  std::lock_guard lock(mutex_);
  scripts_[{std::move(method), std::move(path)}] = std::move(script);
}

void FakeAccountService::enqueue(std::string method, std::string path, Script script) {
  std::lock_guard lock(mutex_);
  queues_[{std::move(method), std::move(path)}].push_back(std::move(script));
}

// The gate, handlers, fallback and revoked tokens stay in force.
void FakeAccountService::clear_scripts() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
  queues_.clear();
}

void FakeAccountService::set_gate(Handler gate) {
  std::lock_guard lock(mutex_);
  gate_ = std::move(gate);
}

void FakeAccountService::set_fallback(std::optional<Reply> reply) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(reply);
}

void FakeAccountService::revoke(std::string token) {
  std::lock_guard lock(mutex_);
  revoked_.push_back(std::move(token));
}

void FakeAccountService::set_user(User user) {
  std::lock_guard lock(mutex_);
  user_ = std::move(user);
}

// Returns a copy, so the caller can walk it while connections go on logging.
std::vector<FakeAccountService::Request> FakeAccountService::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

// Counts every method and ignores the query, since `path` is stored without it.
std::size_t FakeAccountService::count(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::ranges::count_if(log_, [&](const Request& r) { return r.path == path; }));
}

void FakeAccountService::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::size_t FakeAccountService::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void FakeAccountService::accept_loop() {
  for (;;) {
    // Blocks without the lock, so the rest of the service stays usable while no client connects.
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) continue;
    ++connections_;
    open_fds_.push_back(fd);
    // Started with the lock held and after the descriptor is listed, so the worker can't try to
    // unlist it too early. Finished threads stay in workers_ until destruction.
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void FakeAccountService::serve(int fd) {
  // Lives as long as the connection: bytes received beyond one request are the start of the next.
  std::string buffer;
  char chunk[8192];
  bool open = true;
  // Appends what the peer sent next; false once it closed or failed.
  auto receive = [&] {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  while (open) {
    // Read a whole request: head, then Content-Length bytes.
    std::size_t head_end;
    // Receives until the blank line is in the buffer. `open` turns false when the peer closes
    // first, and the partial request is then discarded.
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos && (open = receive())) {
    }
    if (!open) break;
    Request request;
    std::string_view head(buffer.data(), head_end);
    auto line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    // In "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4, "/a?x=1", and the path is "/a".
    auto sp1 = line.find(' ');
    auto sp2 = line.find(' ', sp1 + 1);
    request.method = std::string(line.substr(0, sp1));
    request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    request.path = request.target.substr(0, request.target.find('?'));
    std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      // The last header has no line end inside `head`, hence the fallback to its size. A line
      // without a colon is skipped, and a repeated name keeps its last value.
      auto end = std::min(head.find("\r\n", pos), head.size());
      auto h = head.substr(pos, end - pos);
      auto colon = h.find(':');
      if (colon != std::string_view::npos)
        request.headers[lower(std::string(h.substr(0, colon)))] = std::string(base::trim(h.substr(colon + 1)));
      pos = end + 2;
    }
    std::size_t length = 0;
    if (auto cl = request.header("content-length")) length = static_cast<std::size_t>(std::stoul(*cl));
    // `head` and the views cut from it point into the buffer, so everything needed from them was
    // copied before this. The 4 is the length of the blank-line marker.
    buffer.erase(0, head_end + 4);
    while (buffer.size() < length && (open = receive())) {
    }
    if (!open) break;
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
    if (auto q = request.target.find('?'); q != std::string::npos) {
      std::string_view query = std::string_view(request.target).substr(q + 1);
      std::size_t at = 0;
      while (at <= query.size()) {
        const auto amp = std::min(query.find('&', at), query.size());
        const auto piece = query.substr(at, amp - at);
        const auto eq = piece.find('=');
        // Empty pieces, as in "a=1&&b=2", are skipped; a name without '=' gets an empty value.
        if (!piece.empty()) {
          request.query.emplace(base::percent_decode_lossy(piece.substr(0, eq)),
                                eq == std::string_view::npos ? std::string() : base::percent_decode_lossy(piece.substr(eq + 1)));
        }
        at = amp + 1;
      }
    }
    if (auto parsed = base::json::parse(request.body)) request.json = std::move(*parsed);

    std::optional<Script> scripted;
    std::optional<Reply> gated;
    Handler gate;
    {
      std::lock_guard lock(mutex_);
      if (!request.path.starts_with("/__fake/")) {
        // Logged before the answer is sent, so a test that has its reply also finds the request
        // here. Control requests are kept out of the log and past the gate.
        log_.push_back(request);
        gate = gate_;
      }
    }
    if (gate) gated = gate(request);
    if (!gated) {
      std::lock_guard lock(mutex_);
      // The exact method is tried before "*", first through both queues and only then through both
      // scripts.
      for (const auto& key : {std::pair{request.method, request.path}, std::pair{std::string("*"), request.path}})
        if (auto it = queues_.find(key); it != queues_.end() && !it->second.empty()) {
          // Removed under the lock, so two connections can't use the same queued reply. A script
          // is copied instead and goes on answering.
          scripted = std::move(it->second.front());
          it->second.pop_front();
          break;
        }
      if (!scripted) {
        for (const auto& key : {std::pair{request.method, request.path}, std::pair{std::string("*"), request.path}})
          if (auto it = scripts_.find(key); it != scripts_.end()) {
            scripted = it->second;
            break;
          }
      }
    }
    Reply reply;
    if (gated) {
      reply = std::move(*gated);
    } else if (scripted) {
      if (scripted->delay.count() > 0) {
        std::unique_lock lock(mutex_);
        // The wait releases the lock, so other connections are served meanwhile, and it ends early
        // when the service stops.
        cv_.wait_for(lock, scripted->delay, [&] { return stopping_; });
      }
      reply = Reply{scripted->status, scripted->body, scripted->content_type, {}, scripted->drop};
    } else {
      reply = handle(request);
    }
    // Leaves the loop with nothing sent, so the client sees the connection close without an
    // answer.
    if (reply.drop) break;
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reason(reply.status)) + "\r\n";
    if (!reply.body.empty()) out += "Content-Type: " + reply.content_type + "\r\n";
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    // The length is given even when it is 0, because the connection may stay open and the client
    // needs to know where the answer ends.
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    std::string_view rest = out;
    while (!rest.empty()) {
      // One send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a peer that
      // has gone into an error instead of a SIGPIPE that could end the test process.
      ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) {
        open = false;
        break;
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // A client that asked for the connection to close waits for that to read the answer whole.
    if (auto connection = request.header("connection"); connection && lower(std::string(*connection)) == "close")
      open = false;
  }
  std::lock_guard lock(mutex_);
  // Unlisted and closed under one lock: otherwise the system could reuse the number and the
  // destructor would shut down an unrelated descriptor.
  std::erase(open_fds_, fd);
  ::close(fd);
}

void FakeAccountService::add_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_.push_back(std::move(handler));
}

FakeAccountService::Reply FakeAccountService::handle(const Request& request) {
  if (request.path.starts_with("/__fake/")) return control(request);
  std::vector<Handler> handlers;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the handlers run without the lock.
    handlers = handlers_;
  }
  for (const auto& handler : handlers)
    if (auto reply = handler(request)) return std::move(*reply);
  {
    std::lock_guard lock(mutex_);
    if (fallback_) return *fallback_;
  }
  if (request.path == "/api/validate-token") {
    auto auth = request.header("authorization").value_or("");
    std::lock_guard lock(mutex_);
    // Accepts every bearer token that has not been revoked, without comparing it with the user's;
    // a missing header reads as empty and gives 401.
    if (!auth.starts_with("Bearer ") || std::ranges::count(revoked_, auth.substr(7)) > 0)
      return {401, R"({"message":"Unauthenticated."})"};
    return {200, R"({"ok":true})"};
  }
  if (request.path == "/auth/hub/google" || request.path == "/auth/hub/sso" || request.path == "/auth/hub/password") {
    std::string redirect = query_value(request.target, "redirect_uri");
    std::string state = query_value(request.target, "state");
    std::string challenge = query_value(request.target, "code_challenge");
    std::string code;
    {
      std::lock_guard lock(mutex_);
      code = "code-" + std::to_string(next_code_++);
      // Keeps the challenge under the new code until the exchange has to prove it knows the
      // matching verifier.
      codes_[code] = challenge;
    }
    Reply reply{302, "", "text/html", {}, false};
    reply.headers.emplace_back("Location", redirect + "?code=" + base::percent_encode(code) +
                                               "&state=" + base::percent_encode(state));
    return reply;
  }
  if (request.path == "/auth/hub/google/success") return {200, "<!doctype html><p>Signed in.</p>", "text/html"};
  if (request.path == "/api/hub/exchange" && request.method == "POST") {
    auto body = base::json::parse(request.body);
    if (!body || !body->is_object() || !(*body)["code"].is_string() || !(*body)["code_verifier"].is_string())
      return {400, R"({"message":"bad request"})"};
    std::string code = (*body)["code"].get<std::string>();
    std::string verifier = (*body)["code_verifier"].get<std::string>();
    // The PKCE S256 rule: the challenge is the base64url form of the verifier's SHA-256 digest.
    auto digest = base::sha256(verifier);
    std::string challenge =
        base::base64url_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    std::lock_guard lock(mutex_);
    auto it = codes_.find(code);
    if (it == codes_.end() || it->second != challenge) return {400, R"({"message":"invalid code"})"};
    // A code works once. A failed attempt returns before this line and leaves the code usable.
    codes_.erase(it);
    base::json::Json reply = {{"token", user_.token}};
    base::json::Json user = base::json::Json::object();
    // An unset name or email is left out of the answer, not sent as null.
    if (user_.name) user["name"] = *user_.name;
    if (user_.email) user["email"] = *user_.email;
    reply["user"] = user;
    return {200, base::json::write(reply)};
  }
  return {404, R"({"message":"route not found"})"};
}

// Runs without the lock, since the methods it calls take mutex_ themselves and it is not
// recursive.
FakeAccountService::Reply FakeAccountService::control(const Request& request) {
  auto body = base::json::parse(request.body.empty() ? "{}" : request.body);
  if (!body || !body->is_object()) return {400, R"({"message":"bad control request"})"};
  const auto& b = *body;
  // A missing field and one of another type both read as empty.
  auto text = [&](const char* key) { return b.contains(key) && b[key].is_string() ? b[key].get<std::string>() : ""; };
  if (request.path == "/__fake/script") {
    Script s;
    if (b.contains("status") && b["status"].is_number_integer()) s.status = b["status"].get<int>();
    s.body = text("body");
    if (b.contains("delay_ms") && b["delay_ms"].is_number_integer()) s.delay = std::chrono::milliseconds(b["delay_ms"].get<int>());
    s.drop = b.contains("drop") && b["drop"].is_boolean() && b["drop"].get<bool>();
    std::string method = text("method");
    // Without a method the script applies to all of them; fields not given keep the defaults of
    // Script.
    script(method.empty() ? "*" : method, text("path"), s);
    return {204, ""};
  }
  if (request.path == "/__fake/user") {
    User user;
    // A missing token keeps the default one, while a missing name or email becomes unset.
    if (auto t = text("token"); !t.empty()) user.token = t;
    user.name = b.contains("name") && b["name"].is_string() ? std::optional(b["name"].get<std::string>()) : std::nullopt;
    user.email = b.contains("email") && b["email"].is_string() ? std::optional(b["email"].get<std::string>()) : std::nullopt;
    set_user(std::move(user));
    return {204, ""};
  }
  if (request.path == "/__fake/clear") {
    clear_scripts();
    clear_log();
    return {204, ""};
  }
  if (request.path == "/__fake/revoke") {
    revoke(text("token"));
    return {204, ""};
  }
  if (request.path == "/__fake/requests") {
    base::json::Json list = base::json::Json::array();
    for (const auto& r : requests())
      list.push_back({{"method", r.method}, {"target", r.target}, {"headers", r.headers}, {"body", r.body}});
    return {200, base::json::write(list)};
  }
  return {404, R"({"message":"unknown control route"})"};
}

}  // namespace pelnor::testing
