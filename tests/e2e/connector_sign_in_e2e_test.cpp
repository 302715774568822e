// A connector's sign-in through the real executable: an evaluation Hub saves an HTTP connector
// to an MCP server (the pinned SDK's peer) that demands a bearer token, finds it needs sign-in,
// signs in through the fake OAuth server with this test as the browser (the Hub's opened links
// are recorded to a file), offers its tools to the chat, stays signed in over a restart, and
// needs sign-in again after signing out. Skipped, saying why, without node or the SDK.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_oauth_server.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using e2e::Child;
using e2e::browser_get;
using e2e::location_of;
using testing::read_bytes;

// Holds the four parties of a sign-in: account service, MCP peer, OAuth server and Hub. SetUp
// brings up the first three, while each test starts and stops the Hub itself, so that it can
// restart on the same home folder with the other parties still running.
class ConnectorSignInE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    auto node = e2e::node_with_mcp_sdk();
    if (!node) GTEST_SKIP() << node.error();
    node_ = *node;

    // Standard output is piped because the service prints its port as the first line there; errors
    // go to a file that failed checks can quote.
    account_.emplace(PELNOR_FAKE_ACCOUNT_SERVICE, std::vector<std::string>{}, e2e::Env{},
                     Child::Output{.stderr_file = logs_.path() / "account.txt", .pipes = true});
    const std::string account_port = account_->first_line();
    ASSERT_FALSE(account_port.empty()) << account_->stderr_text();
    account_url_ = "http://127.0.0.1:" + account_port;

    // The peer and the metadata document need each other's address. The document's URL is known
    // first and is handed to the peer at its start; the document's content names the peer's URL,
    // so it can be filled in only after the peer has printed its port.
    const std::string metadata = oauth_.url("/.well-known/oauth-protected-resource");
    peer_.emplace(node_,
                  std::vector<std::string>{(testing::source_dir() / "tests/mcp_peer/http_peer.cjs").string(), "json",
                                           "bearer", "at-reg-client", metadata},
                  e2e::Env{}, Child::Output{.stderr_file = logs_.path() / "peer.txt", .pipes = true});
    const std::string peer_port = peer_->first_line();
    ASSERT_FALSE(peer_port.empty()) << peer_->stderr_text();
    peer_url_ = "http://127.0.0.1:" + peer_port + "/mcp";
    oauth_.document("/.well-known/oauth-protected-resource",
                    Json{{"resource", peer_url_}, {"authorization_servers", Json::array({oauth_.base_url()})}});
    oauth_.server_metadata("/.well-known/oauth-authorization-server");
  }

  // May be called again after stop_hub. Both runs share home_, which is what lets the second find
  // the saved connector and sign-in, while runs_ gives each its own log: hub-0.txt, then
  // hub-1.txt.
  void start_hub() {
    e2e::Env env = e2e::eval_env(home_.path());
    // HALVESTROM_OPENER_LOG names the file that sign_in polls for the opened address, so the two
    // must keep using the same opened_log().
    env.insert({
        {"HOME", home_.path().string()},
        {"HALVESTROM_URL", account_url_},
        {"HALVESTROM_SESSION_STORE", "file"},
        {"HALVESTROM_OPENER_LOG", opened_log().string()},
        {"XDG_DATA_HOME", (home_.path() / "data").string()},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"BROWSER", "/bin/true"},
    });
    hub_.emplace(PELNOR_BINARY, std::vector<std::string>{}, env,
                 Child::Output{.stderr_file = logs_.path() / ("hub-" + std::to_string(runs_++) + ".txt")});
    ASSERT_TRUE(hub_->started());
    page_ = e2e::attach_page(home_.path() / "shell-driver.sock", {"popover-control-panel-*", ""}, 20s);
    ASSERT_TRUE(page_) << hub_->stderr_text();
  }
  void stop_hub() {
    // The page is let go while the Hub still runs, and the exit code is read before the child
    // object is dropped.
    page_.reset();
    ASSERT_EQ(hub_->stop(), 0) << hub_->stderr_text();
    hub_.reset();
  }

  fs::path opened_log() const { return logs_.path() / "opened.jsonl"; }

  // The page's answer as JSON; a refusal as {"error": text}.
  Json call(const std::string& command, Json args = Json::object()) {
    // The limit has to outlast the browser steps in sign_in, where waiting for the opened address
    // alone may take 20 seconds.
    const platform::Reply r = page_->call(command, std::move(args), {}, 60s);
    // The refusal's text is wrapped as it is, without being parsed, so it shows up whole in a
    // failed check's message.
    if (!r.ok) return Json{{"error", r.json}};
    return Json::parse(r.json);
  }
  // The saved connector's record in a connectors state.
  static Json connector(const Json& state) {
    // With no connector in the state, the whole answer is wrapped under "missing", so that a dump
    // shows what came back instead.
    if (!state.contains("connectors") || state["connectors"].empty()) return Json{{"missing", state}};
    return state["connectors"][0];
  }

  // Signs in as the page does, this test playing the browser: the authorization address the Hub
  // opened, the server's redirect to the Hub's callback, the callback's page.
  Json sign_in(const std::string& id) {
    // The call has to run on its own thread, as this one must play the browser while it is
    // pending. The future waits in its destructor, so the early return below still lasts until the
    // call has ended.
    auto reply = std::async(std::launch::async, [this, id] { return call("connectors_sign_in", Json{{"id", id}}); });
    std::string authorize;
    const bool opened = testing::eventually([&] {
      if (!fs::exists(opened_log())) return false;
      const std::string text = read_bytes(opened_log());
      if (text.empty()) return false;
      // Reads the first line only, and the log is not emptied between Hub runs. A second sign-in
      // within one test would therefore pick up the first one's address again.
      authorize = Json::parse(text.substr(0, text.find('\n')))["target"].get<std::string>();
      return true;
    }, 20s);
    if (!opened) return Json{{"error", "the Hub opened no address"}};
    // The authorization answer is a redirect; its location is taken and visited by hand, to check
    // first that it leads back to this machine.
    const std::string callback = location_of(browser_get(authorize));
    EXPECT_TRUE(callback.starts_with("http://127.0.0.1:")) << callback;
    const std::string page = browser_get(callback);
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200")) << page;
    return reply.get();
  }

  // Members are destroyed in reverse order: the page goes before the Hub, and the two folders go
  // last, after the processes that write into them.
  testing::TempDir home_;
  testing::TempDir logs_;
  testing::FakeOAuthServer oauth_;
  std::string node_;
  std::optional<Child> account_;
  std::string account_url_;
  std::optional<Child> peer_;
  std::string peer_url_;
  std::optional<Child> hub_;
  std::unique_ptr<testing::RemotePage> page_;
  int runs_ = 0;
};

