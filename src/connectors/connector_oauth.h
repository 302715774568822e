#pragma once
// Token requests to a connector's sign-in server (the code exchange of a sign-in and the refresh
// of expired tokens): one form POST, the client secret in the form or as HTTP Basic
// authentication, the reply's JSON or one text fit to show. Credentials travel only over https
// or plain http to a loopback host.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "connectors/connector_secrets.h"

namespace pelnor::connectors {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// (client id, client secret), present only when the client has a secret.
struct ClientCredentials {
  std::string client_id;
  std::string client_secret;
};

// "Sign-in server unreachable: <why>" or "Sign-in failed: <detail>"; a 2xx body that is not JSON
// gives null.
base::Task<base::Result<base::json::Json>> connector_oauth_token_request(std::string token_endpoint, FormFields form,
                                                                         std::optional<ClientCredentials> credentials,
                                                                         bool secret_in_body);

// grant_type, refresh_token, client_id, and resource when not empty.
FormFields oauth_refresh_form(const OAuthTokens& tokens);

}  // namespace pelnor::connectors
