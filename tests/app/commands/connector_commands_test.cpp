// The connector commands through the command table, on scripted connector servers: a tool
// call, the browser sign-in and the test of a connector, and the page's state answers.
#include <gtest/gtest.h>

#include <atomic>

#include "../command_call.h"
#include "../connectors/connectors_fixture.h"
#include "../connectors/connector_records.h"
#include "../connectors/test_browser.h"
#include "base/fs.h"
#include "base/json.h"
#include "commands/table.h"
#include "connectors/connector_store.h"
#include "connectors/tool_result.h"
#include "testing/fake_oauth_server.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;
using Reply = testing::FakeAccountService::Reply;
using Request = testing::FakeAccountService::Request;

// Drives the connector commands from the command table down to scripted HTTP servers. SetUp
// replaces the app with one that manages connectors_, so a test can look into the same sessions
// and sign-in records that the commands use. Tests write connectors to the store on disk with
// add() or a store of their own, run commands, and check the reply, the store, the secrets or the
// call counter. Sign-in passes through the fake OAuth server and a test browser installed as the
// opener; the connector's server answers according to the scripted members at the end of the
// class.
class ConnectorsCommandsTable : public ConnectorsFixture {
 protected:
  void SetUp() override {
    ConnectorsFixture::SetUp();
    // The app from the base fixture is dropped before another is built in its place.
    app_.reset();
    auto built = platform::Builder()
                     .manage(std::make_shared<account::SessionState>())
                     .manage(connectors_)
                     .build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
    browser_ = std::make_shared<TestBrowser>();
    platform::set_opener(browser_);
    serve_connector();
  }
  void TearDown() override {
    // The opener is set outside the fixture, so it is cleared here; otherwise it would keep this
    // test's browser after the test ends.
    platform::set_opener(nullptr);
    ConnectorsFixture::TearDown();
  }

  // An MCP server at /docs on the fake service: a bearer token may be required (401 naming its
  // resource metadata); tools/call answers the scripted result.
  void serve_connector() {
    fake_.add_handler([this](const Request& r) -> std::optional<Reply> {
      // Answered before the bearer check: a client without a token must be able to read which
      // authorization server to use.
      if (r.path == "/.well-known/oauth-protected-resource/docs")
        return Reply(200, Json{{"resource", url("/docs")}, {"authorization_servers", Json::array({oauth_.base_url()})}}.dump());
      if (r.path != "/docs") return std::nullopt;
      std::lock_guard l(mutex_);
      // With no required bearer set, each request passes. The 401 carries the metadata address,
      // which the Hub keeps for the later sign-in.
      if (required_bearer_ && r.header("authorization") != "Bearer " + *required_bearer_)
        return Reply(401, "", "application/json",
                     {{"WWW-Authenticate", "Bearer resource_metadata=\"" + url("/.well-known/oauth-protected-resource/docs") + "\""}});
      auto m = Json::parse(r.body, nullptr, false);
      const std::string method = m.value("method", "");
      // The reply repeats the request's id, by which JSON-RPC matches an answer to its request.
      auto result = [&](Json value) { return Reply(200, Json{{"jsonrpc", "2.0"}, {"id", m["id"]}, {"result", value}}.dump()); };
      if (method == "initialize") return result({{"protocolVersion", "2025-06-18"}, {"capabilities", Json::object()}});
      // JSON-RPC notifications expect no result, so they get 202 and an empty body.
      if (method.starts_with("notifications/")) return Reply(202, "");
      if (method == "tools/list") return result({{"tools", Json::array({{{"name", "echo"}}})}});
      if (method == "tools/call") {
        // Counted before the scripted error is considered, so the counter shows how many tool
        // calls reached the server, failed ones included.
        ++calls_;
        // The error travels in a 200 reply: the transport works and only the JSON-RPC call fails.
        if (call_error_) return Reply(200, Json{{"jsonrpc", "2.0"}, {"id", m["id"]}, {"error", {{"message", *call_error_}}}}.dump());
        return result(call_result_);
      }
      return result(Json::object());
    });
  }

