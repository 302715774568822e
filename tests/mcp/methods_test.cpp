// The MCP methods: which message gets which reply, the initialize result, the guide
// resources, where the brand rewrite applies, and the one report of the client to the Hub.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_entry.h"
#include "base/json.h"
#include "documents/builtin_docs.h"
#include "mcp/brand.h"
#include "mcp/build_texts.h"
#include "mcp/guides.h"
#include "mcp/methods.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace pelnor::mcp {
namespace {

using base::json::Json;

// Feeds raw JSON-RPC texts to mcp_handle_message and checks the reply that comes back, or that
// none does. The fixture puts scripted hooks in place of the tool list, the tool router and the
// parent process lookup, so a message passes through the real parsing and method dispatch while
// its tool calls end in a recorded list. Tests of the client report add a fake Hub, published in
// the temporary home before the message that should reach it. That report is state kept outside
// the fixture, so it is reset before each test. The last tests call the guide functions directly
// and see their text before the brand rewrite.
class McpMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    // The guide text names this variable as the switch for auto-launch; with it set, a test that
    // publishes no Hub does not set off the start of one.
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    // The turn to report the client outlives a single test. Without the reset, a test that expects
    // a report would depend on whether an earlier test had already used the turn.
    mcp_client_seen_reset_for_tests();
    McpHooks hooks;
    // The description carries the old brand on purpose: the list test can then see the rewrite,
    // since the expected reply says "Pelnor tool" while the hook says "Halvestrom tool".
    hooks.tools_list = [] {
      return Json::array({Json{{"name", "t"}, {"description", "Halvestrom tool"}, {"inputSchema", Json::object()}}});
    };
    // The name and arguments are taken by value, so the coroutine's frame owns them. The captured
    // this is different: it lives in the lambda object, not in the frame, so the installed hook
    // must stay alive until the task has finished.
    hooks.call_tool = [this](HubClient&, std::string name, Json arguments) -> base::Task<Json> {
      // Recorded before the result is made, with the arguments exactly as the dispatcher passed
      // them, so a test can tell a default it filled in from a value the client sent.
      calls_.push_back(Json{{"name", name}, {"arguments", arguments}});
      co_return Json{{"content", Json::array({Json{{"type", "text"}, {"text", "Halvestrom said " + name}}})},
                     {"isError", false}};
    };
    // This fixed text comes back as "ancestors" in the report to the Hub, which keeps the expected
    // body independent of the process that really started the test.
    hooks.client_parent_process = [] { return std::string("pelnor node"); };
    mcp_set_hooks(std::move(hooks));
    hub_ = hub_client_new(rt_);
  }
  // The call_tool hook holds a pointer to this test object, which is destroyed soon after
  // TearDown; the hook must not remain installed past that point.
  void TearDown() override { mcp_install_hooks(); }

  // Runs the handler to its end before returning, so whatever it sent to the Hub can be counted
  // straight afterwards. An empty optional means the message gets no reply, which differs from a
  // reply whose result is an empty object.
  std::optional<Json> handle(std::string_view text) { return rt_.block_on(mcp_handle_message(text, *hub_)); }

  testing::TempHome home_;
  base::Runtime rt_;
  // Made from the runtime above and declared after it. Members are destroyed in reverse order, so
  // the client goes first and does not outlive its runtime.
  std::unique_ptr<HubClient> hub_;
  std::vector<Json> calls_;
};

