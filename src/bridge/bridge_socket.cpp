#include "bridge/bridge_socket.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <variant>
#include <vector>

#include <boost/asio/redirect_error.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace pelnor::bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// The frame headers of the incoming byte stream, followed byte by byte. Each text frame's
// opcode is rewritten to binary before the WebSocket layer sees it, so that its UTF-8 check
// never ends the connection; the kinds of the data messages are kept in arrival order.
class FrameScanner {
 public:
  void scan(unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      switch (state_) {
        case State::first: {
          const unsigned opcode = p[i] & 0x0F;
          if (opcode == 1) {
            p[i] = static_cast<unsigned char>((p[i] & 0xF0) | 0x2);
            kinds_.push_back(true);
          } else if (opcode == 2) {
            kinds_.push_back(false);
          }
          state_ = State::second;
          ++i;
          break;
        }
        case State::second: {
          masked_ = (p[i] & 0x80) != 0;
          const unsigned len7 = p[i] & 0x7F;
          length_ = 0;
          ext_left_ = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
          if (ext_left_ == 0) length_ = len7;
          ++i;
          after_length();
          break;
        }
        case State::ext:
          length_ = (length_ << 8) | p[i];
          ++i;
          if (--ext_left_ == 0) after_length();
          break;
        case State::mask:
          ++i;
          if (--mask_left_ == 0) start_payload();
          break;
        case State::payload: {
          const std::uint64_t take = std::min<std::uint64_t>(length_, n - i);
          i += static_cast<std::size_t>(take);
          length_ -= take;
          if (length_ == 0) state_ = State::first;
          break;
        }
      }
    }
  }
  // Whether the next data message began as a text frame.
  bool take_kind() {
    if (kinds_.empty()) return false;
    const bool text = kinds_.front();
    kinds_.pop_front();
    return text;
  }

 private:
  enum class State { first, second, ext, mask, payload };
  void after_length() {
    if (ext_left_ > 0) {
      state_ = State::ext;
      return;
    }
    if (masked_) {
      mask_left_ = 4;
      state_ = State::mask;
      return;
    }
    start_payload();
  }
  void start_payload() { state_ = length_ == 0 ? State::first : State::payload; }

  State state_ = State::first;
  bool masked_ = false;
  int ext_left_ = 0;
  int mask_left_ = 0;
  std::uint64_t length_ = 0;
  std::deque<bool> kinds_;
};

// The TCP socket of a connection, and the stream its bytes go through.
tcp::socket& lowest(tcp::socket& socket) { return socket; }
tcp::socket& lowest(std::unique_ptr<api::TlsSocket>& tls) { return beast::get_lowest_layer(*tls).socket(); }
tcp::socket& bytes(tcp::socket& socket) { return socket; }
api::TlsSocket& bytes(std::unique_ptr<api::TlsSocket>& tls) { return *tls; }

// The connection as the WebSocket layer's next layer: bytes read are scanned (and text
// opcodes rewritten) before the layer sees them; bytes read past the upgrade request are
// served first. Its executor is the socket's strand.
class ScannedSocket {
 public:
  using executor_type = asio::any_io_executor;

  ScannedSocket(api::HandedSocket connection, std::string leftover, SocketStrand strand)
      : connection_(std::move(connection)), pending_(std::move(leftover)), strand_(std::move(strand)) {
    scanner_.scan(reinterpret_cast<unsigned char*>(pending_.data()), pending_.size());
  }

  executor_type get_executor() noexcept { return strand_; }
  tcp::socket& socket() {
    return std::visit([](auto& c) -> tcp::socket& { return lowest(c); }, connection_);
  }
  api::HandedSocket& connection() { return connection_; }
  FrameScanner& scanner() { return scanner_; }

  // The layer's operations reach the bytes through these two, so the plain and the TLS stream
  // are each instantiated once, not once per operation of the layer.
  // The completion runs on the socket's executor, which is the connection's strand.
  using BytesHandler = std::move_only_function<void(beast::error_code, std::size_t)>;

  template <class MutableBuffers, class Handler>
  auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return asio::async_initiate<Handler, void(beast::error_code, std::size_t)>(
        [this](auto h, const MutableBuffers& bufs) {
          start_read(std::vector<asio::mutable_buffer>(asio::buffer_sequence_begin(bufs), asio::buffer_sequence_end(bufs)),
                     BytesHandler(std::move(h)));
        },
        handler, buffers);
  }

  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return asio::async_initiate<Handler, void(beast::error_code, std::size_t)>(
        [this](auto h, const ConstBuffers& bufs) {
          start_write(std::vector<asio::const_buffer>(asio::buffer_sequence_begin(bufs), asio::buffer_sequence_end(bufs)),
                      BytesHandler(std::move(h)));
        },
        handler, buffers);
  }

 private:
  void start_read(std::vector<asio::mutable_buffer> bufs, BytesHandler h);
  void start_write(std::vector<asio::const_buffer> bufs, BytesHandler h);

  api::HandedSocket connection_;
  std::string pending_;
  SocketStrand strand_;
  FrameScanner scanner_;
};

void ScannedSocket::start_read(std::vector<asio::mutable_buffer> bufs, BytesHandler h) {
  if (!pending_.empty()) {
    const std::size_t n = asio::buffer_copy(bufs, asio::buffer(pending_));
    pending_.erase(0, n);
    asio::post(strand_, [h = std::move(h), n]() mutable { h(beast::error_code{}, n); });
    return;
  }
  std::visit(
      [&](auto& c) {
        bytes(c).async_read_some(bufs, [this, bufs, h = std::move(h)](beast::error_code ec, std::size_t n) mutable {
          std::size_t left = n;
          for (auto it = bufs.begin(); left > 0 && it != bufs.end(); ++it) {
            const std::size_t part = std::min(left, it->size());
            scanner_.scan(static_cast<unsigned char*>(it->data()), part);
            left -= part;
          }
          h(ec, n);
        });
      },
      connection_);
}

