#pragma once
// The application context compiled into the Hub: identity, the one declared window, the
// content security policy, the updater settings, the default window icon and the
// permission table. Built once per Hub process on the context thread; read-only afterwards.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/permissions.h"
#include "platform/shell/app.h"

namespace pelnor::app {

inline constexpr std::string_view kProductName = "Pelnor";
inline constexpr std::string_view kMainBinaryName = "pelnor";
inline constexpr std::string_view kVersion = "1.9.9";
inline constexpr std::string_view kIdentifier = "com.pelnor.app";
inline constexpr std::string_view kPackageName = "halvestrom";
inline constexpr std::string_view kPackageAuthors = "you";
inline constexpr std::string_view kPackageDescription = "Pelnor Hub, the desktop home of Pelnor charts and documents";
// The origin of every page served from the embedded assets.
inline constexpr std::string_view kAppOrigin = "http://pelnor.localhost";
// The environment variable that may name a shell driver socket outside evaluation mode.
inline constexpr std::string_view kShellDriverVariable = "HALVESTROM_SHELL_DRIVER";

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

inline constexpr int kIconSize = 32;
using WindowIcon = std::array<std::uint8_t, kIconSize * kIconSize * 4>;

// The policy's directives the shell leaves exactly as written (no nonces or hashes added).
inline constexpr std::array<std::string_view, 1> kCspExemptDirectives = {"style-src"};
// The packaging icon set, in order.
inline constexpr std::array<std::string_view, 5> kPackagingIcons = {
    "icons-pelnor/32x32.png", "icons-pelnor/128x128.png", "icons-pelnor/128x128@2x.png", "icons-pelnor/icon.icns",
    "icons-pelnor/icon.ico"};

// The eleven-directive policy applied to every HTML page.
const std::string& content_security_policy();

// {"dialog", "endpoints", "pubkey", "windows"} in that order.
nlohmann::ordered_json updater_config();

// The raw 32x32 RGBA window icon (4,096 bytes), drawn from the icon set's design.
const WindowIcon& default_window_icon();

// Parses "major.minor.patch" (digits only, no leading zeros but "0").
bool parse_semantic_version(std::string_view text, SemanticVersion& out);

// The context handed to the application builder: identity, the one declared window ("main",
// not created at start-up), the policy, the updater settings, the default icon, the permission
// table and the page resolver. No input or output; cannot fail.
platform::AppContext generated_app_context(platform::AssetResolver assets);

}  // namespace pelnor::app
