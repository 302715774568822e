#include "api/server.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "api/http_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace pelnor::api {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kHeadCap = 64 * 1024;

using Parser = http::request_parser<http::string_body>;

bool concerns_one_connection(const boost::system::error_code& ec) {
  return ec == asio::error::connection_refused || ec == asio::error::connection_aborted ||
         ec == asio::error::connection_reset;
}

// The connections one listener serves at once. When it serves as many as it may, a new
// connection takes the place of the one whose answer has waited longest to be taken (a client
// that does not read what it asked for), else of the one whose request has waited longest to
// arrive whole (a connection that never finishes its head or its body, or one idle between
// requests), so that slow clients cannot keep a client that sends its request at once from being
// served; a connection whose request is being handled is never closed for another. With none waiting, the new one is closed at once. A
// connection handed to a WebSocket route no longer counts.
class ConnectionPlaces {
 public:
  // One connection's place. `stream` is set and read on the connection's strand only.
  struct Place {
    explicit Place(asio::any_io_executor strand) : strand(std::move(strand)) {}
    asio::any_io_executor strand;
    beast::tcp_stream* stream = nullptr;
    // Under the mutex of the places:
    std::uint64_t turn = 0;  // when its current request (or its wait for one) began
    bool waiting = false;    // may be given away: its request is not in whole, or its answer not taken
    bool answering = false;  // what it waits for is its answer to be taken
    bool held = true;        // counts against the bound
    bool evicted = false;    // its place went to a newer connection
  };

  explicit ConnectionPlaces(std::size_t bound) : bound_(bound) {}

  // A place for a new connection served on `strand`, waiting for its head; nothing when every
  // place is held by a connection whose request has arrived.
  std::shared_ptr<Place> take(const asio::any_io_executor& strand) {
    auto place = std::make_shared<Place>(strand);
    std::shared_ptr<Place> evicted;
    {
      std::lock_guard lock(mutex_);
      if (held_ >= bound_) {
        // A connection that does not take its answers goes before one whose request is on its way.
        auto& from = answers_.empty() ? waiting_ : answers_;
        if (from.empty()) return nullptr;
        auto oldest = from.begin();
        evicted = std::move(oldest->second);
        from.erase(oldest);
        evicted->waiting = false;
        evicted->held = false;
        evicted->evicted = true;
        --held_;
      }
      ++held_;
      place->turn = ++turn_;
      wait_locked(place);
    }
    if (evicted) close_on_its_strand(std::move(evicted));
    return place;
  }

  // The connection waits for its next request head: a new turn.
  void waits_again(const std::shared_ptr<Place>& place) {
    std::lock_guard lock(mutex_);
    if (place->evicted || !place->held) return;
    leave_locked(place);
    place->turn = ++turn_;
    place->answering = false;
    wait_locked(place);
  }

  // The connection's answer waits to be taken: a new turn, so that of the connections waiting,
  // one whose client has just been answered is the last to give its place away (one that does
  // not read keeps the turn its answer began). False when it was given away already.
  bool answer_waits(const std::shared_ptr<Place>& place) {
    std::lock_guard lock(mutex_);
    if (place->evicted) return false;
    if (!place->held) return true;
    leave_locked(place);
    place->turn = ++turn_;
    place->answering = true;
    wait_locked(place);
    return true;
  }

  // The connection receives a part of its request or waits for its answer to be taken
  // (`waiting`), or no longer does: while it does, its place may be given away, in the turn its
  // request began. False when it was given away already (the connection is then closing).
  bool set_waiting(const std::shared_ptr<Place>& place, bool waiting) {
    std::lock_guard lock(mutex_);
    if (place->evicted) return false;
    if (!place->held || place->waiting == waiting) return true;
    if (waiting) {
      wait_locked(place);
    } else {
      leave_locked(place);
    }
    return true;
  }

  // The connection ended or was handed over.
  void give_back(const std::shared_ptr<Place>& place) {
    std::lock_guard lock(mutex_);
    if (!place->held) return;
    leave_locked(place);
    place->held = false;
    --held_;
  }

 private:
  void wait_locked(const std::shared_ptr<Place>& place) {
    place->waiting = true;
    (place->answering ? answers_ : waiting_).emplace(place->turn, place);
  }
  void leave_locked(const std::shared_ptr<Place>& place) {
    if (place->waiting) (place->answering ? answers_ : waiting_).erase(place->turn);
    place->waiting = false;
  }

