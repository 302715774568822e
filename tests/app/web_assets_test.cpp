// Serving the compressed front-end table: lookups, fallbacks, nonces and the policy.
#include <gtest/gtest.h>
#include <brotli/encode.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "base/crypto.h"
#include "base/encode.h"
#include "web_assets.h"

namespace pelnor {
namespace {

// The base policy handed to asset_serve. Its script-src already holds 'self' and has directives on
// both sides, so the tests can see that additions land before that directive's own semicolon and
// that the neighbours come out unchanged.
const std::string kPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline' "
    "https://fonts.example; img-src 'self' data:";

std::string brotli(std::string_view in) {
  std::string out(BrotliEncoderMaxCompressedSize(in.size()) + 16, '\0');
  // n goes in as the buffer's capacity and comes out as the number of bytes written, which is why
  // the string is cut to n afterwards.
  size_t n = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                    reinterpret_cast<const uint8_t*>(in.data()), &n, reinterpret_cast<uint8_t*>(out.data())));
  out.resize(n);
  return out;
}

// A small table: the streams live in `storage` for the table's lifetime.
struct Fixture {
  // A deque, because push_back leaves references to its existing elements valid. Entries point
  // into these strings, and a growing vector would move them and leave short ones dangling.
  std::deque<std::string> storage;
  std::map<std::string, std::string> files;
  AssetTable table;
  void add(std::string key, std::string bytes, std::vector<std::string> inline_hashes = {}) {
    storage.push_back(brotli(bytes));
    // The recorded size is that of the uncompressed bytes, not of the stream. The key starts out
    // empty and is filled in below, once its own copy sits in storage; the parameter is gone when
    // add returns.
    table.entries.push_back({"", storage.back(), bytes.size(), std::move(inline_hashes)});
    storage.push_back(key);
    table.entries.back().key = storage.back();
    files[key] = bytes;
    // Keeps the entries ordered by key whatever the order of the add calls. It has to come last,
    // since the sort may move the new entry away from back().
    std::ranges::sort(table.entries, {}, &AssetEntry::key);
  }
  Fixture() {
    // Two script placeholders and one style placeholder, so a test can tell one nonce per
    // placeholder from one per page.
    add("/index.html", "<html><script nonce=\"__PELNOR_SCRIPT_NONCE__\">a()</script>"
                       "<script nonce=\"__PELNOR_SCRIPT_NONCE__\">b()</script><style nonce=\"__PELNOR_STYLE_NONCE__\"></style>",
        {"'sha256-AAAA'", "'sha256-BBBB'"});
    add("/popover.html", "<html>popover</html>");
    add("/doc-editor/index.html", "<script nonce=\"__PELNOR_SCRIPT_NONCE__\">e()</script>", {"'sha256-EEEE'"});
    add("/html/unsupported.html", "<p>unsupported</p>");
    add("/assets/app.js", "console.log(1)");
    table.global_hashes = {"'sha256-JS1'", "'sha256-JS2'"};
  }
};

std::string script_src(const std::string& csp) {
  // Cuts out the directive up to, but not including, the next semicolon. The policy must contain
  // script-src, or substr throws; when no semicolon follows, the count is large enough to reach
  // the end of the text.
  const auto at = csp.find("script-src");
  return csp.substr(at, csp.find(';', at) - at);
}

TEST(AssetTable, EveryEntryDecompressesToItsFile) {
  Fixture f;
  for (const auto& [key, bytes] : f.files) EXPECT_EQ(asset_get(f.table, key), bytes) << key;
  // asset_get takes the key as it stands: a different case is a miss, with no fallback page.
  EXPECT_EQ(asset_get(f.table, "/INDEX.HTML"), std::nullopt);
  EXPECT_EQ(asset_get(f.table, "/missing.js"), std::nullopt);
}

TEST(AssetTable, ABrokenStreamGivesNothing) {
  Fixture f;
  // Sorting puts /assets/app.js first, so entries[0] is its 14-byte script. The damage goes into a
  // copy, because the tables below still need the intact stream.
  std::string corrupt(f.table.entries[0].brotli);
  corrupt[corrupt.size() / 2] ^= 0x55;
  corrupt.back() ^= 0x0f;
  AssetTable t{{{"/x.js", corrupt, f.table.entries[0].size, {}}}, {}};
  EXPECT_EQ(asset_get(t, "/x.js"), std::nullopt);
  // A stream longer than its recorded size is refused, not written past the buffer.
  AssetTable shorter{{{"/x.js", f.table.entries[0].brotli, f.table.entries[0].size - 1, {}}}, {}};
  EXPECT_EQ(asset_get(shorter, "/x.js"), std::nullopt);
  // The opposite mismatch: the stream yields 14 bytes where 15 are recorded, and that is refused
  // too, not returned short.
  AssetTable longer{{{"/x.js", f.table.entries[0].brotli, f.table.entries[0].size + 1, {}}}, {}};
  EXPECT_EQ(asset_get(longer, "/x.js"), std::nullopt);
}

