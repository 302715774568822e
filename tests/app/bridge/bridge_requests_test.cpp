/*
 * Takes requests to the PowerPoint add-in and the browser extension from the send to the end,
 * which is an answer, a deadline, a cancel, a failed send or a lost connection. A test starts a
 * request as a future, takes the queued message from the outbox as the sign that it was sent, then
 * moves the fake clock or completes the request by its id. Waiters and routes are kept in the
 * shared state_, so several tests finish by checking that an ended request left no entry behind.
 */
#include <gtest/gtest.h>

#include "bridge/bridge_rpc.h"
#include "bridge/pptx_ops.h"
#include "bridge/request_routing.h"
#include "tests/app/bridge/bridge_request_fixture.h"

namespace pelnor::bridge {
namespace {

using windows::BridgeRpcResult;

BridgeRpcResult answer(std::string session = "s1") {
  BridgeRpcResult r;
  r.ok = true;
  r.session_id = std::move(session);
  return r;
}

class BridgeRequests : public BridgeRequestFixture {
 protected:
  // A request to the add-in connection c1 (or the extension of b1) under `id`.
  std::future<BridgeReply> request(const std::string& id, bool addin, std::uint64_t timeout_ms = kBridgeOpTimeoutMs) {
    // The same id goes into the message and into the call that waits, because an answer finds its
    // waiter by request id.
    Json message = bridge_request_message("apply_op", id, Json{{"sessionId", "s1"}});
    if (addin) return start(pptx_bridge_rpc(id, "c1", std::move(message), state_, timeout_ms));
    return start(browser_bridge_rpc(id, std::move(message), state_, "b1", timeout_ms));
  }
};

// The limit is reached at 44999 + 1 = 45000 ms, for both kinds of client. One millisecond earlier
// the request must still be waiting, and one later an answer must find nothing to complete.
TEST_F(BridgeRequests, AnAnswerOneMillisecondLateIsDroppedAndLeavesNoEntry) {
  for (const bool addin : {true, false}) {
    SCOPED_TRACE(addin ? "add-in" : "extension");
    const auto outbox = addin ? add_addin("c1") : add_extension("b1");
    auto pending = request("r1", addin);
    ASSERT_TRUE(next_message(outbox));
    // The request has to be waiting on the clock before the clock moves. If it came later, it
    // would count its 45 seconds from the advanced time and the checks below would not meet the
    // edge.
    ASSERT_TRUE(clock_.wait_for_waiters(1));
    clock_.advance(44999ms);
    // These 50 ms are real time, because a std::future knows nothing of the fake clock. They give
    // a wrong early timeout a chance to show.
    EXPECT_EQ(pending.wait_for(50ms), std::future_status::timeout);
    clock_.advance(1ms);
    const auto reply = pending.get();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), addin ? "bridge rpc timed out waiting for PowerPoint"
                                   : "bridge rpc timed out waiting for the extension");
    EXPECT_TRUE(tables_empty());
    clock_.advance(1ms);
    // The waiter went with the timeout, so this answer must be dropped without making a new entry.
    bridge_rpc_complete(*state_, "r1", answer());
    EXPECT_TRUE(tables_empty());
  }
}

TEST_F(BridgeRequests, AnAnswerAndTheDeadlineAtOneWakeGoToTheAnswer) {
  const auto outbox = add_addin("c1");
  auto pending = request("r1", true);
  ASSERT_TRUE(next_message(outbox));
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  // Both happen on the only worker, before the waiting request can look again.
  std::promise<void> done;
  // While this task holds the worker the request can't resume. When it does, it finds the deadline
  // passed and an answer stored, and the answer must win.
  boost::asio::post(runtime_.executor(), [&] {
    clock_.advance(45000ms);
    bridge_rpc_complete(*state_, "r1", answer());
    done.set_value();
  });
  done.get_future().wait();
  const auto reply = pending.get();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->session_id, "s1");
  EXPECT_TRUE(tables_empty());
}

// Entering a second waiter under r1 takes the place of the first, which ends as cancelled. The
// session id s2 proves that the later answer reached the second request.
TEST_F(BridgeRequests, AReusedIdCancelsTheFirstWaiterAndTheSecondGoesOn) {
  const auto outbox = add_addin("c1");
  auto first = request("r1", true);
  ASSERT_TRUE(next_message(outbox));
  auto second = request("r1", true);
  const auto reply = first.get();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "bridge rpc cancelled");
  ASSERT_TRUE(next_message(outbox));
  // The first request has already ended by now. Its clean-up must leave the entry that the second
  // one holds under the same id, or this answer would find no waiter.
  bridge_rpc_complete(*state_, "r1", answer("s2"));
  const auto later = second.get();
  ASSERT_TRUE(later);
  EXPECT_EQ(later->session_id, "s2");
}

