/*
 * Carries out one OAuth authorization-code sign-in, from metadata discovery to a set of tokens.
 * connector_oauth_sign_in is the path through everything: discovery fills a ServerInfo,
 * configuration or registration fills a ClientInfo, and the two feed first the browser's address
 * and later the code exchange. The order matters: the loopback port has to be known before a
 * client can be registered, because the redirect address contains it. No state outlives the call
 * except what the returned tokens carry. Failures in discovery only move on to the next address,
 * while later ones end the sign-in with a text to show.
 */
#include "connectors/connector_sign_in.h"

#include <boost/asio/ip/tcp.hpp>

#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "account/hub_login.h"
#include "account/outside_links.h"
#include "app/http_client.h"
#include "base/crypto.h"
#include "base/json_member.h"
#include "base/text.h"
#include "base/web_url.h"
#include "connectors/connector_helpers.h"
#include "connectors/connector_oauth.h"
#include "connectors/connector_session.h"
#include "connectors/oauth_redirect_listener.h"

namespace pelnor::connectors {

using base::json::Json;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Filled from two documents: scopes and resource come from the protected-resource metadata, the
// three endpoints from the authorization server's. Without a registration_endpoint only a
// configured client id can be used; without a resource the connector's own address takes its
// place.
struct ServerInfo {
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::vector<std::string> scopes;
  std::optional<std::string> registration_endpoint;
  std::optional<std::string> resource;
};

// client_secret is absent for a public client. secret_in_body can become true only through
// registration; a configured client keeps false.
struct ClientInfo {
  std::string client_id;
  std::optional<std::string> client_secret;
  bool secret_in_body = false;
};

// The parser's reason for an address it refuses, as url_origin words it.
std::string url_parse_reason(std::string_view address) {
  auto origin = url_origin(address);
  if (origin) return "the address is not a valid URL";
  // Must match url_origin's wording exactly, since only its length is used to cut the message. For
  // the address "x" the prefix is 15 characters, and what follows them is the reason.
  const std::string prefix = "Invalid URL " + std::string(address) + ": ";
  // substr throws when the start lies past the end, so the cut is capped at the message's length;
  // a shorter message gives an empty reason.
  return origin.error().substr(std::min(prefix.size(), origin.error().size()));
}

// Tries the addresses one after another and returns the first usable document, so the order of
// candidates is their priority. With need_endpoints a document lacking either endpoint is passed
// over as if it had not been found; the sign-in relies on this when it dereferences both members
// unchecked.
base::Task<std::optional<Json>> first_document(std::vector<std::string> candidates, bool need_endpoints) {
  for (auto& candidate : candidates) {
    auto doc = co_await oauth_get_json(std::move(candidate));
    if (!doc) continue;
    if (need_endpoints && (!base::json::string_member(*doc, "authorization_endpoint") ||
                           !base::json::string_member(*doc, "token_endpoint")))
      continue;
    co_return doc;
  }
  co_return std::nullopt;
}

// Registers a public client (auth method "none") for exactly this redirect address, port included,
// so the result fits the listener that is already bound. The service may still answer with a
// secret, which is then kept and used.
base::Task<base::Result<ClientInfo>> register_client(std::string endpoint, std::string redirect_uri) {
  if (!app::secure_or_loopback(endpoint))
    co_return base::fail("Registration failed: the registration address must use https");
  Json body = {{"client_name", "Pelnor"},
               {"redirect_uris", Json::array({redirect_uri})},
               {"grant_types", Json::array({"authorization_code", "refresh_token"})},
               {"response_types", Json::array({"code"})},
               {"token_endpoint_auth_method", "none"}};
  app::HttpRequest request;
  request.method = "POST";
  request.url = std::move(endpoint);
  request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  request.body = base::json::write(body);
  request.timeout = connector_limits().token_request;
  request.max_body = connector_limits().max_answer;
  auto client = std::make_shared<app::HttpClient>(app::ConnectionReuse::fresh);
  auto sent = co_await connector_http_send(client, std::move(request));
  if (!sent) co_return base::fail("Registration failed: " + sent.error());
  Json reply = nullptr;
  // A body that is not JSON leaves reply null, so a refusal without a readable body still gets the
  // general wording below instead of a parse error.
  if (auto parsed = base::json::parse(sent->body)) reply = std::move(*parsed);
  if (sent->status < 200 || sent->status > 299) {
    std::string why = "refused";
    if (reply.is_object()) {
      // The longer description wins over the short error code. Each key is looked up only after
      // contains, and a value that is not text leaves "refused" in place.
      const Json* taken = reply.contains("error_description") ? &reply["error_description"]
                          : reply.contains("error")           ? &reply["error"]
                                                              : nullptr;
      if (taken != nullptr && taken->is_string()) why = taken->get<std::string>();
    }
    co_return base::fail("This service did not let Hub register for sign-in (" + why +
                         "). It may only allow apps it approved.");
  }
  auto id = base::json::string_member(reply, "client_id");
  if (!id) co_return base::fail("Registration failed: no client id returned.");
  // A missing auth method compares unequal to the wanted one, so the secret goes into the form
  // body only when the service named client_secret_post itself.
  ClientInfo out{*id, base::json::string_member(reply, "client_secret"),
                 base::json::string_member(reply, "token_endpoint_auth_method") ==
                     std::optional<std::string>("client_secret_post")};
  co_return out;
}

void open_browser_detached(std::string url) {
  // The thread owns its copy of the address because it may outlive the sign-in. A failure to open
  // the browser is only logged: the sign-in keeps waiting for the redirect until its time limit.
  std::thread([url = std::move(url)] {
    auto opened = account::open_url_in_browser(url);
    if (!opened) std::fprintf(stderr, "[connectors] could not open the browser: %s\n", opened.error().c_str());
  }).detach();
}

}  // namespace

