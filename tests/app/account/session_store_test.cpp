// The stored session: where it goes, how it loads, adoption from older places, forms on disk.
#include <sys/stat.h>

#include <thread>

#include "account_fixture.h"
#include "base/test/log_capture.h"
#include "base/fs.h"

namespace pelnor::account_test {
namespace {

class SessionStore : public AccountFixture {
 protected:
  // Leaves evaluation mode: the product home becomes <temp>/user/.pelnor.
  void leave_eval_mode() {
    home_.env().unset("HALVESTROM_EVAL");
    home_.env().set("HOME", (home_.home() / "user").string());
    home_.env().set("XDG_DATA_HOME", (home_.home() / "user" / "data").string());
  }
  std::filesystem::path user_home() const { return home_.home() / "user" / ".pelnor"; }
};

TEST_F(SessionStore, StoreSelection) {
  struct Case {
    bool eval;
    std::optional<std::string> store;
    bool enabled;
  } cases[] = {
      {false, std::nullopt, true}, {true, std::nullopt, false}, {true, "  keychain \t", true},
      {true, "Keychain", false},   {false, "file", false},      {true, "files", false},
      {false, "files", true},      {false, " file ", false},
  };
  for (const auto& c : cases) {
    if (c.eval) home_.env().set("HALVESTROM_EVAL", "1");
    else home_.env().unset("HALVESTROM_EVAL");
    if (c.store) home_.env().set("HALVESTROM_SESSION_STORE", *c.store);
    else home_.env().unset("HALVESTROM_SESSION_STORE");
    EXPECT_EQ(credential_store_enabled(), c.enabled) << c.eval << " " << c.store.value_or("<unset>");
  }
}

TEST_F(SessionStore, FormsOnDiskAndTheirReading) {
  Session full{"t\"1", "Ada", "ada@example.com"};
  EXPECT_EQ(session_file_form(full),
            "{\n  \"token\": \"t\\\"1\",\n  \"name\": \"Ada\",\n  \"email\": \"ada@example.com\"\n}");
  EXPECT_EQ(session_credential_form(Session{"t", std::nullopt, "e"}), R"({"token":"t","email":"e"})");

  ASSERT_TRUE(session_file_write(full).has_value());
  EXPECT_EQ(*base::read_file(session_file(), 1000), session_file_form(full));
  struct stat st {};
  ASSERT_EQ(::stat(session_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(session_file_read(), full);

  struct Case {
    std::string text;
    std::optional<Session> session;
  } cases[] = {
      {R"( {"token":"a","name":null,"extra":[1]} )", Session{"a", std::nullopt, std::nullopt}},
      {R"({"token":"  "})", std::nullopt},
      {R"({"name":"x"})", std::nullopt},
      {R"({"token":"a","token":"b"})", std::nullopt},
      {R"({"token":"a","email":5})", std::nullopt},
      {R"({"token":"a"} x)", std::nullopt},
      {R"({"token":" a "})", Session{" a ", std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(session_read_form(c.text), c.session) << c.text;

  // A file that is there but cannot be used signs no one in, says so once, and stays as it is.
  base::LogCapture log;
  std::filesystem::remove(session_file());
  EXPECT_EQ(session_file_read(), std::nullopt);
  EXPECT_TRUE(log.lines().empty());
  ASSERT_TRUE(base::write_file_atomic(session_file(), "{\"name\":\"x\"}", {}));
  EXPECT_EQ(session_file_read(), std::nullopt);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("session.json holds no usable session")) << log.lines().at(0);
  EXPECT_EQ(*base::read_file(session_file(), 1000), "{\"name\":\"x\"}");
}

TEST_F(SessionStore, EnvironmentSessionOnlyInEvaluationMode) {
  home_.env().set("HALVESTROM_SESSION_TOKEN", "  env-token  ");
  EXPECT_EQ(session_current(app()), (Session{"env-token", std::nullopt, std::nullopt}));
  // Pages get the record's keys in their declared order.
  EXPECT_EQ(hub_session_status(app()).dump(),
            R"({"signedIn":true,"name":null,"email":null,"degraded":false,"devAuthBypass":false})");
  EXPECT_FALSE(std::filesystem::exists(session_file()));

  make_app();
  home_.env().set("HALVESTROM_SESSION_TOKEN", " \t ");
  write_session_file(R"({"token":"file-token"})");
  EXPECT_EQ(session_token(app()), "file-token");

  make_app();
  leave_eval_mode();
  home_.env().set("HALVESTROM_SESSION_STORE", "file");
  home_.env().set("HALVESTROM_SESSION_TOKEN", "env-token");
  EXPECT_EQ(session_current(app()), std::nullopt);
}

TEST_F(SessionStore, FileSessionMovesIntoTheCredentialStore) {
  home_.env().set("HALVESTROM_SESSION_STORE", "keychain");
  write_session_file(R"({"token":"tok","name":"Ada"})");
  EXPECT_EQ(session_current(app()), (Session{"tok", "Ada", std::nullopt}));
  EXPECT_EQ(credential(), R"({"token":"tok","name":"Ada"})");
  EXPECT_FALSE(std::filesystem::exists(session_file()));
  EXPECT_FALSE(SESSION_DEGRADED);
}

TEST_F(SessionStore, SilentCredentialStoreFallsBackToTheFileAfterFiveSeconds) {
  home_.env().set("HALVESTROM_SESSION_STORE", "keychain");
  write_session_file(R"({"token":"file-tok","email":"e@x"})");
  credentials_->hang_for(std::chrono::seconds(60), clock_);
  testing::LogCapture log;
  std::optional<Session> loaded;
  // The steps below wait for the threads' progress; their real-time bound only ends a broken run,
  // and is long enough that a machine busy enough to keep a thread off the CPU for seconds (the
  // sanitizer suite at full width) does not fail a sound one.
  constexpr std::chrono::milliseconds kBroken = std::chrono::minutes(2);
  std::thread loader([&] { loaded = session_current(app()); });
  const bool both_waiting = clock_.wait_for_waiters(2, kBroken);  // the hung read and the 5 s wait
  // Time moves only once both deadlines are set, so the 5 s pass for the wait and not the read.
  clock_.advance(std::chrono::seconds(5));
  loader.join();
  credentials_->release_hang();
  ASSERT_TRUE(both_waiting);
  // The abandoned read is still inside the store's wait on this test's clock: let it finish
  // before the clock goes away with the test.
  ASSERT_TRUE(clock_.wait_for_idle(kBroken));
  EXPECT_EQ(loaded, (Session{"file-tok", std::nullopt, "e@x"}));
  EXPECT_TRUE(log.contains("[session] the OS credential store did not answer within 5s \u2014 it is probably waiting "
                           "for the user to allow access. Falling back to the session file."));
  EXPECT_EQ(hub_session_status(app())["degraded"], true);
}

TEST_F(SessionStore, FileModeAdoptsTheCredentialSessionOncePerHome) {
  leave_eval_mode();
  home_.env().set("HALVESTROM_SESSION_STORE", "file");
  ASSERT_TRUE(credentials_->set(kCredentialService, kSessionCredentialUser, R"({"token":"kc"})").has_value());
  EXPECT_EQ(session_token(app()), "kc");
  EXPECT_EQ(*base::read_file(user_home() / "keychain-adopted", 10), "1\n");
  EXPECT_EQ(*base::read_file(user_home() / "session.json", 1000), "{\n  \"token\": \"kc\"\n}");
  EXPECT_EQ(credential(), std::nullopt);

  // A later start in the same home leaves the credential store alone.
  std::filesystem::remove(user_home() / "session.json");
  ASSERT_TRUE(credentials_->set(kCredentialService, kSessionCredentialUser, R"({"token":"kc2"})").has_value());
  make_app();
  EXPECT_EQ(session_current(app()), std::nullopt);
  EXPECT_EQ(credential(), R"({"token":"kc2"})");
}

TEST_F(SessionStore, LegacyStoreIsAdoptedIntoTheFile) {
  ASSERT_TRUE(base::write_file_atomic(home_.app_data() / "hv-store.json",
                                      R"({"hv_token":" legacy ","hv_hub_user":{"name":"Ada","email":7}})",
                                      {.create_parents = true})
                  .has_value());
  EXPECT_EQ(session_current(app()), (Session{"legacy", "Ada", std::nullopt}));
  EXPECT_EQ(session_file_read(), (Session{"legacy", "Ada", std::nullopt}));
}

TEST_F(SessionStore, OversizedSessionLandsInTheFile) {
  home_.env().set("HALVESTROM_SESSION_STORE", "keychain");
  testing::LogCapture log;
  Session big{std::string(2600, 'x'), std::nullopt, std::nullopt};
  ASSERT_TRUE(session_save_after_login(app(), big).has_value());
  EXPECT_EQ(session_file_read(), big);
  EXPECT_EQ(credential(), std::nullopt);
  EXPECT_TRUE(log.contains("[session] no usable credential store on linux, storing the session in a file instead: "));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("xxxxxxxx"), std::string::npos) << "token leaked";
  EXPECT_TRUE(SESSION_DEGRADED);
}

TEST_F(SessionStore, ValidationResultsLastThreeHundredSeconds) {
  EXPECT_EQ(session_validation_cached(app()), 2);
  set_hub_authenticated(app(), false);
  EXPECT_EQ(session_validation_cached(app()), 0);
  clock_.advance(std::chrono::seconds(299));
  EXPECT_EQ(session_validation_cached(app()), 0);
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(session_validation_cached(app()), 2);

  ASSERT_TRUE(session_save_after_login(app(), Session{"t", "Ada", "a@x"}).has_value());
  EXPECT_EQ(session_validation_cached(app()), 1);
  EXPECT_TRUE(SESSION_DEGRADED);  // file mode in evaluation
  hub_clear_session(app());
  EXPECT_FALSE(std::filesystem::exists(session_file()));
  EXPECT_EQ(session_validation_cached(app()), 0);
  auto status = hub_session_status(app());
  EXPECT_EQ(status["signedIn"], false);
  EXPECT_EQ(status["name"], nullptr);
  EXPECT_EQ(status["email"], nullptr);
}

}  // namespace
}  // namespace pelnor::account_test
