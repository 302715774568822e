// Serving the compressed front-end table: lookups, fallbacks, nonces and the policy.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "app/web_assets.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "testing/temp_home.h"

using namespace pelnor::app;

namespace pelnor {
namespace {

// Several tests below spell out the header that comes from this policy word for word, so a change
// here must be repeated in them. The directive script-src stands in the middle so that the tests
// can see the directives on both sides stay unchanged.
const std::string kPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline' "
    "https://fonts.example; img-src 'self' data:";

std::string brotli(std::string_view in) {
  std::string out(BrotliEncoderMaxCompressedSize(in.size()) + 16, '\0');
  // In and out: the buffer's capacity before the call, the compressed length after it. The resize
  // then cuts the unused zero bytes, which would otherwise count as part of the stream.
  size_t n = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                    reinterpret_cast<const uint8_t*>(in.data()), &n, reinterpret_cast<uint8_t*>(out.data())));
  out.resize(n);
  return out;
}

// A small table: the streams live in `storage` for the table's lifetime.
struct Fixture {
  // A deque, because push_back leaves the existing elements where they are. The entries refer to
  // these strings, and a growing vector would move them away.
  std::deque<std::string> storage;
  std::map<std::string, std::string> files;
  AssetTable table;
  // Takes the uncompressed bytes. The recorded size is the uncompressed length, which asset_get
  // needs to match exactly.
  void add(std::string key, std::string bytes, std::vector<std::string> inline_hashes = {}) {
    storage.push_back(brotli(bytes));
    table.entries.push_back({"", storage.back(), bytes.size(), std::move(inline_hashes)});
    storage.push_back(key);
    // This must come before the sort, while the new entry is still the last one.
    table.entries.back().key = storage.back();
    files[key] = bytes;
    // Sorted by key after each add, so the table is ordered whatever the order of the calls. After
    // the constructor entries[0] is "/assets/app.js", not the page added first.
    std::ranges::sort(table.entries, {}, &AssetEntry::key);
  }
  Fixture() {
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

// Cuts one directive out of the policy, without its semicolon. If it is the last one, the count
// runs past the end and substr stops there; a policy without script-src makes substr throw, which
// fails the test.
std::string script_src(const std::string& csp) {
  const auto at = csp.find("script-src");
  return csp.substr(at, csp.find(';', at) - at);
}

TEST(AssetTable, EveryEntryDecompressesToItsFile) {
  Fixture f;
  for (const auto& [key, bytes] : f.files) EXPECT_EQ(asset_get(f.table, key), bytes) << key;
  // The plain lookup is exact: it neither folds case nor falls back to the main page, as
  // asset_serve does for unknown paths.
  EXPECT_EQ(asset_get(f.table, "/INDEX.HTML"), std::nullopt);
  EXPECT_EQ(asset_get(f.table, "/missing.js"), std::nullopt);
}

TEST(AssetTable, ABrokenStreamGivesNothing) {
  Fixture f;
  // A copy, since the entry only refers to the fixture's bytes. It has to outlive the table built
  // from it below.
  std::string corrupt(f.table.entries[0].brotli);
  corrupt[corrupt.size() / 2] ^= 0x55;
  corrupt.back() ^= 0x0f;
  // The recorded size is the right one here, so only the damaged stream can be the reason for the
  // refusal.
  AssetTable t{{{"/x.js", corrupt, f.table.entries[0].size, {}}}, {}};
  EXPECT_EQ(asset_get(t, "/x.js"), std::nullopt);
  // A stream longer than its recorded size is refused, not written past the buffer.
  AssetTable shorter{{{"/x.js", f.table.entries[0].brotli, f.table.entries[0].size - 1, {}}}, {}};
  EXPECT_EQ(asset_get(shorter, "/x.js"), std::nullopt);
  // The text has 14 bytes and 15 are recorded: a stream that ends early is refused as well, rather
  // than served with a gap at its end.
  AssetTable longer{{{"/x.js", f.table.entries[0].brotli, f.table.entries[0].size + 1, {}}}, {}};
  EXPECT_EQ(asset_get(longer, "/x.js"), std::nullopt);
}

// Covers the empty path, a folder, a page without its extension, percent escapes and doubled
// slashes. Paths that match no file, even one that decodes to a byte that is not UTF-8, get the
// main page instead of an error.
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
  // Only pages carry a policy; a script is served without one and with its bytes unchanged.
  EXPECT_EQ(js.csp, std::nullopt);
  // With no entries there is no main page to fall back to, so nothing is served.
  EXPECT_FALSE(asset_serve(AssetTable{}, "/", kPolicy));
}

TEST(AssetServe, PagesGetFreshNoncesAndAllHashes) {
  Fixture f;
  // The generator adds before it returns, so the first placeholder gets 42 and the second 43, in
  // document order.
  uint64_t next = 41;
  auto served = asset_serve(f.table, "/", kPolicy, [&] { return ++next; }).value();
  EXPECT_EQ(served.content_type, "text/html");
  // Only script placeholders are filled in. The style one stays as text, because style-src is
  // passed through without a nonce.
  EXPECT_EQ(served.bytes, "<html><script nonce=\"42\">a()</script><script nonce=\"43\">b()</script>"
                          "<style nonce=\"__PELNOR_STYLE_NONCE__\"></style>");
  // The order within script-src is the configured sources, the page's nonces, the global hashes,
  // then the page's own hashes. The other directives come out as they went in.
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
    for (std::size_t at = src.find("'nonce-"); at != std::string::npos; at = src.find("'nonce-", at + 1)) {
      // The prefix 'nonce- with its opening quote is 7 characters long, so the value runs from at
      // + 7 up to the closing quote.
      const std::string n = src.substr(at + 7, src.find('\'', at + 7) - at - 7);
      EXPECT_TRUE(seen.insert(n).second) << n;
      // A nonce in the header must also stand in the page, or the browser would not run that
      // script.
      EXPECT_NE(p.bytes.find("nonce=\"" + n + "\""), std::string::npos);
    }
  }
  // Three requests with two script placeholders each.
  EXPECT_EQ(seen.size(), 6u);
}

