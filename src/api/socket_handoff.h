#pragma once
// A WebSocket route's answer: instead of a reply, the server hands the connection over (the
// plain socket, or the TLS stream over one), with the upgrade request as read and the bytes read
// past it, to whoever serves the socket (who answers the handshake). The socket and the request
// are opaque here; the files that serve them see their types in api/handed_socket.h.
#include <functional>
#include <memory>
#include <string>

namespace pelnor::api {

// The connection taken over.
class HandedSocket {
 public:
  struct Connection;  // api/handed_socket.h

  explicit HandedSocket(std::unique_ptr<Connection> connection);
  HandedSocket(HandedSocket&&) noexcept;
  HandedSocket& operator=(HandedSocket&&) noexcept;
  ~HandedSocket();

  Connection& connection() { return *connection_; }

 private:
  std::unique_ptr<Connection> connection_;
};

// The upgrade request, as read.
class UpgradeRequest {
 public:
  struct Message;  // api/handed_socket.h

  explicit UpgradeRequest(std::unique_ptr<Message> message);
  UpgradeRequest(UpgradeRequest&&) noexcept;
  UpgradeRequest& operator=(UpgradeRequest&&) noexcept;
  ~UpgradeRequest();

  const Message& message() const { return *message_; }

 private:
  std::unique_ptr<Message> message_;
};

struct SocketHandoff {
  std::function<void(HandedSocket socket, UpgradeRequest request, std::string leftover)> take;
};

}  // namespace pelnor::api
