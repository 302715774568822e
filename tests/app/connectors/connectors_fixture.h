/*
 * Gives a test its own home, environment and fake service, and undoes in TearDown what SetUp
 * changed outside the object: the credential store, the secrets' state and the limits. A test may
 * therefore change connector_limits() without touching the next one. The application is built
 * last, once the environment points at the fake service. Tests start asynchronous work through
 * run(), which blocks until the task is done.
 */
#pragma once
// A bare application with the session state, an evaluation home, a fake clock for the Hub's
// waits, an in-memory credential store with scriptable faults, the fake account service (which
// also stands in for connector servers and sign-in servers through handlers), and an async
// runtime on its own fake clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/session.h"
#include "app/hub_runtime.h"
#include "base/async.h"
#include "base/test/fake_clock.h"
#include "connectors/connector_secrets.h"
#include "connectors/connector_session.h"
#include "connectors/connectors_state.h"
#include "platform/credentials.h"
#include "platform/shell/app.h"
#include "testing/fake_account_service.h"
#include "testing/temp_home.h"

namespace pelnor::connectors_test {

class ConnectorsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values inherited from the surrounding shell could otherwise choose the session, its store or
    // the service address.
    for (const char* name : {"HALVESTROM_SESSION_STORE", "HALVESTROM_SESSION_TOKEN", "HALVESTROM_SESSION_EMAIL",
                             "HALVESTROM_URL", "HALVESTROM_HUB_URL", "HALVESTROM_ENV", "HALVESTROM_HUB_ENV"})
      home_.env().unset(name);
    home_.env().set("HALVESTROM_URL", fake_.base_url());
    use_credential_secrets();
    credentials_ = std::make_shared<platform::FileCredentialStore>(home_.home() / "secrets" / "credentials.json");
    platform::set_credential_store(credentials_);
    connectors::connector_secrets_reset();
    // Takes a copy, because connector_limits() gives access to the live values that a test may
    // change.
    saved_limits_ = connectors::connector_limits();
    auto built = platform::Builder().manage(std::make_shared<account::SessionState>()).build(platform::AppContext{});
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
  }
  void TearDown() override {
    // The runtime stops before the application goes, since its tasks may still hold a handle to
    // it.
    rt_.stop();
    app_.reset();
    hub_.stop();
    connectors::connector_limits() = saved_limits_;
    connectors::connector_secrets_reset();
    platform::set_credential_store(nullptr);
  }

  template <class T>
  T run(base::Task<T> task) {
    return rt_.block_on(std::move(task));
  }
  platform::AppHandle app() const { return app_->handle(); }
  void use_file_secrets() { home_.env().set("HALVESTROM_SESSION_STORE", "file"); }
  void use_credential_secrets() { home_.env().set("HALVESTROM_SESSION_STORE", "keychain"); }
  void sign_in() { home_.env().set("HALVESTROM_SESSION_TOKEN", "fake-token-1"); }
  std::string url(std::string_view path) const { return fake_.base_url() + std::string(path); }

  testing::TempHome home_;
  testing::FakeAccountService fake_;
  base::FakeClock hub_clock_;
  app::HubRuntime hub_{hub_clock_};
  app::ScopedHubRuntime scoped_{hub_};
  base::FakeClock clock_;
  // Keeps a pointer to clock_, so clock_ must stay declared above it; members are destroyed in
  // reverse order.
  base::Runtime rt_{{.worker_threads = 2, .blocking_threads = 4, .clock = &clock_}};
  std::shared_ptr<platform::FileCredentialStore> credentials_;
  std::optional<platform::App> app_;
  connectors::ConnectorsState state_;
  connectors::ConnectorLimits saved_limits_;
};

}  // namespace pelnor::connectors_test
