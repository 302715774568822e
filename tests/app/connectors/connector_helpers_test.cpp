// The connector client's stateless helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/fs.h"
#include "base/json.h"
#include "connectors/connector_helpers.h"
#include "testing/temp_home.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;
using base::json::Json;

// Creates the missing parent folders and sets the mode explicitly, since the tests depend on the
// execute bit. A failed ASSERT leaves only this helper, and the calling test goes on.
void touch(const std::filesystem::path& p, bool executable = true) {
  std::filesystem::create_directories(p.parent_path());
  ASSERT_TRUE(base::write_file_atomic(p, "#!/bin/sh\n").has_value());
  ::chmod(p.c_str(), executable ? 0755 : 0644);
}

TEST(ConnectorResolveCommand, WindowsRulesWithExtensions) {
  testing::TempDir dir;
  const auto a = dir.path() / "a";
  const auto b = dir.path() / "b";
  touch(b / "node.exe");
  const std::string path = a.string() + ";" + b.string();
  // The extensions are tried in this order, and the last flag says whether a file needs an execute
  // bit.
  const CommandSearch windows{path, ';', {"exe", "cmd", "bat"}, false};
  EXPECT_EQ(connector_resolve_command("node", windows), (b / "node.exe").string());
  // Folder order comes before extensions: the bare "node" in the first folder wins over "node.exe"
  // in the second.
  touch(a / "node");
  EXPECT_EQ(connector_resolve_command("node", windows), (a / "node").string());
  // The .bat file is created first but .cmd is chosen, then .exe once it exists: the order of the
  // extension list decides.
  touch(b / "npx.bat");
  touch(b / "npx.cmd");
  EXPECT_EQ(connector_resolve_command("npx", windows), (b / "npx.cmd").string());
  touch(b / "npx.exe");
  EXPECT_EQ(connector_resolve_command("npx", windows), (b / "npx.exe").string());
  touch(b / "tool.cmd");
  // An extension in the command is replaced, not extended: "tool.old" finds "tool.cmd".
  EXPECT_EQ(connector_resolve_command("tool.old", windows), (b / "tool.cmd").string());
  // A command with a slash or backslash is not searched for, and a bare name that is not found
  // comes back as it was given. The caller gets a usable string in both cases.
  for (const char* cmd : {"C:\\Tools\\srv.exe", "./srv", "bin/srv", "nowhere"})
    EXPECT_EQ(connector_resolve_command(cmd, windows), cmd);
  // A folder with a matching name is not a program, so the search passes over it.
  std::filesystem::create_directories(b / "dir.exe");
  EXPECT_EQ(connector_resolve_command("dir", windows), "dir");
}

TEST(ConnectorResolveCommand, ThisSystemsRulesSkipRelativeEntriesAndWantAnExecuteBit) {
  testing::TempDir dir;
  // This file comes first in the path but has no execute bit, so the search must go on to the
  // second folder.
  touch(dir.path() / "plain" / "srv", false);
  touch(dir.path() / "exec" / "srv");
  const std::string path = (dir.path() / "plain").string() + ":" + (dir.path() / "exec").string();
  EXPECT_EQ(connector_resolve_command("srv", CommandSearch{path, ':', {}, true}), (dir.path() / "exec" / "srv").string());
  // An empty or relative entry never means the working folder.
  const auto cwd = std::filesystem::current_path();
  // "srv" now lies in the working folder, so reading the empty entry or "." as that folder would
  // find it and fail the test.
  std::filesystem::current_path(dir.path() / "exec");
  EXPECT_EQ(connector_resolve_command("srv", CommandSearch{":.:exec", ':', {}, true}), "srv");
  // The working folder belongs to the whole process, so it is put back for later tests and before
  // the temporary folder is removed.
  std::filesystem::current_path(cwd);
}

