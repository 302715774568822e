// The frames of a bridge WebSocket: reads, text writes, Pings and the Close frame.
#include <string>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "bridge/bridge_socket_stream.h"

namespace pelnor::bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;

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

}  // namespace pelnor::bridge