  static void close_on_its_strand(std::shared_ptr<Place> place) {
    const auto strand = place->strand;
    asio::post(strand, [place = std::move(place)] {
      if (place->stream == nullptr) return;  // it has ended already
      boost::system::error_code ignored;
      place->stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
      place->stream->close();
    });
  }

  const std::size_t bound_;
  std::mutex mutex_;
  std::size_t held_ = 0;
  std::uint64_t turn_ = 0;
  std::map<std::uint64_t, std::shared_ptr<Place>> waiting_;  // for their requests, by turn, oldest first
  std::map<std::uint64_t, std::shared_ptr<Place>> answers_;  // for their answers to be taken, the same
};

// The answer a request gets at once for a Transfer-Encoding it cannot be read by, 0 when there is
// none: 400 when the codings, over all of its fields, do not end in one "chunked" (the body's end
// cannot be told), 501 for a coding before it that the server does not undo.
unsigned framing_refusal(const http::request_header<>& head) {
  std::vector<std::string_view> codings;
  bool present = false;
  for (const auto& field : head) {
    if (field.name() != http::field::transfer_encoding) continue;
    present = true;
    for (std::string_view coding : http::token_list(field.value())) codings.push_back(coding);
  }
  if (!present) return 0;
  if (codings.empty() || !beast::iequals(codings.back(), "chunked")) return 400;
  for (std::size_t i = 0; i + 1 < codings.size(); ++i) {
    if (beast::iequals(codings[i], "chunked")) return 400;
  }
  return codings.size() == 1 ? 0 : 501;
}

// Holds a connection's place while the connection runs, and gives it back at the end (or when
// a WebSocket route takes the connection over).
class ConnectionSlot {
 public:
  ConnectionSlot(std::shared_ptr<ConnectionPlaces> places, std::shared_ptr<ConnectionPlaces::Place> place,
                 beast::tcp_stream& stream)
      : places_(std::move(places)), place_(std::move(place)) {
    place_->stream = &stream;
  }
  ~ConnectionSlot() { release(); }
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;

  // Whether the connection still has its place (false: it went to a newer connection).
  bool receiving(bool yes) { return places_ == nullptr || places_->set_waiting(place_, yes); }
  bool answering() { return places_ == nullptr || places_->answer_waits(place_); }
  void waits_again() {
    if (places_) places_->waits_again(place_);
  }
  void release() {
    if (!places_) return;
    place_->stream = nullptr;
    places_->give_back(place_);
    places_.reset();
  }

 private:
  std::shared_ptr<ConnectionPlaces> places_;
  std::shared_ptr<ConnectionPlaces::Place> place_;
};

// One connection: requests in turn, each answered before the next is read. An answer that the
// client does not take keeps the next request unread: that connection waits, like one whose
// request has not arrived, and is closed once the write time passes without progress.
class Connection {
 public:
  Connection(HttpStream& stream, const Router& router, const ServerLimits& limits, ConnectionSlot& slot)
      : stream_(stream), router_(router), limits_(limits), slot_(slot) {}

  // Whether a WebSocket route took the connection (the stream is then no longer this one's).
  bool handed_off() const { return handed_off_; }

  // `opened`: when the connection was accepted; its first request head is due within the head
  // time of it, so a connection that never speaks holds its place no longer than that.
  base::Task<void> run(std::chrono::steady_clock::time_point opened) {
    for (bool first = true;; first = false) {
      auto head_due = first ? opened + limits_.head_time : std::chrono::steady_clock::now() + limits_.head_time;
      if (!first) slot_.waits_again();
      if (!first && buffer_.size() == 0) {
        // Idle between requests: wait for the first byte of the next.
        tcp().expires_after(limits_.idle_time);
        auto [ec, n] = co_await stream_.async_read_some(buffer_.prepare(16 * 1024), kTuple);
        if (ec) co_return;
        buffer_.commit(n);
        head_due = std::chrono::steady_clock::now() + limits_.head_time;
      }
      if (!co_await serve_one(head_due)) co_return;
    }
  }

 private:
  beast::tcp_stream& tcp() { return stream_.tcp(); }

