#pragma once
// The local API's check that the Hub has a signed-in account whose token the account service
// still accepts. A fresh validation result (under 300 s old) is reused; otherwise the service
// is asked once. An unreachable service counts as valid (offline work goes on; the local API
// has its own token); 401 or 403 signs the user out. Blocking.
#include <string>

#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::account {

struct SessionRefusal {
  int status = 401;
  std::string body;  // compact JSON {"error":"not_authenticated","message":...}
};

std::expected<void, SessionRefusal> session_require_valid(const platform::AppHandle& app);

}  // namespace pelnor::account
