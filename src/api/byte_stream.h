#pragma once
// The reads and writes of a stream type that hands its bytes to two calls of its own,
// start_read and start_write, defined once outside the header: the HTTP and WebSocket library's
// many operations on it then share one instantiation of the stream below (plain or TLS), where
// each operation's own handler type would otherwise give one of its own.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>

namespace pelnor::api {

// Completions run on the executor of the stream below (the connection's strand).
using BytesHandler = std::move_only_function<void(boost::beast::error_code, std::size_t)>;

template <class Derived>
class ByteStream {
 public:
  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto h, const MutableBuffers& bufs) {
          self().start_read({boost::asio::buffer_sequence_begin(bufs), boost::asio::buffer_sequence_end(bufs)},
                            BytesHandler(std::move(h)));
        },
        token, buffers);
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto h, const ConstBuffers& bufs) {
          self().start_write({boost::asio::buffer_sequence_begin(bufs), boost::asio::buffer_sequence_end(bufs)},
                             BytesHandler(std::move(h)));
        },
        token, buffers);
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace pelnor::api