  // Loads the store, appends and saves, so connectors already there stay. The returned value is a
  // copy; changing it does not change the store. The id is not checked for duplicates.
  StoredConnector add(std::string id, std::string name, ConnectorAuthKind auth = ConnectorAuthKind::none) {
    ConnectorStore store = connectors_store_load();
    StoredConnector c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.url = url("/docs");
    c.auth = auth;
    store.connectors.push_back(c);
    EXPECT_TRUE(connectors_store_save(store).has_value());
    return c;
  }
  platform::Reply command(std::string name, Json body) {
    return testing::call_command(commands::command_table(), app(), std::move(name), std::move(body));
  }
  // ADD_FAILURE does not stop the test, so after a miss the caller goes on with a null value and
  // its own checks fail too.
  Json connector_in(const platform::Reply& reply, std::string_view id) {
    EXPECT_TRUE(reply.ok) << reply.json;
    const Json page = reply.value();
    for (const auto& c : page["connectors"])
      if (c["id"].get<std::string>() == id) return c;
    ADD_FAILURE() << "no " << id << " in " << reply.json;
    return nullptr;
  }
  // Gives the raw text so that a test can prove that the file was not changed. A file that cannot
  // be read, or is missing, gives "(none)".
  std::string store_text() { return base::read_file(home_.app_data() / "connectors.json", 1 << 20).value_or("(none)"); }

  std::shared_ptr<ConnectorsState> connectors_ = std::make_shared<ConnectorsState>();
  std::shared_ptr<TestBrowser> browser_;
  testing::FakeOAuthServer oauth_;
  // The server handler reads the required bearer under this lock, so a test takes it too before
  // changing the value.
  std::mutex mutex_;
  std::optional<std::string> required_bearer_;
  Json call_result_ = Json::object();
  std::optional<std::string> call_error_;
  // Atomic because the handler counts while the test reads the value without the lock.
  std::atomic<int> calls_{0};
};

