#pragma once
// The WebSocket stream of a BridgeSocket, over the scanned connection. The handshake
// (bridge_socket.cpp) and the frames (bridge_socket_frames.cpp) instantiate the library's
// operations on it in two files, so that neither takes the time of both.
#include <functional>
#include <string>

#include <boost/beast/websocket.hpp>

#include "bridge/bridge_socket.h"
#include "bridge/scanned_socket.h"

namespace pelnor::bridge {

struct BridgeSocket::Impl {
  Impl(api::HandedSocket socket, std::string leftover, SocketStrand strand)
      : strand(strand), ws(std::move(socket), std::move(leftover), std::move(strand)) {}
  SocketStrand strand;
  boost::beast::websocket::stream<ScannedSocket> ws;
  std::function<void(std::string)> pong_hook;
  bool ended = false;
  bool close_sent = false;
};

}  // namespace pelnor::bridge