TEST_F(ConnectorSignInE2e, SaveTestSignInChatRestartSignOut) {
  // An ASSERT inside start_hub only leaves start_hub; this wrapper is what stops the test too.
  ASSERT_NO_FATAL_FAILURE(start_hub());
  Json saved = call("connectors_save", Json{{"input", {{"name", "Peer"}, {"kind", "http"}, {"url", peer_url_}}}});
  const Json entry = connector(saved);
  ASSERT_TRUE(entry.contains("id")) << saved.dump();
  const std::string id = entry["id"];
  EXPECT_EQ(entry["status"], "idle") << saved.dump();

  // Testing without a token is what moves the connector from "idle" to "sign_in"; saving alone
  // leaves it idle.
  const Json tested = connector(call("connectors_test", Json{{"id", id}}));
  EXPECT_EQ(tested["status"], "sign_in") << tested.dump();

  const Json signed_in = connector(sign_in(id));
  EXPECT_EQ(signed_in["status"], "connected") << signed_in.dump();
  EXPECT_EQ(signed_in["signed_in"], true);
  ASSERT_TRUE(signed_in["tools"].is_array()) << signed_in.dump();
  EXPECT_EQ(signed_in["tools"].size(), 5u);
  ASSERT_EQ(oauth_.token_calls().size(), 1u);
  // The token request must name the peer's own URL as the resource, the one published in the
  // metadata document.
  EXPECT_EQ(oauth_.token_calls()[0].form.at("resource"), peer_url_);

  const Json chat = call("connectors_chat_tools");
  ASSERT_TRUE(chat.is_array() && chat.size() == 1) << chat.dump();
  EXPECT_EQ(chat[0]["id"], id);
  EXPECT_EQ(chat[0]["tools"].size(), 5u) << chat.dump();
  ASSERT_NO_FATAL_FAILURE(stop_hub());

  const fs::path secrets = home_.path() / "connectors-secrets.json";
  struct stat st {};
  // The file holds sign-in data, so its permission bits must be exactly read and write for the
  // owner.
  ASSERT_EQ(::stat(secrets.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The same text was handed to the peer at its start; finding it here shows that the sign-in is
  // kept on disk.
  EXPECT_NE(read_bytes(secrets).find("at-reg-client"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(start_hub());
  // No sign-in is made in this run, so "connected" can come only from what the first run stored.
  const Json again = connector(call("connectors_test", Json{{"id", id}}));
  EXPECT_EQ(again["status"], "connected") << again.dump();
  EXPECT_EQ(again["signed_in"], true);
  EXPECT_EQ(call("connectors_chat_tools")[0]["tools"].size(), 5u);

  const Json out = connector(call("connectors_sign_out", Json{{"id", id}}));
  EXPECT_EQ(out["signed_in"], false) << out.dump();
  const Json needs = connector(call("connectors_test", Json{{"id", id}}));
  EXPECT_EQ(needs["status"], "sign_in") << needs.dump();
  // Still the single token call from the sign-in: neither the restart nor the test after signing
  // out asked for another.
  EXPECT_EQ(oauth_.token_calls().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(stop_hub());
}

}  // namespace
}  // namespace pelnor
