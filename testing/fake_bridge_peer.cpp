/*
 * Drives a Hub's bridge WebSocket from the client side, once over plain TCP and once over TLS. The
 * plain peer owns its own io_context and has no thread: incoming messages, pings and pongs are
 * collected only while next(), expect(), wait_closed() or pump() runs that context through
 * run_until(). Each completed read queues its message and starts the next read, until an error
 * marks the connection as ended. Sends are blocking and drop their errors, so a lost connection
 * shows up in the reading methods. The TLS peer has no queue; it blocks in each call and returns
 * errors to its caller.
 */
#include "testing/fake_bridge_peer.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <deque>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace pelnor::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using base::json::Json;

struct FakeBridgePeer::Impl {
  asio::io_context io;
  // Built from io, so io has to be declared before it; the reverse order of destruction then ends
  // the stream before its context.
  websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;
  bool reading = false;
  bool ended = false;
  bool close_frame = false;
  std::deque<Json> messages;
  std::vector<std::string> pings;
  std::vector<std::string> pongs;

  // Keeps at most one read outstanding, since a Beast stream does not allow two at once. `reading`
  // covers the time until the handler runs, and `ended` stops new reads for good.
  void start_read() {
    if (reading || ended) return;
    reading = true;
    ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      reading = false;
      if (ec) {
        ended = true;
        if (ec == websocket::error::closed) close_frame = true;
        return;
      }
      // Binary messages and text that does not parse as JSON are dropped here without a trace, so
      // next() does not report them.
      if (ws.got_text()) {
        auto parsed = base::json::parse(beast::buffers_to_string(buffer.data()));
        if (parsed) messages.push_back(std::move(*parsed));
      }
      // async_read appends to the buffer; without this the next message would be parsed with the
      // old bytes in front of it.
      buffer.consume(buffer.size());
      start_read();
    });
  }
  // Runs the context until `done` holds or the time is up.
  template <class F>
  bool run_until(F done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    start_read();
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      // An io_context that ran out of work stays stopped, and run_one_for would then return at
      // once without running later handlers.
      io.restart();
      io.run_one_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(5)));
      if (!ended) start_read();
    }
    return true;
  }
  void flush_writes() {
    io.restart();
    io.poll();
  }
};

FakeBridgePeer::FakeBridgePeer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FakeBridgePeer::~FakeBridgePeer() {
  beast::error_code ec;
  impl_->ws.next_layer().close(ec);
}

// The result exists only after both the TCP connect and the WebSocket handshake succeeded. No read
// starts here; the first reading method starts it.
std::unique_ptr<FakeBridgePeer> FakeBridgePeer::connect(std::uint16_t port, Options options) {
  auto impl = std::make_unique<Impl>();
  beast::error_code ec;
  impl->ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return nullptr;
  // Must be set before the handshake, because the decorator edits the upgrade request. Without an
  // origin in the options no Origin header is added.
  impl->ws.set_option(websocket::stream_base::decorator([origin = options.origin](websocket::request_type& req) {
    if (origin) req.set(beast::http::field::origin, *origin);
  }));
  impl->ws.handshake("127.0.0.1:" + std::to_string(port), options.path, ec);
  if (ec) return nullptr;
  Impl* raw = impl.get();
  // Beast calls this from within a read, so control frames are noted only while the context runs.
  // The raw pointer stays valid because moving the unique_ptr does not move the Impl.
  impl->ws.control_callback([raw](websocket::frame_type kind, beast::string_view payload) {
    if (kind == websocket::frame_type::ping) raw->pings.emplace_back(payload);
    if (kind == websocket::frame_type::pong) raw->pongs.emplace_back(payload);
    if (kind == websocket::frame_type::close) raw->close_frame = true;
  });
  return std::unique_ptr<FakeBridgePeer>(new FakeBridgePeer(std::move(impl)));
}

void FakeBridgePeer::send_text(std::string_view bytes) {
  beast::error_code ec;
  impl_->ws.text(true);
  impl_->ws.write(asio::buffer(bytes.data(), bytes.size()), ec);
}

void FakeBridgePeer::send(std::string_view type, const Json& payload) {
  send_text(base::json::write(Json{{"type", std::string(type)}, {"payload", payload}}));
}

void FakeBridgePeer::send_binary(std::string_view bytes) {
  beast::error_code ec;
  impl_->ws.binary(true);
  impl_->ws.write(asio::buffer(bytes.data(), bytes.size()), ec);
  // The text or binary mode sticks to the stream, so it is set back for later writes.
  impl_->ws.text(true);
}

void FakeBridgePeer::ping(std::string_view data) {
  beast::error_code ec;
  impl_->ws.ping(websocket::ping_data(data.data(), data.size()), ec);
}

void FakeBridgePeer::pong(std::string_view data) {
  beast::error_code ec;
  impl_->ws.pong(websocket::ping_data(data.data(), data.size()), ec);
}

void FakeBridgePeer::drop() {
  beast::error_code ec;
  impl_->ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
  impl_->ws.next_layer().close(ec);
  // Marked at once, without waiting for the pending read to fail, so closed() is true right after
  // the call and no new read starts.
  impl_->ended = true;
}

