// The catalogue of AI assistants: ids, configuration paths from the environment, install signs.
#include <gtest/gtest.h>

#include <filesystem>

#include "connectors/ai_clients.h"
#include "tests/app/connectors/ai_client_fixture.h"

namespace pelnor::connectors {
namespace {

namespace fs = std::filesystem;
using connectors_test::AiClientHome;

// Each id goes through parse and back, and the collected list is compared in order, so a provider
// added to, dropped from or moved within kMcpProviders fails here.
TEST(AiClientCatalogue, ParsesExactlyTheSixIds) {
  std::vector<std::string> ids;
  for (McpProvider p : kMcpProviders) {
    auto parsed = mcp_provider_parse(mcp_provider_id(p));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, p);
    ids.emplace_back(mcp_provider_id(p));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"claude-desktop", "claude-code", "codex", "cursor", "opencode", "antigravity"}));
  // Ids match exactly: another case, a leading space, the bare prefix "claude" and the empty
  // string are all refused. The error repeats the input unchanged, so for "" it ends right after
  // the colon and space.
  for (const char* bad : {"Codex", " codex", "chatgpt", "claude", ""}) {
    auto parsed = mcp_provider_parse(bad);
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.error(), std::string("Unknown MCP provider: ") + bad);
  }
  EXPECT_EQ(mcp_provider_restart_hint(McpProvider::ClaudeCode), "Restart Claude Code or run /reload-plugins");
  EXPECT_EQ(mcp_provider_display_name(McpProvider::Codex), "ChatGPT/Codex");
  EXPECT_TRUE(mcp_relaunch_locations("ChatGPT Classic").empty());
  EXPECT_EQ(mcp_relaunch_locations("Claude").front(), "AnthropicClaude/claude.exe");
}

class AiClientPaths : public AiClientHome {};

