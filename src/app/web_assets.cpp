/*
 * Answers page requests from a sorted table of compressed files. The resolver strips the query and
 * hands the path to asset_serve, which turns it into a key, tries a few variants and decompresses
 * the first that works. For pages it then puts fresh nonces into the text and the same nonces,
 * with the script hashes, into the policy, so both must come from one call.
 */
#include "app/web_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

#include "app/app_config.h"
#include "base/crypto.h"
#include "base/text.h"

namespace pelnor::app {

namespace {

// A binary search, so entries must be sorted by key in byte order or existing files are missed.
// The pointer refers into the table and lives no longer than it.
const AssetEntry* find_entry(const AssetTable& table, std::string_view key) {
  const auto it = std::ranges::lower_bound(table.entries, key, {}, &AssetEntry::key);
  // The search stops at the first key not below the wanted one: looking for "/b" among "/a" and
  // "/c" lands on "/c", hence the comparison.
  if (it == table.entries.end() || it->key != key) return nullptr;
  return &*it;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> asset_get(const AssetTable& table, std::string_view key) {
  const AssetEntry* e = find_entry(table, key);
  if (!e) return std::nullopt;
  // The buffer has exactly the recorded size, so a wrong size in the table makes the file count as
  // missing.
  std::string out(static_cast<std::size_t>(e->size), '\0');
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(e->brotli.data());
  size_t avail_in = e->brotli.size();
  uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data());
  size_t avail_out = out.size();
  BrotliDecoderResult r;
  for (;;) {
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // More output than recorded, or a stream that ends early: not this file.
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT || avail_out == 0) break;
  }
  BrotliDecoderDestroyInstance(st);
  // Success alone is not enough: room left in the buffer means a shorter file than recorded, and
  // input left over means bytes after the end of the stream.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_out != 0 || avail_in != 0) return std::nullopt;
  return out;
}

std::vector<std::string> asset_csp_hashes(const AssetTable& table, std::string_view key) {
  // A key that is not in the table still gets the global hashes.
  std::vector<std::string> out = table.global_hashes;
  if (const AssetEntry* e = find_entry(table, key)) out.insert(out.end(), e->inline_hashes.begin(), e->inline_hashes.end());
  return out;
}

uint64_t random_nonce() {
  const std::string bytes = base::random_bytes(8);
  // All 64 bits come from the random bytes; their byte order does not matter.
  uint64_t v = 0;
  std::memcpy(&v, bytes.data(), sizeof v);
  return v;
}

std::string_view asset_content_type(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".map", "application/json"},
      {".wasm", "application/wasm"}, {".svg", "image/svg+xml"},    {".png", "image/png"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},      {".gif", "image/gif"},
      {".webp", "image/webp"},       {".ico", "image/x-icon"},     {".woff", "font/woff"},
      {".woff2", "font/woff2"},      {".ttf", "font/ttf"},         {".otf", "font/otf"},
      {".txt", "text/plain"},        {".xml", "application/xml"},
  };
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  // A dot before the last slash belongs to a folder: in "/v1.2/readme" the dot is at 3 and the
  // slash at 5, so there is no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "application/octet-stream";
  const std::string ext = base::ascii_lower(key.substr(dot));
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

base::Result<ServedAsset> asset_serve(const AssetTable& table, std::string_view path, std::string_view policy,
                                      const NonceSource& nonce) {
  // The root path "/" becomes empty here and so turns into "index.html" below.
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = base::percent_decode_lossy(path);
  if (decoded.empty()) decoded = "index.html";
  else if (decoded.front() == '/') decoded.erase(0, 1);
  // The key: "/" before each non-empty component.
  std::string key;
  std::size_t start = 0;
  // Decoding came first, so an encoded slash also separates components. Empty ones are dropped:
  // "//assets//app.js" becomes "/assets/app.js". The "<=" lets a trailing slash end in one last
  // empty part.
  while (start <= decoded.size()) {
    const auto end = decoded.find('/', start);
    const std::string_view part =
        std::string_view(decoded).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) {
      key += '/';
      key += part;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ServedAsset served;
  std::optional<std::string> bytes;
  // "/help" tries "/help", "/help.html", "/help/index.html" and then the main page. An entry that
  // fails to decompress is passed over like a missing one, so the call fails only when the main
  // page cannot be read either.
  for (std::string candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    bytes = asset_get(table, candidate);
    if (bytes) {
      served.key = std::move(candidate);
      break;
    }
  }
  if (!bytes) return std::unexpected("asset not found: " + std::string(path));
  served.content_type = asset_content_type(served.key);
  if (!served.key.ends_with(".html")) {
    served.bytes = std::move(*bytes);
    return served;
  }
  std::string page = base::utf8_lossy(*bytes);
  // Fresh nonces for the script elements.
  std::vector<uint64_t> nonces;
  std::string filled;
  filled.reserve(page.size());
  std::size_t pos = 0;
  for (;;) {
    const auto hit = page.find(kScriptNoncePlaceholder, pos);
    if (hit == std::string::npos) break;
    filled.append(page, pos, hit - pos);
    // Each placeholder draws its own nonce, kept in page order; a page with two script
    // placeholders adds two nonces to the policy.
    nonces.push_back(nonce());
    filled += std::to_string(nonces.back());
    pos = hit + kScriptNoncePlaceholder.size();
  }
  filled.append(page, pos, std::string::npos);
  served.bytes = std::move(filled);
  // The policy, directive by directive; only script-src changes.
  const std::vector<std::string> hashes = asset_csp_hashes(table, served.key);
  std::string csp;
  std::size_t dstart = 0;
  while (dstart <= policy.size()) {
    const auto end = policy.find(';', dstart);
    std::string_view directive =
        trim(policy.substr(dstart, end == std::string_view::npos ? std::string_view::npos : end - dstart));
    if (!directive.empty()) {
      std::string text(directive);
      const auto name_end = directive.find_first_of(" \t");
      const std::string_view name = directive.substr(0, name_end);
      // With nonce 7 and no hashes, "script-src 'self'" becomes "script-src 'self' 'nonce-7'". A
      // policy without script-src is not given one.
      if (name == "script-src" && (!nonces.empty() || !hashes.empty())) {
        // The added spaces let 'self' match as a whole word even at the end of the directive.
        const bool has_self = (" " + text + " ").find(" 'self' ") != std::string::npos;
        if (!has_self) text += " 'self'";
        for (uint64_t n : nonces) text += " 'nonce-" + std::to_string(n) + "'";
        for (const auto& h : hashes) text += " " + h;
      }
      if (!csp.empty()) csp += "; ";
      csp += text;
    }
    if (end == std::string_view::npos) break;
    dstart = end + 1;
  }
  served.csp = std::move(csp);
  return served;
}

platform::AssetResolver web_asset_resolver() {
  return [](std::string_view path) -> std::optional<platform::Asset> {
    // The cut comes before decoding, so an encoded "?" stays part of the file name.
    if (const std::size_t q = path.find_first_of("?#"); q != std::string_view::npos) path = path.substr(0, q);
    // A path that already starts with "/" gets a second one, which the key building drops.
    auto served = asset_serve(builtin_asset_table(), "/" + std::string(path), content_security_policy());
    if (!served) return std::nullopt;
    platform::Asset asset;
    asset.bytes.assign(served->bytes.begin(), served->bytes.end());
    asset.mime_type = served->content_type;
    asset.csp = std::move(served->csp);
    return asset;
  };
}

platform::AssetResolver embedded_asset_resolver() { return web_asset_resolver(); }

}  // namespace pelnor::app
