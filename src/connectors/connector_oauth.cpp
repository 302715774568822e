#include "connectors/connector_oauth.h"

#include <nlohmann/json.hpp>

#include "app/http_client.h"
#include "base/encode.h"
#include "connectors/connector_helpers.h"
#include "connectors/connector_session.h"

namespace pelnor::connectors {

using base::json::Json;

FormFields oauth_refresh_form(const OAuthTokens& tokens) {
  FormFields form{{"grant_type", "refresh_token"},
                  {"refresh_token", tokens.refresh_token.value_or("")},
                  {"client_id", tokens.client_id}};
  if (!tokens.resource.empty()) form.emplace_back("resource", tokens.resource);
  return form;
}

base::Task<base::Result<Json>> connector_oauth_token_request(std::string token_endpoint, FormFields form,
                                                             std::optional<ClientCredentials> credentials,
                                                             bool secret_in_body) {
  // Every token request carries a code, a refresh token or a client secret.
  if (!app::secure_or_loopback(token_endpoint))
    co_return base::fail("Sign-in server unreachable: the address must use https to send credentials");
  if (credentials && secret_in_body) form.emplace_back("client_secret", credentials->client_secret);
  app::HttpRequest request;
  request.method = "POST";
  request.url = std::move(token_endpoint);
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  if (credentials && !secret_in_body)
    request.headers.emplace_back(
        "Authorization", "Basic " + base::base64_encode(credentials->client_id + ":" + credentials->client_secret));
  request.body = form_urlencoded_body(form);
  request.timeout = connector_limits().token_request;
  request.max_body = connector_limits().max_answer;
  auto client = std::make_shared<app::HttpClient>(app::ConnectionReuse::fresh);
  auto sent = co_await connector_http_send(client, std::move(request));
  if (!sent) co_return base::fail("Sign-in server unreachable: " + sent.error());
  Json body = nullptr;
  if (auto parsed = base::json::parse(sent->body)) body = std::move(*parsed);
  if (sent->status < 200 || sent->status > 299) {
    std::string detail = "rejected";
    if (body.is_object()) {
      const Json* taken = body.contains("error_description") ? &body["error_description"]
                          : body.contains("error")           ? &body["error"]
                                                             : nullptr;
      if (taken != nullptr && taken->is_string()) detail = taken->get<std::string>();
    }
    co_return base::fail("Sign-in failed: " + detail);
  }
  co_return body;
}

}  // namespace pelnor::connectors
