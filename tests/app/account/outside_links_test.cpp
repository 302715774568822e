// Outside links: the checks of the three entry points, URL normalisation, and the opener call.
#include "account/outside_links.h"
#include "account_fixture.h"
#include "base/web_url.h"

using namespace pelnor::account;

namespace pelnor::account_test {
namespace {

class OutsideLinks : public AccountFixture {};

TEST_F(OutsideLinks, EntryPoints) {
  const std::string host_part = "https://example.com/";
  const std::string at_limit = host_part + std::string(2048 - host_part.size(), 'a');
  struct Case {
    std::string url;
    std::optional<std::string> browser, external, document;  // error text; none: accepted
  } cases[] = {
      {"https://example.com/a", {}, {}, {}},
      {"HTTPS://example.com/", {}, "refusing to open non-http(s) URL", {}},
      {"mailto:ada@example.com", {}, "refusing to open non-http(s) URL", {}},
      {"mailto:", {}, "refusing to open non-http(s) URL", "refusing to open this link"},
      {"file:///etc/passwd", "refusing to open a URL that is not http, https or mailto",
       "refusing to open non-http(s) URL", "refusing to open this link"},
      {"https://example.com/\na", "refusing to open a URL that is not http, https or mailto",
       "refusing to open a URL that is not http, https or mailto", "refusing to open this link"},
      {"https://example.com/a b", {}, {}, "refusing to open this link"},
      {"https://example.com/\xC2\xA0", {}, {}, "refusing to open this link"},
      {"https://example.com/\xC2\x85", "refusing to open a URL that is not http, https or mailto",
       "refusing to open a URL that is not http, https or mailto", "refusing to open this link"},
      {at_limit, {}, {}, {}},
      {at_limit + "a", {}, {}, "refusing to open this link"},
      {"http:///", {}, {}, "refusing to open this link"},
      {"http://", {}, {}, "refusing to open this link"},
      {"https://example.com/\"q\"", {}, {}, {}},
      {"", "refusing to open a URL that is not http, https or mailto", "refusing to open non-http(s) URL",
       "refusing to open this link"},
  };
  for (const auto& c : cases) {
    auto text = [](const base::Status& s) { return s ? std::optional<std::string>() : s.error(); };
    EXPECT_EQ(text(open_url_in_browser(c.url)), c.browser) << c.url;
    EXPECT_EQ(text(hub_open_external_url(c.url)), c.external) << c.url;
    EXPECT_EQ(text(hub_open_document_link(c.url)), c.document) << c.url;
  }
}

TEST_F(OutsideLinks, OpenerGetsTheUrlAsOneArgument) {
  ASSERT_TRUE(open_url_in_browser("https://example.com/it's \"quoted\" \u201Ctypographic\u201D").has_value());
  ASSERT_TRUE(hub_open_document_link("HTTPS://Example.COM:443/a/./b/../c?q=\"x\"#f").has_value());
  auto calls = opener_->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (platform::RecordingOpener::Call{"url", "https://example.com/it's \"quoted\" \u201Ctypographic\u201D"}));
  EXPECT_EQ(calls[1], (platform::RecordingOpener::Call{"url", "https://example.com/a/c?q=%22x%22#f"}));

  opener_->fail_with("no desktop");
  EXPECT_EQ(open_url_in_browser("https://example.com").error(),
            "failed to open browser with ShellExecuteW / cmd / powershell");
  EXPECT_EQ(hub_open_document_link("https://example.com").error(), "failed to open the link");
}

TEST(WebUrl, Serialisation) {
  struct Case {
    std::string in;
    std::optional<std::string> href;
  } cases[] = {
      {"http://EXAMPLE.com", "http://example.com/"},
      {"https://example.com:443/", "https://example.com/"},
      {"http://example.com:8080/x", "http://example.com:8080/x"},
      {"http://example.com:65536/", std::nullopt},
      {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
      {"https://example.com/%2e/a/%2E%2E/b", "https://example.com/b"},
      {"https://example.com/a/..", "https://example.com/"},
      {"http://user:p@ss@example.com/", "http://user:p%40ss@example.com/"},
      {"http://@example.com/", "http://example.com/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://192.168.0.257/", std::nullopt},
      {"http://[::1]:80/", "http://[::1]/"},
      {"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
      {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
      {"http://[1::2::3]/", std::nullopt},
      {"https://B\xC3\xBC\x63her.example/", "https://xn--bcher-kva.example/"},
      {"https://exa mple.com/", std::nullopt},
      {"https://exa%41mple.com/", "https://exaample.com/"},
      {"https://example.com/a b?c d#e f", "https://example.com/a%20b?c%20d#e%20f"},
      {"https://example.com/?a'b", "https://example.com/?a%27b"},
      {"https://example.com/\xC3\xA9", "https://example.com/%C3%A9"},
      {"mailto:Ada@Example.com?subject=Hi there", "mailto:Ada@Example.com?subject=Hi%20there"},
      {"MAILTO:a@b", "mailto:a@b"},
      {"mailto:", "mailto:"},
      {"1http://x", std::nullopt},
      {"example.com", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = base::web_url_parse(c.in);
    EXPECT_EQ(parsed ? std::optional<std::string>(parsed->href()) : std::nullopt, c.href) << c.in;
  }
}

}  // namespace
}  // namespace pelnor::account_test
