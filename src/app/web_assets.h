#pragma once
// The web front-end the windows load, held as a table of Brotli-compressed files. Pages are
// served with fresh script nonces and the hashes of every script in their policy.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::app {

// What the table builder writes into a page's script elements; each is replaced by a fresh
// number per request.
inline constexpr std::string_view kScriptNoncePlaceholder = "__PELNOR_SCRIPT_NONCE__";
// The same for style elements; the style policy is never changed, so these stay as written.
inline constexpr std::string_view kStyleNoncePlaceholder = "__PELNOR_STYLE_NONCE__";

struct AssetEntry {
  std::string_view key;      // "/index.html", "/assets/app.js"
  std::string_view brotli;   // the compressed file
  uint64_t size = 0;         // its uncompressed length
  std::vector<std::string> inline_hashes;  // "'sha256-…'" of each inline script (pages), in order
};

struct AssetTable {
  std::vector<AssetEntry> entries;          // sorted by key (byte order)
  std::vector<std::string> global_hashes;   // "'sha256-…'" of every .js/.mjs, in key order
};

// The front-end built into the program (generated from the front-end folder at build time).
const AssetTable& builtin_asset_table();

// The file of an exact key, decompressed; nothing for a missing key or a stream that does
// not decompress to exactly its recorded size.
std::optional<std::string> asset_get(const AssetTable& table, std::string_view key);

// The script hashes a page's policy carries: the global list, then the page's own.
std::vector<std::string> asset_csp_hashes(const AssetTable& table, std::string_view key);

struct ServedAsset {
  std::string key;           // the key that answered
  std::string bytes;
  std::string content_type;
  std::optional<std::string> csp;  // pages only
};

// Draws one nonce; the CSPRNG unless a test supplies another.
using NonceSource = std::function<uint64_t()>;
uint64_t random_nonce();

// Serves a request path: decoded, tried as the key, with ".html", with "/index.html", and
// finally "/index.html". Pages get their nonces filled in and the policy's script-src extended.
base::Result<ServedAsset> asset_serve(const AssetTable& table, std::string_view path, std::string_view policy,
                                      const NonceSource& nonce = random_nonce);

// The shell's page loader over the built-in table: each path ("control-panel.html", query and
// fragment dropped) is answered by asset_serve with the configured policy.
platform::AssetResolver web_asset_resolver();

// The content type of a key by its extension; application/octet-stream when unknown.
std::string_view asset_content_type(std::string_view key);

// Resolves a page path ("control-panel.html") to its bytes, type and policy header; a path
// the table does not hold answers with the main page.
platform::AssetResolver embedded_asset_resolver();

}  // namespace pelnor::app
