#include "account/session_check.h"

#include "account/hub_request.h"
#include "account/session.h"
#include "app/http_client.h"
#include "base/log.h"

namespace pelnor::account {

namespace {

SessionRefusal refusal(bool rejected) {
  return SessionRefusal{
      401, rejected ? R"({"error":"not_authenticated","message":"Your Pelnor session expired or was revoked. Open )"
                      R"(Pelnor, sign in again, then retry."})"
                    : R"({"error":"not_authenticated","message":"Sign in to Pelnor first: open Pelnor and complete )"
                      R"(sign-in, then retry."})"};
}

}  // namespace

std::expected<void, SessionRefusal> session_require_valid(const platform::AppHandle& app) {
  auto session = session_current(app);
  if (!session) return std::unexpected(refusal(false));
  switch (session_validation_cached(app)) {
    case 1:
      return {};
    case 0:
      return std::unexpected(refusal(true));
    default:
      break;
  }
  std::string base = hub_base_url();
  while (!base.empty() && base.back() == '/') base.pop_back();
  base::Result<app::HttpResponse> response = base::fail("the account service address must use https");
  // The token is never sent in the clear to another machine: such an address counts as unreachable.
  if (app::secure_or_loopback(base)) {
    app::HttpClient client(app::ConnectionReuse::fresh);
    app::HttpRequest request;
    request.url = base + "/api/validate-token";
    request.timeout = app::http_limits().token_validation;
    request.headers = {{"Authorization", "Bearer " + session->token},
                       {"Accept", "application/json"},
                       {"X-Halvestrom-Client", "hub"},
                       {"X-Hub-Brand", "pelnor"}};
    response = client.send(request);
  }
  if (!response) {
    base::logf("session", "validate-token failed, assuming offline: {}", response.error());
    set_hub_authenticated(app, true);
    return {};
  }
  if (response->status >= 200 && response->status <= 299) {
    set_hub_authenticated(app, true);
    return {};
  }
  if (response->status == 401 || response->status == 403) {
    hub_clear_session(app);
    return std::unexpected(refusal(true));
  }
  return {};
}

}  // namespace pelnor::account
