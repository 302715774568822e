#pragma once
// The bytes of one local API connection, plain or over TLS, behind one stream type (see
// api/byte_stream.h); the plain and the TLS stream are instantiated in http_stream.cpp, which
// also keeps the TLS handshake.
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "api/byte_stream.h"
#include "api/handed_socket.h"
#include "base/async.h"
#include "base/result.h"

namespace pelnor::api {

class TlsConfig;

class HttpStream : public ByteStream<HttpStream> {
 public:
  using executor_type = boost::asio::any_io_executor;

  explicit HttpStream(boost::beast::tcp_stream& plain) : stream_(&plain) {}
  explicit HttpStream(TlsSocket& tls) : stream_(&tls) {}

  executor_type get_executor() noexcept;
  // The TCP layer, whose expiry bounds every read and write.
  boost::beast::tcp_stream& tcp();
  // The connection, taken over by a WebSocket route: the plain socket, or the TLS stream moved
  // out of the one this stream was made over.
  HandedSocket release();

  void start_read(std::vector<boost::asio::mutable_buffer> bufs, BytesHandler h);
  void start_write(std::vector<boost::asio::const_buffer> bufs, BytesHandler h);

 private:
  std::variant<boost::beast::tcp_stream*, TlsSocket*> stream_;
};

// The TLS side of a connection: the stream over an accepted socket, the server's handshake (an
// error when it fails) and the closing notice.
std::unique_ptr<TlsSocket> tls_stream_over(boost::asio::ip::tcp::socket socket, TlsConfig& config);
base::Task<boost::beast::error_code> tls_handshake(TlsSocket& stream);
base::Task<void> tls_shutdown(TlsSocket& stream);

}  // namespace pelnor::api
