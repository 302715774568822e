#pragma once
// A scripted client of the Hub's bridge WebSocket, playing the browser extension or the
// PowerPoint add-in in tests: it sends hellos, raw text (also bytes that are not UTF-8),
// binary, Ping and Pong frames and any message, and reads what the Hub writes with a bound.
// Used from one thread at a time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::testing {

class FakeBridgePeer {
 public:
  struct Options {
    std::string path = "/";
    std::optional<std::string> origin = std::nullopt;
  };
  // Connects to 127.0.0.1:port and completes the WebSocket handshake; nothing on failure.
  static std::unique_ptr<FakeBridgePeer> connect(std::uint16_t port, Options options);
  ~FakeBridgePeer();

  void send_text(std::string_view bytes);
  void send(std::string_view type, const base::json::Json& payload);
  void send_binary(std::string_view bytes);
  void ping(std::string_view data);
  void pong(std::string_view data);
  // Ends the TCP connection without a Close frame.
  void drop();

  // The next message the Hub wrote (a text frame read as JSON); nothing when none came within
  // `timeout` or the connection ended.
  std::optional<base::json::Json> next(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The next message of `type`, skipping the others.
  std::optional<base::json::Json> expect(std::string_view type,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until the Hub ends the connection; true when it did within `timeout`. Messages
  // that arrive meanwhile are kept for next().
  bool wait_closed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool closed() const;
  // Whether the Hub ended the connection with a Close frame (rather than only the stream).
  bool close_frame_seen() const;
  // Ping payloads the Hub sent, and Pong payloads it answered with, so far (reading pumps them).
  const std::vector<std::string>& pings() const;
  const std::vector<std::string>& pongs() const;
  // Reads for `d` and keeps what arrives (to collect pings).
  void pump(std::chrono::milliseconds d);

  // {"type":"hello","payload":{...}} payloads of the two clients.
  static base::json::Json extension_hello(std::string_view token, std::string_view bridge_id);
  static base::json::Json addin_hello(std::string_view token, std::string_view bridge_id);

  struct Impl;

 private:
  explicit FakeBridgePeer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The add-in's side of the bridge WebSocket over TLS, in blocking calls: it checks the Hub's
// certificate against `ca` for the name "localhost", and a read waits at most ten seconds.
// Failures are the libraries' own texts.
class FakeTlsBridgePeer {
 public:
  // Connects to 127.0.0.1:port and completes the TLS and the WebSocket handshakes.
  static base::Result<std::unique_ptr<FakeTlsBridgePeer>> connect(std::uint16_t port, const std::filesystem::path& ca,
                                                                  std::string_view path);
  ~FakeTlsBridgePeer();

  base::Status send_text(std::string_view text);
  // The next message's bytes.
  base::Result<std::string> read();
  // Sends a Close frame (normal closure) and waits for the Hub's.
  void close();

  struct Impl;

 private:
  explicit FakeTlsBridgePeer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelnor::testing
