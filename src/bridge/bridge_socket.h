#pragma once
// One accepted bridge WebSocket, seen frame by frame. The library below answers Ping frames
// with the same bytes by itself (also before hello); Pongs are reported as frames. Text
// frames are read without the library's UTF-8 check, which would end the connection on the
// first bad byte: the envelope reader refuses such a text instead and the connection carries
// on. Messages up to 16 MiB. All operations run on the socket's own strand.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/strand.hpp>

#include "api/socket_handoff.h"
#include "base/async.h"

namespace pelnor::bridge {

using UpgradeRequest = api::UpgradeRequest;
using SocketStrand = boost::asio::strand<boost::asio::any_io_executor>;

// The strand a connection's task runs on: the socket's own when it was accepted onto one (TLS
// streams are), else a new strand on its executor.
SocketStrand socket_strand(api::HandedSocket& socket);


struct BridgeFrame {
  enum class Kind { text, binary, pong, ended };
  Kind kind = Kind::ended;
  std::string data;
};

class BridgeSocket {
 public:
  // Completes the WebSocket handshake of an upgrade request already read from `socket` (a
  // plain socket, or a TLS stream past its own handshake); `leftover` holds bytes read past
  // the request. Nothing when the handshake fails. Await it from a task running on `strand`,
  // which every later operation uses.
  static base::Task<std::shared_ptr<BridgeSocket>> accept(SocketStrand strand, api::HandedSocket socket,
                                                          const UpgradeRequest& request, std::string leftover);
  ~BridgeSocket();
  BridgeSocket(const BridgeSocket&) = delete;
  BridgeSocket& operator=(const BridgeSocket&) = delete;

  const SocketStrand& strand() const;

  // Called on the strand, during a read, for each Pong frame (its bytes): a read completes only
  // with a message, so Pongs cannot wait for it.
  void on_pong(std::function<void(std::string)> hook);
  // The next frame (a message; Pongs go to on_pong); `ended` on a Close frame, the end of the stream or a read error (and for
  // every call after that).
  base::Task<BridgeFrame> read();
  // Writes failures are dropped: a broken socket shows itself on the next read.
  base::Task<void> write_text(std::string text);
  base::Task<void> ping();
  // Writes a Close frame without code or reason (once).
  base::Task<void> close();
  // Ends the TCP connection (below TLS, without its closing alert); a pending read completes
  // as ended.
  void shutdown();

  struct Impl;

 private:
  explicit BridgeSocket(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The Origin header of the upgrade request, when present and made of tab and visible ASCII.
std::optional<std::string> upgrade_request_origin(const UpgradeRequest& request);

}  // namespace pelnor::bridge
