#pragma once
// A WebSocket route's answer: instead of a reply, the server hands the connection over, with
// the upgrade request as read and the bytes read past it, to whoever serves the socket (who
// answers the handshake). Plain connections only; on TLS the route answers as usual.
#include <functional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace pelnor::api {

struct SocketHandoff {
  std::function<void(boost::asio::ip::tcp::socket socket,
                     boost::beast::http::request<boost::beast::http::string_body> request, std::string leftover)>
      take;
};

}  // namespace pelnor::api