TEST(ConnectorsCommandsToolResult, ReducedToTheHubsForm) {
  struct Case {
    const char* name;
    Json result;
    McpToolResult want;
  };
  const Json png = {{"type", "image"}, {"data", "iVBO"}, {"mimeType", "image/png"}};
  // Texts are joined by a newline, and a picture between them leaves no gap: "a", picture, "b"
  // gives "a\nb". Structured content is used only when there is no text. A picture without a MIME
  // type and items of unknown or no type are dropped, while a resource link without a URI still
  // leaves "[resource] ". Only the boolean true counts as isError, not the string "true".
  const Case cases[] = {
      {"two texts and a picture",
       {{"content", Json::array({{{"type", "text"}, {"text", "a"}}, png, {{"type", "text"}, {"text", "b"}}})}},
       {"a\nb", {{"image/png", "iVBO"}}, false}},
      {"structured content without text", {{"content", Json::array()}, {"structuredContent", {{"k", 1}}}}, {R"({"k":1})", {}, false}},
      {"structured content ignored beside text",
       {{"content", Json::array({{{"type", "text"}, {"text", "t"}}})}, {"structuredContent", {{"k", 1}}}}, {"t", {}, false}},
      {"picture without type of content dropped", {{"content", Json::array({{{"type", "image"}, {"data", "x"}}})}}, {"", {}, false}},
      {"resource text and a link without uri",
       {{"content", Json::array({{{"type", "resource"}, {"resource", {{"text", "r"}}}}, {{"type", "resource_link"}}, {{"type", "audio"}}, {{"text", "no type"}}})}},
       {"r\n[resource] ", {}, false}},
      {"isError as text", {{"isError", "true"}}, {"", {}, false}},
      {"isError", {{"isError", true}, {"content", Json::array({{{"type", "text"}}})}}, {"", {}, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(connector_tool_result(c.result), c.want) << c.name;
  // One character over the limit: the first 24000 stay and the notice follows. Only the start of
  // the notice is compared.
  const std::string long_text(24001, 'x');
  const auto cut = connector_tool_result({{"content", Json::array({{{"type", "text"}, {"text", long_text}}})}});
  EXPECT_TRUE(cut.text.starts_with(std::string(24000, 'x') + "\n\n[Cut off: the connector returned more than 24000 "));
}

TEST_F(ConnectorsCommandsTable, ToolCall) {
  add("u-0000000001", "Docs");
  call_result_ = {{"content", Json::array({{{"type", "text"}, {"text", "hello"}}})}};
  auto reply = command("connectors_call", {{"id", "u-0000000001"}, {"tool", "echo"}, {"arguments", {{"q", 1}}}});
  ASSERT_TRUE(reply.ok) << reply.json;
  // Compared as text, so the names and the order of the fields count as well.
  EXPECT_EQ(reply.json, R"({"text":"hello","images":[],"is_error":false})");
  EXPECT_EQ(command("connectors_call", {{"id", "nope"}, {"tool", "echo"}, {"arguments", nullptr}}).value(), "No such connector.");

  ConnectorStore store = connectors_store_load();
  store.connectors[0].prefs.disabled_tools = {"echo"};
  ASSERT_TRUE(connectors_store_save(store).has_value());
  EXPECT_EQ(command("connectors_call", {{"id", "u-0000000001"}, {"tool", "echo"}, {"arguments", nullptr}}).value(),
            "echo is switched off for Docs.");
  // echo is still in disabled_tools here, yet the answer speaks of the connector: its own switch
  // is looked at before that of the tool.
  store.connectors[0].prefs.enabled = false;
  ASSERT_TRUE(connectors_store_save(store).has_value());
  EXPECT_EQ(command("connectors_call", {{"id", "u-0000000001"}, {"tool", "echo"}, {"arguments", nullptr}}).value(),
            "Docs is switched off.");
  // Only the first call reached the server. The unknown id, the disabled tool and the disabled
  // connector were refused before anything was sent.
  EXPECT_EQ(calls_.load(), 1);

  // Default preferences clear both the disabled tool and the disabled connector, so the next call
  // reaches the server again.
  store.connectors[0].prefs = {};
  ASSERT_TRUE(connectors_store_save(store).has_value());
  call_error_ = "boom";
  EXPECT_EQ(command("connectors_call", {{"id", "u-0000000001"}, {"tool", "echo"}, {"arguments", nullptr}}).value(),
            "tools/call: boom");
  {
    // Taken in a block of its own so that the lock is free again before the next command runs. The
    // failed call must have removed the session.
    auto held = connectors_->connectors_lock.acquire_blocking();
    EXPECT_FALSE(connectors_->maps.sessions.contains("u-0000000001"));
  }
  // A sign-in demand once connected: the session goes and the connector needs sign-in.
  call_error_.reset();
  // Connects anew while no token is asked for, so that the demand below meets a session that
  // already exists.
  ASSERT_TRUE(command("connectors_call", {{"id", "u-0000000001"}, {"tool", "echo"}, {"arguments", nullptr}}).ok);
  {
    std::lock_guard l(mutex_);
    required_bearer_ = "token";
  }
  EXPECT_EQ(command("connectors_call", {{"id", "u-0000000001"}, {"tool", "echo"}, {"arguments", nullptr}}).value(),
            "Sign in to Docs in Settings \u2192 Connectors, then try again.");
  auto held = connectors_->connectors_lock.acquire_blocking();
  EXPECT_FALSE(connectors_->maps.sessions.contains("u-0000000001"));
  // The address comes from the WWW-Authenticate header of the 401 and is kept under the
  // connector's id.
  EXPECT_EQ(connectors_->maps.sign_in.at("u-0000000001"), url("/.well-known/oauth-protected-resource/docs"));
}

TEST_F(ConnectorsCommandsTable, SignInStoresTokensAndConnects) {
  oauth_.server_metadata("/.well-known/oauth-authorization-server");
  {
    std::lock_guard l(mutex_);
    // This has to equal the access token that the fake OAuth server issues to a client it
    // registered; the secret checked below holds the same text.
    required_bearer_ = "at-reg-client";
  }
  add("u-0000000001", "Docs", ConnectorAuthKind::header);
  ConnectorStore store = connectors_store_load();
  store.connectors[0].oauth_client_id = "";  // an empty client id counts as none: the Hub registers
  ASSERT_TRUE(connectors_store_save(store).has_value());
  // The header value and the environment entry are there to show that sign-in adds tokens to the
  // secret without replacing what it already holds.
  connector_secrets_set("u-0000000001", Secret{"h", {{"E", "v"}}, std::nullopt});

  // Without tokens the test meets the 401. The command itself still succeeds and reports the
  // demand as the connector's status.
  auto tested = connector_in(command("connectors_test", {{"id", "u-0000000001"}}), "u-0000000001");
  EXPECT_EQ(tested["status"], "sign_in");
  auto signed_in = connector_in(command("connectors_sign_in", {{"id", "u-0000000001"}}), "u-0000000001");
  EXPECT_EQ(signed_in["status"], "connected") << signed_in;
  EXPECT_EQ(signed_in["auth"], "oauth");
  EXPECT_EQ(signed_in["signed_in"], true);
  EXPECT_EQ(signed_in["tools"].size(), 1u);
  // One registration proves that the empty client id was not sent as if it were a real one.
  EXPECT_EQ(oauth_.registrations().size(), 1u);
  const Secret secret = connector_secrets_get("u-0000000001");
  EXPECT_EQ(secret.header_value, "h");
  EXPECT_EQ(secret.env.at("E"), "v");
  ASSERT_TRUE(secret.oauth.has_value());
  EXPECT_EQ(secret.oauth->access_token, "at-reg-client");

  // Already on OAuth: the store is not written again. After sign-out a test needs sign-in again.
  const std::string before = store_text();
  // The first sign-in already changed the connector to OAuth, so this one has nothing to change in
  // the store and its text stays the same to the byte.
  ASSERT_TRUE(command("connectors_sign_in", {{"id", "u-0000000001"}}).ok);
  EXPECT_EQ(store_text(), before);
  ASSERT_TRUE(command("connectors_sign_out", {{"id", "u-0000000001"}}).ok);
  // The server still requires the token, so the test can only answer "sign_in" if sign-out really
  // removed it.
  EXPECT_EQ(connector_in(command("connectors_test", {{"id", "u-0000000001"}}), "u-0000000001")["status"], "sign_in");
}

TEST_F(ConnectorsCommandsTable, SignInRefusalsAndAStoreLeftAlone) {
  ConnectorStore store;
  StoredConnector local;
  local.id = "u-local";
  local.name = "Local";
  // A stdio connector has a command and no URL, so there is no server to sign in to.
  local.kind = ConnectorKind::stdio;
  local.command = "true";
  store.connectors.push_back(local);
  // The organisation's connector lives inside the policy and not in the connector list. Its number
  // 3 becomes the id "org-3", under which its preferences are stored.
  store.policy = ConnectorPolicy{true, true, {}, {org_connector(3, "Org", url("/docs"))}, false};
  store.org_prefs["org-3"] = {true, {}, {}};
  ASSERT_TRUE(connectors_store_save(store).has_value());
  EXPECT_EQ(command("connectors_sign_in", {{"id", "u-local"}}).value(), "Only connectors with a URL can sign in.");
  // The refusal comes before any page is opened.
  EXPECT_TRUE(browser_->opened().empty());
  EXPECT_EQ(command("connectors_sign_in", {{"id", "u-nope"}}).value(), "No such connector.");
  EXPECT_EQ(command("connectors_test", {{"id", "u-nope"}}).value(), "No such connector.");

  oauth_.server_metadata("/.well-known/oauth-authorization-server");
  const std::string before = store_text();
  // Tokens are stored, so signed_in is true, but the entry keeps its "none" kind: sign-in does not
  // rewrite a connector that comes from the policy.
  auto org = connector_in(command("connectors_sign_in", {{"id", "org-3"}}), "org-3");
  EXPECT_EQ(org["signed_in"], true);
  EXPECT_EQ(org["auth"], "none");
  EXPECT_EQ(store_text(), before);

  // The store turns unreadable while the user signs in: it is not written over.
  add("u-0000000002", "Docs", ConnectorAuthKind::header);
  // Runs in the middle of the sign-in: the command has already found the connector, but has not
  // yet recorded the change to OAuth.
  browser_->before_follow = [this] {
    // ASSERT_TRUE returns from the lambda only; the sign-in would go on after a failed write.
    ASSERT_TRUE(base::write_file_atomic(home_.app_data() / "connectors.json", "{broken").has_value());
  };
  // The tokens are kept; finding the connector again fails, and nothing replaces the store.
  EXPECT_EQ(command("connectors_sign_in", {{"id", "u-0000000002"}}).value(), "No such connector.");
  // Tokens are kept apart from the connector store, so they survive although the store cannot be
  // read.
  EXPECT_TRUE(connector_secrets_get("u-0000000002").oauth.has_value());
  // The broken file was moved aside under another name, and no new store was written in its place.
  EXPECT_FALSE(std::filesystem::exists(home_.app_data() / "connectors.json"));
  // Counts the files set aside that still hold the broken text. Only the start of the name is
  // compared, and exactly one is expected.
  int kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(home_.app_data()))
    if (e.path().filename().string().starts_with("connectors.json.unreadable"))
      kept += base::read_file(e.path(), 100).value_or("") == "{broken";
  EXPECT_EQ(kept, 1);
}

TEST_F(ConnectorsCommandsTable, TestOfAnUnreachableServerAnswersTheState) {
  ConnectorStore store;
  StoredConnector far;
  far.id = "u-far";
  far.name = "Far";
  // A loopback port on which no server is expected to listen, so the connection fails without
  // leaving the machine.
  far.url = "http://127.0.0.1:1/mcp";
  store.connectors.push_back(far);
  ASSERT_TRUE(connectors_store_save(store).has_value());
  // connector_in expects an ok reply: an unreachable server is reported inside the connector's
  // entry, not as an error of the command.
  auto entry = connector_in(command("connectors_test", {{"id", "u-far"}}), "u-far");
  EXPECT_EQ(entry["status"], "error");
  EXPECT_TRUE(entry["error"].get<std::string>().starts_with("Could not reach the connector: ")) << entry;
  // Null rather than an empty list: the tools are unknown, which differs from a server that has
  // none.
  EXPECT_TRUE(entry["tools"].is_null());
}

TEST_F(ConnectorsCommandsTable, PageCommandsAnswerTheState) {
  // The steps of this test build on each other: the connector saved here is connected, switched
  // off and removed below. The input has no id, so the Hub makes one that starts with "u-".
  auto saved = command("connectors_save", {{"input", {{"name", "Docs"}, {"kind", "http"}, {"url", url("/docs")}}}});
  ASSERT_TRUE(saved.ok) << saved.json;
  // The compared text stops within the id because the rest of it is generated.
  EXPECT_TRUE(saved.json.starts_with(R"({"policy":{"managed":false,"allow_custom":true,"allow_local":true,"allowlist":[]},"connectors":[{"id":"u-)"));
  const std::string id = saved.value()["connectors"][0]["id"];
  // Saving does not connect; the status stays "idle" until something needs the server.
  EXPECT_EQ(saved.value()["connectors"][0]["status"], "idle");
  EXPECT_EQ(command("connectors_save", {{"input", 5}}).value(),
            "invalid args `input` for command `connectors_save`: invalid type: integer `5`, expected struct SaveInput");
  // Asking for the chat tools is what connects: the state read afterwards says "connected". The
  // slug "docs" comes from the name "Docs".
  auto chat = command("connectors_chat_tools", Json::object());
  ASSERT_TRUE(chat.ok) << chat.json;
  EXPECT_EQ(chat.value()[0]["slug"], "docs");
  EXPECT_EQ(connector_in(command("connectors_state", Json::object()), id)["status"], "connected");
  // The tool stays in the list and is only marked as disabled, so the page can switch it on again.
  EXPECT_EQ(connector_in(command("connectors_set_tool", {{"id", id}, {"tool", "echo"}, {"enabled", false}}), id)["tools"][0]["enabled"], false);
  EXPECT_EQ(connector_in(command("connectors_set_enabled", {{"id", id}, {"enabled", false}}), id)["status"], "off");
  EXPECT_EQ(command("connectors_set_enabled", {{"id", id}}).value(),
            "invalid args `enabled` for command `connectors_set_enabled`: command connectors_set_enabled missing required key enabled");
  EXPECT_TRUE(command("connectors_remove", {{"id", id}}).value()["connectors"].empty());
  // An import without picks is not an error. It answers the state, whose list is empty since the
  // only connector was removed.
  EXPECT_EQ(command("connectors_import", {{"picks", Json::array()}}).value()["connectors"], Json::array());
  EXPECT_EQ(command("connectors_import_candidates", Json::object()).json, "[]");
}

}  // namespace
}  // namespace pelnor::connectors_test
