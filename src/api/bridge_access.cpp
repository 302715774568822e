#include "api/bridge_access.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "app/app_paths.h"
#include "app/product_hosts.h"
#include "base/crypto.h"
#include "base/fs.h"
#include "base/log.h"
#include "base/text.h"
#include "documents/builtin_docs.h"
#include "windows/app_state.h"

namespace pelnor::api {
namespace {

namespace fs = std::filesystem;

// A token file is a UUID and a line feed; anything far larger is not ours.
constexpr std::uint64_t kTokenFileCap = 64 * 1024;

std::optional<std::string> env_text(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr || !base::is_valid_utf8(raw)) return std::nullopt;
  return std::string(raw);
}

// A token as last read from its file, with what the file was then: a file that is still the
// same (same identity, size and time stamp) holds the same token, and is not read again.
struct TokenReading {
  fs::path file;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  std::string token;
};

std::int64_t mtime_ns_of(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

bool same_file(const TokenReading& r, const fs::path& file, const struct stat& st) {
  return r.file == file && r.device == st.st_dev && r.inode == st.st_ino && r.size == st.st_size &&
         r.mtime_ns == mtime_ns_of(st);
}

std::mutex& token_mutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, TokenReading, std::less<>>& token_readings() {
  static std::map<std::string, TokenReading, std::less<>> readings;
  return readings;
}

// The steps shared by both token files; `name` is the file's name and the word of its messages.
base::Result<std::string> token_ensure(std::string_view name) {
  // Every request of the local API asks: a file unchanged since its last reading costs one stat.
  if (auto home = app::product_home_dir()) {
    const fs::path file = *home / std::string(name);
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
      std::lock_guard lock(token_mutex());
      const auto& readings = token_readings();
      if (auto it = readings.find(name); it != readings.end() && same_file(it->second, file, st)) return it->second.token;
    }
  }
  const fs::path home = BASE_TRY(product_home_ensure());
  const fs::path file = home / std::string(name);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    // Missing: made whole beside its name and linked to it; a caller that lost the race to
    // another reads the winner's token.
    const std::string fresh = base::uuid_v4();
    auto made = base::create_new_file(file, fresh + "\n", 0600);
    if (made) return fresh;
    if (made.error() != EEXIST) return base::fail(fmt::format("failed to write {}: {}", name, base::errno_text(made.error())));
  }
  auto bytes = base::read_file_bounded(file, kTokenFileCap);
  if (!bytes) {
    const std::string reason = bytes.error() == 0 ? "file is too large" : base::file_read_error_text(bytes.error());
    return base::fail(fmt::format("failed to read {}: {}", name, reason));
  }
  if (!base::is_valid_utf8(*bytes)) return base::fail(fmt::format("failed to read {}: stream did not contain valid UTF-8", name));
  const std::string_view token = base::trim(*bytes);
  if (token.empty()) return base::fail(fmt::format("{} is empty", name));
  // Kept with what the file was before it was read: a change made meanwhile is read next time.
  if (st.st_ino != 0) {
    std::lock_guard lock(token_mutex());
    token_readings()[std::string(name)] = TokenReading{file, st.st_dev, st.st_ino, st.st_size, mtime_ns_of(st), std::string(token)};
  }
  return std::string(token);
}

}  // namespace

base::Result<std::filesystem::path> product_home_ensure() {
  const fs::path home = BASE_TRY(app::product_home_dir());
  std::error_code ec;
  if (fs::is_directory(home, ec)) return home;
  if (home.has_parent_path()) {
    fs::create_directories(home.parent_path(), ec);
    if (ec) return base::fail("failed to create ~/.halvestrom: " + ec.message());
  }
  // The folder holds the tokens: only its owner may look inside.
  if (::mkdir(home.c_str(), 0700) != 0) {
    const int err = errno;
    if (err != EEXIST || !fs::is_directory(home, ec)) return base::fail("failed to create ~/.halvestrom: " + base::errno_text(err));
  }
  return home;
}

base::Result<std::string> mcp_token_ensure() { return token_ensure("mcp-token"); }

base::Result<std::string> browser_bridge_token_ensure(windows::AppState& state) {
  std::string token = BASE_TRY(token_ensure("browser-bridge-token"));
  auto slot = state.bridge.bridge_token.lock();
  if (!slot) return base::fail("failed to lock bridge token");
  **slot = token;
  return token;
}

base::Result<std::string> bridge_token_get(windows::AppState& state) {
  auto slot = state.bridge.bridge_token.lock();
  if (!slot) return base::fail("failed to lock bridge token");
  return **slot;
}

bool mcp_require_auth_enabled() {
  const auto v = env_text("HALVESTROM_MCP_REQUIRE_AUTH");
  if (!v) return true;
  return !(*v == "0" || *v == "no" || *v == "NO" || *v == "off" || *v == "false" || *v == "FALSE");
}

std::optional<BridgeRefusal> bridge_token_check(windows::AppState& state, const Request& request) {
  auto stored = bridge_token_get(state);
  if (!stored || stored->empty()) return BridgeRefusal{500, "bridge token unavailable"};
  const auto header = request.header("x-halvestrom-bridge-token");
  if (!header) return BridgeRefusal{401, "invalid bridge token"};
  const std::string_view text = is_header_text(*header) ? *header : std::string_view();
  if (!base::constant_time_equals(text, *stored)) return BridgeRefusal{401, "invalid bridge token"};
  return std::nullopt;
}

std::optional<PptxChannel> pptx_channel_for_origin(std::string_view origin) {
  const documents::OfficeChannelTable& table = documents::builtin_pptx_channels();
  auto name = documents::office_channel_for_origin(table, origin);
  if (!name) return std::nullopt;
  return PptxChannel{*name, table.at(*name).id};
}

bool chrome_extension_origin_allowed(std::string_view origin) {
  constexpr std::string_view kPrefix = "chrome-extension://";
  if (!origin.starts_with(kPrefix)) return false;
  std::string_view id = origin.substr(kPrefix.size());
  id = id.substr(0, id.find('/'));
  if (id.size() != 32) return false;
  for (std::string_view allowed : app::kBrowserExtensionIds) {
    if (base::equals_ignore_ascii_case(id, allowed)) return true;
  }
  return false;
}

bool mcp_debug_enabled() {
  const auto v = env_text("HALVESTROM_MCP_DEBUG");
  return v && (*v == "1" || base::equals_ignore_ascii_case(*v, "true"));
}

void mcp_debug_log(std::string_view text) {
  if (mcp_debug_enabled()) base::log("mcp-adapter", text);
}

}  // namespace pelnor::api