  // False when the connection is to close.
  base::Task<bool> serve_one(std::chrono::steady_clock::time_point head_due) {
    deadline_ = std::chrono::steady_clock::now() + limits_.request_time;
    tcp().expires_at(std::min(head_due, deadline_));
    parser_.emplace();
    parser_->header_limit(kHeadCap);
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // checked when the body is read
    auto [ec, n] = co_await http::async_read_header(stream_, buffer_, *parser_, kTuple);
    if (ec) {
      if (ec == http::error::header_limit) {
        co_await write_bare(431);
      } else if (ec.category() == http::make_error_code(http::error::bad_target).category() && ec != http::error::end_of_stream &&
                 ec != http::error::partial_message) {
        co_await write_bare(400);
      }
      co_return false;
    }
    tcp().expires_never();
    if (!slot_.receiving(false)) co_return false;  // its place went to a newer connection

    const auto& head = parser_->get();
    if (head.count(http::field::host) > 1) {  // which one would the guards believe?
      co_await write_bare(400);
      co_return false;
    }
    if (const unsigned refused = framing_refusal(head)) {
      co_await write_bare(refused);  // what follows the head cannot be told from a next request
      co_return false;
    }
    // Once the Hub stops, a request that has not begun is refused unhandled; one that has is
    // answered before the Hub ends.
    ServeStop& stop = router_.stop();
    if (!stop.enter()) {
      co_await write_stopping();
      co_return false;
    }
    struct InFlight {
      ServeStop& stop;
      ~InFlight() { stop.leave(); }  // answered, handed over or given up
    } in_flight{stop};
    Request request;
    request.method = std::string(head.method_string());
    request.target = std::string(head.target());
    for (const auto& field : head) request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.upgradable = head.version() == 11 && head.method() != http::verb::head;
    keep_open_ = head.keep_alive();
    body_read_ = false;

    // The client going away while the request is handled stops the request's token; watched
    // once nothing of the request is left to read (a body is watched for once it is received).
    gone_ = std::make_shared<std::stop_source>();
    request.client_gone = gone_->get_token();
    struct EndWatch {
      Connection* connection;
      ~EndWatch() { connection->stop_watching(); }  // also when the handler throws
    } end_watch{this};
    if (parser_->is_done()) watch_for_close();

    // (Tasks with arguments are made before they are awaited: g++ 12 may destroy the
    // temporaries of a co_await expression twice.)
    auto handled = router_.handle(request, [this]() { return read_body(); });
    Reply reply = co_await std::move(handled);
    stop_watching();  // before the socket is handed over or written to
    if (reply.handoff && reply.handoff->take) {
      // The connection and what was read past the request go to the WebSocket's server.
      std::string leftover = beast::buffers_to_string(buffer_.data());
      buffer_.consume(buffer_.size());
      slot_.release();
      reply.handoff->take(stream_.release(), hand_over(parser_->release()), std::move(leftover));
      handed_off_ = true;
      co_return false;
    }

    // A body that no route read: a refusal is answered at once and the connection closed with
    // the body unread; after an answer the body is drained under the cap before the next
    // request, unless the caller waits to be asked for it.
    if (!body_read_ && !parser_->is_done()) {
      const bool waits = head[http::field::expect].size() != 0;
      const auto length = parser_->content_length();
      if (reply.status >= 400 || waits || (length && *length > kBodyCap)) {
        keep_open_ = false;
      } else {
        const BodyResult drained = co_await receive_body();
        keep_open_ = keep_open_ && drained.has_value();
      }
    }
    const bool written = co_await write_reply(reply);
    co_return written && keep_open_;
  }


