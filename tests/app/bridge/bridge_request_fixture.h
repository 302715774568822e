/*
 * Lets tests run bridge requests against hand-made connections, with no sockets. The add_ methods
 * write straight into the state's maps, and those for connections return the outbox that the state
 * shares with the test. A test then starts a request on another thread, reads what it sent with
 * next_message, and delivers a reply or advances the clock to end it. The clock, runtime and state
 * are shared by everything in one test.
 */
#pragma once
// A bridge state on a fake clock with connections whose outboxes the test reads, and a runtime
// of one worker to run requests on while the test moves the clock.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "base/async.h"
#include "base/test/fake_clock.h"
#include "bridge/bridge_ops.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

using base::json::Json;
using namespace std::chrono_literals;

class BridgeRequestFixture : public ::testing::Test {
 protected:
  // Stops the runtime while the clock and the state still exist.
  void TearDown() override { runtime_.stop(); }

  // Adding the same bridge id again replaces the connection, and the earlier outbox no longer
  // belongs to it.
  windows::OutboxSender add_extension(const std::string& bridge_id, bool syncing = false,
                                      const std::string& label = "A") {
    windows::BrowserConnection c;
    c.connection_id = "conn-" + bridge_id;
    c.bridge_id = bridge_id;
    c.label = label;
    c.syncing = syncing;
    c.outbox = std::make_shared<windows::BridgeOutbox>();
    (**state_->browser_connections.lock())[bridge_id] = c;
    // Runs after the map has changed, so that the flags take the new connection into account.
    bridge_flags_refresh(*state_);
    return c.outbox;
  }
  windows::OutboxSender add_addin(const std::string& connection_id, std::optional<std::string> presentation_id = {},
                                  std::optional<std::string> title = {}, const std::string& bridge_id = "b1") {
    windows::PptxConnection c;
    c.connection_id = connection_id;
    c.bridge_id = bridge_id;
    c.channel = "prod";
    c.presentation_id = std::move(presentation_id);
    c.presentation_title = std::move(title);
    c.outbox = std::make_shared<windows::BridgeOutbox>();
    c.last_seen_ms = now_ms(*state_);
    (**state_->pptx_connections.lock())[connection_id] = c;
    return c.outbox;
  }
  // Fills both the session map and the map from session to bridge; an entry in only one of them
  // would be half a session. Pass an empty tab_id for a session without a tab.
  void add_browser_session(const std::string& id, const std::string& bridge_id, bool ready = false,
                           std::optional<std::int64_t> tab_id = 7) {
    windows::BrowserSession s;
    s.session_id = id;
    s.bridge_id = bridge_id;
    s.title = "CE chart";
    s.tab_id = tab_id;
    s.presentation_id = "deck";
    s.ready = ready;
    s.last_seen_ms = now_ms(*state_);
    (**state_->browser_sessions.lock())[id] = s;
    (**state_->session_bridges.lock())[id] = bridge_id;
  }
  // The connection is not created here; add it with add_addin if the test needs it.
  void add_pptx_session(const std::string& id, const std::string& connection_id, bool ready = false) {
    windows::PptxSession s;
    s.session_id = id;
    s.connection_id = connection_id;
    s.title = "PowerPoint chart";
    s.ready = ready;
    s.last_seen_ms = now_ms(*state_);
    (**state_->pptx_sessions.lock())[id] = s;
    (**state_->session_addins.lock())[id] = connection_id;
  }
  void add_tab(const std::string& bridge_id, std::int64_t tab_id, const std::string& title, bool active,
               std::uint64_t age_ms) {
    windows::BridgeTab t;
    t.bridge_id = bridge_id;
    t.tab_id = tab_id;
    t.presentation_id = "p" + std::to_string(tab_id);
    t.title = title;
    t.url = "https://slides.example/p" + std::to_string(tab_id);
    t.is_active = active;
    // The subtraction is unsigned, so age_ms must not exceed the clock's present time.
    t.last_seen_ms = now_ms(*state_) - age_ms;
    (**state_->tabs.lock())[tab_key(bridge_id, tab_id)] = t;
  }

  // Starts the task on the runtime; the future holds its result.
  template <class T>
  std::future<T> start(base::Task<T> task) {
    // block_on holds its thread until the task ends, hence a thread of its own. The future's
    // destructor waits as well, so the test must let the task finish.
    return std::async(std::launch::async, [this, t = std::move(task)]() mutable { return runtime_.block_on(std::move(t)); });
  }
  // The next message queued on `outbox`, waiting (in real time) for it.
  static std::optional<Json> next_message(const windows::OutboxSender& outbox) {
    // 500 tries of 2 ms give up after about a second. A message found is taken off the queue.
    for (int i = 0; i < 500; ++i) {
      if (auto m = outbox->try_take()) return m;
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }
  // True when no finished, failed or abandoned request has left a waiter or a route behind.
  bool tables_empty() {
    return state_->rpc_waiters.lock_ignoring_poison()->empty() && state_->rpc_addins.lock_ignoring_poison()->empty() &&
           state_->rpc_bridges.lock_ignoring_poison()->empty();
  }

  // Declared first, so it is built before the runtime and the state that use it and destroyed
  // after them.
  base::FakeClock clock_;
  base::Runtime runtime_{{.worker_threads = 1, .blocking_threads = 1, .clock = &clock_}};
  std::shared_ptr<windows::BridgeState> state_{new windows::BridgeState(windows::bridge_state_new(clock_))};
};

}  // namespace pelnor::bridge
