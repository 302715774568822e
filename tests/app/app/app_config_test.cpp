// The built-in application context: policy text, updater settings, icon and identity.
#include <gtest/gtest.h>

#include "app/app_config.h"
#include "app/product_hosts.h"
#include "app/web_assets.h"
#include "testing/temp_home.h"

using namespace pelnor::app;

namespace pelnor {
namespace {

// The whole string is compared, so directive order, the single spaces and the missing semicolon at
// the end all count.
TEST(AppConfig, PolicyIsTheElevenDirectivesWordForWord) {
  // Adjacent literals join without a separator, so each piece except the last has to end in its
  // own space.
  const std::string expected =
      "default-src 'self'; "
      "script-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'; "
      "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
      "font-src 'self' data: https://fonts.gstatic.com; "
      "img-src 'self' data: blob: https: hvslide: http://hvslide.localhost; "
      "connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost asset: http://asset.localhost blob: data: "
      "https://pelnor.example https://acceptance.pelnor.example https://hub.pelnor.example "
      "https://hub.acceptance.pelnor.example https://ai-one.example https://ai-two.example "
      "https://fonts.googleapis.com https://fonts.gstatic.com https://*.googleapis.com; "
      "worker-src 'self' blob:; "
      "object-src 'none'; "
      "base-uri 'self'; "
      "frame-ancestors 'self'; "
      "form-action 'none'";
  EXPECT_EQ(content_security_policy(), expected);
}

TEST(AppConfig, UpdaterSettingsKeepTheirOrder) {
  // ordered_json iterates in insertion order. Plain nlohmann::json would sort the keys and let a
  // wrong order pass.
  nlohmann::ordered_json updater = updater_config();
  std::vector<std::string> keys;
  for (auto it = updater.begin(); it != updater.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"dialog", "endpoints", "pubkey", "windows"}));
  EXPECT_EQ(updater["dialog"], false);
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  // The {{target}} and {{arch}} placeholders are still unfilled in the configured address.
  EXPECT_EQ(updater["endpoints"][0], "https://pelnor.example/downloads/pelnor/latest-{{target}}-{{arch}}.json");
  // Just the length of the key text is checked here, not its content.
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(updater["windows"], nlohmann::ordered_json({{"installMode", "passive"}}));
}

TEST(AppConfig, DefaultIconIsRaw32By32Rgba) {
  const WindowIcon& icon = default_window_icon();
  // 32 x 32 pixels at 4 bytes each make 4096. The check is fatal because the lambda below indexes
  // without a bounds check.
  ASSERT_EQ(icon.size(), 4096u);
  // Rows are stored one after another and alpha is the fourth byte of a pixel: (16, 2) gives
  // (2*32+16)*4+3 = 323, and (31, 31) gives 4095, the last byte.
  auto alpha = [&](int x, int y) { return icon[static_cast<std::size_t>((y * 32 + x) * 4 + 3)]; };
  EXPECT_EQ(alpha(0, 0), 0);  // rounded corners are transparent
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 2), 255);
  EXPECT_EQ(alpha(16, 16), 255);
}

