#pragma once
// The bridge WebSocket's next layer: the accepted connection (a plain socket or a TLS stream),
// with its incoming frame headers scanned. Its bytes go through api/byte_stream.h's two calls,
// defined in scanned_socket.cpp, where the plain and the TLS stream are instantiated.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>

#include "api/byte_stream.h"
#include "api/handed_socket.h"
#include "bridge/bridge_socket.h"

namespace pelnor::bridge {

// The frame headers of the incoming byte stream, followed byte by byte. Each text frame's
// opcode is rewritten to binary before the WebSocket layer sees it, so that its UTF-8 check
// never ends the connection; the kinds of the data messages are kept in arrival order.
class FrameScanner {
 public:
  void scan(unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      switch (state_) {
        case State::first: {
          const unsigned opcode = p[i] & 0x0F;
          if (opcode == 1) {
            p[i] = static_cast<unsigned char>((p[i] & 0xF0) | 0x2);
            kinds_.push_back(true);
          } else if (opcode == 2) {
            kinds_.push_back(false);
          }
          state_ = State::second;
          ++i;
          break;
        }
        case State::second: {
          masked_ = (p[i] & 0x80) != 0;
          const unsigned len7 = p[i] & 0x7F;
          length_ = 0;
          ext_left_ = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
          if (ext_left_ == 0) length_ = len7;
          ++i;
          after_length();
          break;
        }
        case State::ext:
          length_ = (length_ << 8) | p[i];
          ++i;
          if (--ext_left_ == 0) after_length();
          break;
        case State::mask:
          ++i;
          if (--mask_left_ == 0) start_payload();
          break;
        case State::payload: {
          const std::uint64_t take = std::min<std::uint64_t>(length_, n - i);
          i += static_cast<std::size_t>(take);
          length_ -= take;
          if (length_ == 0) state_ = State::first;
          break;
        }
      }
    }
  }
  // Whether the next data message began as a text frame.
  bool take_kind() {
    if (kinds_.empty()) return false;
    const bool text = kinds_.front();
    kinds_.pop_front();
    return text;
  }

 private:
  enum class State { first, second, ext, mask, payload };
  void after_length() {
    if (ext_left_ > 0) {
      state_ = State::ext;
      return;
    }
    if (masked_) {
      mask_left_ = 4;
      state_ = State::mask;
      return;
    }
    start_payload();
  }
  void start_payload() { state_ = length_ == 0 ? State::first : State::payload; }

  State state_ = State::first;
  bool masked_ = false;
  int ext_left_ = 0;
  int mask_left_ = 0;
  std::uint64_t length_ = 0;
  std::deque<bool> kinds_;
};


// The connection as the WebSocket layer's next layer: bytes read are scanned (and text
// opcodes rewritten) before the layer sees them; bytes read past the upgrade request are
// served first. Its executor is the socket's strand, on which every completion runs.
class ScannedSocket : public api::ByteStream<ScannedSocket> {
 public:
  using executor_type = boost::asio::any_io_executor;
  using BytesHandler = api::BytesHandler;
  using DoneHandler = std::move_only_function<void(boost::beast::error_code)>;

  ScannedSocket(api::HandedSocket connection, std::string leftover, SocketStrand strand);

  executor_type get_executor() noexcept { return strand_; }
  boost::asio::ip::tcp::socket& socket();
  api::HandedSocket& connection() { return connection_; }
  FrameScanner& scanner() { return scanner_; }

  void start_read(std::vector<boost::asio::mutable_buffer> bufs, BytesHandler h);
  void start_write(std::vector<boost::asio::const_buffer> bufs, BytesHandler h);
  // The library's own teardown of the plain socket or of the TLS stream.
  void start_teardown(boost::beast::role_type role, DoneHandler h);
  void teardown_now(boost::beast::role_type role, boost::beast::error_code& ec);

 private:
  api::HandedSocket connection_;
  std::string pending_;
  SocketStrand strand_;
  FrameScanner scanner_;
};

// The WebSocket layer finds these by argument lookup.
template <class Handler>
void async_teardown(boost::beast::role_type role, ScannedSocket& s, Handler&& handler) {
  s.start_teardown(role, [h = std::forward<Handler>(handler)](boost::beast::error_code ec) mutable { std::move(h)(ec); });
}
// The layer's time-out handling closes the lowest layer it knows, which is this one.
inline void beast_close_socket(ScannedSocket& s) {
  boost::beast::error_code ec;
  s.socket().close(ec);
}
inline void teardown(boost::beast::role_type role, ScannedSocket& s, boost::beast::error_code& ec) {
  s.teardown_now(role, ec);
}

}  // namespace pelnor::bridge
