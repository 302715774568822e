#pragma once
// What a handed-over connection holds (api/socket_handoff.h): the plain socket or the TLS stream
// over one, and the upgrade request with the HTTP library's own types. Only the files that serve
// the socket include this.
#include <memory>
#include <utility>
#include <variant>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "api/socket_handoff.h"

namespace pelnor::api {

using TlsSocket = boost::beast::ssl_stream<boost::beast::tcp_stream>;

struct HandedSocket::Connection {
  std::variant<boost::asio::ip::tcp::socket, std::unique_ptr<TlsSocket>> socket;
};

struct UpgradeRequest::Message {
  boost::beast::http::request<boost::beast::http::string_body> request;
};

// The socket, stream and request of an upgrade, as a WebSocket route hands them over.
inline HandedSocket hand_over(boost::asio::ip::tcp::socket socket) {
  return HandedSocket(std::make_unique<HandedSocket::Connection>(std::move(socket)));
}
inline HandedSocket hand_over(std::unique_ptr<TlsSocket> stream) {
  return HandedSocket(std::make_unique<HandedSocket::Connection>(std::move(stream)));
}
inline UpgradeRequest hand_over(boost::beast::http::request<boost::beast::http::string_body> request) {
  return UpgradeRequest(std::make_unique<UpgradeRequest::Message>(std::move(request)));
}

}  // namespace pelnor::api
