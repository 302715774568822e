#include "bridge/bridge_socket.h"

#include <functional>
#include <type_traits>
#include <variant>

#include <boost/asio/redirect_error.hpp>

#include "api/handed_socket.h"
#include "bridge/bridge_socket_stream.h"

namespace pelnor::bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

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

void BridgeSocket::on_pong(std::function<void(std::string)> hook) { impl_->pong_hook = std::move(hook); }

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
