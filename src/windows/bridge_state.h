#pragma once
// The state of the browser-extension and PowerPoint bridge that AppState carries, and the title
// rule that turns a chart window's title into its document name. The connection tasks (bridge/)
// fill its maps and flags; callers that send requests to a client register their waits here.
//
// Every map has a lock of its own, held for one copy in or out and never together with another
// of these locks, never across an await or a socket write. The two flags are atomics.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/clock.h"
#include "base/json.h"
#include "base/sync.h"

namespace pelnor::windows {

// The queue of messages a connection writes to its client, in order. Anyone may send at any
// time without waiting; the connection task takes the values out. Closed when the task ends.
class BridgeOutbox {
 public:
  // False when the connection has ended.
  bool send(base::json::Json message);
  std::optional<base::json::Json> try_take();
  bool empty() const;
  void close();
  bool closed() const;
  // Called (outside the queue's lock) after each send; the task uses it to wake up.
  void set_notify(std::function<void()> notify);

 private:
  mutable std::mutex mutex_;
  std::deque<base::json::Json> queue_;
  std::function<void()> notify_;
  bool closed_ = false;
};
using OutboxSender = std::shared_ptr<BridgeOutbox>;

// What a caller waiting on a client's answer receives.
struct BridgeRpcResult {
  bool ok = false;
  std::optional<std::string> error;
  std::optional<base::json::Json> details;
  std::optional<base::json::Json> placement;
  std::optional<std::string> session_id;
  std::optional<std::string> object_id;
  std::optional<std::string> presentation_id;
  std::optional<std::string> slide_id;
  std::optional<double> width;
  std::optional<double> height;
  // The file an uploaded picture was stored in, and the sizes declared with the upload.
  std::optional<std::string> file_path;
  std::optional<std::uint32_t> picture_width;
  std::optional<std::uint32_t> picture_height;
  bool operator==(const BridgeRpcResult&) const = default;
};
using RpcWaiter = std::shared_ptr<base::ReplySlot<BridgeRpcResult>>;

// A Google Slides tab the extension reported; keyed by "<bridgeId>:<tabId>".
struct BridgeTab {
  std::string bridge_id;
  std::string presentation_id;
  std::string title;
  std::string url;
  std::optional<std::string> slide_id;
  std::int64_t tab_id = 0;
  std::uint64_t last_seen_ms = 0;
  bool is_active = false;
  bool operator==(const BridgeTab&) const = default;
};

// A chart session the extension hosts; its chart reference is "ce:<sessionId>".
struct BrowserSession {
  std::optional<std::int64_t> tab_id;
  std::string bridge_id;
  std::string session_id;
  std::string title;
  std::optional<std::string> chart_type;
  std::optional<std::string> presentation_id;
  std::optional<std::string> slide_id;
  std::uint64_t revision = 0;
  std::uint64_t last_seen_ms = 0;
  bool is_active = false;
  bool ready = false;
  bool operator==(const BrowserSession&) const = default;
};

// The live extension socket of one Chrome profile (bridgeId).
struct BrowserConnection {
  std::string connection_id;
  std::string bridge_id;
  std::string label;
  std::string color;
  std::string account_name;
  std::string account_email;
  std::optional<std::string> nonce;
  OutboxSender outbox;
  std::uint64_t updated_at_ms = 0;
  bool syncing = true;
};

struct ProfileStyle {
  std::string label;
  std::string color;
  bool operator==(const ProfileStyle&) const = default;
};

// A registered PowerPoint add-in connection.
struct PptxConnection {
  std::string connection_id;
  std::string bridge_id;
  std::string runtime_id;
  std::string channel;
  std::string addin_id;
  std::string origin;
  std::optional<std::string> version;
  std::optional<std::string> presentation_id;
  std::optional<std::string> presentation_title;
  OutboxSender outbox;
  std::uint64_t last_seen_ms = 0;
};

// A chart hosted by an add-in; its chart reference is "pptx:<sessionId>".
struct PptxSession {
  std::string session_id;
  std::string connection_id;
  std::string title;
  std::optional<std::string> chart_type;
  std::optional<std::string> presentation_id;
  std::optional<std::string> slide_id;
  std::optional<std::int64_t> tab_id;  // always none; the session listing shares the shape
  bool is_active = false;
  bool ready = false;
  std::uint64_t revision = 0;
  std::uint64_t last_seen_ms = 0;
  bool operator==(const PptxSession&) const = default;
};

template <class V>
using BridgeMap = base::Guarded<std::unordered_map<std::string, V>>;

struct BridgeState {
  // A new UUID per Hub process, so peers can tell a restarted Hub from the one they knew.
  std::string hub_epoch;
  // Milliseconds since 1970 when the record was made; 0 when the clock is earlier.
  std::int64_t started_ms = 0;
  // The clock of every time stored here (its wall clock, see bridge/bridge_time.h).
  base::Clock* clock = &base::real_clock();
  // Empty means no token: every hello is refused.
  base::Guarded<std::string> bridge_token{"bridge token"};

  // ---- the browser extension ----
  BridgeMap<BridgeTab> tabs{"bridge tabs"};
  BridgeMap<BrowserSession> browser_sessions{"browser sessions"};
  BridgeMap<BrowserConnection> browser_connections{"browser connections"};
  BridgeMap<ProfileStyle> profile_styles{"profile styles"};
  BridgeMap<std::string> session_bridges{"session bridges"};  // sessionId -> bridgeId

  // ---- requests waiting on a client ----
  BridgeMap<std::string> rpc_bridges{"rpc bridges"};  // requestId -> bridgeId
  BridgeMap<RpcWaiter> rpc_waiters{"pending bridge rpc"};
  BridgeMap<std::string> rpc_addins{"rpc addins"};  // requestId -> add-in connectionId

  // ---- the PowerPoint add-in ----
  BridgeMap<PptxSession> pptx_sessions{"pptx sessions"};
  BridgeMap<PptxConnection> pptx_connections{"pptx connections"};
  BridgeMap<std::string> session_addins{"session addins"};  // sessionId -> connectionId

  std::atomic<bool> extension_connected{false};
  std::atomic<bool> bridge_syncing{true};

  // Every lock of the record, for tests that poison one.
  template <class F>
  void for_each_lock(F&& f) {
    f(bridge_token);
    f(tabs);
    f(browser_sessions);
    f(browser_connections);
    f(profile_styles);
    f(session_bridges);
    f(rpc_bridges);
    f(rpc_waiters);
    f(rpc_addins);
    f(pptx_sessions);
    f(pptx_connections);
    f(session_addins);
  }
};

BridgeState bridge_state_new(base::Clock& clock = base::real_clock());

// The document part of a window title: blanks, a leading bullet mark (U+2022) and the blanks
// after it removed, then everything from the first " – " on; "Untitled chart" when nothing is
// left or what is left reads "untitled" in any ASCII case.
std::string chart_title_from_window_title(std::string_view title);

}  // namespace pelnor::windows
