// The Hub chat's chart picture and Google file commands, run through the MCP tools in process
// against the fake Hub.
#include <gtest/gtest.h>

#include "commands/chat_tool_commands.h"
#include "testing/fake_hub.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::commands {
namespace {

using base::json::Json;

Json parse(std::string_view text) { return base::json::parse(text).value(); }

// Members are destroyed in reverse order: the runtime goes first, then the fake Hub, and last the
// temporary home that both were used with.
class ChatToolCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    home_.env().unset("HALVESTROM_ENV");
    home_.env().unset("HALVESTROM_HUB_ENV");
    // The fake Hub is published under the temporary home before any test body runs, so tools
    // called in this process reach it.
    hub_.publish(home_.home());
  }
  // Blocks until the tool's coroutine has ended. Leaving args out passes nullopt, which differs
  // from passing an empty object.
  base::Result<std::string> tool(std::string preview_ref, std::string name, std::optional<Json> args = std::nullopt) {
    return rt_.block_on(google_chat_tool(rt_, std::move(preview_ref), std::move(name), std::move(args)));
  }

  testing::TempHome home_;
  testing::FakeHub hub_;
  base::Runtime rt_;
};

TEST_F(ChatToolCommands, GoogleFileToolsActOnThePreviewRefAlone) {
  hub_.answer("/mcp/file/inspect", 200, R"({"presentation_url":"U","title":"Deck"})");
  const base::Result<std::string> read = tool("gslides:abc", "read_slides");
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->starts_with("presentation_url: U\ntitle: Deck\n")) << *read;
  // The arguments try to name another file in four ways and also ask to show it. Of all these keys
  // only slides may reach the Hub, so the second body below differs from the first just in [2].
  const base::Result<std::string> other =
      tool("gslides:abc", "inspect_presentation",
           parse(R"({"file_path":"/other.pptx","presentation_url":"V","document_url":"D","show":true,
                     "preview_ref":"gslides:other","slides":[2]})"));
  ASSERT_TRUE(other) << other.error();
  (void)tool("gdocs:doc", "read_slides", Json("not an object"));
  // Two bodies are expected for three calls, because the "gdocs:" call goes to its own path. Its
  // argument is a string instead of an object, and the request is still sent without it.
  EXPECT_EQ(hub_.bodies_to("/mcp/file/inspect"),
            (std::vector<Json>{
                parse(R"({"file_path":null,"preview_ref":"gslides:abc","presentation_url":null,"slides":[],"thumbnails":false})"),
                parse(R"({"file_path":null,"preview_ref":"gslides:abc","presentation_url":null,"slides":[2],"thumbnails":false})")}));
  // A "gdocs:" reference reads the document.
  EXPECT_EQ(hub_.bodies_to("/mcp/gdocs/inspect"), std::vector<Json>{parse(R"({"document_url":null,"preview_ref":"gdocs:doc"})")});
}

TEST_F(ChatToolCommands, Refusals) {
  // The prefix is matched with its case, so capitals are refused just like a plain file path.
  EXPECT_EQ(tool("GSLIDES:abc", "read_slides").error(), "Not a Google file.");
  EXPECT_EQ(tool("/d/a.pptx", "read_slides").error(), "Not a Google file.");
  EXPECT_EQ(tool("gslides:abc", "render_slide", Json::object()).error(),
            "render_slide needs slide (a slide number from read_slides).");
  EXPECT_EQ(tool("gslides:abc", "edit_slides").error(), "edit_slides needs at least one edit.");
  EXPECT_EQ(tool("gslides:abc", "x").error(), "Unknown tool x");
  // All five refusals above are decided before a request is made; this must be checked before the
  // failing call below adds one.
  EXPECT_TRUE(hub_.requests().empty());
  // The tool's own error text is the failure.
  hub_.answer("/mcp/file/inspect", 500, "deck is gone");
  const base::Result<std::string> failed = tool("gslides:abc", "render_slide", parse(R"({"slide":2})"));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("HTTP 500 ")) << failed.error();
  EXPECT_NE(failed.error().find("deck is gone"), std::string::npos);
}

TEST_F(ChatToolCommands, ChartPicture) {
  EXPECT_EQ(rt_.block_on(chat_chart_png(rt_, parse("[1]"))).error(), "chart: an object with type, categories and series");
  hub_.answer("/mcp/chart_templates/resolve", 200, R"({"ok":true})");
  hub_.answer("/mcp/create_async", 200, R"({"window_label":"chart-4"})");
  // Plays the export by writing four bytes to the path named in the request, since the command
  // answers with the file's content. Other paths return nullopt and are left to the answers set
  // above.
  hub_.server().add_handler([](const testing::FakeAccountService::Request& r)
                                -> std::optional<testing::FakeAccountService::Reply> {
    if (r.path != "/mcp/export_png" || !r.json) return std::nullopt;
    const std::string path = (*r.json)["file_path"].get<std::string>();
    testing::write_bytes(path, "PNG!");
    return testing::FakeAccountService::Reply(200, Json{{"ok", true}, {"png_path", path}}.dump());
  });
  const base::Result<std::string> png = rt_.block_on(chat_chart_png(
      rt_, parse(R"({"type":"pie","categories":["a"],"series":[{"name":"s","values":[1]}],"surface":"ce","show":true})")));
  ASSERT_TRUE(png) << png.error();
  // "PNG!" is the bytes 50 4E 47 21 in hex, which base64 turns into "UE5H" and "IQ==".
  EXPECT_EQ(*png, "UE5HIQ==");
  // The caller asked for show true, yet the window must be created hidden. The label "chart-4"
  // from that answer is the one that must be closed afterwards.
  EXPECT_EQ(hub_.bodies_to("/mcp/create_async"), std::vector<Json>{parse(R"({"show":false})")});
  EXPECT_EQ(hub_.bodies_to("/mcp/close"), std::vector<Json>{parse(R"({"window_label":"chart-4"})")});
}

}  // namespace
}  // namespace pelnor::commands