std::optional<Json> FakeBridgePeer::next(std::chrono::milliseconds timeout) {
  // The end of the connection also stops the wait, but messages queued before it are still handed
  // out, one for each call.
  impl_->run_until([&] { return !impl_->messages.empty() || impl_->ended; }, timeout);
  if (impl_->messages.empty()) return std::nullopt;
  Json out = std::move(impl_->messages.front());
  impl_->messages.pop_front();
  return out;
}

// Messages of other types are taken off the queue and lost to a later next(). One deadline covers
// them all: if a skipped message took 2 s of a 5 s timeout, the next wait gets about 3 s.
std::optional<Json> FakeBridgePeer::expect(std::string_view type, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto message = next(left);
    if (!message) return std::nullopt;
    if (message->value("type", "") == type) return message;
  }
}

bool FakeBridgePeer::wait_closed(std::chrono::milliseconds timeout) {
  return impl_->run_until([&] { return impl_->ended; }, timeout);
}

// Tells what earlier reads found and reads nothing itself, so a fresh close by the Hub shows only
// after a reading method has run.
bool FakeBridgePeer::closed() const { return impl_->ended; }
bool FakeBridgePeer::close_frame_seen() const { return impl_->close_frame; }
const std::vector<std::string>& FakeBridgePeer::pings() const { return impl_->pings; }
const std::vector<std::string>& FakeBridgePeer::pongs() const { return impl_->pongs; }

// The condition never holds, so this takes the whole of `d`, even when the connection ends sooner.
void FakeBridgePeer::pump(std::chrono::milliseconds d) {
  impl_->run_until([] { return false; }, d);
}

Json FakeBridgePeer::extension_hello(std::string_view token, std::string_view bridge_id) {
  return Json{{"token", std::string(token)}, {"bridgeId", std::string(bridge_id)}, {"protocolVersion", 4}};
}

// Differs from extension_hello() only by the added clientKind member.
Json FakeBridgePeer::addin_hello(std::string_view token, std::string_view bridge_id) {
  return Json{{"token", std::string(token)},
              {"bridgeId", std::string(bridge_id)},
              {"protocolVersion", 4},
              {"clientKind", "pptx-coordinator"}};
}

struct FakeTlsBridgePeer::Impl {
  explicit Impl(const std::filesystem::path& ca) : tls(asio::ssl::context::tls_client), ws(io, trusting(ca)) {}
  asio::ssl::context& trusting(const std::filesystem::path& ca) {
    tls.load_verify_file(ca.string(), ca_error);
    return tls;
  }
  asio::io_context io;
  asio::ssl::context tls;
  // Has to stand between tls and ws: trusting() runs while ws is being initialized and writes to
  // both. A constructor cannot return the error, so connect() checks it first.
  beast::error_code ca_error;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
};

base::Result<std::unique_ptr<FakeTlsBridgePeer>> FakeTlsBridgePeer::connect(std::uint16_t port,
                                                                            const std::filesystem::path& ca,
                                                                            std::string_view path) {
  auto impl = std::make_unique<Impl>(ca);
  if (impl->ca_error) return base::fail(impl->ca_error.message());
  auto& ws = impl->ws;
  beast::error_code ec;
  beast::get_lowest_layer(ws).socket().connect({asio::ip::address_v4::loopback(), port}, ec);
  if (ec) return base::fail(ec.message());
  const timeval ten_seconds{10, 0};  // a Hub that never answers fails the read, not the run
  ::setsockopt(beast::get_lowest_layer(ws).socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &ten_seconds,
               sizeof ten_seconds);
  // Set before the TLS handshake, which then fails when the certificate does not chain to `ca`.
  ws.next_layer().set_verify_mode(asio::ssl::verify_peer);
  SSL_set_tlsext_host_name(ws.next_layer().native_handle(), "localhost");
  ws.next_layer().handshake(asio::ssl::stream_base::client, ec);
  if (ec) return base::fail(ec.message());
  ws.handshake("localhost:" + std::to_string(port), std::string(path), ec);
  if (ec) return base::fail(ec.message());
  return std::unique_ptr<FakeTlsBridgePeer>(new FakeTlsBridgePeer(std::move(impl)));
}

FakeTlsBridgePeer::FakeTlsBridgePeer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FakeTlsBridgePeer::~FakeTlsBridgePeer() = default;

base::Status FakeTlsBridgePeer::send_text(std::string_view text) {
  beast::error_code ec;
  impl_->ws.text(true);
  impl_->ws.write(asio::buffer(text.data(), text.size()), ec);
  if (ec) return base::fail(ec.message());
  return {};
}

base::Result<std::string> FakeTlsBridgePeer::read() {
  // A new buffer for each call, so the result holds exactly one message, whether it came as text
  // or binary.
  beast::flat_buffer answer;
  beast::error_code ec;
  impl_->ws.read(answer, ec);
  if (ec) return base::fail(ec.message());
  return beast::buffers_to_string(answer.data());
}

void FakeTlsBridgePeer::close() {
  beast::error_code ec;
  impl_->ws.close(websocket::close_code::normal, ec);
}

}  // namespace pelnor::testing
