// The connector secrets store in both of its places.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/fs.h"
#include "connectors/connector_secrets.h"
#include "connectors_fixture.h"
#include "testing/log_capture.h"

namespace pelnor::connectors_test {
namespace {

using namespace connectors;

// Checks the store that keeps all connector secrets as one compact JSON map, held either in a
// credential or in a file under the home folder. Tests write through connector_secrets_set and
// compare the raw text found by credential or file_text, which fixes the stored form exactly. The
// store keeps records in memory between calls, so a test that changes place after using the store
// must also call restart. The failure tests plant damaged or unreachable storage before the first
// access, because that access decides whether later writes go through.
class ConnectorSecretsTest : public ConnectorsFixture {
 protected:
  std::filesystem::path secrets_file() const { return home_.home() / "connectors-secrets.json"; }
  // Gives nothing both for a missing file and for a failed read, so an empty result alone does not
  // tell the two apart.
  std::optional<std::string> file_text() const {
    auto t = base::read_file_if_exists(secrets_file(), 1 << 20);
    return t ? *t : std::nullopt;
  }
  std::optional<std::string> credential(std::string_view user = "connectors") {
    auto got = credentials_->get(account::kCredentialService, user);
    if (!got) return std::nullopt;
    return *got;
  }
  // A fresh process as far as the store goes.
  void restart() { connector_secrets_reset(); }
};

const OAuthTokens kTokens{"at", std::nullopt, std::nullopt, "https://a.test/token", "cid", std::nullopt, false, ""};

TEST_F(ConnectorSecretsTest, WritesTheCompactFormInBothPlacesApart) {
  Secret s;
  s.header_value = "hv";
  // Both the variables and the connectors are set in reverse order; the expected text has A before
  // B and u-a before u-b, so the output is sorted by key.
  s.env = {{"B", "2"}, {"A", "1"}};
  s.oauth = OAuthTokens{"at", "rt", 1700000000, "https://a.test/token", "cid", "cs", true, "res"};
  connector_secrets_set("u-b", s);
  // An empty header value is still a value: it is written as "" and keeps the entry alive, unlike
  // a Secret with nothing set.
  connector_secrets_set("u-a", Secret{.header_value = ""});
  const std::string expected =
      R"({"u-a":{"header_value":"","env":{},"oauth":null},"u-b":{"header_value":"hv","env":{"A":"1","B":"2"},)"
      R"("oauth":{"access_token":"at","refresh_token":"rt","expires_at":1700000000,"token_endpoint":"https://a.test/token",)"
      R"("client_id":"cid","client_secret":"cs","secret_in_body":true,"resource":"res"}}})";
  EXPECT_EQ(credential(), expected);
  EXPECT_FALSE(file_text().has_value());
  // Switching to file mode sees nothing of the credential, and the reverse.
  use_file_secrets();
  restart();
  EXPECT_EQ(connector_secrets_get("u-b"), Secret{});
  connector_secrets_set("u-c", Secret{.env = {{"X", ""}}});
  EXPECT_EQ(file_text(), R"({"u-c":{"header_value":null,"env":{"X":""},"oauth":null}})");
  struct stat st {};
  ASSERT_EQ(::stat(secrets_file().c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions, which must allow the owner alone
  // to read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  use_credential_secrets();
  restart();
  EXPECT_EQ(connector_secrets_get("u-b"), s);
  EXPECT_EQ(connector_secrets_get("u-c"), Secret{});
}

TEST_F(ConnectorSecretsTest, SetGetAndRemoveFollowTheRecordsContent) {
  use_file_secrets();
  EXPECT_EQ(connector_secrets_get("u-x"), Secret{});
  EXPECT_FALSE(file_text().has_value());  // a read writes nothing
  connector_secrets_remove("u-x");
  EXPECT_FALSE(file_text().has_value());  // removing nothing writes nothing
  connector_secrets_set("u-x", Secret{});
  EXPECT_EQ(file_text(), "{}");  // every set writes, an empty record for no entry too
  connector_secrets_set("u-x", Secret{.header_value = "h", .oauth = kTokens});
  // A set replaces the whole record, so dropping one part means reading it, clearing that part and
  // writing it back. The entry stays while the header is left and disappears once that is cleared
  // too.
  Secret cleared = connector_secrets_get("u-x");
  cleared.oauth.reset();
  connector_secrets_set("u-x", cleared);
  EXPECT_EQ(file_text(), R"({"u-x":{"header_value":"h","env":{},"oauth":null}})");
  cleared.header_value.reset();
  connector_secrets_set("u-x", cleared);
  EXPECT_EQ(file_text(), "{}");
  connector_secrets_set("org-17", Secret{.oauth = kTokens});
  connector_secrets_remove("org-17");
  EXPECT_EQ(file_text(), "{}");
  // In the credential store an empty map deletes the credential.
  use_credential_secrets();
  restart();
  connector_secrets_set("u-y", Secret{.header_value = "h"});
  EXPECT_TRUE(credential().has_value());
  connector_secrets_remove("u-y");
  EXPECT_FALSE(credential().has_value());
}

TEST_F(ConnectorSecretsTest, StoredFormReading) {
  struct Case {
    std::string text;
    bool reads;
  };
  // Unknown fields are passed over, but a missing client_id, a fractional expires_at, a non-text
  // variable or trailing text refuses the whole input. A negative expires_at reads. A field
  // repeated inside one record is refused, whereas a repeated connector id is accepted and the
  // later record wins, giving "b" below.
  const Case cases[] = {
      {R"( { "u-1" : { "oauth" : { "token_endpoint":"e", "client_id":"c", "access_token":"a", "x":[1] }, "extra": 1 } } )", true},
      {R"({"u-1":{"oauth":{"access_token":"a","token_endpoint":"e"}}})", false},
      {R"({"u-1":{"oauth":{"access_token":"a","token_endpoint":"e","client_id":"c","expires_at":1.5}}})", false},
      {R"({"u-1":{"oauth":{"access_token":"a","token_endpoint":"e","client_id":"c","expires_at":-3}}})", true},
      {R"({"u-1":{"header_value":"a","header_value":"b"}})", false},
      {R"({"u-1":{"header_value":"a"},"u-1":{"header_value":"b"}})", true},
      {R"({"u-1":{"env":{"A":1}}})", false},
      {R"({} x)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(connector_secrets_parse(c.text).has_value(), c.reads) << c.text;
  auto defaults = connector_secrets_parse(cases[0].text);
  ASSERT_TRUE(defaults.has_value());
  const OAuthTokens& t = *defaults->at("u-1").oauth;
  EXPECT_EQ(t, (OAuthTokens{"a", std::nullopt, std::nullopt, "e", "c", std::nullopt, false, ""}));
  EXPECT_EQ(connector_secrets_parse(cases[5].text)->at("u-1").header_value, "b");
}

TEST_F(ConnectorSecretsTest, AnUnreadableFileIsKeptAsideAndEveryConnectorStartsEmpty) {
  use_file_secrets();
  testing::LogCapture log;
  // Only u-2 is at fault, lacking its client_id, yet u-1 is lost to the reader as well because the
  // map is read whole or not at all.
  const std::string bad = R"({"u-1":{"header_value":"h"},"u-2":{"oauth":{"access_token":"a","token_endpoint":"e"}}})";
  ASSERT_TRUE(base::write_file_atomic(secrets_file(), bad, {.owner_only = true}).has_value());
  EXPECT_EQ(connector_secrets_get("u-1"), Secret{});
  connector_secrets_set("u-3", Secret{.header_value = "n"});
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(home_.home()))
    if (e.path().filename().string().starts_with("connectors-secrets.json.unreadable-")) {
      ++aside;
      EXPECT_EQ(*base::read_file(e.path(), 4096), bad);
    }
  EXPECT_EQ(aside, 1);
  EXPECT_EQ(file_text(), R"({"u-3":{"header_value":"n","env":{},"oauth":null}})");
}

TEST_F(ConnectorSecretsTest, AFileThatCannotBeReadIsNeverOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  use_file_secrets();
  ASSERT_TRUE(base::write_file_atomic(secrets_file(), "{}", {.owner_only = true}).has_value());
  ::chmod(secrets_file().c_str(), 0);
  // The failed read keeps this set in memory only. The mode is restored before the last check
  // because file_text could not otherwise show that the old "{}" is still there.
  connector_secrets_set("u-1", Secret{.header_value = "kept in memory"});
  EXPECT_EQ(connector_secrets_get("u-1").header_value, "kept in memory");
  ::chmod(secrets_file().c_str(), 0600);
  EXPECT_EQ(file_text(), "{}");
}

TEST_F(ConnectorSecretsTest, AnUnreadableCredentialIsCopiedAsideWithOneLogLine) {
  testing::LogCapture log;
  ASSERT_TRUE(credentials_->set(account::kCredentialService, "connectors", "{broken").has_value());
  EXPECT_EQ(connector_secrets_get("u-1"), Secret{});
  std::size_t lines = 0;
  // The comparison adds 1 for a match and 0 otherwise, so this counts the lines with that prefix.
  for (const auto& l : log.lines()) lines += l.starts_with("[connectors]");
  EXPECT_EQ(lines, 1u);
  // The name ends in the hub clock's milliseconds, and nothing here moves that clock, so the test
  // can work out the exact name.
  const std::string aside = "connectors.unreadable-" + std::to_string(hub_clock_.unix_ms());
  EXPECT_EQ(credential(aside), "{broken");
  connector_secrets_set("u-1", Secret{.header_value = "h"});
  EXPECT_EQ(credential(), R"({"u-1":{"header_value":"h","env":{},"oauth":null}})");
}

TEST_F(ConnectorSecretsTest, AHungCredentialStoreIsAFailureAfterFiveSeconds) {
  testing::LogCapture log;
  ASSERT_TRUE(credentials_->set(account::kCredentialService, "connectors", R"({"u-1":{"header_value":"h"}})").has_value());
  // The five seconds pass on the hub clock without being waited out, while the hang lasts an hour
  // of real time, so only the time limit can end the read.
  hub_clock_.set_auto_advance(true);
  credentials_->hang_for(std::chrono::hours(1));  // real time: released below
  const auto before = hub_clock_.now();
  EXPECT_EQ(connector_secrets_get("u-1"), Secret{});
  EXPECT_GE(hub_clock_.now() - before, std::chrono::seconds(5));
  EXPECT_TRUE(log.contains("did not answer within 5s"));
  credentials_->release_hang();
  // Not written in this run: the stored record stays as it was.
  connector_secrets_set("u-2", Secret{.header_value = "x"});
  // The planted text lacks the "env" and "oauth" keys that the store writes, so even saving the
  // same record again would show up as a difference.
  EXPECT_EQ(credential(), R"({"u-1":{"header_value":"h"}})");
}

TEST_F(ConnectorSecretsTest, ARecordBeyondTheCredentialLimitIsLoggedWithoutItsValue) {
  testing::LogCapture log;
  const std::string big(4096, 'k');
  connector_secrets_set("u-1", Secret{.header_value = big});
  EXPECT_EQ(connector_secrets_get("u-1").header_value, big);  // kept in memory
  EXPECT_FALSE(credential().has_value());
  EXPECT_TRUE(log.contains("[connectors] could not save the connector secrets"));
  // Looking for four letters rather than the whole value also catches a log line that quotes only
  // part of it.
  for (const auto& l : log.lines()) EXPECT_EQ(l.find("kkkk"), std::string::npos);
}

}  // namespace
}  // namespace pelnor::connectors_test