TEST_F(McpMethods, RepliesByMethodAndId) {
  struct Case {
    const char* message;
    const char* reply;  // nullptr: no reply
  };
  // An id that is present but null still asks for a reply, while a missing id makes the message a
  // notification. "initialized" stays silent even with id 4. A missing or non-string method is
  // reported as an empty name, and method names and guide addresses match exactly, case included.
  // An array or a bare string is valid JSON but gets no reply. The text that stops after its comma
  // is 8 bytes long, so its fault lies at offset 8, the end.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":"a","method":"ping"})", R"({"id":"a","jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","method":"ping"})", nullptr},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", nullptr},
      {R"({"jsonrpc":"2.0","id":4,"method":"initialized"})", nullptr},
      {R"({"jsonrpc":"2.0","id":5})", R"({"error":{"code":-32601,"message":"Method not found: "},"id":5,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":6,"method":7})", R"({"error":{"code":-32601,"message":"Method not found: "},"id":6,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":7,"method":"prompts/list"})",
       R"({"error":{"code":-32601,"message":"Method not found: prompts/list"},"id":7,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":8,"method":"Ping"})",
       R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":8,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","method":"resources/templates/list"})", nullptr},
      {R"([{"jsonrpc":"2.0","id":9,"method":"ping"}])", nullptr},
      {R"("ping")", nullptr},
      {"{\"id\":1,", R"({"error":{"code":-32700,"message":"Parse error: EOF while parsing a value at offset 8"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":10,"method":"resources/read","params":{"uri":"halvestrom://guide/Workflow"}})",
       R"({"error":{"code":-32602,"message":"Unknown resource: halvestrom://guide/Workflow"},"id":10,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":11,"method":"resources/read","params":{"uri":"halvestrom://guide/workflow/"}})",
       R"({"error":{"code":-32602,"message":"Unknown resource: halvestrom://guide/workflow/"},"id":11,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":12,"method":"resources/read","params":{}})",
       R"({"error":{"code":-32602,"message":"Unknown resource: "},"id":12,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","method":"resources/read","params":{"uri":"nope"}})", nullptr},
  };
  for (const auto& c : cases) {
    auto reply = handle(c.message);
    if (c.reply == nullptr) {
      EXPECT_FALSE(reply.has_value()) << c.message;
    } else {
      ASSERT_TRUE(reply.has_value()) << c.message;
      // Compared as written text, so the order of the keys counts as well: they come out sorted,
      // "error" before "id" before "jsonrpc" before "result".
      EXPECT_EQ(base::json::write(*reply), c.reply) << c.message;
    }
  }
}

// A method name or a resource's address of a megabyte is repeated as its first 80 characters.
TEST_F(McpMethods, AnOverlongMethodOrAddressIsRepeatedCut) {
  const std::string huge = std::string(1 << 20, 'm');
  // The ellipsis is added to the 80 characters, not counted among them: 1,048,576 letters come
  // back as 80 and the one mark.
  const std::string cut = std::string(80, 'm') + "\u2026";
  auto method = handle(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", huge}}.dump());
  ASSERT_TRUE(method);
  EXPECT_EQ((*method)["error"]["message"], "Method not found: " + cut);
  auto resource =
      handle(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "resources/read"}, {"params", {{"uri", huge}}}}.dump());
  ASSERT_TRUE(resource);
  EXPECT_EQ((*resource)["error"]["message"], "Unknown resource: " + cut);
}

