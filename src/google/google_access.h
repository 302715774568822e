#pragma once
// Per-file Google access tokens from the account service, and the grant prompts that tell the
// pages when the user has to give the Hub a file ("gslides-grant-needed") and when the grant
// has arrived ("gslides-grant-granted"). Blocking: run on a worker.
#include <expected>
#include <string>
#include <string_view>

#include "app/http_client.h"
#include "base/json_fwd.h"
#include "google/google_call.h"
#include "google/google_error.h"

namespace pelnor::google {

template <class T>
using GoogleResult = std::expected<T, GoogleError>;

// A request to the account service: its base address and `path`, the session's bearer token,
// the account-service headers and the shared client's 60 s limit. `NotSignedIn` without a
// session; `Network` when the base address would carry the token in the clear.
GoogleResult<app::HttpRequest> hub_backend_request(const platform::AppHandle& app, std::string_view method,
                                                   std::string_view path);

// Sends one request on the shared client; a transport failure is `Network`.
GoogleResult<app::HttpResponse> google_http_send(const app::HttpRequest& request);
// A reply body as JSON; a body that is not JSON is null.
base::json::Json google_reply_json(const app::HttpResponse& response);

// One attempt: the cache, else one token request (two for a document the service does not know
// as one). No prompt, no waiting.
GoogleResult<std::string> google_access_token_once(const platform::AppHandle& app, std::string_view file_id);

// The attempt with grant prompts; scoped calls retry every 2 s for up to 45 s.
GoogleResult<std::string> google_access_token(const GoogleCall& call, std::string_view file_id);

// Records and emits a grant prompt for a NeedsPermission or ReauthRequired error.
void google_grant_prompt(const GoogleCall& call, std::string_view file_id, const GoogleError& error);
// Ends a recorded prompt with "gslides-grant-granted".
void google_grant_granted_emit(const platform::AppHandle& app, std::string_view file_id);

}  // namespace pelnor::google
