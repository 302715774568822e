// The account session across runs of the real executable: an evaluation Hub signs in against the
// fake account service (a process of its own) with this test as the browser, stays signed in over
// a restart, signs out, and treats an unreadable session.json as signed out without touching it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include "hub_process.h"
#include "platform/shell/invoke.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Child;
using e2e::browser_get;
using e2e::location_of;
using testing::read_bytes;
using base::json::Json;

class SessionAcrossRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.emplace(PELNOR_FAKE_ACCOUNT_SERVICE, std::vector<std::string>{}, e2e::Env{},
                  Child::Output{.stderr_file = logs_.path() / "fake.txt", .pipes = true});
    ASSERT_TRUE(fake_->started());
    const std::string port = fake_->first_line();
    ASSERT_FALSE(port.empty()) << fake_->stderr_text();
    fake_url_ = "http://127.0.0.1:" + port;
  }

  // Evaluation mode in the test's home, the account service at the fake, no real browser.
  void start_hub() {
    hub_.reset();
    e2e::Env env = e2e::eval_env(home_.path());
    env.insert({
        {"HALVESTROM_URL", fake_url_},
        {"XDG_DATA_HOME", (home_.path() / "data").string()},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"BROWSER", "/bin/true"},
    });
    hub_.emplace(PELNOR_BINARY, std::vector<std::string>{}, env,
                 Child::Output{.stderr_file = logs_.path() / ("hub-" + std::to_string(runs_++) + ".txt")});
    ASSERT_TRUE(hub_->started());
    auto page = e2e::attach_page(home_.path() / "shell-driver.sock", {"popover-control-panel-*", ""}, 20s);
    ASSERT_TRUE(page) << hub_->stderr_text();
    page_ = std::move(page);
  }
  void stop_hub() {
    page_.reset();
    ASSERT_EQ(hub_->stop(), 0) << hub_->stderr_text();
    hub_.reset();
  }

  std::string status() { return page_->call("hub_session_status").json; }

  // `hub_login` from the page, with this test as the browser; the reply's text.
  std::string sign_in() {
    auto reply = std::async(std::launch::async,
                            [this] { return page_->call("hub_login", Json{{"baseUrl", fake_url_ + "/"}}, {}, 30s); });
    auto auth = page_->wait_for_event("hub-auth-url", 10s,
                                      [](const testing::RemotePage::Event& e) { return e.payload.is_string(); });
    if (!auth) return "<no hub-auth-url>";
    // The service's sign-in page sends the browser to the callback, which sends it on to the
    // success page.
    const std::string callback = location_of(browser_get(auth->payload.get<std::string>()));
    const std::string answer = browser_get(callback);
    EXPECT_EQ(location_of(answer), fake_url_ + "/auth/hub/google/success?brand=pelnor") << answer;
    const platform::Reply r = reply.get();
    return (r.ok ? "" : "error: ") + r.json;
  }

  testing::TempDir home_;
  testing::TempDir logs_;
  std::optional<Child> fake_;
  std::string fake_url_;
  std::optional<Child> hub_;
  std::unique_ptr<testing::RemotePage> page_;
  int runs_ = 0;
};

TEST_F(SessionAcrossRuns, SignInRestartSignOutRestart) {
  const fs::path session_file = home_.path() / "session.json";
  ASSERT_NO_FATAL_FAILURE(start_hub());
  EXPECT_TRUE(status().starts_with(R"({"signedIn":false,"name":null,"email":null,"degraded":)")) << status();
  EXPECT_EQ(sign_in(), R"({"token":"fake-token-1","name":"Ada Example","email":"ada@example.com"})");
  EXPECT_EQ(read_bytes(session_file),
            "{\n  \"token\": \"fake-token-1\",\n  \"name\": \"Ada Example\",\n  \"email\": \"ada@example.com\"\n}");
  struct stat st {};
  ASSERT_EQ(::stat(session_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_NO_FATAL_FAILURE(stop_hub());

  ASSERT_NO_FATAL_FAILURE(start_hub());
  EXPECT_TRUE(status().starts_with(R"({"signedIn":true,"name":"Ada Example","email":"ada@example.com","degraded":)"))
      << status();
  EXPECT_TRUE(page_->call("hub_clear_session").ok);
  EXPECT_FALSE(fs::exists(session_file));
  ASSERT_NO_FATAL_FAILURE(stop_hub());

  ASSERT_NO_FATAL_FAILURE(start_hub());
  EXPECT_TRUE(status().starts_with(R"({"signedIn":false,"name":null,"email":null,)")) << status();
  ASSERT_NO_FATAL_FAILURE(stop_hub());
}

TEST_F(SessionAcrossRuns, UnreadableSessionFileIsSignedOutAndKeptUntilTheNextSignIn) {
  const fs::path session_file = home_.path() / "session.json";
  const std::string corrupt = "{\"token\": \"half-written";
  {
    std::ofstream(session_file, std::ios::binary) << corrupt;
  }
  ASSERT_NO_FATAL_FAILURE(start_hub());
  EXPECT_TRUE(status().starts_with(R"({"signedIn":false,)")) << status();
  EXPECT_EQ(page_->call("hub_session_token").json, "null");
  EXPECT_EQ(read_bytes(session_file), corrupt);

  EXPECT_EQ(sign_in(), R"({"token":"fake-token-1","name":"Ada Example","email":"ada@example.com"})");
  EXPECT_NE(read_bytes(session_file).find("\"token\": \"fake-token-1\""), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(stop_hub());
}

}  // namespace
}  // namespace pelnor