// A text that is not one JSON value: -32700 with id null and no "data", its message saying what
// the reader refused and where (a byte offset in one line, line and column in several).
TEST_F(McpMethods, ParseErrorsSayWhatAndWhere) {
  // Left without its closing brace, this is 39 bytes long, and the offsets below build on that. A
  // brace appended lands at 39 and a stray byte after it at 40; three blanks in front move the end
  // of the text to 42; the number 1e400 begins 15 bytes further on, at 54.
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping")";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"nested 1,000 deep", std::string(1000, '[') + std::string(1000, ']'),
       "Parse error: recursion limit exceeded (arrays and objects nest at most 128 levels deep) at offset 128"},
      {"nested 100,000 deep", std::string(100'000, '[') + std::string(100'000, ']'),
       "Parse error: recursion limit exceeded (arrays and objects nest at most 128 levels deep) at offset 128"},
      {"a number past the float range", ping + R"(,"params":{"x":1e400}})",
       "Parse error: number out of range (a number must lie between -1.7976931348623157e308 and "
       "1.7976931348623157e308) at offset 54"},
      {"a truncated object", ping, "Parse error: EOF while parsing an object at offset 39"},
      {"a stray byte after the value", ping + "}x", "Parse error: trailing characters at offset 40"},
      {"a stray byte in place of a value", R"({"id":1,"method":#})", "Parse error: expected value at offset 17"},
      {"offsets count the blanks before the value", "  \t" + ping, "Parse error: EOF while parsing an object at offset 42"},
      {"several lines", "\r\n{\"id\": 1,\n \"method\": ping}\n", "Parse error: expected value at line 3 column 12"},
  };
  for (const auto& c : cases) {
    auto reply = handle(c.text);
    ASSERT_TRUE(reply.has_value()) << c.what;
    // The whole object is compared, so a further member next to "code" and "message" would fail
    // the test too.
    EXPECT_EQ(*reply, (Json{{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", Json{{"code", -32700}, {"message", c.message}}}}))
        << c.what;
  }
}

// A request refused only for its text (bytes that are not UTF-8, half a surrogate pair, as a
// client writes a string it cut inside a pair) is still refused, but answered with its own id,
// so that a client waiting on that id hears of it; a text past mending keeps id null.
TEST_F(McpMethods, AParseErrorOfTheTextAloneAnswersTheRequestsId) {
  // ID and TITLE are placeholders. The search is case-sensitive, so it passes over the keys "id"
  // and "title" and finds the upper-case words.
  const std::string call =
      R"({"jsonrpc":"2.0","id":ID,"method":"tools/call","params":{"name":"create_chart","arguments":{"title":TITLE}}})";
  const auto request = [&](const std::string& id, const std::string& title) {
    std::string out = call;
    out.replace(out.find("ID"), 2, id);
    out.replace(out.find("TITLE"), 5, title);
    return out;
  };
  const struct {
    const char* what;
    std::string text;
    Json id;
  } cases[] = {
      {"half a pair at the end", request("7", R"("Revenue \ud83d")"), 7},
      {"half a pair before another escape", request("\"a\"", R"("\ud83d\n")"), "a"},
      {"a trailing half alone", request("8", R"("x\ude00y")"), 8},
      {"bytes that are not UTF-8", request("9", "\"ab\xc3\x28\""), 9},
      {"an escaped backslash before u", request("10", R"("\\ud83d \ud83d")"), 10},
      {"the id after the fault, as the client library writes it",
       R"({"method":"tools/call","params":{"arguments":{"title":"\ud83d","n":[1,{"id":2}]}},"jsonrpc":"2.0","id":13})", 13},
      {"the id is an object", request("{}", R"("\ud83d")"), nullptr},
      {"broken besides", request("11", R"("\ud83d")").substr(0, 60), nullptr},
      {"nothing to mend", request("12", R"("ok")") + "x", nullptr},
  };
  for (const auto& c : cases) {
    auto reply = handle(c.text);
    ASSERT_TRUE(reply.has_value()) << c.what;
    EXPECT_EQ((*reply)["id"], c.id) << c.what;
    EXPECT_EQ((*reply)["error"]["code"], -32700) << c.what;
    // Just the prefix is checked, because the faults differ from case to case; the exact wording
    // is covered by the test before this one.
    EXPECT_TRUE((*reply)["error"]["message"].get<std::string>().starts_with("Parse error: ")) << c.what;
  }
}

TEST_F(McpMethods, InitializeResult) {
  auto reply = handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})");
  ASSERT_TRUE(reply);
  // The client asked for 2099-01-01 and is told 2024-11-05: the server states its own protocol
  // version instead of repeating the one requested.
  const Json expected{{"protocolVersion", "2024-11-05"},
                      {"capabilities", Json{{"tools", Json::object()}, {"resources", Json::object()}}},
                      {"serverInfo", Json{{"name", "pelnor"}, {"version", "0.1.0"}}},
                      {"instructions", mcp_initialize_instructions()}};
  EXPECT_EQ((*reply)["result"], expected);
  const std::string instructions = mcp_initialize_instructions();
  EXPECT_TRUE(instructions.starts_with("Pelnor builds presentation charts in a desktop app (Hub). Fastest correct loop:\n"));
  EXPECT_EQ(instructions.find("Halvestrom builds"), std::string::npos);
  // The project tools' paragraphs follow, in this build's words.
  const std::string project = documents::builtin_project_tools()["instructions"];
  // The project text passes through build_instructions_apply first and the brand rewrite second,
  // and is joined to the fixed part by an empty line. A change to that order or to the separator
  // shows here.
  EXPECT_TRUE(instructions.ends_with("\n\n" + mcp_brand_text(build_instructions_apply(project))));

  // A notification "initialize" is answered all the same, with id null.
  auto note = handle(R"({"jsonrpc":"2.0","method":"initialize"})");
  ASSERT_TRUE(note);
  EXPECT_TRUE((*note)["id"].is_null());
  EXPECT_EQ((*note)["result"]["serverInfo"]["name"], "pelnor");
}

TEST_F(McpMethods, InstructionsEndInTwoLineFeedsWithoutProjectInstructions) {
  // One document has no instructions and the other has a number in their place; both count as
  // having none. The separator is still written, so the text ends in the two line feeds that would
  // have led into the project part.
  for (const Json& doc : {Json::object(), Json{{"instructions", 5}}}) {
    const std::string text = mcp_join_instructions(doc);
    EXPECT_TRUE(text.ends_with("halvestrom://guide/troubleshooting.\n\n")) << text.substr(text.size() - 60);
  }
}

TEST_F(McpMethods, ToolCallsGoToTheRouterUnchanged) {
  auto reply = handle(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_charts"}})");
  ASSERT_TRUE(reply);
  // The tool result is not rewritten.
  EXPECT_EQ((*reply)["result"]["content"][0]["text"], "Halvestrom said list_charts");
  // Missing arguments become an empty object, but an explicit null stays null and an array stays
  // an array. A missing name reaches the router as an empty string, so refusing it is left to the
  // router.
  handle(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"x","arguments":null}})");
  handle(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"arguments":[1]}})");
  handle(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"never"}})");
  // Four messages were sent and three calls recorded: a tools/call without an id is a
  // notification, and its tool is not run.
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[0], (Json{{"name", "list_charts"}, {"arguments", Json::object()}}));
  EXPECT_EQ(calls_[1], (Json{{"name", "x"}, {"arguments", nullptr}}));
  EXPECT_EQ(calls_[2], (Json{{"name", ""}, {"arguments", Json::array({1})}}));
}