TEST(AppConfig, ContextDeclaresMainWithoutCreatingIt) {
  // The resolver passed in here is what answers the ctx.assets calls further down.
  platform::AppContext ctx = generated_app_context(embedded_asset_resolver());
  EXPECT_EQ(ctx.product_name, "Pelnor");
  EXPECT_EQ(ctx.identifier, "com.pelnor.app");
  EXPECT_EQ(ctx.version, "1.9.9");
  // Guards the windows[0] access on the next line.
  ASSERT_EQ(ctx.windows.size(), 1u);
  const platform::DeclaredWindow& main = ctx.windows[0];
  // The main window is described in full but flagged as not to be created from the declaration.
  EXPECT_FALSE(main.create);
  EXPECT_EQ(main.config.label, "main");
  EXPECT_EQ(main.config.url, "index.html");
  EXPECT_EQ(main.config.size, (platform::LogicalSize{960, 540}));
  EXPECT_EQ(main.config.min_size, (platform::LogicalSize{320, 240}));
  EXPECT_FALSE(main.config.position.has_value());
  ASSERT_TRUE(ctx.default_window_icon.has_value());
  EXPECT_EQ(ctx.default_window_icon->rgba.size(), 4096u);
  // The same 118 commands that the admission test counts, so both numbers change together.
  EXPECT_EQ(ctx.permissions.size(), 118u);
  EXPECT_EQ(ctx.plugin_config["updater"]["windows"]["installMode"], "passive");

  // Pages come from the built-in table: the configured policy with the page's nonces and hashes
  // in script-src, and the main page for a path the table does not hold.
  auto page = ctx.assets("control-panel.html");
  ASSERT_TRUE(page.has_value());
  ASSERT_TRUE(page->csp.has_value());
  // Differs from the configured text because the page's own script sources have been added.
  EXPECT_NE(*page->csp, content_security_policy());
  // The search text stops at 'nonce- so that it does not depend on the nonce value, and it
  // requires the added sources to come after the configured ones.
  EXPECT_NE(page->csp->find("script-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval' 'nonce-"),
            std::string::npos);
  EXPECT_NE(page->csp->find("'sha256-"), std::string::npos);
  // The closing "; " right after the fonts address proves nothing was added to style-src. A nonce
  // or hash there would make browsers ignore its 'unsafe-inline'.
  EXPECT_NE(page->csp->find("; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "), std::string::npos);
  // An unknown path still yields a page, so a caller cannot detect a missing asset by an empty
  // result.
  auto missing = ctx.assets("no-such-page.html");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->mime_type, "text/html");
  const std::string missing_text(missing->bytes.begin(), missing->bytes.end());
  EXPECT_NE(missing_text.find("<title>Pelnor index</title>"), std::string::npos);
}

// Three numbers and nothing else missing or extra: "01.9.9" fails on the leading zero, "1..9" on
// the empty part, and "1.9.9-" on a dash with nothing after it.
TEST(AppConfig, SemanticVersionParsing) {
  SemanticVersion v;
  EXPECT_TRUE(parse_semantic_version("1.9.9", v));
  EXPECT_EQ(v, (SemanticVersion{1, 9, 9}));
  for (std::string_view bad : {"1.9", "1.9.9.9", "01.9.9", "1..9", "1.9.x", "", "1.9.9-"}) {
    EXPECT_FALSE(parse_semantic_version(bad, v)) << bad;
  }
}

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

// The first variable wins over the second. Surrounding whitespace and trailing slashes are cut
// before the emptiness check, so "  ///  " shrinks to nothing, counts as unset and lets the second
// variable answer.
TEST(ProductHosts, AccountServiceAddressFromTheEnvironment) {
  struct Case {
    std::optional<std::string> url, hub_url, expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {" https://a.example/// ", std::nullopt, "https://a.example"},
      {"  ///  ", "https://b.example/", "https://b.example"},
      {"", "\thttps://b.example\n", "https://b.example"},
      {"https://a.example", "https://b.example", "https://a.example"},
  };
  for (const Case& c : cases) {
    // Both variables are set or unset in each row, so neither the surrounding environment nor an
    // earlier row decides the result.
    testing::ScopedEnv env;
    if (c.url) env.set("HALVESTROM_URL", *c.url);
    else env.unset("HALVESTROM_URL");
    if (c.hub_url) env.set("HALVESTROM_HUB_URL", *c.hub_url);
    else env.unset("HALVESTROM_HUB_URL");
    // Optionals are compared, so "no override" must be nullopt; an empty string would fail.
    EXPECT_EQ(app::account_service_url_override(), c.expected) << c.url.value_or("(unset)");
  }
  // The flag picks between the regular and the acceptance host.
  EXPECT_EQ(app::account_service_builtin_url(false), "https://hub.pelnor.example");
  EXPECT_EQ(app::account_service_builtin_url(true), "https://hub.acceptance.pelnor.example");
}

}  // namespace
}  // namespace pelnor
