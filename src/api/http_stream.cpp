/*
 * Forwards reads, writes and executor lookups to the stream a connection was made over, plain TCP
 * or TLS, by visiting a variant of raw pointers, so that stream has to outlive the wrapper. The
 * TLS side goes in order: load a context from PEM text, build a stream over an accepted socket
 * with it, finish the handshake, then exchange bytes.
 */
#include "api/http_stream.h"

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "api/server.h"

namespace pelnor::api {

class TlsConfig {
 public:
  boost::asio::ssl::context context{boost::asio::ssl::context::tls_server};
};

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

// Hands an operation's error code back as a value; with plain use_awaitable a failed handshake
// would throw out of the coroutine.
constexpr auto kStreamTuple = asio::as_tuple(asio::use_awaitable);

}  // namespace

HttpStream::executor_type HttpStream::get_executor() noexcept {
  return std::visit([](auto* s) -> executor_type { return s->get_executor(); }, stream_);
}

beast::tcp_stream& HttpStream::tcp() {
  return std::visit([](auto* s) -> beast::tcp_stream& { return beast::get_lowest_layer(*s); }, stream_);
}

HandedSocket::HandedSocket(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
HandedSocket::HandedSocket(HandedSocket&&) noexcept = default;
HandedSocket& HandedSocket::operator=(HandedSocket&&) noexcept = default;
HandedSocket::~HandedSocket() = default;

UpgradeRequest::UpgradeRequest(std::unique_ptr<Message> message) : message_(std::move(message)) {}
UpgradeRequest::UpgradeRequest(UpgradeRequest&&) noexcept = default;
UpgradeRequest& UpgradeRequest::operator=(UpgradeRequest&&) noexcept = default;
UpgradeRequest::~UpgradeRequest() = default;

HandedSocket HttpStream::release() {
  // Releasing the plain socket cancels its outstanding operations. A TLS connection moves as a
  // whole stream, since the session's keys and state live there and not in the socket. Either way
  // the source is left without its connection, so no read or write may follow.
  if (auto* plain = std::get_if<beast::tcp_stream*>(&stream_)) return hand_over((*plain)->release_socket());
  return hand_over(std::make_unique<TlsSocket>(std::move(*std::get<TlsSocket*>(stream_))));
}

void HttpStream::start_read(std::vector<asio::mutable_buffer> bufs, BytesHandler h) {
  std::visit(
      [&](auto* s) {
        // Only the buffer list is copied, not the memory it points to, which must stay valid until
        // the handler runs. A completion may carry fewer bytes than asked for.
        s->async_read_some(bufs, [h = std::move(h)](beast::error_code ec, std::size_t n) mutable { h(ec, n); });
      },
      stream_);
}

void HttpStream::start_write(std::vector<asio::const_buffer> bufs, BytesHandler h) {
  std::visit(
      [&](auto* s) {
        s->async_write_some(bufs, [h = std::move(h)](beast::error_code ec, std::size_t n) mutable { h(ec, n); });
      },
      stream_);
}

std::unique_ptr<TlsSocket> tls_stream_over(asio::ip::tcp::socket socket, TlsConfig& config) {
  return std::make_unique<TlsSocket>(beast::tcp_stream(std::move(socket)), config.context);
}

base::Task<beast::error_code> tls_handshake(TlsSocket& stream) {
  auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, kStreamTuple);
  co_return ec;
}

// The resulting error code is dropped, so a peer that hangs up without its own closing notice does
// not raise an exception here.
base::Task<void> tls_shutdown(TlsSocket& stream) { co_await stream.async_shutdown(kStreamTuple); }

// The context is given out only after the chain, the key and their match have all passed; the
// first step to fail supplies the error text.
base::Result<std::shared_ptr<TlsConfig>> tls_config_from_pem(std::string_view cert_chain, std::string_view key) {
  auto config = std::make_shared<TlsConfig>();
  boost::system::error_code ec;
  config->context.use_certificate_chain(asio::buffer(cert_chain.data(), cert_chain.size()), ec);
  if (ec) return base::fail(ec.message());
  config->context.use_private_key(asio::buffer(key.data(), key.size()), asio::ssl::context::pem, ec);
  if (ec) return base::fail(ec.message());
  if (SSL_CTX_check_private_key(config->context.native_handle()) != 1) {
    return base::fail("the private key does not match the certificate");
  }
  return config;
}

}  // namespace pelnor::api
