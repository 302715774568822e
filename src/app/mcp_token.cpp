/*
 * Reads the token file through a size-bounded read and turns every failure into an empty result,
 * so callers cannot tell a missing token from an unusable one.
 */
#include "app/mcp_token.h"

#include "app/app_paths.h"
#include "base/fs.h"
#include "base/text.h"

namespace pelnor::app {

namespace {
constexpr std::uint64_t kTokenFileCap = 64 * 1024;
}

std::optional<std::string> mcp_token_read() {
  auto home = product_home_dir();
  if (!home) return std::nullopt;
  auto bytes = base::read_file_bounded(*home / "mcp-token", kTokenFileCap);
  if (!bytes || !base::is_valid_utf8(*bytes)) return std::nullopt;
  const std::string_view token = base::trim(*bytes);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

}  // namespace pelnor::app
