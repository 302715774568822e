#pragma once
// The benches' signed-in application against one loopback fake that plays both the account
// service and Google.
#include <memory>
#include <optional>

#include "account/hub_login.h"
#include "account/session.h"
#include "platform/shell/app.h"
#include "testing/fake_account_service.h"
#include "testing/temp_home.h"

namespace pelnor::bench_hub {

// Points the session of `home` at `fake` (which also answers for Google) with its first token, and
// builds into `app` an application that keeps the session and the Hub sign-in state; `app` stays
// empty when it cannot be built.
inline void sign_in_with_google(testing::TempHome& home, const testing::FakeAccountService& fake,
                                std::optional<platform::App>& app) {
  home.env().set("HALVESTROM_URL", fake.base_url());
  home.env().set("HALVESTROM_TEST_GOOGLE_URL", fake.base_url());
  home.env().set("HALVESTROM_SESSION_TOKEN", "fake-token-1");
  for (const char* name : {"HALVESTROM_HUB_URL", "HALVESTROM_SESSION_STORE"}) home.env().unset(name);
  auto built = platform::Builder()
                   .manage(std::make_shared<account::SessionState>())
                   .manage(std::make_shared<account::HubLoginState>())
                   .build(platform::AppContext{});
  if (built) app.emplace(std::move(*built));
}

}  // namespace pelnor::bench_hub
