#pragma once
// A bare application with the session and sign-in states, an evaluation home, a fake clock
// for the Hub's waits, an in-memory credential store with scriptable faults, a recording
// opener and the fake account service.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "account/hub_login.h"
#include "account/session.h"
#include "app/hub_runtime.h"
#include "app_setup.h"
#include "base/fs.h"
#include "platform/credentials.h"
#include "platform/opener.h"
#include "platform/shell/app.h"
#include "testing/fake_account_service.h"
#include "testing/log_capture.h"
#include "testing/temp_home.h"

using namespace pelnor::account;
using namespace pelnor::app;

namespace pelnor::account_test {

class AccountFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HALVESTROM_SESSION_STORE", "HALVESTROM_SESSION_TOKEN", "HALVESTROM_SESSION_EMAIL",
                             "HALVESTROM_URL", "HALVESTROM_HUB_URL", "HALVESTROM_ENV", "HALVESTROM_HUB_ENV"})
      home_.env().unset(name);
    home_.env().set("HALVESTROM_URL", fake_.base_url());
    credentials_ = std::make_shared<platform::FileCredentialStore>(home_.home() / "secrets" / "credentials.json");
    platform::set_credential_store(credentials_);
    opener_ = std::make_shared<platform::RecordingOpener>();
    platform::set_opener(opener_);
    make_app();
    layer_hooks_install();
    SESSION_DEGRADED = false;
  }
  void TearDown() override {
    runtime_.stop();
    app_.reset();
    platform::set_credential_store(nullptr);
    platform::set_opener(nullptr);
  }

  // A fresh process as far as the session goes: new states, same home and stores.
  void make_app() {
    app_.reset();
    auto built = platform::Builder()
                     .manage(std::make_shared<SessionState>())
                     .manage(std::make_shared<HubLoginState>())
                     .build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
  }

  platform::AppHandle app() const { return app_->handle(); }
  std::filesystem::path session_file() const { return home_.home() / "session.json"; }
  void write_session_file(std::string_view text) {
    ASSERT_TRUE(base::write_file_atomic(session_file(), text, {.owner_only = true}).has_value());
  }
  std::optional<std::string> credential() {
    auto got = credentials_->get(kCredentialService, kSessionCredentialUser);
    if (!got) return std::nullopt;
    return *got;
  }

  testing::TempHome home_;  // evaluation mode, HALVESTROM_HOME set
  testing::FakeAccountService fake_;
  base::FakeClock clock_;
  HubRuntime runtime_{clock_};
  ScopedHubRuntime scoped_{runtime_};
  std::shared_ptr<platform::FileCredentialStore> credentials_;
  std::shared_ptr<platform::RecordingOpener> opener_;
  std::optional<platform::App> app_;
};

}  // namespace pelnor::account_test
