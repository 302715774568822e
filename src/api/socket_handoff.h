#pragma once
// A WebSocket route's answer: instead of a reply, the server hands the connection over (the
// plain socket, or the TLS stream over one), with the upgrade request as read and the bytes read
// past it, to whoever serves the socket (who answers the handshake).
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace pelnor::api {

using TlsSocket = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using HandedSocket = std::variant<boost::asio::ip::tcp::socket, std::unique_ptr<TlsSocket>>;

struct SocketHandoff {
  std::function<void(HandedSocket socket, boost::beast::http::request<boost::beast::http::string_body> request,
                     std::string leftover)>
      take;
};

}  // namespace pelnor::api