// An empty path and a lone slash give the index page, a folder gives its own index.html, and a
// name without extension gets .html. Escapes are decoded (%2E is a dot) and doubled slashes
// collapse. A path that matches nothing, such as the missing script or the lone byte %ff, is
// answered with /index.html.
TEST(AssetServe, PathsFindTheirKeys) {
  Fixture f;
  struct Case {
    std::string path, key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/doc-editor/", "/doc-editor/index.html"},
      {"/popover", "/popover.html"},
      {"/assets/missing.js", "/index.html"},
      {"/html/unsupported%2Ehtml", "/html/unsupported.html"},
      {"/INDEX.HTML", "/index.html"},
      {"//assets//app.js", "/assets/app.js"},
      {"/%ff.js", "/index.html"},
  };
  for (const auto& c : cases) {
    auto served = asset_serve(f.table, c.path, kPolicy);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->key, c.key) << c.path;
  }
  auto js = asset_serve(f.table, "/assets/app.js", kPolicy).value();
  EXPECT_EQ(js.bytes, "console.log(1)");
  EXPECT_EQ(js.content_type, "text/javascript");
  EXPECT_EQ(js.csp, std::nullopt);
  // With an empty table the fallback page is missing as well, so there is no answer at all.
  EXPECT_FALSE(asset_serve(AssetTable{}, "/", kPolicy));
}

TEST(AssetServe, PagesGetFreshNoncesAndAllHashes) {
  Fixture f;
  // The generator increments before it returns, so the placeholders get 42 and 43 in page order.
  // The style placeholder draws no number and stays in the body as it is.
  uint64_t next = 41;
  auto served = asset_serve(f.table, "/", kPolicy, [&] { return ++next; }).value();
  EXPECT_EQ(served.content_type, "text/html");
  EXPECT_EQ(served.bytes, "<html><script nonce=\"42\">a()</script><script nonce=\"43\">b()</script>"
                          "<style nonce=\"__PELNOR_STYLE_NONCE__\"></style>");
  // The additions go to the end of script-src in a fixed order: nonces, then the table's global
  // hashes, then the page's own.
  EXPECT_EQ(*served.csp,
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'nonce-42' 'nonce-43' 'sha256-JS1' 'sha256-JS2' "
            "'sha256-AAAA' 'sha256-BBBB'; style-src 'self' 'unsafe-inline' https://fonts.example; img-src 'self' data:");
  // A page without inline scripts still carries the global hashes; 'self' is added when missing.
  auto popover = asset_serve(f.table, "/popover", "script-src https://cdn.example; style-src 'self'").value();
  EXPECT_EQ(*popover.csp, "script-src https://cdn.example 'self' 'sha256-JS1' 'sha256-JS2'; style-src 'self'");
  auto editor = asset_serve(f.table, "/doc-editor/", kPolicy, [] { return uint64_t{7}; }).value();
  EXPECT_TRUE(script_src(*editor.csp).ends_with("'nonce-7' 'sha256-JS1' 'sha256-JS2' 'sha256-EEEE'"));
  // The real generator: distinct per placeholder and per request.
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    auto p = asset_serve(f.table, "/index.html", kPolicy).value();
    const auto src = script_src(*p.csp);
    // Walks through the nonces in the policy. The searched text is 7 characters long with its
    // opening quote, so the value starts at at + 7 and runs to the closing quote.
    for (std::size_t at = src.find("'nonce-"); at != std::string::npos; at = src.find("'nonce-", at + 1)) {
      const std::string n = src.substr(at + 7, src.find('\'', at + 7) - at - 7);
      EXPECT_TRUE(seen.insert(n).second) << n;
      // A nonce in the policy has to appear in the page too, or the browser would not run the
      // script it was meant for.
      EXPECT_NE(p.bytes.find("nonce=\"" + n + "\""), std::string::npos);
    }
  }
  // Three requests with two script placeholders each.
  EXPECT_EQ(seen.size(), 6u);
}

TEST(AssetServe, ContentTypes) {
  EXPECT_EQ(asset_content_type("/a/b.WASM"), "application/wasm");
  EXPECT_EQ(asset_content_type("/a/b.css"), "text/css");
  EXPECT_EQ(asset_content_type("/a/b.map"), "application/json");
  // A dot in a folder name does not count: the last segment, b, has no extension and gets the same
  // default type as an unknown one.
  EXPECT_EQ(asset_content_type("/a.d/b"), "application/octet-stream");
  EXPECT_EQ(asset_content_type("/a/b.xyz"), "application/octet-stream");
}

}  // namespace
}  // namespace pelnor
