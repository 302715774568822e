/*
 * Builds the fixed settings that the shell is started with, from constants and without reading
 * anything at run time. generated_app_context() gathers them: it takes the policy and icon from
 * function-local statics, which are built on first use and then shared by reference, and converts
 * the updater settings into the shell's JSON type. The version parser is also open to other
 * callers and leaves its output untouched on failure.
 */
#include "app/app_config.h"

#include <charconv>

#include "app/product_hosts.h"
#include "base/json.h"

namespace pelnor::app {
namespace {

// Public half of the update signing key, as the base64 text of its key file.
constexpr std::string_view kUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHBlbG5vciB1cGRhdGVyIGtleSBDOEYzNUQ5QzlEQUM3OTU1ClJXUlZlYXlkbkYzenlC"
    "TCtrdDBadENESkorajRQb1RKcWliVDlQd3pueUxpWEkxWkxRVjZpdjJ3Cg==";

// Each directive but the last ends in "; ", which the next one relies on; without it two
// directives would merge into one.
std::string build_policy() {
  using app::https_origin;
  std::string p;
  p += "default-src 'self'; ";
  p += "script-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'; ";
  // Browsers ignore 'unsafe-inline' once a nonce or hash stands beside it, so this directive has
  // to reach the page as written, as kCspExemptDirectives states.
  p += "style-src 'self' 'unsafe-inline' " + https_origin(app::kGoogleFontsStylesheets) + "; ";
  p += "font-src 'self' data: " + https_origin(app::kGoogleFontsFiles) + "; ";
  p += "img-src 'self' data: blob: https: hvslide: http://hvslide.localhost; ";
  // No separator here: the loop appends a space before each origin, and the "; " after it closes
  // the list. A host that pages must fetch from belongs in that list.
  p += "connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost asset: http://asset.localhost blob: data:";
  for (std::string_view host : {app::kMakerSite, app::kMakerAcceptance, app::kAccountService,
                                app::kAccountServiceAcceptance, app::kAiServiceFirst, app::kAiServiceSecond,
                                app::kGoogleFontsStylesheets, app::kGoogleFontsFiles,
                                app::kGoogleApisWildcard}) {
    p += ' ';
    p += https_origin(host);
  }
  p += "; ";
  p += "worker-src 'self' blob:; ";
  p += "object-src 'none'; ";
  p += "base-uri 'self'; ";
  p += "frame-ancestors 'self'; ";
  p += "form-action 'none'";
  return p;
}

// The icon set's mark: a rounded blue tile with three rising white bars.
WindowIcon draw_icon() {
  // Zero-filled, so a pixel that is skipped stays fully transparent.
  WindowIcon px{};
  constexpr int n = kIconSize;
  constexpr int radius = 6;
  auto inside_tile = [&](int x, int y) {
    // Clamping moves the point to the nearest centre of a corner circle, or leaves it in place
    // along the middle. Pixel (0, 0) gets centre (6, 6) and 36 + 36 = 72 > 36, outside; (2, 2)
    // gives 16 + 16 = 32, inside.
    int cx = x < radius ? radius : (x > n - 1 - radius ? n - 1 - radius : x);
    int cy = y < radius ? radius : (y > n - 1 - radius ? n - 1 - radius : y);
    int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
  };
  struct Bar { int x0, x1, top; };
  // The right edge x1 is exclusive, so each bar is 4 pixels wide. All end above row 26, giving
  // heights of 8, 14 and 19.
  constexpr Bar bars[] = {{7, 11, 18}, {14, 18, 12}, {21, 25, 7}};
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Four bytes a pixel in RGBA order, row by row; the last pixel starts at (31 * 32 + 31) * 4
      // = 4092.
      std::uint8_t* p = &px[static_cast<std::size_t>((y * n + x) * 4)];
      if (!inside_tile(x, y)) continue;  // transparent corner
      bool bar = false;
      for (const Bar& b : bars) bar = bar || (x >= b.x0 && x < b.x1 && y >= b.top && y < n - 6);
      if (bar) {
        p[0] = p[1] = p[2] = 0xFF;
      } else {
        // Top-to-bottom shade of the brand blue.
        p[0] = static_cast<std::uint8_t>(0x2A - y / 4);
        // Over rows 0 to 31 no channel drops below zero: the bottom row gives 35, 80 and 204. A
        // larger icon needs this checked again.
        p[1] = static_cast<std::uint8_t>(0x6F - y);
        p[2] = static_cast<std::uint8_t>(0xEB - y);
      }
      p[3] = 0xFF;
    }
  }
  return px;
}

// Rejects empty text, "01", signs and spaces. A number too large for 64 bits passes the digit test
// but fails in from_chars, so it is refused rather than wrapped.
bool parse_part(std::string_view part, std::uint64_t& out) {
  if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
  for (char c : part) if (c < '0' || c > '9') return false;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
  return ec == std::errc() && end == part.data() + part.size();
}

}  // namespace

const std::string& content_security_policy() {
  static const std::string policy = build_policy();
  return policy;
}

nlohmann::ordered_json updater_config() {
  nlohmann::ordered_json config = nlohmann::ordered_json::object();
  config["dialog"] = false;
  // array() with one element keeps this a list even for a single endpoint.
  config["endpoints"] = nlohmann::ordered_json::array({app::updater_endpoint()});
  config["pubkey"] = std::string(kUpdaterPublicKey);
  config["windows"] = nlohmann::ordered_json::object({{"installMode", "passive"}});
  return config;
}

const WindowIcon& default_window_icon() {
  static const WindowIcon icon = draw_icon();
  return icon;
}

bool parse_semantic_version(std::string_view text, SemanticVersion& out) {
  std::uint64_t parts[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = i < 2 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    if (!parse_part(text.substr(0, dot), parts[i])) return false;
    text.remove_prefix(i < 2 ? dot + 1 : dot);
  }
  out = {parts[0], parts[1], parts[2]};
  return true;
}

platform::AppContext generated_app_context(platform::AssetResolver assets) {
  platform::AppContext ctx;
  ctx.product_name = std::string(kProductName);
  ctx.identifier = std::string(kIdentifier);
  SemanticVersion version;
  parse_semantic_version(kVersion, version);  // a fixed, valid version
  // Rebuilt from the parsed numbers, so an unparsable kVersion would show up here as "0.0.0", the
  // struct's defaults.
  ctx.version = std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  ctx.origin = std::string(kAppOrigin);
  ctx.driver_variable = std::string(kShellDriverVariable);
  platform::DeclaredWindow main;
  main.create = false;  // the Hub opens its windows itself
  main.config.label = "main";
  main.config.url = "index.html";
  main.config.title = std::string(kProductName);
  main.config.size = {960, 540};
  main.config.min_size = platform::LogicalSize{320, 240};
  ctx.windows.push_back(std::move(main));
  ctx.csp = content_security_policy();
  ctx.plugin_config = base::json::Json::object();
  // Parsed back from the ordered form; the plain JSON type sorts keys, which is also the
  // declared order of the updater's keys.
  ctx.plugin_config["updater"] = base::json::Json::parse(base::json::write(updater_config()));
  const WindowIcon& icon = default_window_icon();
  // The pixels are copied into the context, leaving the shared static icon unchanged.
  ctx.default_window_icon = platform::Image{kIconSize, kIconSize, platform::Bytes(icon.begin(), icon.end())};
  ctx.permissions = permission_table();
  ctx.assets = std::move(assets);
  return ctx;
}

}  // namespace pelnor::app