  base::Task<BodyResult> read_body() {
    body_read_ = true;
    const auto length = parser_->content_length();
    if (length && *length > kBodyCap) {
      keep_open_ = false;  // the body stays unread
      co_return std::unexpected(BodyFailure{413, "Failed to buffer the request body: length limit exceeded"});
    }
    if (!parser_->is_done() && beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      tcp().expires_at(deadline_);
      auto [ec, n] = co_await asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()), kTuple);
      tcp().expires_never();
      if (ec) {
        keep_open_ = false;
        co_return std::unexpected(BodyFailure{400, "Failed to buffer the request body: " + ec.message()});
      }
    }
    co_return co_await receive_body();
  }

  // Watches the socket while the handler runs: a reset or a failed connection means the client
  // is gone. An end of stream is a client that shut only its sending side (an orderly
  // half-close, which a plain close cannot be told from): it may still read its answer, so the
  // watch goes on for a reset. Bytes that arrive (a pipelined request) end the watch.
  void watch_for_close() {
    if (watch_ || !gone_) return;
    watch_ = std::make_shared<bool>(true);
    watch_socket(tcp::socket::wait_read);
  }
  void watch_socket(tcp::socket::wait_type what) {
    auto& socket = tcp().socket();
    const int fd = socket.native_handle();
    socket.async_wait(what, [this, what, watching = watch_, gone = gone_, fd](const boost::system::error_code& ec) {
      // Not watching: the request was answered, and the socket (and this connection) may be gone.
      if (!*watching) return;
      bool closed = static_cast<bool>(ec) || what == tcp::socket::wait_error;
      if (!closed) {
        char byte = 0;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
          // The client's end of stream (or nothing after all): only a reset says more now.
          watch_socket(n == 0 ? tcp::socket::wait_error : tcp::socket::wait_read);
          return;
        }
        closed = n < 0;
      }
      *watching = false;
      if (closed) gone->request_stop();
    });
    if (what != tcp::socket::wait_error) return;
    // A reset that came before the wait began is no event the wait will see.
    pollfd now{fd, 0, 0};
    if (::poll(&now, 1, 0) == 1 && (now.revents & (POLLERR | POLLHUP)) != 0) gone_->request_stop();
  }
  void stop_watching() {
    gone_.reset();
    if (!watch_) return;
    const bool pending = *watch_;
    *watch_ = false;
    watch_.reset();
    boost::system::error_code ignored;
    if (pending) tcp().socket().cancel(ignored);
  }

  // The body, read under the cap, the request's deadline and the minimum rate. While it is
  // received the connection's place may go to a newer connection.
  base::Task<BodyResult> receive_body() {
    if (!parser_->is_done()) {
      const auto failed = [this](int status, std::string why) -> BodyResult {
        keep_open_ = false;
        return std::unexpected(BodyFailure{status, "Failed to buffer the request body: " + std::move(why)});
      };
      if (!slot_.receiving(true)) co_return failed(400, "the connection was closed for a newer one");
      parser_->body_limit(kBodyCap);
      const auto started = std::chrono::steady_clock::now();
      std::uint64_t received = 0;
      boost::system::error_code ec;
      while (!ec && !parser_->is_done()) {
        tcp().expires_at(body_due(started, received));
        auto [read_ec, n] = co_await http::async_read_some(stream_, buffer_, *parser_, kTuple);
        ec = read_ec;
        received += n;
      }
      tcp().expires_never();
      const bool kept = slot_.receiving(false);
      if (ec == http::error::body_limit) co_return failed(413, "length limit exceeded");
      if (ec) co_return failed(400, ec.message());
      if (!kept) co_return failed(400, "the connection was closed for a newer one");
    }
    watch_for_close();
    co_return std::move(parser_->get().body());
  }

  // When the body's next bytes are due: within the grace of its start and then at the minimum
  // rate, never past the request's deadline.
  std::chrono::steady_clock::time_point body_due(std::chrono::steady_clock::time_point started,
                                                 std::uint64_t received) const {
    if (limits_.body_min_rate == 0) return deadline_;
    const auto earned = std::chrono::milliseconds(received * 1000 / limits_.body_min_rate);
    return std::min(deadline_, started + limits_.body_grace + earned);
  }

  base::Task<bool> write_reply(const Reply& reply) {
    http::response<http::string_body> res;
    res.version(11);
    res.result(static_cast<unsigned>(reply.status));
    for (const auto& [name, value] : reply.headers) res.insert(name, value);
    if (!reply.omit_body) res.body() = reply.body;
    res.content_length(reply.body.size());
    res.keep_alive(keep_open_);
    co_return co_await write_answer(res);
  }

  base::Task<void> write_stopping() {
    http::response<http::string_body> res;
    res.version(11);
    res.result(http::status::service_unavailable);
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.body() = std::string(kStoppingText);
    res.content_length(res.body().size());
    res.keep_alive(false);
    co_await write_answer(res);
  }

  base::Task<void> write_bare(unsigned status) {
    http::response<http::string_body> res;
    res.version(11);
    res.result(status);
    res.content_length(0);
    res.keep_alive(false);
    co_await write_answer(res);
  }

  // Writes an answer that the client must keep taking: each part of it within the write time of
  // the last (a client that reads nothing holds its connection no longer than that). While the
  // answer waits to be taken the connection's place may go to a newer connection, in the turn
  // the answer began. False when the answer was not written whole.
  base::Task<bool> write_answer(http::response<http::string_body>& res) {
    if (!slot_.answering()) co_return false;
    http::response_serializer<http::string_body> serializer(res);
    boost::system::error_code ec;
    while (!ec && !serializer.is_done()) {
      tcp().expires_after(limits_.write_time);
      auto [write_ec, n] = co_await http::async_write_some(stream_, serializer, kTuple);
      ec = write_ec;
    }
    tcp().expires_never();
    const bool kept = slot_.receiving(false);
    co_return !ec && kept;
  }

  HttpStream& stream_;
  const Router& router_;
  const ServerLimits& limits_;
  ConnectionSlot& slot_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::chrono::steady_clock::time_point deadline_{};
  bool keep_open_ = true;
  bool body_read_ = false;
  bool handed_off_ = false;
  std::shared_ptr<std::stop_source> gone_;  // the request being handled
  std::shared_ptr<bool> watch_;          // true while a close watch is pending
};

