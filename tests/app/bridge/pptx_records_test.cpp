// Records are built with designated initializers that leave their optional fields out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <memory>

#include "base/test/fake_clock.h"
#include "bridge/bridge_ops.h"
#include "bridge/pptx_ops.h"

namespace pelnor::bridge {
namespace {

using windows::BridgeRpcResult;

class PptxRecordsTest : public ::testing::Test {
 protected:
  base::FakeClock clock_;
  std::unique_ptr<BridgeState> state_{new BridgeState(windows::bridge_state_new(clock_))};
  BridgeState& state() { return *state_; }

  void connect(const std::string& id) {
    windows::PptxConnection c;
    c.connection_id = id;
    (**state().pptx_connections.lock())[id] = c;
  }
  std::optional<windows::PptxSession> session(const std::string& id) {
    auto map = state().pptx_sessions.lock_ignoring_poison();
    const auto it = map->find(id);
    if (it == map->end()) return std::nullopt;
    return it->second;
  }
  windows::RpcWaiter wait_on(const std::string& request, const std::string& connection) {
    auto waiter = std::make_shared<base::ReplySlot<BridgeRpcResult>>();
    (**state().rpc_waiters.lock())[request] = waiter;
    (**state().rpc_addins.lock())[request] = connection;
    return waiter;
  }
};

TEST_F(PptxRecordsTest, SessionsMergeByRevisionAndOwner) {
  connect("A");
  connect("B");
  const auto made = pptx_session_upsert(state(), "A", SessionPayload{}, true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->size(), 36u);
  EXPECT_EQ(session(*made)->title, "PowerPoint chart");
  EXPECT_TRUE(session(*made)->is_active);
  EXPECT_FALSE(session(*made)->tab_id);

  EXPECT_EQ(pptx_session_upsert(state(), "A", SessionPayload{.session_id = "s", .chart_type = "bar", .revision = 3}, true), "s");
  EXPECT_FALSE(pptx_session_upsert(state(), "A", SessionPayload{.session_id = "s", .revision = 2}, true));
  EXPECT_TRUE(pptx_session_upsert(state(), "A", SessionPayload{.session_id = "s", .title = "", .chart_type = "", .revision = 3}, false));
  EXPECT_EQ(session("s")->title, "PowerPoint chart");
  EXPECT_EQ(session("s")->chart_type, "");
  EXPECT_FALSE(pptx_session_upsert(state(), "A", SessionPayload{.session_id = "unknown"}, false));
  EXPECT_FALSE(session("unknown"));
  // Another connection can neither register nor update it.
  EXPECT_FALSE(pptx_session_upsert(state(), "B", SessionPayload{.session_id = "s", .revision = 9}, true));
  EXPECT_FALSE(pptx_session_upsert(state(), "B", SessionPayload{.session_id = "s", .revision = 9}, false));

  // isActive true leaves one active session per connection, others' untouched.
  pptx_session_upsert(state(), "B", SessionPayload{.session_id = "b1", .is_active = true}, true);
  pptx_session_upsert(state(), "A", SessionPayload{.session_id = "a2", .is_active = true}, true);
  EXPECT_FALSE(session("s")->is_active);
  EXPECT_FALSE(session(*made)->is_active);
  EXPECT_TRUE(session("b1")->is_active);

  state().pptx_sessions.poison();
  EXPECT_FALSE(pptx_session_upsert(state(), "A", SessionPayload{.session_id = "z"}, true));
}

TEST_F(PptxRecordsTest, PresentationTouchAndRemoval) {
  connect("A");
  pptx_presentation_apply(state(), "A", PptxPresentationPayload{.presentation_id = "deck", .title = "Q3"});
  EXPECT_EQ(state().pptx_connections.lock_ignoring_poison()->at("A").presentation_id, "deck");
  pptx_presentation_apply(state(), "A", PptxPresentationPayload{.presentation_id = "   ", .title = "Q3"});
  EXPECT_FALSE(state().pptx_connections.lock_ignoring_poison()->at("A").presentation_id);

  pptx_session_upsert(state(), "A", SessionPayload{.session_id = "s"}, true);
  clock_.advance(std::chrono::seconds(30));
  pptx_connection_touch(state(), "A");
  EXPECT_EQ(session("s")->last_seen_ms, 1'700'000'030'000u);
  EXPECT_EQ(state().pptx_connections.lock_ignoring_poison()->at("A").last_seen_ms, 1'700'000'030'000u);

  pptx_connection_remove(state(), "A");
  EXPECT_FALSE(session("s"));
  EXPECT_TRUE(state().session_addins.lock_ignoring_poison()->empty());
  pptx_session_set_ready(state(), "s", true);
  EXPECT_FALSE(session("s"));
}

TEST_F(PptxRecordsTest, ResultsReachOnlyRequestsRoutedToTheConnection) {
  auto mine = wait_on("r1", "A");
  auto theirs = wait_on("r2", "B");
  pptx_rpc_deliver(state(), "A", "r2", BridgeRpcResult{.ok = true});
  EXPECT_FALSE(theirs->is_set());
  pptx_rpc_deliver(state(), "A", "r1", BridgeRpcResult{.ok = true});
  EXPECT_TRUE(mine->try_take()->ok);

  auto other = wait_on("r3", "B");
  pptx_connection_fail_requests(state(), "B");
  for (auto* w : {&theirs, &other}) {
    EXPECT_EQ(*(*w)->try_take(),
              (BridgeRpcResult{.ok = false, .error = "PowerPoint disconnected while the operation was running"}));
  }
}

}  // namespace
}  // namespace pelnor::bridge
