// The token files, the bridge token check, the origins of the product's own clients and the
// debug line writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "api/bridge_access.h"
#include "app/mcp_token.h"
#include "base/text.h"
#include "testing/files.h"
#include "testing/log_capture.h"
#include "testing/temp_home.h"
#include "windows/app_state.h"

namespace pelnor::api_test {
namespace {

namespace fs = std::filesystem;

// Gives only the permission bits. When stat fails it gives 0, so a missing file fails the
// comparison with 0600 or 0700 like a wrong mode does.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(BridgeAccessTokens, SixteenFirstCallersOnAnEmptyHomeShareOneToken) {
  testing::TempHome home;
  // Two folder levels below the temporary home, so the first call has to make the folders as well
  // as the token file.
  const fs::path product = home.home() / "nested" / "home";
  home.env().set("HALVESTROM_HOME", product.string());
  std::vector<std::string> tokens(16);
  {
    // The vector of jthreads is destroyed at the end of this block and joins every thread there,
    // so the checks below read `tokens` only after all the writes.
    std::vector<std::jthread> threads;
    // Each thread writes its own element, and the vector is not resized while they run, so the
    // references stay valid. Sixteen failures would also make a set of one, "failed"; the check of
    // the file's size catches that.
    for (auto& t : tokens) threads.emplace_back([&t] { t = api::mcp_token_ensure().value_or("failed"); });
  }
  EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()).size(), 1u);
  const std::string file = testing::read_bytes(product / "mcp-token");
  // 37 bytes are the 36 characters of a hyphenated UUID and a newline.
  ASSERT_EQ(file.size(), 37u);
  EXPECT_EQ(file, tokens[0] + "\n");
  // Eight hex digits, a hyphen, four digits and a hyphen take up indexes 0 to 13, so index 14 is
  // the first digit of the third group, which holds the version.
  EXPECT_EQ(tokens[0][14], '4');  // version 4
  EXPECT_EQ(mode_of(product / "mcp-token"), 0600u);
  EXPECT_EQ(mode_of(product), 0700u);
  EXPECT_EQ(api::mcp_token_ensure(), tokens[0]) << "never rewritten";
  EXPECT_EQ(app::mcp_token_read(), tokens[0]);
}

TEST(BridgeAccessTokens, FileContentIsTrimmedAndABlankFileIsAnError) {
  testing::TempHome home;
  EXPECT_EQ(app::mcp_token_read(), std::nullopt);
  EXPECT_FALSE(fs::exists(home.home() / "mcp-token")) << "reading creates nothing";
  // Only the white space at the two ends goes: "  tok en \n" becomes "tok en", with its inner
  // space kept.
  std::ofstream(home.home() / "mcp-token") << "  tok en \n";
  EXPECT_EQ(api::mcp_token_ensure(), "tok en");
  EXPECT_EQ(app::mcp_token_read(), "tok en");
  // A file put in place of the one last read is read afresh, though it has the same size.
  std::ofstream(home.home() / "mcp-token.new") << "  tok ex \n";
  // The rename puts another file under the name in one step. Both texts are 10 bytes long, so a
  // reader that compared sizes alone would still answer "tok en".
  fs::rename(home.home() / "mcp-token.new", home.home() / "mcp-token");
  EXPECT_EQ(api::mcp_token_ensure(), "tok ex");
  // White space alone trims to nothing. That is an error for the ensuring call and no token for
  // the reading call; neither replaces the file with a fresh token.
  std::ofstream(home.home() / "mcp-token", std::ios::trunc) << " \n \n";
  EXPECT_EQ(api::mcp_token_ensure(), std::unexpected<std::string>("mcp-token is empty"));
  EXPECT_EQ(app::mcp_token_read(), std::nullopt);
  EXPECT_EQ(testing::read_bytes(home.home() / "mcp-token"), " \n \n") << "left as it is";
  // The bytes FF and FE occur in no valid UTF-8 text, so this content is refused for its encoding
  // before any question of trimming.
  std::ofstream(home.home() / "mcp-token", std::ios::trunc) << "\xFF\xFE";
  EXPECT_EQ(api::mcp_token_ensure(), std::unexpected<std::string>("failed to read mcp-token: stream did not contain valid UTF-8"));

  // A file where the home folder should be.
  home.env().set("HALVESTROM_HOME", (home.home() / "mcp-token").string());
  auto blocked = api::mcp_token_ensure();
  // Has to be an ASSERT: error() may be called only on a result that holds no value.
  ASSERT_FALSE(blocked.has_value());
  EXPECT_TRUE(blocked.error().starts_with("failed to create ~/.halvestrom: ")) << blocked.error();
}