// The extension is matched without regard to case and taken from the last path segment only: the
// dot in "/a.d/b" belongs to a folder, so that path has no extension.
TEST(AssetServe, ContentTypes) {
  EXPECT_EQ(asset_content_type("/a/b.WASM"), "application/wasm");
  EXPECT_EQ(asset_content_type("/a/b.css"), "text/css");
  EXPECT_EQ(asset_content_type("/a/b.map"), "application/json");
  EXPECT_EQ(asset_content_type("/a.d/b"), "application/octet-stream");
  EXPECT_EQ(asset_content_type("/a/b.xyz"), "application/octet-stream");
}

// The table built from the repository's fixture front-end.
class BuiltinTable : public ::testing::Test {
 protected:
  // Probes for a file that only the fixture front-end is expected to have, its name in UTF-8
  // bytes. A skip in SetUp also keeps the test body from running.
  void SetUp() override {
    root = testing::source_dir() / "webapp-fixture";
    if (!asset_get(builtin_asset_table(), "/notes caf\xc3\xa9.txt"))
      GTEST_SKIP() << "the program was built with another front-end folder";
  }
  std::filesystem::path root;
};

std::string without_placeholders(std::string page) {
  const std::string attr = " nonce=\"" + std::string(kScriptNoncePlaceholder) + "\"";
  // Searches from the start again after each erase; every round shortens the page, so the loop
  // ends.
  for (auto at = page.find(attr); at != std::string::npos; at = page.find(attr)) page.erase(at, attr.size());
  return page;
}

TEST_F(BuiltinTable, HoldsEveryFixtureFile) {
  const auto& table = builtin_asset_table();
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    ++files;
    const std::string key = "/" + std::filesystem::relative(e.path(), root).generic_string();
    const auto bytes = asset_get(table, key);
    ASSERT_TRUE(bytes) << key;
    const std::string disk = base::read_file(e.path(), 1 << 20).value();
    if (key.ends_with(".html")) {
      // The table's pages differ from the files on disk only by the nonce attribute put into their
      // script tags, so the comparison removes it first.
      EXPECT_EQ(without_placeholders(*bytes), disk) << key;
      EXPECT_EQ(bytes->find("<script>"), std::string::npos) << key;
    } else {
      EXPECT_EQ(*bytes, disk) << key;
    }
  }
  // The loop has shown that each file has an entry; equal counts show that the table holds nothing
  // more.
  EXPECT_EQ(table.entries.size(), files);
  EXPECT_EQ(table.global_hashes.size(), 3u);  // two .js and one .mjs
}