TEST(SseJsonMessages, DataFieldsMakeMessages) {
  struct Case {
    std::string body;
    std::vector<Json> messages;
  };
  // Several data lines of one event are joined before parsing, and an event cut off by the end of
  // the body still counts. Invalid JSON is dropped without losing the next event, field names are
  // case-sensitive, and white space before the JSON, even U+3000, is ignored.
  const Case cases[] = {
      {"data: {\"a\":1}\n\n", {Json{{"a", 1}}}},
      {"event: message\ndata: {\"a\":\ndata: 1}\n\n", {Json{{"a", 1}}}},
      {"data: {\"a\":1}", {Json{{"a", 1}}}},
      {"data: nope\n\ndata:{\"b\":2}\r\n\r\n", {Json{{"b", 2}}}},
      {": comment\nid: 4\nretry: 10\ndata\n\n", {}},
      {"DATA: {\"a\":1}\n\n", {}},
      {"data:\u3000 {\"a\":1}\n \n", {Json{{"a", 1}}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(sse_json_messages(c.body), c.messages) << c.body;
}

TEST(WwwAuthenticate, ResourceMetadataParameter) {
  struct Case {
    std::string header;
    std::optional<std::string> value;
  };
  // A quoted value ends at the closing quote, or at the end of the header if there is none; a bare
  // one ends at a comma or white space. An empty value is kept apart from a missing parameter,
  // which gives nullopt.
  const Case cases[] = {
      {R"(Bearer resource_metadata="https://a.test/.well-known/x", scope="a")", "https://a.test/.well-known/x"},
      {"Bearer resource_metadata=https://a.test/m, error=\"x\"", "https://a.test/m"},
      {"Bearer resource_metadata=https://a.test/m realm=x", "https://a.test/m"},
      {"Bearer resource_metadata=\"https://a.test/open", "https://a.test/open"},
      {"Bearer resource_metadata=,x", ""},
      {"Bearer realm=\"x\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(www_authenticate_resource_metadata(c.header), c.value) << c.header;
  // Tabs, spaces and visible ASCII may go into a header value; bytes outside ASCII may not.
  EXPECT_TRUE(header_value_usable("Bearer\tx ~"));
  EXPECT_FALSE(header_value_usable("caf\xC3\xA9"));
}

TEST(OAuthDiscovery, WellKnownAddressesAndOrigins) {
  using V = std::vector<std::string>;
  // The well-known part goes between host and path, and that address is tried before the one
  // without the path. The trailing slash is dropped.
  EXPECT_EQ(oauth_well_known_urls("https://a.test/api/mcp/", "oauth-protected-resource"),
            (V{"https://a.test/.well-known/oauth-protected-resource/api/mcp",
               "https://a.test/.well-known/oauth-protected-resource"}));
  // The port is kept, while the query, the fragment and all the trailing slashes go.
  EXPECT_EQ(oauth_well_known_urls("https://a.test:8443/mcp///?q#f", "openid-configuration"),
            (V{"https://a.test:8443/.well-known/openid-configuration/mcp",
               "https://a.test:8443/.well-known/openid-configuration"}));
  // Without a path both forms would be the same address, so only one is returned.
  EXPECT_EQ(oauth_well_known_urls("https://a.test/", "x"), (V{"https://a.test/.well-known/x"}));
  EXPECT_EQ(oauth_well_known_urls("https://a.test", "x"), (V{"https://a.test/.well-known/x"}));
  EXPECT_EQ(oauth_well_known_urls("nope", "x"), V{});
  // The scheme and host become lower case and the default port is dropped, so equal origins
  // compare equal as text. A URL without a host has the origin "null".
  EXPECT_EQ(*url_origin("HTTPS://Example.COM:443/path"), "https://example.com");
  EXPECT_EQ(*url_origin("http://127.0.0.1:8080/x"), "http://127.0.0.1:8080");
  EXPECT_EQ(*url_origin("mailto:a@b.test"), "null");
  auto bad = url_origin("example.com/x");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().starts_with("Invalid URL example.com/x: ")) << bad.error();
}

TEST(FormBody, WhatwgSerializer) {
  EXPECT_EQ(form_urlencoded_body({}), "");
  // A space becomes "+", so a real plus must become %2B. The characters * - . _ stay, "~" is
  // escaped, and other text is escaped byte by byte from its UTF-8 form.
  EXPECT_EQ(form_urlencoded_body({{"a b", "c&d=e"}, {"x", "*-._~!"}, {"\xC3\xA9", "+"}}),
            "a+b=c%26d%3De&x=*-._%7E%21&%C3%A9=%2B");
  // Entries that are not strings are skipped, and a value that is not an array gives an empty
  // list.
  EXPECT_EQ(json_string_list(Json::parse(R"(["a",1,null,"b"])")), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(json_string_list(Json::parse("{}")).empty());
}

TEST(OAuthTokensFromResponse, ContinuesThePreviousSet) {
  // A refresh answer usually carries only new tokens, so the endpoint, the client data and the
  // resource have to come from this earlier set.
  OAuthTokens previous{"old", "refresh-1", 5, "https://a.test/token", "cid", "sec", true, "res"};
  const std::int64_t now = 1'700'000'000;
  struct Case {
    std::string answer;
    std::optional<std::string> refresh;
    std::optional<std::int64_t> expires_at;
  };
  // Only an integer expires_in sets a time; a fraction or a string gives none. A negative one is
  // added as it is: now - 5. The largest 64-bit value would overflow when added to now, so it also
  // gives no time. An empty access token is accepted.
  const Case cases[] = {
      {R"({"access_token":"new","expires_in":3600})", "refresh-1", now + 3600},
      {R"({"access_token":"new","refresh_token":"refresh-2","expires_in":-5})", "refresh-2", now - 5},
      {R"({"access_token":"new","expires_in":3600.5})", "refresh-1", std::nullopt},
      {R"({"access_token":"new","expires_in":"3600"})", "refresh-1", std::nullopt},
      {R"({"access_token":"","expires_in":9223372036854775807})", "refresh-1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto tokens = oauth_tokens_from_response(Json::parse(c.answer), previous, now);
    ASSERT_TRUE(tokens.has_value()) << c.answer;
    EXPECT_EQ(tokens->refresh_token, c.refresh) << c.answer;
    EXPECT_EQ(tokens->expires_at, c.expires_at) << c.answer;
    EXPECT_EQ(tokens->token_endpoint, "https://a.test/token");
    EXPECT_EQ(tokens->client_secret, "sec");
    EXPECT_TRUE(tokens->secret_in_body);
    EXPECT_EQ(tokens->resource, "res");
  }
  // An access token that is absent or not a string is an error, and so is an answer that is not an
  // object.
  for (const char* answer : {R"({"access_token":5})", "null", "[]", "{}"})
    EXPECT_EQ(oauth_tokens_from_response(Json::parse(answer), previous, now).error(),
              "The sign-in server sent no access token.");
  // Tokens count as expired 60 seconds early: at now + 61 they are still good, at now + 60 they
  // are due. Without a known expiry they are never due.
  EXPECT_FALSE(oauth_tokens_expired(OAuthTokens{.expires_at = now + 61}, now));
  EXPECT_TRUE(oauth_tokens_expired(OAuthTokens{.expires_at = now + 60}, now));
  EXPECT_FALSE(oauth_tokens_expired(OAuthTokens{}, now));
}

}  // namespace
}  // namespace pelnor::connectors_test