TEST_F(McpMethods, BrandRewriteOnListsAndGuides) {
  auto tools = handle(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  ASSERT_TRUE(tools);
  EXPECT_EQ((*tools)["result"], (Json{{"tools", Json::array({Json{{"name", "t"}, {"description", "Pelnor tool"},
                                                                  {"inputSchema", Json::object()}}})}}));

  auto list = handle(R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["result"]["resources"], mcp_brand_json(mcp_guide_resources()));
  // The fifth entry has the brand in its name, so it shows that the list is really rewritten; the
  // line above would also hold if the rewrite changed nothing.
  EXPECT_EQ((*list)["result"]["resources"][4]["name"], "Pelnor MCP tool contract");

  auto read = handle(R"({"jsonrpc":"2.0","id":3,"method":"resources/read","params":{"uri":"halvestrom://guide/tool-contract"}})");
  ASSERT_TRUE(read);
  const Json& contents = (*read)["result"]["contents"];
  ASSERT_EQ(contents.size(), 1u);
  // The address keeps the old name while the text under it is rewritten. Clients send the address
  // back to read the guide, and the lookup knows it under this spelling.
  EXPECT_EQ(contents[0]["uri"], "halvestrom://guide/tool-contract");
  EXPECT_EQ(contents[0]["mimeType"], "text/markdown");
  EXPECT_EQ(contents[0]["text"], mcp_brand_text(*mcp_read_guide_resource("halvestrom://guide/tool-contract")));
  EXPECT_TRUE(contents[0]["text"].get<std::string>().starts_with("# Pelnor MCP tool contract\n"));
}

TEST_F(McpMethods, ClientIsReportedOnceBeforeTheFirstReply) {
  testing::FakeHub hub;
  hub.answer("/mcp/client_seen", 200, "{\"ok\":true}");
  // The Hub must be published, with its token, before the first message. The report has a single
  // turn, and a message handled earlier would use it up with nowhere to send it.
  hub.publish(home_.home());
  hub.publish_token(home_.home(), "tok-1");
  handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"clientInfo":{"name":"Claude Code"}}})");
  // Counted as soon as the reply is in hand, so a report sent later in the background would be
  // missed here. That pins the order: report first, then reply.
  ASSERT_EQ(hub.count("/mcp/client_seen"), 1u);
  // A second initialize under another name does not report again, so the body checked below must
  // still name the first client.
  handle(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"clientInfo":{"name":"Other"}}})");
  handle(R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
  EXPECT_EQ(hub.count("/mcp/client_seen"), 1u);
  for (const auto& r : hub.requests()) {
    if (r.path != "/mcp/client_seen") continue;
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(base::json::parse(r.body).value(), (Json{{"clientName", "Claude Code"}, {"ancestors", "pelnor node"}}));
    EXPECT_EQ(r.header("x-halvestrom-token"), "tok-1");
  }
}

