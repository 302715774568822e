#include "bridge/bridge_socket.h"

#include <functional>
#include <type_traits>
#include <variant>

#include <boost/asio/redirect_error.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "api/handed_socket.h"
#include "bridge/scanned_socket.h"

namespace pelnor::bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct BridgeSocket::Impl {
  Impl(api::HandedSocket socket, std::string leftover, SocketStrand strand)
      : strand(strand), ws(std::move(socket), std::move(leftover), std::move(strand)) {}
  SocketStrand strand;
  // No per-message compression: the server never offers it, and the stream then leaves out
  // the deflate code it would otherwise compile in.
  websocket::stream<ScannedSocket, false> ws;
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
  if (auto* plain = std::get_if<tcp::socket>(&socket.connection().socket)) {
    // The socket moves onto the strand, so its reader, writer and timers never overlap. A TLS
    // stream cannot move: it was accepted onto the strand that socket_strand gives its task.
    const auto protocol = plain->local_endpoint(ec).protocol();
    if (ec) co_return nullptr;
    tcp::socket homed(strand);
    homed.assign(protocol, plain->release(ec), ec);
    if (ec) co_return nullptr;
    socket.connection().socket = std::move(homed);
  }
  auto impl = std::make_unique<Impl>(std::move(socket), std::move(leftover), strand);
  impl->ws.auto_fragment(false);
  impl->ws.set_option(websocket::stream_base::decorator([](websocket::response_type&) {}));
  co_await impl->ws.async_accept(request.message().request, asio::redirect_error(asio::use_awaitable, ec));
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
  const asio::any_io_executor ex = std::visit(
      [](auto& c) -> asio::any_io_executor {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, tcp::socket>) {
          return c.get_executor();
        } else {
          return beast::get_lowest_layer(*c).socket().get_executor();
        }
      },
      socket.connection().socket);
  if (const auto* strand = ex.target<SocketStrand>()) return *strand;
  return asio::make_strand(ex);
}

std::optional<std::string> upgrade_request_origin(const UpgradeRequest& request) {
  const auto& message = request.message().request;
  const auto it = message.find(beast::http::field::origin);
  if (it == message.end()) return std::nullopt;
  const auto value = it->value();
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 32 || b > 126)) return std::nullopt;
  }
  return std::string(value);
}

}  // namespace pelnor::bridge