base::Task<std::optional<Json>> oauth_get_json(std::string url) {
  if (!app::secure_or_loopback(url)) co_return std::nullopt;
  app::HttpRequest request;
  request.url = std::move(url);
  request.headers = {{"Accept", "application/json"}};
  request.timeout = connector_limits().token_request;
  request.max_body = connector_limits().max_answer;
  auto client = std::make_shared<app::HttpClient>(app::ConnectionReuse::fresh);
  auto sent = co_await connector_http_send(client, std::move(request));
  // Transport failure, a non-2xx status and bad JSON all become the same empty answer, which lets
  // discovery simply try the next address.
  if (!sent || sent->status < 200 || sent->status > 299) co_return std::nullopt;
  auto parsed = base::json::parse(sent->body);
  if (!parsed) co_return std::nullopt;
  co_return std::move(*parsed);
}

// The request is taken by value so that it lives in the coroutine's frame across every wait; the
// runtime is held by reference and must outlive the task.
base::Task<base::Result<OAuthTokens>> connector_oauth_sign_in(base::Runtime& rt, SignInRequest in) {
  // 1-2. Protected-resource metadata, when there is any.
  std::optional<Json> resource_doc;
  if (in.resource_metadata) resource_doc = co_await oauth_get_json(*in.resource_metadata);
  // Reached when the 401 named no metadata address or that address gave no JSON. Finding nothing
  // here is not an error, as the connector's origin can still serve as issuer.
  if (!resource_doc) resource_doc = co_await first_document(oauth_well_known_urls(in.url, "oauth-protected-resource"), false);
  ServerInfo server;
  std::optional<std::string> issuer;
  if (resource_doc && resource_doc->is_object()) {
    // Only the first listed server is considered; an empty list or a first entry that is not text
    // leaves the issuer unset.
    if (const Json* servers = base::json::find(*resource_doc, {"authorization_servers"});
        servers != nullptr && servers->is_array() && !servers->empty() && servers->front().is_string())
      issuer = servers->front().get<std::string>();
    if (const Json* scopes = base::json::find(*resource_doc, {"scopes_supported"}); scopes != nullptr)
      server.scopes = json_string_list(*scopes);
    server.resource = base::json::string_member(*resource_doc, "resource");
  }
  // 3. The connector's origin stands in for a missing issuer; a bad connector URL fails here.
  auto origin = url_origin(in.url);
  // Checked even when an issuer was found, so an unusable connector address ends the sign-in
  // before a port is opened or a client registered.
  if (!origin) co_return base::fail(origin.error());
  if (!issuer) issuer = *origin;

  // 4. Authorization-server metadata: OAuth first, then OpenID, each with the path and at the root.
  std::vector<std::string> candidates = oauth_well_known_urls(*issuer, "oauth-authorization-server");
  for (auto& c : oauth_well_known_urls(*issuer, "openid-configuration")) candidates.push_back(std::move(c));
  auto server_doc = co_await first_document(std::move(candidates), true);
  if (!server_doc)
    co_return base::fail(
        "This connector asks for sign-in but does not say where. Ask its owner for an OAuth client id, or use an "
        "API key.");
  server.authorization_endpoint = *base::json::string_member(*server_doc, "authorization_endpoint");
  server.token_endpoint = *base::json::string_member(*server_doc, "token_endpoint");
  server.registration_endpoint = base::json::string_member(*server_doc, "registration_endpoint");

  // 5. The loopback listener, bound before the authorization URL exists.
  auto acceptor = std::make_shared<tcp::acceptor>(rt.executor());
  boost::system::error_code ec;
  acceptor->open(tcp::v4(), ec);
  // Port 0 lets the system pick a free port, and the loopback address keeps the listener out of
  // reach of other machines.
  if (!ec) acceptor->bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) co_return base::fail("Could not open the sign-in callback: " + ec.message());
  const auto bound = acceptor->local_endpoint(ec);
  if (ec) co_return base::fail(ec.message());
  // Uses the literal address that was bound, not a host name that could resolve to IPv6. The same
  // string goes into registration, the authorization request and the code exchange, and the three
  // must agree.
  const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(bound.port()) + "/callback";
  // Closes on the acceptor's own executor, with a reference that keeps it alive until then. Every
  // return from here to the end of the wait has to call this first.
  auto close_listener = [acceptor] {
    asio::post(acceptor->get_executor(), [acceptor] {
      boost::system::error_code ignored;
      acceptor->close(ignored);
    });
  };

  // 6. The client: the configured one, or one registered now.
  ClientInfo client;
  // An id made only of white space counts as not configured and leads to registration; any other
  // id is used exactly as given, untrimmed.
  const bool configured = in.client_id && std::ranges::any_of(base::to_utf32(*in.client_id),
                                                              [](char32_t c) { return !base::is_white_space(c); });
  if (configured) {
    client.client_id = *in.client_id;
    if (in.client_secret && !in.client_secret->empty()) client.client_secret = in.client_secret;
  } else {
    if (!server.registration_endpoint) {
      close_listener();
      co_return base::fail(
          "This connector's sign-in does not allow automatic registration. Add its OAuth client id in the "
          "connector's settings.");
    }
    auto registered = co_await register_client(*server.registration_endpoint, redirect_uri);
    if (!registered) {
      close_listener();
      co_return base::fail(registered.error());
    }
    client = std::move(*registered);
  }

  // 7-8. The per-sign-in values and the authorization URL.
  const std::string verifier = base::uuid_v4_simple() + base::uuid_v4_simple();
  const std::string state = base::uuid_v4_simple() + base::uuid_v4_simple();
  const std::string challenge = account::pkce_challenge(verifier);
  std::string scope;
  for (const auto& s : server.scopes) scope += (scope.empty() ? "" : " ") + s;
  // One value for the authorization request, the code exchange and the stored tokens, so all of
  // them name the same resource.
  const std::string resource = server.resource.value_or(in.url);
  auto authorize = base::web_url_parse(server.authorization_endpoint);
  if (!authorize) {
    close_listener();
    co_return base::fail("Invalid sign-in URL: " + url_parse_reason(server.authorization_endpoint));
  }
  if (!app::secure_or_loopback(authorize->href())) {
    close_listener();
    co_return base::fail("Invalid sign-in URL: the sign-in address must use https");
  }
  FormFields params{{"response_type", "code"},       {"client_id", client.client_id},
                    {"redirect_uri", redirect_uri},  {"state", state},
                    {"code_challenge", challenge},   {"code_challenge_method", "S256"},
                    {"resource", resource}};
  if (!scope.empty()) params.emplace_back("scope", scope);
  const std::string added = form_urlencoded_body(params);
  // Keeps a query the endpoint already has: "a=1" becomes "a=1&" followed by the new fields, and
  // an absent or empty one is simply replaced.
  authorize->query = authorize->query && !authorize->query->empty() ? *authorize->query + "&" + added : added;

  // 9-10. The browser (not waited for), then the redirect within the time limit.
  open_browser_detached(authorize->href());
  // The result is nested: the outer layer is empty on timeout, the inner one holds the listener's
  // failure or the code. The listener is closed before either is looked at, so no outcome leaves
  // the port open.
  auto waited = co_await base::with_timeout(rt.clock(), connector_oauth_redirect_listener(acceptor, state), kSignInWait);
  close_listener();
  if (!waited) co_return base::fail("Sign-in timed out.");
  if (!*waited) co_return base::fail(waited->error());
  const std::string code = std::move(**waited);

  // 11-12. The code exchange.
  std::optional<ClientCredentials> credentials;
  if (client.client_secret) credentials = ClientCredentials{client.client_id, *client.client_secret};
  FormFields form{{"grant_type", "authorization_code"}, {"code", code},
                  {"redirect_uri", redirect_uri},       {"client_id", client.client_id},
                  {"code_verifier", verifier},          {"resource", resource}};
  auto reply = co_await connector_oauth_token_request(server.token_endpoint, std::move(form), credentials,
                                                      client.secret_in_body);
  if (!reply) co_return base::fail(reply.error());
  // Carries what is known apart from the token answer: the endpoint, client and resource that
  // belong with the tokens.
  OAuthTokens previous;
  previous.token_endpoint = server.token_endpoint;
  previous.client_id = client.client_id;
  previous.client_secret = client.client_secret;
  previous.secret_in_body = client.secret_in_body;
  previous.resource = resource;
  // The clock's milliseconds are cut to whole seconds: 5999 becomes 5.
  co_return oauth_tokens_from_response(*reply, previous, rt.clock().unix_ms() / 1000);
}

}  // namespace pelnor::connectors
