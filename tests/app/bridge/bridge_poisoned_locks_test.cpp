// Records are built with designated initializers that leave their optional fields out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <memory>

#include "base/test/fake_clock.h"
#include "bridge/bridge_ops.h"
#include "bridge/browser_connection.h"
#include "bridge/pptx_ops.h"

namespace pelnor::bridge {
namespace {

using windows::BridgeRpcResult;

// Every operation runs with each lock of the state poisoned in turn: none fails, and what the
// poisoned lock guards stays as it was while the other maps still change.
TEST(BridgePoisonedLocks, EveryOperationCarriesOnPastAnyPoisonedLock) {
  for (int which = 0; which < 12; ++which) {
    base::FakeClock clock;
    std::unique_ptr<BridgeState> owner(new BridgeState(windows::bridge_state_new(clock)));
    BridgeState& state = *owner;
    // Some state to work on, then one lock poisoned.
    windows::BrowserConnection c{.connection_id = "c1", .bridge_id = "b", .nonce = "n"};
    (**state.browser_connections.lock())["b"] = c;
    (**state.pptx_connections.lock())["p1"] = windows::PptxConnection{.connection_id = "p1"};
    auto ext_waiter = std::make_shared<base::ReplySlot<BridgeRpcResult>>();
    auto addin_waiter = std::make_shared<base::ReplySlot<BridgeRpcResult>>();
    (**state.rpc_waiters.lock())["r1"] = ext_waiter;
    (**state.rpc_bridges.lock())["r1"] = "b";
    (**state.rpc_waiters.lock())["r2"] = addin_waiter;
    (**state.rpc_addins.lock())["r2"] = "p1";
    int i = 0;
    std::string poisoned;
    state.for_each_lock([&](auto& lock) {
      if (i++ == which) {
        lock.poison();
        poisoned = lock.name();
      }
    });
    SCOPED_TRACE(poisoned);

    tab_upsert(state, "b", TabPayload{.tab_id = 1, .presentation_id = "p"}, true);
    const auto session = browser_session_upsert(state, "b", SessionPayload{.session_id = "s"}, true);
    EXPECT_EQ(session.has_value(), poisoned != "browser sessions");
    browser_session_set_ready(state, "s", true);
    const auto style = profile_style_for(state, "b");
    if (poisoned == "profile styles") {
      EXPECT_EQ(style, (windows::ProfileStyle{"A", "#2563eb"}));
    }
    profile_account_apply(state, "b", "Ann", "ann@example.org", "#abc");
    bridge_flags_refresh(state);
    EXPECT_EQ(browser_bridge_syncing(state, "b"), true);  // syncing, or the lock unavailable
    const auto snapshot_outcome = browser_snapshot_apply(
        state, "b", "c1", ReconcileSnapshotPayload{.hub_epoch = state.hub_epoch, .nonce = "n", .complete = true});
    if (poisoned == "browser connections") {
      EXPECT_EQ(snapshot_outcome, SnapshotOutcome::rejected);
    }
    if (poisoned == "bridge tabs" || poisoned == "browser sessions") {
      EXPECT_EQ(snapshot_outcome, SnapshotOutcome::stopped);
    }
    browser_rpc_deliver(state, "b", "unknown", BridgeRpcResult{.ok = true});

    const auto pptx = pptx_session_upsert(state, "p1", SessionPayload{.session_id = "ps", .is_active = true}, true);
    EXPECT_EQ(pptx.has_value(), poisoned != "pptx sessions");
    pptx_connection_touch(state, "p1");
    pptx_presentation_apply(state, "p1", PptxPresentationPayload{.presentation_id = "d"});
    pptx_session_set_ready(state, "ps", true);
    pptx_session_remove(state, "ps");
    pptx_rpc_deliver(state, "p1", "nobody", BridgeRpcResult{.ok = true});

    // Ends: requests fail unless their routes or the waiters are unavailable.
    pptx_connection_fail_requests(state, "p1");
    pptx_connection_remove(state, "p1");
    browser_connection_drop(state, "b", "c1");
    const bool waiters_ok = poisoned != "pending bridge rpc";
    EXPECT_EQ(addin_waiter->is_set(), waiters_ok && poisoned != "rpc addins");
    EXPECT_EQ(ext_waiter->is_set(), waiters_ok && poisoned != "rpc bridges" && poisoned != "browser connections");
    bridge_rpc_forget(state, "r1");
    bridge_rpc_complete(state, "r2", BridgeRpcResult{.ok = true});
  }
}

}  // namespace
}  // namespace pelnor::bridge
