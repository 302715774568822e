// A session signed in against the fake account service, and what the fake was asked.
#pragma once

#include <cstddef>
#include <string_view>

#include "testing/fake_account_service.h"
#include "testing/temp_home.h"

namespace pelnor::testing {

// Points the evaluation session of `home` at `fake`, signed in with the fake's first token; no
// other session or service setting of the caller's steers it.
inline void sign_in_to(TempHome& home, const FakeAccountService& fake) {
  for (const char* name : {"HALVESTROM_SESSION_STORE", "HALVESTROM_SESSION_EMAIL", "HALVESTROM_HUB_URL",
                           "HALVESTROM_ENV", "HALVESTROM_HUB_ENV", "HALVESTROM_PROJECTS_DIR"})
    home.env().unset(name);
  home.env().set("HOME", home.home().string());
  home.env().set("HALVESTROM_URL", fake.base_url());
  home.env().set("HALVESTROM_SESSION_TOKEN", "fake-token-1");
}

// How many requests `fake` received for `method` and `path`.
inline std::size_t request_count(const FakeAccountService& fake, std::string_view method, std::string_view path) {
  std::size_t n = 0;
  for (const auto& r : fake.requests()) n += r.method == method && r.path == path;
  return n;
}

}  // namespace pelnor::testing