// APPDATA counts only when USERPROFILE names the same folder as the home passed in. In other cases
// the path is built from that home, so one user's files are never mixed with another's profile.
TEST_F(AiClientPaths, ClaudeDesktopTrustsAppDataOnlyForTheProfileFolder) {
  const fs::path appdata = dir_.path() / "roaming";
  const fs::path profile_layout = home() / "AppData" / "Roaming" / "Claude" / "claude_desktop_config.json";
  struct Case {
    const char* name;
    std::optional<std::string> userprofile;
    std::optional<std::string> appdata_value;
    fs::path expected;
  };
  // This folder is never created, so the comparison with USERPROFILE can't depend on looking it up
  // on disk.
  const fs::path missing_home = dir_.path() / "nowhere";
  // The first two rows meet the condition and give the APPDATA path. The others break it in one
  // way each: APPDATA unset or blank, a profile other than home, or no profile at all.
  const Case cases[] = {
      {"profile equals home", home().string(), appdata.string(), appdata / "Claude" / "claude_desktop_config.json"},
      {"profile with a trailing separator", home().string() + "/", appdata.string(),
       appdata / "Claude" / "claude_desktop_config.json"},
      {"APPDATA unset", home().string(), std::nullopt, profile_layout},
      {"APPDATA blank", home().string(), "  \t", profile_layout},
      {"HOME elsewhere than the profile", (dir_.path() / "profile").string(), appdata.string(), profile_layout},
      {"no profile", std::nullopt, appdata.string(), profile_layout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set or unset for every row, so no value is carried over from the row
    // before.
    c.userprofile ? env_.set("USERPROFILE", *c.userprofile) : env_.unset("USERPROFILE");
    c.appdata_value ? env_.set("APPDATA", *c.appdata_value) : env_.unset("APPDATA");
    EXPECT_EQ(mcp_client_config_paths(McpProvider::ClaudeDesktop, home()), c.expected);
  }
  // A missing home folder is compared by its components: a trailing separator does not matter.
  env_.set("USERPROFILE", missing_home.string() + "/");
  env_.set("APPDATA", appdata.string());
  EXPECT_EQ(mcp_client_config_paths(McpProvider::ClaudeDesktop, missing_home),
            appdata / "Claude" / "claude_desktop_config.json");
}

// The test writes none of these files: a path is returned whether or not the file exists.
TEST_F(AiClientPaths, OtherAssistantsLiveBelowTheHomeFolder) {
  EXPECT_EQ(mcp_client_config_paths(McpProvider::ClaudeCode, home()), home() / ".claude.json");
  EXPECT_EQ(mcp_client_config_paths(McpProvider::Codex, home()), home() / ".codex" / "config.toml");
  EXPECT_EQ(mcp_client_config_paths(McpProvider::Cursor, home()), home() / ".cursor" / "mcp.json");
  EXPECT_EQ(mcp_client_config_paths(McpProvider::Antigravity, home()), home() / ".gemini" / "config" / "mcp_config.json");
}

TEST_F(AiClientPaths, OpenCodePrefersJsoncAndReadsXdgConfigHome) {
  env_.set("XDG_CONFIG_HOME", "   ");  // white space only counts as unset
  const fs::path folder = home() / ".config" / "opencode";
  // With neither file present the answer is the .jsonc name. A lone opencode.json then wins, and
  // once both exist .jsonc wins again.
  EXPECT_EQ(mcp_client_config_paths(McpProvider::OpenCode, home()), folder / "opencode.jsonc");
  write(folder / "opencode.json", "{}");
  EXPECT_EQ(mcp_client_config_paths(McpProvider::OpenCode, home()), folder / "opencode.json");
  write(folder / "opencode.jsonc", "{}");
  EXPECT_EQ(mcp_client_config_paths(McpProvider::OpenCode, home()), folder / "opencode.jsonc");
  const fs::path xdg = dir_.path() / "xdg";
  // The value is trimmed before use. The files written under ".config" no longer matter, and the
  // new folder is empty, so the default .jsonc name comes back.
  env_.set("XDG_CONFIG_HOME", " " + xdg.string() + " ");
  EXPECT_EQ(mcp_client_config_paths(McpProvider::OpenCode, home()), xdg / "opencode" / "opencode.jsonc");
}

// The steps build on each other in one home folder, so their order matters: each sign must be
// absent until the step that creates it.
TEST_F(AiClientPaths, InstallSignsAreTriedInOrder) {
  // The configuration path is worked out anew on each call, so changes to the environment and the
  // disk between steps are seen.
  auto detected = [&](McpProvider p) { return mcp_client_detected(p, home(), mcp_client_config_paths(p, home())); };
  for (McpProvider p : kMcpProviders) EXPECT_FALSE(detected(p)) << mcp_provider_id(p);
  // Antigravity: the file's folder, or ".gemini" / ".antigravity" / the APPDATA folders.
  fs::create_directories(home() / ".antigravity");
  EXPECT_TRUE(detected(McpProvider::Antigravity));
  // With this folder gone, the next positive answer can only come from the folder below APPDATA.
  fs::remove_all(home() / ".antigravity");
  const fs::path appdata = dir_.path() / "roaming";
  env_.set("APPDATA", appdata.string());
  fs::create_directories(appdata / "Google" / "Antigravity");
  EXPECT_TRUE(detected(McpProvider::Antigravity));
  // Another assistant's folder below the same APPDATA is no sign of OpenCode.
  EXPECT_FALSE(detected(McpProvider::OpenCode));
  fs::create_directories(appdata / "opencode");
  EXPECT_TRUE(detected(McpProvider::OpenCode));
  // Claude Code: ".claude" folder or its file; a plain file named ".claude" is no folder.
  write(home() / ".claude", "");
  EXPECT_FALSE(detected(McpProvider::ClaudeCode));
  write(home() / ".claude.json", "{}");
  EXPECT_TRUE(detected(McpProvider::ClaudeCode));
  // Claude Desktop: its folder alone is enough.
  fs::create_directories(home() / "AppData" / "Roaming" / "Claude");
  EXPECT_TRUE(detected(McpProvider::ClaudeDesktop));
  // The folder is enough for Codex too: no config.toml is written.
  fs::create_directories(home() / ".codex");
  EXPECT_TRUE(detected(McpProvider::Codex));
}

}  // namespace
}  // namespace pelnor::connectors