// What every connection of one listener shares.
struct Listener {
  std::shared_ptr<const Router> router;
  ServerLimits limits;
  std::shared_ptr<ConnectionPlaces> places;
};

base::Task<void> serve_plain_connection(tcp::socket socket, std::shared_ptr<const Listener> listener,
                                        std::shared_ptr<ConnectionPlaces::Place> place) {
  const auto opened = std::chrono::steady_clock::now();
  beast::tcp_stream stream(std::move(socket));
  ConnectionSlot slot(listener->places, std::move(place), stream);
  HttpStream bytes(stream);
  Connection connection(bytes, *listener->router, listener->limits, slot);
  co_await connection.run(opened);
  if (connection.handed_off()) co_return;
  // Close gently: stop sending, then take what the caller still sends (a refused body) for a
  // moment, so the kernel does not reset the connection before the caller read the answer.
  // Meanwhile its place may go to a newer connection.
  slot.receiving(true);
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.expires_after(1s);
  std::vector<char> sink(16 * 1024);
  for (std::size_t taken = 0; taken < 2 * kBodyCap;) {
    auto [ec, n] = co_await bytes.async_read_some(asio::buffer(sink), kTuple);
    if (ec) break;
    taken += n;
  }
}

base::Task<void> serve_tls_connection(tcp::socket socket, std::shared_ptr<TlsConfig> config,
                                      std::shared_ptr<const Listener> listener,
                                      std::shared_ptr<ConnectionPlaces::Place> place) {
  const auto opened = std::chrono::steady_clock::now();
  std::unique_ptr<TlsSocket> stream = tls_stream_over(std::move(socket), *config);
  HttpStream bytes(*stream);
  ConnectionSlot slot(listener->places, std::move(place), bytes.tcp());
  bytes.tcp().expires_at(opened + listener->limits.head_time);
  auto handshake = tls_handshake(*stream);
  if (co_await std::move(handshake)) co_return;
  Connection connection(bytes, *listener->router, listener->limits, slot);
  co_await connection.run(opened);
  if (connection.handed_off()) co_return;
  bytes.tcp().expires_after(5s);
  auto shutdown = tls_shutdown(*stream);
  co_await std::move(shutdown);
}

// The new connection's place; nothing when the listener has none to give: the socket is then
// closed.
std::shared_ptr<ConnectionPlaces::Place> admit(tcp::socket& socket, ConnectionPlaces& places) {
  boost::system::error_code ignored;
  auto place = places.take(socket.get_executor());
  if (!place) {
    socket.close(ignored);
    return nullptr;
  }
  socket.set_option(tcp::no_delay(true), ignored);  // small answers leave at once
  return place;
}

