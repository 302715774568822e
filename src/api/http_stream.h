#pragma once
// The bytes of one local API connection, plain or over TLS, behind one stream type. The HTTP
// library's reads and writes are instantiated once, on this type; the plain and the TLS stream
// are each instantiated once, in http_stream.cpp, which also keeps the TLS handshake.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "api/socket_handoff.h"
#include "base/async.h"
#include "base/result.h"

namespace pelnor::api {

class TlsConfig;

class HttpStream {
 public:
  using executor_type = boost::asio::any_io_executor;
  // Completions run on the connection's executor (its strand).
  using BytesHandler = std::move_only_function<void(boost::beast::error_code, std::size_t)>;

  explicit HttpStream(boost::beast::tcp_stream& plain) : stream_(&plain) {}
  explicit HttpStream(TlsSocket& tls) : stream_(&tls) {}

  executor_type get_executor() noexcept;
  // The TCP layer, whose expiry bounds every read and write.
  boost::beast::tcp_stream& tcp();
  // The connection, taken over by a WebSocket route: the plain socket, or the TLS stream moved
  // out of the one this stream was made over.
  HandedSocket release();

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto h, const MutableBuffers& bufs) {
          start_read({boost::asio::buffer_sequence_begin(bufs), boost::asio::buffer_sequence_end(bufs)},
                     BytesHandler(std::move(h)));
        },
        token, buffers);
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto h, const ConstBuffers& bufs) {
          start_write({boost::asio::buffer_sequence_begin(bufs), boost::asio::buffer_sequence_end(bufs)},
                      BytesHandler(std::move(h)));
        },
        token, buffers);
  }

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