TEST_F(BridgeRequests, FailedSendsForgetTheirRequest) {
  struct Case {
    const char* name;
    bool addin;
    bool make_connection;
    bool close_outbox;
    const char* error;
  };
  const Case cases[] = {
      {"add-in gone", true, false, false, "The PowerPoint connection for this chart is no longer available"},
      {"add-in closed", true, true, true, "failed to send bridge message to PowerPoint"},
      {"extension gone", false, false, false, "Chrome extension WebSocket is not ready"},
      {"extension closed", false, true, true, "failed to send bridge message to extension"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are emptied so that a connection from the previous case can't serve this one.
    state_->pptx_connections.lock_ignoring_poison()->clear();
    state_->browser_connections.lock_ignoring_poison()->clear();
    if (c.make_connection) {
      const auto outbox = c.addin ? add_addin("c1") : add_extension("b1");
      // A closed outbox leaves the connection in its table, so the lookup succeeds and it is the
      // send that fails. That is why these cases expect another error than a missing connection.
      if (c.close_outbox) outbox->close();
    }
    // The clock is not moved, so get() returns only if a failed send ends the request at once and
    // doesn't wait for the deadline.
    const auto reply = request("r1", c.addin).get();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
    EXPECT_TRUE(tables_empty());
  }
}

TEST_F(BridgeRequests, AConnectionEndingDuringTheWaitAnswersAtOnce) {
  const auto addin_outbox = add_addin("c1");
  auto to_addin = request("r1", true);
  ASSERT_TRUE(next_message(addin_outbox));
  pptx_connection_fail_requests(*state_, "c1");
  auto reply = to_addin.get();
  // A lost connection completes the waiter with a result whose ok is false. The future therefore
  // holds a value, unlike a timeout or a cancel, which give an error.
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->error, "PowerPoint disconnected while the operation was running");

  const auto extension_outbox = add_extension("b1");
  auto to_extension = request("r2", false);
  ASSERT_TRUE(next_message(extension_outbox));
  // The drop names the bridge and the connection, since a bridge id alone would not tell a current
  // socket from a replaced one.
  browser_connection_drop(*state_, "b1", "conn-b1");
  reply = to_extension.get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error, "extension disconnected");
  EXPECT_TRUE(tables_empty());
}

TEST_F(BridgeRequests, BrokenTablesFailBeforeAnythingIsSent) {
  const auto outbox = add_addin("c1");
  state_->rpc_waiters.poison();
  auto reply = request("r1", true).get();
  EXPECT_EQ(reply.error(), "failed to lock pending bridge rpc");
  // With the waiter table usable again, the second request gets as far as the route table and
  // fails there.
  state_->rpc_waiters.clear_poison();
  state_->rpc_addins.poison();
  reply = request("r2", true).get();
  EXPECT_EQ(reply.error(), "failed to lock PowerPoint RPC routing");
  // A request that fails on its route must not leave its waiter behind.
  EXPECT_TRUE(state_->rpc_waiters.lock_ignoring_poison()->empty());
  EXPECT_FALSE(outbox->try_take());
}

TEST_F(BridgeRequests, PlacingChecksTheAddinThenTheSessionAndSendsTwoKeys) {
  auto reply = start(pptx_bridge_request(state_, "abc")).get();
  EXPECT_EQ(reply.error(), "PowerPoint add-in is not connected");
  const auto outbox = add_addin("c1");
  reply = start(pptx_bridge_request(state_, "abc")).get();
  // An add-in is connected now, so the check moves on to the session, which is still unknown.
  // Neither refusal may queue a message.
  EXPECT_EQ(reply.error(), "PowerPoint head not found: pptx:abc");
  EXPECT_FALSE(outbox->try_take());

  add_pptx_session("abc", "c1");
  auto pending = start(pptx_bridge_request(state_, "abc"));
  const auto message = next_message(outbox);
  ASSERT_TRUE(message);
  ASSERT_EQ(message->size(), 2u);
  EXPECT_EQ((*message)["type"], "place_chart");
  const Json& payload = (*message)["payload"];
  ASSERT_EQ(payload.size(), 2u);
  EXPECT_EQ(payload["sessionId"], "abc");
  const std::string id = payload["requestId"];
  // 36 characters is the length of a UUID in text form: 32 hex digits and four hyphens.
  EXPECT_EQ(id.size(), 36u);
  ASSERT_TRUE(clock_.wait_for_waiters(1));
  // 89999 ms is far beyond the 45000 ms that end an ordinary request, so this shows that placing a
  // chart is given a longer limit.
  clock_.advance(89999ms);
  EXPECT_TRUE(bridge_rpc_pending(*state_, id));
  pptx_rpc_deliver(*state_, "c1", id, answer("abc"));
  EXPECT_TRUE(pending.get());
}

TEST_F(BridgeRequests, ADeadlineBeyondTheClocksRangeNeverExpires) {
  const auto outbox = add_extension("b1");
  // Adding the largest 64-bit count of milliseconds to the present time would overflow, and a
  // wrapped deadline could lie in the past. The request must instead go on waiting, here for a
  // year, and still take its answer.
  auto pending = request("r1", false, std::numeric_limits<std::uint64_t>::max());
  ASSERT_TRUE(next_message(outbox));
  clock_.advance(std::chrono::hours(24 * 365));
  EXPECT_EQ(pending.wait_for(50ms), std::future_status::timeout);
  bridge_rpc_complete(*state_, "r1", answer());
  EXPECT_TRUE(pending.get());
}

}  // namespace
}  // namespace pelnor::bridge