TEST(BridgeAccessTokens, BridgeTokenIsStoredAndChecked) {
  testing::TempHome home;
  windows::AppState state;
  api::Request request;
  request.headers = {{"X-Halvestrom-Bridge-Token", "anything"}};
  // No bridge token has been made in this state yet, so the answer is 500 whatever the header
  // holds, not the 401 of a wrong token.
  EXPECT_EQ(api::bridge_token_check(state, request), (api::BridgeRefusal{500, "bridge token unavailable"}));

  auto token = api::browser_bridge_token_ensure(state);
  ASSERT_TRUE(token.has_value()) << token.error();
  // The newline belongs to the file only; the returned token and the one kept in the state lack
  // it.
  EXPECT_EQ(testing::read_bytes(home.home() / "browser-bridge-token"), *token + "\n");
  EXPECT_EQ(mode_of(home.home() / "browser-bridge-token"), 0600u);
  EXPECT_EQ(api::bridge_token_get(state), *token);
  EXPECT_NE(api::mcp_token_ensure(), *token) << "two tokens, two files";

  // The header's name matches in any letter case, its value only byte for byte. When the header
  // comes twice the first one decides: the right token followed by "second" passes, the reverse
  // order is refused. A trailing space is not trimmed, and an absent header gets the same 401 as a
  // wrong one.
  const std::pair<std::vector<api::Header>, std::optional<api::BridgeRefusal>> cases[] = {
      {{{"x-halvestrom-bridge-token", *token}}, std::nullopt},
      {{{"X-HALVESTROM-BRIDGE-TOKEN", *token}, {"x-halvestrom-bridge-token", "second"}}, std::nullopt},
      {{{"x-halvestrom-bridge-token", "second"}, {"x-halvestrom-bridge-token", *token}}, api::BridgeRefusal{401, "invalid bridge token"}},
      {{{"x-halvestrom-bridge-token", *token + " "}}, api::BridgeRefusal{401, "invalid bridge token"}},
      {{{"x-halvestrom-bridge-token", base::ascii_upper(*token)}}, api::BridgeRefusal{401, "invalid bridge token"}},
      {{{"x-halvestrom-bridge-token", *token + "\xC3\xA9"}}, api::BridgeRefusal{401, "invalid bridge token"}},
      {{}, api::BridgeRefusal{401, "invalid bridge token"}},
  };
  for (const auto& [headers, refusal] : cases) {
    request.headers = headers;
    EXPECT_EQ(api::bridge_token_check(state, request), refusal);
  }
  // The slot keeps its token when the file goes away; a poisoned slot fails both ways.
  fs::remove(home.home() / "browser-bridge-token");
  EXPECT_EQ(api::bridge_token_get(state), *token);
  // From here the right token does not help: the ensuring call names the lock as its reason, while
  // the check answers the same 500 as before any token was made.
  state.bridge.bridge_token.poison();
  EXPECT_EQ(api::browser_bridge_token_ensure(state), std::unexpected<std::string>("failed to lock bridge token"));
  request.headers = {{"x-halvestrom-bridge-token", *token}};
  EXPECT_EQ(api::bridge_token_check(state, request), (api::BridgeRefusal{500, "bridge token unavailable"}));
}

TEST(BridgeAccessOrigins, AddInChannelsAndExtensionIds) {
  // Letter case is ignored, but nothing else is: a trailing slash or a leading space leaves the
  // origin without a channel.
  EXPECT_EQ(api::pptx_channel_for_origin("HTTPS://LOCALHOST:3000"),
            (api::PptxChannel{"local", "aa03bd6d-b1cb-4260-b2d3-7946c154ff9f"}));
  EXPECT_EQ(api::pptx_channel_for_origin("https://localhost:3000/"), std::nullopt);
  EXPECT_EQ(api::pptx_channel_for_origin(""), std::nullopt);
  EXPECT_EQ(api::pptx_channel_for_origin(" https://localhost:3000"), std::nullopt);

  // Letters that the check accepts as an extension id; a run of 32 letters a is refused below, so
  // the right length is not enough.
  const std::string id = "pelnohbekjcccccccccccccccccccccc";
  // The id may be in capitals and may be followed by a slash and a path, while the scheme must be
  // in lower case. With three slashes the host part is empty and the id is only a path, so that
  // origin is refused.
  const std::pair<std::string, bool> origins[] = {
      {"chrome-extension://" + id, true},
      {"chrome-extension://" + base::ascii_upper(id), true},
      {"chrome-extension://" + id + "/", true},
      {"chrome-extension://" + id + "/index.html", true},
      {"CHROME-EXTENSION://" + id, false},
      {"chrome-extension://x" + id + "/", false},
      {"chrome-extension:///" + id, false},
      {"chrome-extension://", false},
      {"chrome-extension://" + std::string(32, 'a'), false},
      {"moz-extension://" + id, false},
  };
  for (const auto& [origin, allowed] : origins) EXPECT_EQ(api::chrome_extension_origin_allowed(origin), allowed) << origin;
}

TEST(BridgeAccessDebug, TheSwitchIsReadAtEveryCall) {
  testing::ScopedEnv env;
  // Just "1", "true", "True" and "TRUE" turn the switch on, without trimming. nullopt stands for a
  // variable that is not set, which is a different case from one set to the empty string.
  const std::pair<std::optional<std::string>, bool> values[] = {
      {"1", true}, {"true", true}, {"True", true}, {"TRUE", true}, {std::nullopt, false},
      {"yes", false}, {" 1", false}, {"2", false}, {"", false}, {"true ", false},
  };
  for (const auto& [value, on] : values) {
    if (value) {
      env.set("HALVESTROM_MCP_DEBUG", *value);
    } else {
      env.unset("HALVESTROM_MCP_DEBUG");
    }
    // A new capture in each round, so that a line written while the switch was on is not found in
    // a later round where it is off.
    testing::LogCapture log;
    api::mcp_debug_log("hello there");
    EXPECT_EQ(api::mcp_debug_enabled(), on) << value.value_or("<unset>");
    EXPECT_EQ(log.contains("[mcp-adapter] hello there"), on) << value.value_or("<unset>");
  }
}

}  // namespace
}  // namespace pelnor::api_test
