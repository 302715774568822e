#include "bridge/connection_loop.h"

#include <map>
#include <mutex>

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>

#include "base/crypto.h"

namespace pelnor::bridge {

namespace asio = boost::asio;

ConnectionLoop::Wake::Wake(const SocketStrand& strand) : timer_(strand) {}

void ConnectionLoop::Wake::notify() {
  pending_ = true;
  timer_.cancel();
}

base::Task<void> ConnectionLoop::Wake::wait() {
  if (!pending_) {
    timer_.expires_at(asio::steady_timer::time_point::max());
    boost::system::error_code ec;
    co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  pending_ = false;
}

void ConnectionLoop::Wake::cancel_all() { notify(); }

ConnectionLoop::ConnectionLoop(std::shared_ptr<BridgeSocket> socket, base::Clock& clock, bool heartbeat,
                               std::chrono::milliseconds interval)
    : socket_(std::move(socket)),
      clock_(clock),
      heartbeat_(heartbeat),
      interval_(interval),
      started_(clock.now()),
      outbox_(std::make_shared<windows::BridgeOutbox>()),
      loop_wake_(socket_->strand()),
      reader_wake_(socket_->strand()),
      stop_event_(std::make_shared<base::AsyncEvent>()),
      rng_(std::random_device{}()) {}

ConnectionLoop::~ConnectionLoop() { outbox_->close(); }

namespace {

// The connections of one route that wait for their hello, oldest first.
struct HelloPlaces {
  std::mutex mutex;
  std::uint64_t turns = 0;
  std::map<std::uint64_t, HelloWait*> waiting;
};

HelloPlaces& hello_places(HelloRoute route) {
  static HelloPlaces browser;
  static HelloPlaces pptx;
  return route == HelloRoute::browser ? browser : pptx;
}

}  // namespace

std::shared_ptr<HelloWait> HelloWait::take(HelloRoute route) {
  std::shared_ptr<HelloWait> wait(new HelloWait(route));
  std::shared_ptr<BridgeSocket> displaced;
  HelloPlaces& places = hello_places(route);
  {
    std::lock_guard lock(places.mutex);
    if (places.waiting.size() >= kMaxWaiting) {
      const auto oldest = places.waiting.begin();
      HelloWait* other = oldest->second;
      places.waiting.erase(oldest);
      other->turn_ = 0;
      other->given_away_ = true;
      displaced = other->socket_.lock();  // none yet: its watch shuts it down
    }
    wait->turn_ = ++places.turns;
    places.waiting.emplace(wait->turn_, wait.get());
  }
  if (displaced) {
    const SocketStrand strand = displaced->strand();
    asio::post(strand, [displaced = std::move(displaced)] { displaced->shutdown(); });
  }
  return wait;
}

HelloWait::~HelloWait() { give_back(); }

void HelloWait::give_back() {
  HelloPlaces& places = hello_places(route_);
  std::lock_guard lock(places.mutex);
  if (turn_ != 0) places.waiting.erase(turn_);
  turn_ = 0;
}

bool HelloWait::waiting() const {
  HelloPlaces& places = hello_places(route_);
  std::lock_guard lock(places.mutex);
  return turn_ != 0;
}

bool HelloWait::said_hello() {
  HelloPlaces& places = hello_places(route_);
  std::lock_guard lock(places.mutex);
  if (given_away_) return false;
  if (turn_ != 0) places.waiting.erase(turn_);
  turn_ = 0;
  return true;
}

void HelloWait::watch(const std::shared_ptr<BridgeSocket>& socket, base::Clock& clock) {
  bool given_away = false;
  {
    HelloPlaces& places = hello_places(route_);
    std::lock_guard lock(places.mutex);
    socket_ = socket;
    given_away = given_away_;
  }
  if (given_away) {
    socket->shutdown();
    return;
  }
  base::spawn_detached(
      socket->strand(),
      [](std::weak_ptr<HelloWait> weak, std::weak_ptr<BridgeSocket> socket, base::Clock* clock) -> base::Task<void> {
        co_await base::sleep(*clock, kHelloTime);
        auto self = weak.lock();
        if (!self || !self->waiting()) co_return;
        if (auto s = socket.lock()) s->shutdown();
      }(weak_from_this(), socket, &clock),
      "bridge");
}

void ConnectionLoop::start() {
  std::weak_ptr<ConnectionLoop> weak = weak_from_this();
  const SocketStrand strand = socket_->strand();
  // Sends come from any thread; the wake-up runs on the strand.
  outbox_->set_notify([weak, strand] {
    asio::post(strand, [weak] {
      if (auto self = weak.lock()) self->loop_wake_.notify();
    });
  });
  socket_->on_pong([weak](std::string data) {
    if (auto self = weak.lock()) {
      self->frames_.push_back({BridgeFrame::Kind::pong, std::move(data)});
      self->loop_wake_.notify();
    }
  });
  base::spawn_detached(strand, [](std::shared_ptr<ConnectionLoop> self) -> base::Task<void> {
    co_await self->read_frames();
  }(shared_from_this()), "bridge");
  if (heartbeat_) {
    base::spawn_detached(strand, [](std::shared_ptr<ConnectionLoop> self) -> base::Task<void> {
      co_await self->beat();
    }(shared_from_this()), "bridge");
  }
}

base::Task<void> ConnectionLoop::read_frames() {
  for (;;) {
    BridgeFrame frame = co_await socket_->read();
    const bool ended = frame.kind == BridgeFrame::Kind::ended;
    frames_.push_back(std::move(frame));
    loop_wake_.notify();
    if (ended || stopped_) co_return;
    // One frame at a time: the next is read once the loop has taken this one.
    while (!frames_.empty() && !stopped_) co_await reader_wake_.wait();
    if (stopped_) co_return;
  }
}

base::Task<void> ConnectionLoop::beat() {
  auto stop = stop_event_;
  for (std::uint64_t n = 0;; ++n) {
    const base::SteadyTime due = started_ + n * interval_;
    const auto now = clock_.now();
    if (now < due && co_await stop->wait_for(clock_, due - now)) co_return;
    if (stop->is_set()) co_return;
    ++ticks_due_;
    loop_wake_.notify();
  }
}

base::Task<ConnectionLoop::Event> ConnectionLoop::next(bool registered) {
  for (;;) {
    enum Source { frame, outbox, tick };
    Source ready[3];
    int count = 0;
    if (!frames_.empty()) ready[count++] = frame;
    if (registered && !outbox_->empty()) ready[count++] = outbox;
    if (registered && heartbeat_ && ticks_due_ > 0) ready[count++] = tick;
    if (count == 0) {
      co_await loop_wake_.wait();
      continue;
    }
    const Source pick = ready[count == 1 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(rng_)];
    Event event;
    if (pick == frame) {
      event.frame = std::move(frames_.front());
      frames_.pop_front();
      reader_wake_.notify();
    } else if (pick == outbox) {
      auto message = outbox_->try_take();
      if (!message) continue;
      event.kind = Event::Kind::outbox;
      event.message = std::move(*message);
    } else {
      --ticks_due_;
      event.kind = Event::Kind::tick;
    }
    co_return event;
  }
}

void ConnectionLoop::stop() {
  stopped_ = true;
  socket_->on_pong(nullptr);
  outbox_->close();
  stop_event_->set();
  reader_wake_.notify();
  socket_->shutdown();
}

base::Task<void> ConnectionLoop::send_json(const base::json::Json& message) {
  co_await socket_->write_text(base::json::write(message));
}

bool bridge_token_matches(windows::BridgeState& state, std::string_view token) {
  auto held = state.bridge_token.lock();
  return held && !(*held)->empty() && base::constant_time_equals(token, **held);
}

void bridge_route_serve(HelloRoute route, BridgeSocketTask task, std::shared_ptr<windows::BridgeState> state,
                        api::HandedSocket socket, UpgradeRequest request, std::string leftover) {
  auto hello_wait = HelloWait::take(route);
  // The whole task runs on the socket's strand.
  SocketStrand strand = socket_strand(socket);
  base::spawn_detached(
      strand,
      [](BridgeSocketTask task, SocketStrand strand, std::shared_ptr<windows::BridgeState> state,
         api::HandedSocket socket, UpgradeRequest request, std::string leftover,
         std::shared_ptr<HelloWait> hello_wait) -> base::Task<void> {
        auto origin = upgrade_request_origin(request);
        auto ws = co_await BridgeSocket::accept(strand, std::move(socket), request, std::move(leftover));
        if (!ws) co_return;
        co_await task(std::move(state), std::move(ws), std::move(origin), std::move(hello_wait));
      }(task, strand, std::move(state), std::move(socket), std::move(request), std::move(leftover),
        std::move(hello_wait)),
      "bridge");
}

}  // namespace pelnor::bridge
