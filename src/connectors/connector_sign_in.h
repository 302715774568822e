#pragma once
// A connector's OAuth sign-in, start to finish: the protected-resource and authorization-server
// metadata found by discovery, the configured client or one registered on the spot, the
// browser sent to the authorization endpoint with PKCE (S256), a state and a resource, the
// redirect received on a loopback listener within 300 s, and the code exchanged for tokens.
// Stores nothing: the caller keeps the tokens. Discovery and registration addresses must be
// https or plain http to a loopback host, since codes and tokens would cross them.
#include <chrono>
#include <optional>
#include <string>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "connectors/connector_secrets.h"

namespace pelnor::connectors {

inline constexpr auto kSignInWait = std::chrono::seconds(300);

// GET with Accept application/json: the body of a 2xx JSON answer, else nothing (also for a
// plain-http address that is not loopback).
base::Task<std::optional<base::json::Json>> oauth_get_json(std::string url);

struct SignInRequest {
  std::string url;                                // the connector's MCP address as stored
  std::optional<std::string> resource_metadata;  // named by its last 401, when it named one
  std::optional<std::string> client_id;          // configured for the connector
  std::optional<std::string> client_secret;      // belongs to the configured client id
};

base::Task<base::Result<OAuthTokens>> connector_oauth_sign_in(base::Runtime& rt, SignInRequest request);

}  // namespace pelnor::connectors
