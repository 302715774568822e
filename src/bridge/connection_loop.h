#pragma once
// The loop every bridge connection runs: a reader of the socket, the connection's outbox and,
// for the add-in, a heartbeat feed one task that serves one source at a time and finishes
// every write before it looks again. When several sources are ready, one is picked at random.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <boost/asio/steady_timer.hpp>

#include "base/async.h"
#include "base/json.h"
#include "bridge/bridge_socket.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

// The bridge routes, each with places of its own for connections that have not said hello.
enum class HelloRoute { browser, pptx };

// A bridge connection that has not said hello yet: it holds one of a bounded number of places of
// its route, and its socket is shut down when no hello came within kHelloTime on the bridge's
// clock. When every place of the route is held, a new connection takes the place of the one that
// has waited longest, whose socket is shut down: silent sockets cannot keep a client that says
// hello at once out. The place is given back at the hello or at the end.
class HelloWait : public std::enable_shared_from_this<HelloWait> {
 public:
  static constexpr std::size_t kMaxWaiting = 64;
  static constexpr std::chrono::seconds kHelloTime{5};

  // A place of `route`, the oldest waiting connection's when every one is held.
  static std::shared_ptr<HelloWait> take(HelloRoute route);
  ~HelloWait();
  HelloWait(const HelloWait&) = delete;
  HelloWait& operator=(const HelloWait&) = delete;

  // Starts the deadline; shuts the socket down at once when its place was given away before.
  // Call on the socket's strand, as said_hello.
  void watch(const std::shared_ptr<BridgeSocket>& socket, base::Clock& clock);
  // Gives the place back. False when it was given away already: the socket is then closing, and
  // the hello must not be taken up.
  bool said_hello();

 private:
  explicit HelloWait(HelloRoute route) : route_(route) {}
  bool waiting() const;
  void give_back();

  const HelloRoute route_;
  // Under the lock of the route's places:
  std::uint64_t turn_ = 0;  // its turn among the waiting ones; 0 once it no longer waits
  bool given_away_ = false;
  std::weak_ptr<BridgeSocket> socket_;
};

// Whether a hello's token is the bridge's (never when the bridge has none), compared in constant time.
bool bridge_token_matches(windows::BridgeState& state, std::string_view token);

// What serves a route's socket once its handshake is complete: the state, the socket, the Origin
// header of the upgrade request (upgrade_request_origin) and the socket's hello place.
using BridgeSocketTask = base::Task<void> (*)(std::shared_ptr<windows::BridgeState> state,
                                              std::shared_ptr<BridgeSocket> socket, std::optional<std::string> origin,
                                              std::shared_ptr<HelloWait> hello_wait);

// Takes a hello place of `route`, completes the handshake of the upgrade request on the socket's
// strand and runs `task` there, detached, until the connection ends.
void bridge_route_serve(HelloRoute route, BridgeSocketTask task, std::shared_ptr<windows::BridgeState> state,
                        api::HandedSocket socket, UpgradeRequest request, std::string leftover);

class ConnectionLoop : public std::enable_shared_from_this<ConnectionLoop> {
 public:
  struct Event {
    enum class Kind { frame, outbox, tick };
    Kind kind = Kind::frame;
    BridgeFrame frame;
    base::json::Json message;
  };

  // `heartbeat`: ticks fall due every `interval` from now, the first at once.
  ConnectionLoop(std::shared_ptr<BridgeSocket> socket, base::Clock& clock, bool heartbeat,
                 std::chrono::milliseconds interval = std::chrono::milliseconds(25000));
  ~ConnectionLoop();

  // Starts the reader (and the heartbeat) on the socket's strand. Call on that strand.
  void start();
  // The next source to serve. `registered` opens the outbox and the heartbeat. A frame of
  // kind `ended` is the last event.
  base::Task<Event> next(bool registered);
  // Stops the sources and closes the outbox; the socket is shut down.
  void stop();

  BridgeSocket& socket() { return *socket_; }
  const windows::OutboxSender& outbox() const { return outbox_; }

  // Writes one JSON value as a text frame; failures are dropped.
  base::Task<void> send_json(const base::json::Json& message);

 private:
  class Wake {
   public:
    explicit Wake(const SocketStrand& strand);
    void notify();
    base::Task<void> wait();
    void cancel_all();

   private:
    boost::asio::steady_timer timer_;
    bool pending_ = false;
  };

  base::Task<void> read_frames();
  base::Task<void> beat();

  std::shared_ptr<BridgeSocket> socket_;
  base::Clock& clock_;
  bool heartbeat_;
  std::chrono::milliseconds interval_;
  base::SteadyTime started_;
  windows::OutboxSender outbox_;
  std::deque<BridgeFrame> frames_;
  std::uint64_t ticks_due_ = 0;
  bool stopped_ = false;
  Wake loop_wake_;
  Wake reader_wake_;
  std::shared_ptr<base::AsyncEvent> stop_event_;
  std::minstd_rand rng_;
};

}  // namespace pelnor::bridge