// The connections one listener may hold: its bound, and never more than a quarter of the
// descriptors the process may open, so that files, pipes and the other listener keep theirs.
std::size_t connection_bound(const ServerLimits& limits) {
  struct rlimit fds {};
  if (::getrlimit(RLIMIT_NOFILE, &fds) != 0 || fds.rlim_cur == RLIM_INFINITY) return limits.max_connections;
  return std::min<std::size_t>(limits.max_connections, std::max<std::size_t>(1, fds.rlim_cur / 4));
}

std::shared_ptr<const Listener> make_listener(std::shared_ptr<const Router> router, const ServerLimits& limits) {
  return std::make_shared<const Listener>(
      Listener{std::move(router), limits, std::make_shared<ConnectionPlaces>(connection_bound(limits))});
}

// A listening socket that the Hub's stop shuts from any thread: a pending accept then fails and
// connections are refused. The socket is shut only while its acceptor still holds it.
class ListeningFd {
 public:
  explicit ListeningFd(int fd) : fd_(fd) {}
  void shut() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }
  void released() {
    std::lock_guard lock(mutex_);
    fd_ = -1;
  }

 private:
  std::mutex mutex_;
  int fd_;
};

// Registers `acceptor`'s socket with the stop of `router`; the returned record is released
// before the acceptor goes.
std::shared_ptr<ListeningFd> shut_on_stop(tcp::acceptor& acceptor, const Router& router) {
  auto fd = std::make_shared<ListeningFd>(acceptor.native_handle());
  router.stop().add_listener([fd] { fd->shut(); });
  return fd;
}

struct ReleaseOnExit {
  std::shared_ptr<ListeningFd> fd;
  ~ReleaseOnExit() { fd->released(); }
};

base::Task<void> accept_plain(tcp::acceptor acceptor, std::shared_ptr<const Listener> listener, base::Clock* clock) {
  const auto ex = acceptor.get_executor();
  ReleaseOnExit release{shut_on_stop(acceptor, *listener->router)};
  for (;;) {
    // Each connection on a strand of its own: its deadline timer's handler and its reads and
    // writes then never run at the same time on two workers.
    auto [ec, socket] = co_await acceptor.async_accept(asio::make_strand(ex), kTuple);
    if (ec == asio::error::operation_aborted || listener->router->stop().stopping()) co_return;
    if (ec) {
      if (!concerns_one_connection(ec)) co_await base::sleep(*clock, 1s);
      continue;
    }
    tcp::socket conn(std::move(socket));
    auto place = admit(conn, *listener->places);
    if (!place) continue;
    const auto conn_ex = conn.get_executor();
    base::spawn_detached(conn_ex, serve_plain_connection(std::move(conn), listener, std::move(place)), "mcp_http");
  }
}

}  // namespace

void api_serve_plain(base::Runtime& runtime, int fd, std::shared_ptr<const Router> router, ServerLimits limits) {
  tcp::acceptor acceptor(runtime.executor(), tcp::v4(), fd);
  runtime.spawn(accept_plain(std::move(acceptor), make_listener(std::move(router), limits), &runtime.clock()),
                "mcp_http");
}

base::Task<std::optional<std::string>> api_serve_tls(int fd, std::shared_ptr<TlsConfig> config,
                                                     std::shared_ptr<const Router> router, ServerLimits limits) {
  const auto listener = make_listener(std::move(router), limits);
  const auto ex = co_await asio::this_coro::executor;
  tcp::acceptor acceptor(ex, tcp::v4(), fd);
  ReleaseOnExit release{shut_on_stop(acceptor, *listener->router)};
  for (;;) {
    // Each connection on a strand of its own: a TLS stream cannot move to another executor, so
    // a WebSocket route hands it over on the strand its reader and writer then share.
    auto [ec, socket] = co_await acceptor.async_accept(asio::make_strand(ex), kTuple);
    if (ec == asio::error::operation_aborted || listener->router->stop().stopping()) co_return std::nullopt;
    if (ec) {
      if (concerns_one_connection(ec)) continue;
      co_return ec.message();
    }
    tcp::socket conn(std::move(socket));
    auto place = admit(conn, *listener->places);
    if (!place) continue;
    const auto conn_ex = conn.get_executor();
    base::spawn_detached(conn_ex, serve_tls_connection(std::move(conn), config, listener, std::move(place)),
                         "mcp_http");
  }
}

}  // namespace pelnor::api