TEST_F(BuiltinTable, HashesMatchTheScripts) {
  const auto& table = builtin_asset_table();
  // Builds a policy source from the raw digest bytes, not from their hex form.
  auto hash = [](std::string_view bytes) {
    const auto d = base::sha256(bytes);
    return "'sha256-" + base::base64_encode(std::string_view(reinterpret_cast<const char*>(d.data()), d.size())) + "'";
  };
  std::set<std::string> globals(table.global_hashes.begin(), table.global_hashes.end());
  for (const char* js : {"/app-entry.js", "/popover-entry.js", "/lib/greet.mjs"})
    EXPECT_TRUE(globals.contains(hash(*asset_get(table, js)))) << js;
  // Each number is how many inline scripts the page has, and so how many hashes it adds to the
  // global ones.
  const std::pair<const char*, std::size_t> pages[] = {
      {"/index.html", 4}, {"/popover.html", 1}, {"/control-panel.html", 3}, {"/connections.html", 3},
      {"/spreadsheet.html", 3}, {"/presenter.html", 0}, {"/doc-editor/index.html", 1}, {"/grid-editor/index.html", 1},
      {"/slide-editor/index.html", 1}, {"/html/login.html", 0}, {"/html/unsupported.html", 0},
      {"/html/unsupportedPopup.html", 0}};
  for (const auto& [key, count] : pages) {
    const auto all = asset_csp_hashes(table, key);
    // Three global hashes come first, so "/index.html" gives 3 + 4 = 7. A wrong count stops the
    // test here, before the loop pairs hashes with scripts.
    ASSERT_EQ(all.size(), 3 + count) << key;
    const std::string page = *asset_get(table, key);
    // The page's own hashes, in document order, are those of its inline scripts.
    std::size_t at = 0;
    for (std::size_t i = 3; i < all.size(); ++i) {
      // Each search starts behind the previous opening tag, which ties the hashes to the scripts
      // in document order.
      at = page.find("<script nonce=\"" + std::string(kScriptNoncePlaceholder) + "\">", at);
      ASSERT_NE(at, std::string::npos);
      at = page.find('>', at) + 1;
      // The hash covers exactly the bytes between the tags, white space included, as a browser
      // computes it.
      EXPECT_EQ(all[i], hash(std::string_view(page).substr(at, page.find("</script>", at) - at))) << key;
    }
    // 8 characters for 'sha256- with its quote, 44 for 32 bytes in base64 and 1 for the closing
    // quote make 53.
    for (const auto& h : all) EXPECT_EQ(h.size(), 53u) << h;
    const auto served = asset_serve(table, key, kPolicy).value();
    for (const auto& h : globals) EXPECT_NE(served.csp->find(h), std::string::npos) << key;
    EXPECT_NE(served.csp->find("style-src 'self' 'unsafe-inline' https://fonts.example;"), std::string::npos);
  }
  // The windows' loader: pages with the configured policy extended, other paths the main page.
  const auto panel = web_asset_resolver()("control-panel.html?x=1").value();
  EXPECT_EQ(panel.mime_type, "text/html");
  EXPECT_NE(panel.csp->find(table.global_hashes.front()), std::string::npos);
  const auto fallback = web_asset_resolver()("no-such-page.html").value();
  // The first 15 bytes are the whole doctype; the unknown page name gave a page rather than an
  // error.
  EXPECT_EQ(std::string(fallback.bytes.begin(), fallback.bytes.begin() + 15), "<!doctype html>");
  const auto index = asset_serve(table, "/", kPolicy).value();
  EXPECT_EQ(index.bytes.find(kScriptNoncePlaceholder), std::string::npos);
  EXPECT_NE(index.bytes.find(kStyleNoncePlaceholder), std::string::npos);
}

}  // namespace
}  // namespace pelnor