void ScannedSocket::start_write(std::vector<asio::const_buffer> bufs, BytesHandler h) {
  std::visit([&](auto& c) {
    bytes(c).async_write_some(bufs, [h = std::move(h)](beast::error_code ec, std::size_t n) mutable { h(ec, n); });
  }, connection_);
}

// The library's own teardown of the plain socket or of the TLS stream (found by argument lookup).
template <class Handler>
void async_teardown(beast::role_type role, ScannedSocket& s, Handler&& handler) {
  std::visit(
      [&](auto& c) {
        using websocket::async_teardown;
        async_teardown(role, bytes(c), std::move(handler));
      },
      s.connection());
}
// The layer's time-out handling closes the lowest layer it knows, which is this one.
inline void beast_close_socket(ScannedSocket& s) {
  beast::error_code ec;
  s.socket().close(ec);
}
inline void teardown(beast::role_type role, ScannedSocket& s, beast::error_code& ec) {
  std::visit(
      [&](auto& c) {
        using websocket::teardown;
        teardown(role, bytes(c), ec);
      },
      s.connection());
}

}  // namespace

struct BridgeSocket::Impl {
  Impl(api::HandedSocket socket, std::string leftover, SocketStrand strand)
      : strand(strand), ws(std::move(socket), std::move(leftover), std::move(strand)) {}
  SocketStrand strand;
  websocket::stream<ScannedSocket> ws;
  std::function<void(std::string)> pong_hook;
  bool ended = false;
  bool close_sent = false;
};

BridgeSocket::BridgeSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BridgeSocket::~BridgeSocket() = default;

const SocketStrand& BridgeSocket::strand() const { return impl_->strand; }

base::Task<std::shared_ptr<BridgeSocket>> BridgeSocket::accept(SocketStrand strand, api::HandedSocket socket,
                                                              const UpgradeRequest& request, std::string leftover) {
  beast::error_code ec;
  if (auto* plain = std::get_if<tcp::socket>(&socket)) {
    // The socket moves onto the strand, so its reader, writer and timers never overlap. A TLS
    // stream cannot move: it was accepted onto the strand that socket_strand gives its task.
    const auto protocol = plain->local_endpoint(ec).protocol();
    if (ec) co_return nullptr;
    tcp::socket homed(strand);
    homed.assign(protocol, plain->release(ec), ec);
    if (ec) co_return nullptr;
    socket = std::move(homed);
  }
  auto impl = std::make_unique<Impl>(std::move(socket), std::move(leftover), strand);
  impl->ws.auto_fragment(false);
  impl->ws.set_option(websocket::stream_base::decorator([](websocket::response_type&) {}));
  co_await impl->ws.async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return nullptr;
  Impl* raw = impl.get();
  impl->ws.control_callback([raw](websocket::frame_type kind, beast::string_view payload) {
    if (kind == websocket::frame_type::pong && raw->pong_hook) raw->pong_hook(std::string(payload));
  });
  co_return std::shared_ptr<BridgeSocket>(new BridgeSocket(std::move(impl)));
}

base::Task<BridgeFrame> BridgeSocket::read() {
  auto& s = *impl_;
  if (s.ended) co_return BridgeFrame{};
  beast::flat_buffer buffer;
  beast::error_code ec;
  co_await s.ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
  BridgeFrame out;
  if (ec) {
    s.ended = true;
  } else {
    const bool text = s.ws.next_layer().scanner().take_kind();
    out.kind = text ? BridgeFrame::Kind::text : BridgeFrame::Kind::binary;
    out.data = beast::buffers_to_string(buffer.data());
  }
  co_return out;
}

void BridgeSocket::on_pong(std::function<void(std::string)> hook) { impl_->pong_hook = std::move(hook); }

base::Task<void> BridgeSocket::write_text(std::string text) {
  auto& s = *impl_;
  if (s.close_sent) co_return;
  beast::error_code ec;
  s.ws.text(true);
  co_await s.ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
}

base::Task<void> BridgeSocket::ping() {
  auto& s = *impl_;
  if (s.close_sent) co_return;
  beast::error_code ec;
  co_await s.ws.async_ping({}, asio::redirect_error(asio::use_awaitable, ec));
}

base::Task<void> BridgeSocket::close() {
  auto& s = *impl_;
  if (s.close_sent) co_return;
  s.close_sent = true;
  beast::error_code ec;
  // Only the Close frame is written here; the connection then ends at once (shutdown), so a
  // peer that never answers keeps nothing waiting.
  const std::string frame("\x88\x00", 2);
  co_await asio::async_write(s.ws.next_layer(), asio::buffer(frame), asio::redirect_error(asio::use_awaitable, ec));
}

void BridgeSocket::shutdown() {
  beast::error_code ec;
  auto& sock = impl_->ws.next_layer().socket();
  sock.shutdown(tcp::socket::shutdown_both, ec);
  sock.close(ec);
}

SocketStrand socket_strand(api::HandedSocket& socket) {
  const asio::any_io_executor ex = std::visit([](auto& c) { return lowest(c).get_executor(); }, socket);
  if (const auto* strand = ex.target<SocketStrand>()) return *strand;
  return asio::make_strand(ex);
}

std::optional<std::string> upgrade_request_origin(const UpgradeRequest& request) {
  const auto it = request.find(beast::http::field::origin);
  if (it == request.end()) return std::nullopt;
  const auto value = it->value();
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 32 || b > 126)) return std::nullopt;
  }
  return std::string(value);
}

}  // namespace pelnor::bridge