TEST_F(McpMethods, NoPortNoReportAndAMessageWithoutMethodDoesNotUseTheTurn) {
  testing::FakeHub hub;
  handle(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");  // no port file yet: dropped
  hub.publish(home_.home());
  // The first ping used the turn although it had no port to send to. Publishing the Hub afterwards
  // does not bring the turn back, so the count stays at 0.
  handle(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
  EXPECT_EQ(hub.count("/mcp/client_seen"), 0u);

  // A fresh turn, to show what spends one: the message without a method leaves it unused, and the
  // notification after it, which gets no reply, still sends the report.
  mcp_client_seen_reset_for_tests();
  handle(R"({"jsonrpc":"2.0","id":3})");
  EXPECT_EQ(hub.count("/mcp/client_seen"), 0u);
  handle(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  EXPECT_EQ(hub.count("/mcp/client_seen"), 1u);
}

TEST(GuideResources, SixEntriesInOrder) {
  const Json list = mcp_guide_resources();
  ASSERT_EQ(list.size(), 6u);
  const char* uris[] = {"halvestrom://guide/recipes",         "halvestrom://guide/workflow",
                        "halvestrom://guide/chart-types",     "halvestrom://guide/troubleshooting",
                        "halvestrom://guide/tool-contract",   "halvestrom://guide/capabilities"};
  const char* first_lines[] = {"# Analysis recipes",     "# Chart authoring workflow", "# Chart type reference",
                               "# Troubleshooting",      "# Halvestrom MCP tool contract",
                               "# Chart head capabilities"};
  // Each entry has exactly four members: the address, the MIME type, the name and the description.
  // Each listed address must also be readable, so adding a guide to the list without its text
  // fails here.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(list[i].size(), 4u);
    EXPECT_EQ(list[i]["uri"], uris[i]);
    EXPECT_EQ(list[i]["mimeType"], "text/markdown");
    auto text = mcp_read_guide_resource(uris[i]);
    ASSERT_TRUE(text) << uris[i];
    EXPECT_EQ(text->substr(0, text->find('\n')), first_lines[i]);
  }
  EXPECT_EQ(list[0]["name"], "Analysis recipes");
  EXPECT_EQ(list[3]["description"],
            "What each failure class means: Hub not running, login gate, chart not ready, CE session limits.");
  // Addresses are compared as whole strings: neither an upper-case scheme nor an added query finds
  // the guide.
  EXPECT_FALSE(mcp_read_guide_resource("HALVESTROM://guide/recipes"));
  EXPECT_FALSE(mcp_read_guide_resource("halvestrom://guide/recipes?x"));
  // Built once: the same text every time.
  EXPECT_EQ(mcp_read_guide_resource(uris[0])->data(), mcp_read_guide_resource(uris[0])->data());
}

TEST(GuideResources, HeadingsAndQuotedSentences) {
  auto has = [](const char* uri, std::initializer_list<std::string_view> parts) {
    // Paragraphs are hard-wrapped: quoted sentences are looked for with line feeds read as blanks.
    const std::string text(*mcp_read_guide_resource(uri));
    std::string joined;
    // Each line feed becomes one blank and the blanks that indent the next line are dropped, so
    // "a\n  b" is searched as "a b" and a sentence matches wherever it was wrapped.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') {
        joined += text[i];
        continue;
      }
      joined += ' ';
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    }
    for (auto p : parts) {
      // Headings are given with their line feeds and can match just the raw text; wrapped
      // sentences match just the joined one. Looking in both lets one list hold the two kinds.
      EXPECT_TRUE(text.find(p) != std::string::npos || joined.find(p) != std::string::npos) << uri << ": " << p;
    }
  };
  has("halvestrom://guide/workflow",
      {"\n## Build in one call\n", "\n## Revise in one call\n", "\n## Verify cheaply\n", "\n## Readiness\n",
       "\n## Edit a file on disk\n", "\n### Project settings and template guides\n",
       "\n### Building a deck that looks finished\n", "\n### Filling a Google Docs template\n",
       "\n## Gotchas that produce wrong-looking charts\n", "A section with nothing to do is skipped, not an error.",
       "Mutations do not touch disk. `save_chart` persists an editable PNG.", "Never ask the user for a path."});
  has("halvestrom://guide/chart-types",
      {"Pass as `type` to `create_chart` / `edit_chart`. Matching is case-insensitive.",
       "There is no `bar` alias; name the shape you want.", "\n## Choosing between look-alikes\n",
       "Stacked and clustered cannot be mixed in one combo."});
  // These guides are read without going through the message handler, so the old brand is still in
  // the heading expected here.
  has("halvestrom://guide/troubleshooting",
      {"\n## The error came from your host, not from Halvestrom\n", "\n## Hub could not be started or did not answer\n",
       "\n## HTTP 401 with `not_authenticated`\n", "\n## \"chart did not become ready in time\"\n",
       "\n## \"Unknown tool\"\n", "\n## CE (Chrome extension) sessions\n",
       "Auto-launch can be turned off with `HALVESTROM_MCP_NO_AUTOLAUNCH=1`; if diagnostics reports it disabled"});
  has("halvestrom://guide/tool-contract",
      {"Tool availability is classified on independent axes:",
       "These operations intentionally have separate names and semantics."});
  has("halvestrom://guide/capabilities",
      {"\n## Hub chart window (`chart-*`)\n", "\n## Google Slides CE session (`ce:*`)\n", "\n## Files on disk\n",
       "Not a chart head.", "\n## Remote cloud session (`cloud:*`)\n"});
}

}  // namespace
}  // namespace pelnor::mcp
