#include "bridge/scanned_socket.h"

#include <algorithm>
#include <variant>

#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace pelnor::bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// The TCP socket of a connection, and the stream its bytes go through.
tcp::socket& lowest(tcp::socket& socket) { return socket; }
tcp::socket& lowest(std::unique_ptr<api::TlsSocket>& tls) { return beast::get_lowest_layer(*tls).socket(); }
tcp::socket& bytes(tcp::socket& socket) { return socket; }
api::TlsSocket& bytes(std::unique_ptr<api::TlsSocket>& tls) { return *tls; }

}  // namespace

ScannedSocket::ScannedSocket(api::HandedSocket connection, std::string leftover, SocketStrand strand)
    : connection_(std::move(connection)), pending_(std::move(leftover)), strand_(std::move(strand)) {
  scanner_.scan(reinterpret_cast<unsigned char*>(pending_.data()), pending_.size());
}

tcp::socket& ScannedSocket::socket() {
  return std::visit([](auto& c) -> tcp::socket& { return lowest(c); }, connection_.connection().socket);
}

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
      connection_.connection().socket);
}

void ScannedSocket::start_write(std::vector<asio::const_buffer> bufs, BytesHandler h) {
  std::visit(
      [&](auto& c) {
        bytes(c).async_write_some(bufs, [h = std::move(h)](beast::error_code ec, std::size_t n) mutable { h(ec, n); });
      },
      connection_.connection().socket);
}

void ScannedSocket::start_teardown(beast::role_type role, DoneHandler h) {
  std::visit(
      [&](auto& c) {
        using websocket::async_teardown;
        async_teardown(role, bytes(c), [h = std::move(h)](beast::error_code ec) mutable { h(ec); });
      },
      connection_.connection().socket);
}

void ScannedSocket::teardown_now(beast::role_type role, beast::error_code& ec) {
  std::visit(
      [&](auto& c) {
        using websocket::teardown;
        teardown(role, bytes(c), ec);
      },
      connection_.connection().socket);
}

}  // namespace pelnor::bridge
