#include "mcp/stdio.h"

#include <unistd.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "base/log.h"
#include "mcp/methods.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

constexpr std::int64_t kOversizeMessageCode = -32600;  // JSON-RPC's "Invalid Request"
constexpr std::int64_t kParseErrorCode = -32700;
// Reading ahead stops while this many messages, or kMaxMessageBytes of them, wait their turn.
constexpr std::size_t kReadAheadMessages = 32;

// One thing the reader found: a message (parsed on the blocking pool, unless it was passed over
// as oversize or read with a framing fault), the end of input, or the fatal reading error.
struct Incoming {
  base::Result<std::optional<IncomingMessage>> read;
  std::optional<std::expected<Json, Json>> parsed;

  bool is_message() const { return read && *read; }
  std::size_t bytes() const { return is_message() ? (*read)->text.size() : 0; }
  // The parsed object, or null for anything else.
  const Json* object() const { return parsed && *parsed && (*parsed)->is_object() ? &**parsed : nullptr; }
};

// The id a request carries, or nothing for a notification or a message that is no object.
std::optional<Json> request_id(const Incoming& in) {
  const Json* message = in.object();
  if (!message) return std::nullopt;
  auto it = message->find("id");
  if (it == message->end()) return std::nullopt;
  return *it;
}

std::string method_of(const Incoming& in) {
  const Json* message = in.object();
  if (!message) return {};
  auto it = message->find("method");
  return it != message->end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The request a "notifications/cancelled" names, or nothing when `in` is no such notification.
std::optional<Json> cancelled_id(const Incoming& in) {
  const Json* message = in.object();
  if (!message || message->contains("id") || method_of(in) != "notifications/cancelled") return std::nullopt;
  const Json* id = base::json::find(*message, {"params", "requestId"});
  if (!id) return std::nullopt;
  return *id;
}

// Whether a cancellation may stop the request: the handshake always runs to its end.
bool may_be_cancelled(const Incoming& in) { return request_id(in).has_value() && method_of(in) != "initialize"; }

// What the reader, the call in flight and the loop share. Every field is guarded by `mutex`; an
// event is set (and dropped) when what its waiter waits for may have changed.
struct ServeState {
  std::mutex mutex;
  std::deque<Incoming> queue;  // read, not yet handled, in order of arrival
  std::size_t queued_bytes = 0;
  std::uint64_t arrivals = 0;  // messages pushed so far, so the loop sees that new ones came
  bool reader_ended = false;
  bool stopping = false;  // the loop ends: the reader reads no further
  std::size_t calls_running = 0;  // the call in flight and cancelled ones winding down
  std::size_t watches_running = 0;  // the watch of the output's reading end (while a call runs)
  bool assistant_gone = false;  // nobody reads the replies any more
  std::shared_ptr<base::AsyncEvent> loop_wake;
  std::shared_ptr<base::AsyncEvent> reader_wake;

  static void wake(std::shared_ptr<base::AsyncEvent>& event) {
    if (event) std::exchange(event, nullptr)->set();
  }
  // An event to wait on unless `ready` already holds (then nothing). Not a coroutine: no lock
  // is ever held across a suspension.
  template <class Ready>
  std::shared_ptr<base::AsyncEvent> arm(std::shared_ptr<base::AsyncEvent>& slot, Ready ready) {
    std::lock_guard l(mutex);
    if (ready()) return nullptr;
    slot = std::make_shared<base::AsyncEvent>();
    return slot;
  }
};

template <class Ready>
base::Task<void> wait_until(ServeState& s, std::shared_ptr<base::AsyncEvent> ServeState::*slot, Ready ready) {
  for (;;) {
    auto event = s.arm(s.*slot, ready);
    if (!event) co_return;
    co_await event->wait();
  }
}

void push(ServeState& s, Incoming in) {
  std::lock_guard l(s.mutex);
  s.queued_bytes += in.bytes();
  s.queue.push_back(std::move(in));
  ++s.arrivals;
  ServeState::wake(s.loop_wake);
}

bool stopping(ServeState& s) {
  std::lock_guard l(s.mutex);
  return s.stopping;
}

// Reads messages ahead of the loop, one blocking read at a time, until the end of input, a
// reading error, or the loop's end.
base::Task<void> read_ahead(base::Runtime& runtime, std::shared_ptr<ServeState> s, BufferedReader& reader) {
  for (;;) {
    co_await wait_until(*s, &ServeState::reader_wake, [&s] {
      return s->stopping || (s->queue.size() < kReadAheadMessages && s->queued_bytes < kMaxMessageBytes);
    });
    if (stopping(*s)) co_return;
    Incoming in;
    try {
      in = co_await runtime.run_blocking([&reader] {
        Incoming got{mcp_read_message(reader), std::nullopt};
        if (got.is_message() && !(*got.read)->oversize && (*got.read)->framing_fault.empty()) {
          got.parsed = mcp_parse_message((*got.read)->text);
        }
        return got;
      });
    } catch (const std::exception& e) {
      in.read = base::fail(std::string("stdin read error: ") + e.what());
    }
    const bool last = !in.is_message();
    push(*s, std::move(in));
    if (last) co_return;
  }
}

// The handling of one message, run as a task of its own so that the loop can stop waiting for it.
struct Call {
  std::shared_ptr<CallCancel> cancel = std::make_shared<CallCancel>();
  std::unique_ptr<HubClient> hub;
  std::optional<Json> reply;
  std::exception_ptr error;
  bool done = false;  // guarded by ServeState::mutex
};

base::Task<void> run_call(std::shared_ptr<Call> call, Json message) {
  call->reply = co_await mcp_handle_parsed(std::move(message), *call->hub);
}

std::shared_ptr<Call> start_call(base::Runtime& runtime, const std::shared_ptr<ServeState>& s, HubClient& hub,
                                 Json message) {
  auto call = std::make_shared<Call>();
  call->hub = std::make_unique<HubClient>(hub.for_call(call->cancel));
  {
    std::lock_guard l(s->mutex);
    ++s->calls_running;
  }
  base::asio::co_spawn(runtime.executor(), run_call(call, std::move(message)), [s, call](std::exception_ptr e) {
    std::lock_guard l(s->mutex);
    call->error = e;
    call->done = true;
    --s->calls_running;
    ServeState::wake(s->loop_wake);
  });
  return call;
}

base::Task<void> watch_reader(base::Runtime& runtime, std::shared_ptr<ServeState> s, ByteSink& out,
                              std::stop_token stop) {
  // (Made before it is awaited: g++ 12 may destroy the temporaries of a co_await expression
  // twice, the token captured here among them.)
  auto waiting = runtime.run_blocking_stoppable([&out](std::stop_token t) { return out.wait_reader_gone(t); }, stop);
  const bool gone = co_await std::move(waiting);
  if (!gone) co_return;
  std::lock_guard l(s->mutex);
  s->assistant_gone = true;
  ServeState::wake(s->loop_wake);
}

// Watches, while it lives, whether anybody still reads the replies; the loop is woken when
// nobody does.
class ReaderWatch {
 public:
  ReaderWatch(base::Runtime& runtime, const std::shared_ptr<ServeState>& s, ByteSink& out) {
    {
      std::lock_guard l(s->mutex);
      ++s->watches_running;
    }
    base::asio::co_spawn(runtime.executor(), watch_reader(runtime, s, out, stop_.get_token()), [s](std::exception_ptr) {
      std::lock_guard l(s->mutex);
      --s->watches_running;
      ServeState::wake(s->loop_wake);
    });
  }
  ~ReaderWatch() { stop_.request_stop(); }
  ReaderWatch(const ReaderWatch&) = delete;
  ReaderWatch& operator=(const ReaderWatch&) = delete;

 private:
  std::stop_source stop_;
};

// Acts on the cancellations among the queued messages: one that names `in_flight` is taken out
// and gives true; one that names a request still queued before it takes that request out with
// it. Any other stays queued and does nothing in its turn.
bool take_cancellations(ServeState& s, const std::optional<Json>& in_flight) {
  std::lock_guard l(s.mutex);
  bool hit = false;
  for (std::size_t i = 0; i < s.queue.size();) {
    const std::optional<Json> named = cancelled_id(s.queue[i]);
    if (!named) {
      ++i;
      continue;
    }
    if (in_flight && *in_flight == *named) {
      hit = true;
      s.queued_bytes -= s.queue[i].bytes();
      s.queue.erase(s.queue.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    std::size_t earlier = 0;
    while (earlier < i && !(may_be_cancelled(s.queue[earlier]) && request_id(s.queue[earlier]) == named)) ++earlier;
    if (earlier == i) {
      ++i;
      continue;
    }
    s.queued_bytes -= s.queue[earlier].bytes() + s.queue[i].bytes();
    s.queue.erase(s.queue.begin() + static_cast<std::ptrdiff_t>(i));
    s.queue.erase(s.queue.begin() + static_cast<std::ptrdiff_t>(earlier));
    i = earlier;
  }
  if (hit) ServeState::wake(s.reader_wake);
  return hit;
}

Incoming take_front(ServeState& s) {
  std::lock_guard l(s.mutex);
  Incoming in = std::move(s.queue.front());
  s.queue.pop_front();
  s.queued_bytes -= in.bytes();
  ServeState::wake(s.reader_wake);
  return in;
}

base::Task<base::Status> write_reply(base::Runtime& runtime, ByteSink& out, const Json& reply, MessageFraming framing) {
  const std::string body = base::json::write(reply);
  co_return co_await runtime.run_blocking([&out, &body, framing] { return mcp_stdio_write_message(out, body, framing); });
}

// Handles the queue in order: one message at a time, its reply written before the next is
// handled. While a request is handled the reader goes on, so that a cancellation of it is seen
// at once: the request is then left to wind down unobserved, gets no reply, and the next
// message is handled without waiting for it.
base::Task<base::Status> serve_queue(base::Runtime& runtime, const std::shared_ptr<ServeState>& s, ByteSink& out,
                                     HubClient& hub) {
  for (;;) {
    take_cancellations(*s, std::nullopt);
    co_await wait_until(*s, &ServeState::loop_wake, [&s] { return !s->queue.empty(); });
    Incoming in = take_front(*s);
    if (!in.read) co_return base::Status(base::fail(in.read.error()));
    if (!*in.read) co_return base::Status();
    const MessageFraming framing = (*in.read)->framing;
    std::optional<Json> reply;
    if ((*in.read)->oversize) {
      // Nothing of it was read, so its id is unknown.
      reply = jsonrpc_error_reply(nullptr, kOversizeMessageCode,
                                  "Invalid Request: the message is larger than " + std::to_string(kMaxMessageBytes) +
                                      " bytes");
    } else if (!(*in.read)->framing_fault.empty()) {
      const Json id = (*in.read)->not_utf8 ? mcp_message_id_despite_text_fault((*in.read)->text) : Json(nullptr);
      reply = jsonrpc_error_reply(id, kParseErrorCode, (*in.read)->framing_fault);
    } else if (!*in.parsed) {
      reply = std::move(in.parsed->error());
    } else {
      const std::optional<Json> id = may_be_cancelled(in) ? request_id(in) : std::nullopt;
      auto call = start_call(runtime, s, hub, std::move(**in.parsed));
      // While a call that can be cancelled runs, the reading end of the replies is watched: an
      // assistant that went away (nobody reads the replies, whether or not its input has ended)
      // cancels the call as a cancellation would.
      std::optional<ReaderWatch> watch;
      if (id) watch.emplace(runtime, s, out);
      std::uint64_t seen = 0;
      bool cancelled = false, gone_seen = false;
      for (;;) {
        co_await wait_until(*s, &ServeState::loop_wake, [&] {
          return call->done || s->arrivals != seen || (s->assistant_gone && !gone_seen);
        });
        bool gone_now = false;
        {
          std::lock_guard l(s->mutex);
          if (call->done) break;
          seen = s->arrivals;
          gone_now = s->assistant_gone && !gone_seen;
        }
        gone_seen = gone_seen || gone_now;
        // A call whose write has begun runs to its end and is answered: the cancellation
        // reaches it no more, unless the Hub drops that write when its request is abandoned
        // before the write begins (a deck's commit that waits for its deck).
        if ((take_cancellations(*s, id) || gone_now) && call->cancel->cancel()) {
          if (gone_now) base::log("mcp-adapter", "the assistant went away: its call in flight is called off");
          cancelled = true;
          break;
        }
      }
      if (cancelled) continue;
      if (call->error) std::rethrow_exception(call->error);
      reply = std::move(call->reply);
    }
    if (!reply) continue;
    auto written = co_await write_reply(runtime, out, *reply, framing);
    if (!written) co_return written;
  }
}

}  // namespace

base::Task<base::Status> mcp_stdio_serve(base::Runtime& runtime, ByteSource& in, ByteSink& out, HubClient& hub) {
  auto state = std::make_shared<ServeState>();
  BufferedReader reader(in);
  base::asio::co_spawn(runtime.executor(), read_ahead(runtime, state, reader), [state](std::exception_ptr) {
    std::lock_guard l(state->mutex);
    state->reader_ended = true;
    ServeState::wake(state->loop_wake);
  });
  std::optional<base::Status> served;
  std::exception_ptr failure;
  try {
    served = co_await serve_queue(runtime, state, out, hub);
  } catch (...) {
    failure = std::current_exception();
  }
  // The reader and the cancelled calls use this frame's reader and the Hub client: both end
  // before it does. A read still waiting for input is cut short.
  {
    std::lock_guard l(state->mutex);
    state->stopping = true;
    ServeState::wake(state->reader_wake);
  }
  in.interrupt();
  co_await wait_until(*state, &ServeState::loop_wake, [&state] {
    return state->reader_ended && state->calls_running == 0 && state->watches_running == 0;
  });
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*served);
}

base::Task<base::Status> mcp_stdio_serve(base::Runtime& runtime) {
  FdSource in(STDIN_FILENO);
  FdSink out(STDOUT_FILENO);
  auto hub = hub_client_new(runtime);
  co_return co_await mcp_stdio_serve(runtime, in, out, *hub);
}

}  // namespace pelnor::mcp
